import {test} from "node:test";
import assert from "node:assert/strict";
import {load} from "./page-modules.mjs";

const {parseInfo, parseBestMove, parseOptions, moveOfUci, uciOfMove} = await load("uci-lines.js");

test("info lines of the search", () => {
  const cases = [
    ["info depth 12 seldepth 18 score cp 26 time 812 nodes 1234567 nps 1520000 pv e2e4 e7e5 g1f3",
     {kind: "line", multipv: 1, depth: 12, seldepth: 18, scoreKind: "cp", score: 26, time: 812, nodes: 1234567, nps: 1520000,
      pv: ["e2e4", "e7e5", "g1f3"]}],
    ["info depth 9 seldepth 12 multipv 3 score cp -140 upperbound time 5 nodes 900 nps 180000 pv d7d5",
     {kind: "line", multipv: 3, depth: 9, seldepth: 12, scoreKind: "cp", score: -140, bound: "upperbound", time: 5, nodes: 900,
      nps: 180000, pv: ["d7d5"]}],
    ["info depth 3 seldepth 5 score mate -2 time 1 nodes 89 nps 89000 pv h4f2 e1d1 f2f1",
     {kind: "line", multipv: 1, depth: 3, seldepth: 5, scoreKind: "mate", score: -2, time: 1, nodes: 89, nps: 89000,
      pv: ["h4f2", "e1d1", "f2f1"]}],
    ["info currmove g1f3 currmovenumber 4 depth 14 seldepth 20 nps 1300000",
     {kind: "currmove", move: "g1f3", number: 4, depth: 14, nps: 1300000}],
  ];
  for (const [line, expected] of cases) assert.deepEqual(parseInfo(line), expected, line);
});

test("lines that are no report of a line", () => {
  for (const line of ["info string error in explore(12): x", "info depth 1 seldepth 0 score mate 0 pv ", "bestmove e2e4",
                      "info depth 5", "id name engine", ""]) {
    assert.equal(parseInfo(line), null, line);
  }
});

test("bestmove and the options", () => {
  assert.deepEqual(parseBestMove("bestmove e7e8q ponder d8e8"), {move: "e7e8q", ponder: "d8e8"});
  assert.deepEqual(parseBestMove("bestmove g1f3"), {move: "g1f3", ponder: null});
  assert.deepEqual(parseBestMove("bestmove 0000"), {move: null, ponder: null});
  assert.equal(parseBestMove("info depth 1"), null);
  assert.deepEqual(parseOptions(["id name x", "option name Hash type spin default 32 min 8 max 512",
                                 "option name Clear Hash type button", "option name Ponder type check default false",
                                 "option name UCI_Elo type spin default 1750 min 800 max 1750", "uciok"]),
                   {"Hash": {type: "spin", default: 32, min: 8, max: 512}, "Clear Hash": {type: "button"},
                    "Ponder": {type: "check", default: "false"}, "UCI_Elo": {type: "spin", default: 1750, min: 800, max: 1750}});
  for (const text of ["e2e4", "e7e8q", "a2a1n"]) assert.equal(uciOfMove(moveOfUci(text)), text);
});
