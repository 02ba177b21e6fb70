// Learning from one's mistakes: the positions to solve from a review whose
// marks review-core works out, and moves judged against a fake engine that
// answers from a table (chess.js plays every move and says every mate).
import {test} from "node:test";
import assert from "node:assert/strict";
import {Chess} from "chess.js";
import {load} from "./page-modules.mjs";

const training = await load("training.js");
const core = await load("review-core.js");

// A review from its moves (SAN, from fen) and per position the search's
// score ("+30", "#-1" from the side to move) and best move (SAN).
function reviewOf(fen, searches, end = null) {
  const chess = new Chess(fen);
  const moves = [];
  const entries = [];
  for (const [played, score, best] of searches) {
    const bestMove = best ? new Chess(chess.fen()).move(best) : null;
    const mate = score.startsWith("#");
    entries.push({score: {kind: mate ? "mate" : "cp", value: Number(score.replace("#", ""))}, bound: "exact", depth: 10,
                  best: bestMove ? bestMove.from + bestMove.to + (bestMove.promotion || "") : null,
                  line: bestMove ? [bestMove.from + bestMove.to] : [], drop: null, mark: null});
    if (!played) break;
    const move = chess.move(played);
    moves.push(move.from + move.to + (move.promotion || ""));
  }
  let review = core.newReview({startFen: new Chess(fen).fen(), moves, end});
  entries.forEach((entry, ply) => (review = core.recordEntry(review, ply, entry)));
  return review;
}

// The Blackburne Shilling trap: White's 4. Nxe5 is a mistake, 5. Nxf7 a
// blunder, Black's moves are the engine's or cost little.
const Trap = reviewOf(new Chess().fen(), [
  ["e4", "+30", "e4"], ["e5", "-30", "e5"], ["Nf3", "+30", "Nf3"], ["Nc6", "-30", "Nc6"], ["Bc4", "+30", "Bc4"],
  ["Nd4", "-30", "Nf6"], ["Nxe5", "+120", "Nxd4"], ["Qg5", "+150", "Qg5"], ["Nxf7", "-150", "Ng4"],
  ["Qxg2", "+900", "Qxg2"], ["Rf1", "-900", "Rf1"], ["Qxe4+", "+950", "Qxe4+"], ["Be2", "#-1", "Be2"],
  ["Nf3#", "#1", "Nf3#"], [null, "#0", null],
], "checkmate");

// A fake engine: answers from a table of positions (reached by SAN from the
// start or a FEN), else an even score and the first legal move.
function fakeEngine(table) {
  const answers = new Map();
  for (const [fen, line, score, best] of table) {
    const chess = new Chess(fen);
    for (const san of line) chess.move(san);
    const mate = score.startsWith("#");
    const reply = best ? new Chess(chess.fen()).move(best) : null;
    answers.set(chess.fen(), {score: {kind: mate ? "mate" : "cp", value: Number(score.replace("#", ""))},
                              best: reply ? reply.from + reply.to + (reply.promotion || "") : null});
  }
  const asked = [];
  const engine = async (fen) => {
    asked.push(fen);
    const known = answers.get(fen);
    if (known) return known;
    const [first] = new Chess(fen).moves({verbose: true});
    return {score: {kind: "cp", value: 0}, best: first ? first.from + first.to : null};
  };
  engine.asked = asked;
  return engine;
}

test("each mistake and blunder of one side is a position to solve", () => {
  const cases = [
    ["w", [[6, "mistake", "Nxe5", "Nxd4"], [8, "blunder", "Nxf7", "Ng4"]]],
    ["b", []],
  ];
  for (const [side, expected] of cases) {
    const puzzles = training.puzzlesOf(Trap, side, Chess);
    assert.deepEqual(puzzles.map((p) => [p.ply, p.mark, p.playedSan, p.bestSan]), expected, side);
    for (const puzzle of puzzles) {
      const chess = new Chess();
      for (const uci of Trap.moves.slice(0, puzzle.ply)) chess.move({from: uci.slice(0, 2), to: uci.slice(2, 4)});
      assert.equal(puzzle.fen, chess.fen());
      assert.equal(puzzle.side, side);
    }
  }
  // A stopped review gives the positions it judged.
  const stopped = {...Trap, entries: Trap.entries.map((entry, ply) => (ply > 8 ? null : entry)), stopped: true};
  assert.deepEqual(training.puzzlesOf(stopped, "w", Chess).map((p) => p.ply), [6]);
  const unmarked = {...Trap, entries: Trap.entries.map((entry, ply) => (ply === 7 ? null : entry))};
  assert.deepEqual(training.puzzlesOf(unmarked, "w", Chess).map((p) => p.ply), [8], "a move whose result was not searched is not judged");
});

test("a tried move is found within half a pawn of the engine's best, else the engine's reply is shown", async () => {
  const start = new Chess().fen();
  const before = ["e4", "e5", "Nf3", "Nc6", "Bc4", "Nd4"];
  const engine = fakeEngine([
    [start, [...before, "Nxd4"], "-100", "exd4"],        // the best: White +1.00
    [start, [...before, "c3"], "-60", "Nxf3+"],          // 0.40 worse: found
    [start, [...before, "O-O"], "-50", "Nxf3+"],         // 0.50 worse: found, just
    [start, [...before, "h3"], "-40", "Nxf3+"],          // 0.60 worse: not found
    [start, [...before, "Nxe5"], "-110", "Qg5"],         // the game's move, whatever the search says now
  ]);
  const session = training.createTraining(Trap, "w", Chess);
  assert.equal(training.taskText(training.currentPuzzle(session)), "Find a better move for White than Nxe5.");
  const cases = [
    // [move, legal, found, loss, text]
    ["e2e5", false, false, undefined, /not legal/],
    ["h2h3", true, false, 60, /^h3 is not enough: the engine answers Nxf3\+\. Try again\.$/],
    ["f3e5", true, false, null, /^Nxe5 is the move of the game: try another\.$/],
    ["c2c3", true, true, 40, /^c3 is as good as the engine's Nxd4\.$/],
    ["e1g1", true, true, 50, /^O-O is as good/],
    ["f3d4", true, true, 0, /^Nxd4 is the engine's move\.$/],
  ];
  for (const [move, legal, found, loss, text] of cases) {
    const judged = await training.tryMove(session, move, engine, Chess);
    assert.equal(judged.legal, legal, move);
    assert.equal(judged.found, found, move);
    if (loss !== undefined) assert.equal(judged.loss, loss === null ? 0 : loss, move);
    assert.match(judged.text, text, move);
  }
  assert.deepEqual(session.states[0].tries.map((t) => [t.uci, t.found]),
                   [["h2h3", false], ["f3e5", false], ["c2c3", true], ["e1g1", true], ["f3d4", true]]);
  // The best move's position is asked once, each tried one once.
  assert.equal(engine.asked.length, 5);
  assert.deepEqual(training.progress(session), {found: 1, total: 2, done: false, text: "1 of 2 found"});
});

test("a mate to find is found by a mate as fast, never by a big score", async () => {
  const fen = "6k1/5ppp/8/8/8/8/5PPP/RR4K1 w - - 0 1";
  const review = reviewOf(fen, [["Ra2", "#1", "Ra8#"], [null, "0", "Kf8"]]);
  const session = training.createTraining(review, "w", Chess);
  assert.equal(session.puzzles.length, 1);
  const engine = fakeEngine([[fen, ["Ra7"], "-900", "h6"], [fen, ["Rb7"], "#-1", "h6"]]);
  for (const [move, found] of [["a1a7", false], ["b1b7", false], ["b1b8", true], ["a1a8", true]]) {
    assert.equal((await training.tryMove(session, move, engine, Chess)).found, found, move);
  }
  // A mate in two: one as fast is found, a slower one is not, nor a won ending.
  const deep = "7k/8/8/8/8/8/8/R2R2K1 w - - 0 1";
  const slow = reviewOf(deep, [["Kf2", "#2", "Ra7"], [null, "0", "Kg8"]]);
  const mates = fakeEngine([[deep, ["Ra7"], "#-1", "Kg8"], [deep, ["Rd7"], "#-1", "Kg8"], [deep, ["Rab1"], "#-3", "Kg7"],
                            [deep, ["Rd6"], "-990", "Kg7"]]);
  const again = training.createTraining(slow, "w", Chess);
  for (const [move, found] of [["d1d6", false], ["a1b1", false], ["d1d7", true]]) {
    assert.equal((await training.tryMove(again, move, mates, Chess)).found, found, move);
  }
});

test("hints, solutions and the progress through the positions", async () => {
  const session = training.createTraining(Trap, "w", Chess);
  const engine = fakeEngine([]);
  assert.deepEqual(training.hint(session), {square: "f3", piece: "knight", text: "Move your knight on f3."});
  assert.ok(session.states[0].hinted);
  assert.equal(training.nextPuzzle(session).ply, 8);
  assert.deepEqual(training.hint(session), {square: "e5", piece: "knight", text: "Move your knight on e5."});
  assert.deepEqual(training.solution(session), {uci: "e5g4", san: "Ng4", text: "The engine's move was Ng4."});
  assert.equal(training.progress(session).text, "0 of 2 found");
  // Shown is not found, even when the move is then played.
  assert.equal((await training.tryMove(session, "e5g4", engine, Chess)).found, true);
  assert.equal(session.states[1].status, "shown");
  assert.equal(training.nextPuzzle(session).ply, 6, "round to the first one still open");
  assert.equal(training.nextPuzzle(session).ply, 6, "it is the only one open");
  await training.tryMove(session, "f3d4", engine, Chess);
  assert.deepEqual(training.progress(session), {found: 1, total: 2, done: true, text: "1 of 2 found"});
  assert.equal(training.nextPuzzle(session), null);
  const none = training.createTraining(Trap, "b", Chess);
  assert.equal(training.currentPuzzle(none), null);
  assert.equal(training.hint(none), null);
  assert.equal(await training.tryMove(none, "e2e4", engine, Chess), null);
  assert.deepEqual(training.progress(none), {found: 0, total: 0, done: true, text: "0 of 0 found"});
});

test("an engine that gives no score judges nothing, and the move can be tried again", async () => {
  const session = training.createTraining(Trap, "w", Chess);
  let calls = 0;
  const flaky = async () => (++calls <= 2 ? (calls === 1 ? null : {best: null}) : {score: {kind: "cp", value: -100}, best: null});
  assert.match((await training.tryMove(session, "c2c3", flaky, Chess)).text, /did not answer/);
  assert.match((await training.tryMove(session, "c2c3", flaky, Chess)).text, /did not answer/);
  assert.equal((await training.tryMove(session, "c2c3", flaky, Chess)).found, true);
  assert.deepEqual(session.states[0].tries.map((t) => t.uci), ["c2c3"]);
});
