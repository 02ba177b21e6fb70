// thinking-view.test.mjs - the search's figures line: the new best move named
// only where it is line 1's and new, the time in tenths under ten seconds,
// and the node count going on inside a long iteration.
import {test} from "node:test";
import assert from "node:assert/strict";
import {load} from "./page-modules.mjs";

const {figuresText} = await load("thinking-view.js");
const Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A running search started at 0 whose last full line is line 1's e2e4 at depth 12.
function search({time = 300, nodes = 3360000, nps = 11200000, currmove = null, done = false, top = "e2e4"} = {}) {
  const latest = {depth: 12, nodes, nps, time, pv: [top]};
  return {started: 0, latest, lines: new Map([[1, latest]]), currmove, done};
}

test("the figures line names a new best move only when it is line 1's and new, and its time and nodes are the search's", () => {
  const deeper = (move) => ({move, depth: 13, nps: 11500000});
  for (const [what, record, options, wanted] of [
    ["one line, a new move", search({currmove: deeper("g1f3")}), {lines: 1, now: 300}, "depth 13 · new best Nf3 · 3.36 M nodes · 11.5 M nodes/s · 0.3 s"],
    ["one line, the same move again", search({currmove: deeper("e2e4")}), {lines: 1, now: 300}, "depth 12 · 3.36 M nodes · 11.5 M nodes/s · 0.3 s"],
    ["three lines: any line's move", search({currmove: deeper("g1f3")}), {lines: 3, now: 300}, "depth 12 · 3.36 M nodes · 11.5 M nodes/s · 0.3 s"],
    ["hidden lines", search({currmove: deeper("g1f3")}), {lines: 1, hidden: true, now: 300}, "depth 12 · 3.36 M nodes · 11.5 M nodes/s · 0.3 s"],
    ["a move of the iteration done", search({currmove: {move: "g1f3", depth: 12, nps: 1}}), {lines: 1, now: 300}, "depth 12 · 3.36 M nodes · 1 nodes/s · 0.3 s"],
    ["a long iteration", search({time: 3000, nodes: 52400000, nps: 17000000}), {lines: 1, now: 10000}, "depth 12 · ≈ 170.0 M nodes · 17.0 M nodes/s · 10 s"],
    ["just under ten seconds", search({time: 9960}), {lines: 1, now: 9960}, "depth 12 · 3.36 M nodes · 11.2 M nodes/s · 10 s"],
    ["a finished search", search({done: true, time: 2500}), {lines: 1, now: 60000}, "depth 12 · 3.36 M nodes · 11.2 M nodes/s · 2.5 s"],
  ]) {
    assert.equal(figuresText(record, {fen: Start, ...options}), wanted, what);
  }
  assert.equal(figuresText({started: 0, latest: null, lines: new Map()}, {fen: Start, now: 5}), "starting");
});
