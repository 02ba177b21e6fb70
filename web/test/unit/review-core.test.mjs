// The review's arithmetic: the curve, the sign of scores between the two
// sides, the marks, the summary, the plan and the stored record; and one
// review run on the native engine through its pipes.
import test from "node:test";
import assert from "node:assert/strict";
import {spawn} from "node:child_process";
import {existsSync} from "node:fs";
import {fileURLToPath} from "node:url";
import * as core from "../../page/review-core.js";
import {parseInfo} from "../../page/uci-lines.js";
import {exportPgn} from "../../page/pgn.js";

const {Chess} = await import(new URL("../../node_modules/chess.js/dist/esm/chess.js", import.meta.url));
const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const cp = (value) => ({kind: "cp", value});
const mate = (value) => ({kind: "mate", value});
const entry = (score, best = "a2a3", line = [best]) =>
  ({score, bound: "exact", depth: 10, best, line, drop: null, mark: null});

test("the curve: even is 50, symmetric, capped, mates at the ends; a pawn counts less when far ahead", () => {
  assert.equal(core.winPercent(cp(0)), 50);
  // 50 + 50 * (2 / (1 + e^-0.368208) - 1), worked out by hand.
  assert.ok(Math.abs(core.winPercent(cp(100)) - 59.10) < 0.01);
  for (const value of [1, 35, 250, 999, 5000]) {
    assert.ok(Math.abs(core.winPercent(cp(value)) + core.winPercent(cp(-value)) - 100) < 1e-9);
    assert.ok(core.winPercent(cp(value)) > core.winPercent(cp(value - 1)) || value > 1000);
  }
  assert.equal(core.winPercent(cp(1500)), core.winPercent(cp(1000)));
  assert.equal(core.winPercent(mate(3)), 100);
  assert.equal(core.winPercent(mate(-1)), 0);
  // A pawn lost at +6 against the same pawn lost at 0, both by White to move
  // and then seen from Black.
  const drop = (before, after) => core.winPercent(before) - core.winPercent(core.negate(after));
  const atEven = drop(cp(0), cp(100));
  const farAhead = drop(cp(600), cp(-500));
  assert.ok(atEven > 9 && atEven < 9.2, String(atEven));
  assert.ok(farAhead > 3 && farAhead < 4, String(farAhead));
  // A gain is search noise: the move loses nothing.
  let gained = core.newReview({startFen: StartFen, moves: ["e2e4"], end: null});
  gained = core.recordEntry(core.recordEntry(gained, 0, entry(cp(0))), 1, entry(cp(-80)));
  assert.equal(gained.entries[0].drop, 0);
});

test("marks by the drop: thresholds at 10, 20 and 30 points", () => {
  const cases = [[0, null], [9.99, null], [10, "inaccuracy"], [19.9, "inaccuracy"], [20, "mistake"],
                 [29.99, "mistake"], [30, "blunder"], [100, "blunder"], [null, null]];
  for (const [drop, mark] of cases) assert.equal(core.markOf(drop), mark, String(drop));
  assert.deepEqual(core.MarkGlyph, {inaccuracy: "?!", mistake: "?", blunder: "??"});
});

// A game with White to move first, and a set-up one with Black to move:
// the scores of consecutive positions belong to opposite sides.
test("marks of a game: each side's drop from the scores of the side to move", () => {
  const game = {startFen: StartFen, moves: ["e2e4", "e7e5", "g1f3", "f7f6", "f3e5", "d8e7"], end: null};
  let review = core.newReview(game);
  const scores = [cp(30), cp(-25), cp(35), cp(-40), cp(300), cp(-290), cp(280)];
  scores.forEach((score, ply) => {
    review = core.recordEntry(review, ply, entry(score, ply === 2 ? "g1f3" : "h2h3"));
  });
  const marks = review.entries.map((e) => e.mark);
  // 3...f6 throws a pawn and more: from -35 to -300 for Black.
  assert.deepEqual(marks, [null, null, null, "mistake", null, null, null]);
  const drops = review.entries.map((e) => e.drop);
  assert.ok(Math.abs(drops[3] - (core.winPercent(cp(-40)) - core.winPercent(cp(-300)))) < 0.06);
  assert.equal(drops[2], 0);        // the engine's own move
  assert.equal(drops[6], null);     // no move from the last position

  const blackFirst = {startFen: "4k3/8/8/8/8/8/4P3/R3K3 b Q - 0 30", moves: ["e8d7", "a1a8"], end: null};
  let other = core.newReview(blackFirst);
  other = core.recordEntry(other, 0, entry(cp(-500), "e8f7"));
  other = core.recordEntry(other, 1, entry(cp(600), "e1c1"));  // White to move, still winning
  other = core.recordEntry(other, 2, entry(cp(10), "d7c7"));   // Black to move: White let it go
  assert.equal(other.entries[0].mark, null);
  assert.equal(other.entries[1].mark, "blunder");
  const summary = core.summarizeReview(other);
  assert.equal(summary.black.moves, 1);
  assert.equal(summary.white.blunder, 1);
  assert.equal(summary.white.averageCentipawnLoss, 610);   // from +6.00 to -0.10
});

test("the engine's own move is never marked; the end of the game scores as it ended", () => {
  const game = {startFen: StartFen, moves: ["f2f3", "e7e5", "g2g4", "d8h4"], end: "checkmate"};
  let review = core.newReview(game);
  [cp(-10), cp(40), cp(-60), mate(1)].forEach((score, ply) => {
    review = core.recordEntry(review, ply, entry(score, ply === 3 ? "d8h4" : "b1c3"));
  });
  assert.equal(review.entries[4].terminal, "checkmate");
  assert.equal(review.entries[2].mark, "blunder");    // 2. g4?? allows the mate
  assert.equal(review.entries[3].mark, null);         // the mate itself
  assert.equal(review.entries[3].drop, 0);
  assert.equal(core.nextPly(review), -1);
  assert.equal(core.planReview(game).positions[4].commands.length, 0);

  // Stalemating a won ending throws the win away.
  const stale = {startFen: "7k/8/6Q1/8/8/8/8/6K1 w - - 0 1", moves: ["g6f7"], end: "stalemate"};
  let won = core.recordEntry(core.newReview(stale), 0, entry(mate(2), "g1g2"));
  assert.equal(won.entries[0].mark, "blunder");
  assert.equal(won.entries[0].drop, 50);
  assert.equal(core.summarizeReview(won).white.averageCentipawnLoss, 1000);
  // A move the engine chose still counts as a move played, with no loss.
  won = core.recordEntry(core.newReview(stale), 0, entry(cp(800), "g6f7"));
  assert.equal(won.entries[0].mark, null);
});

test("summary per side: counts, average centipawn loss, average drop and accuracy", () => {
  const game = {startFen: StartFen, moves: ["e2e4", "e7e5", "d1h5", "b8c6", "f1c4", "g8f6"], end: null};
  let review = core.newReview(game);
  // Positions: 30 / -30 / 30 / -200 / 120 / -150 / 900 (side to move).
  [30, -30, 30, -200, 120, -150, 900].forEach((value, ply) => {
    review = core.recordEntry(review, ply, entry(cp(value)));
  });
  const summary = core.summarizeReview(review);
  // White: losses 0, 30 + (-200)<0 -> 0, 120 - 150 < 0 -> 0 ... from each position's view.
  const loss = (a, b) => Math.max(0, a + b);
  const white = [loss(30, -30), loss(30, -200), loss(120, -150)];
  const black = [loss(-30, 30), loss(-200, 120), loss(-150, 900)];
  assert.equal(summary.white.averageCentipawnLoss, Math.round(white.reduce((a, b) => a + b) / 3));
  assert.equal(summary.black.averageCentipawnLoss, Math.round(black.reduce((a, b) => a + b) / 3));
  assert.equal(summary.black.blunder, 1);   // 3...Nf6?? from -150 to -900
  assert.equal(summary.white.moves, 3);
  assert.equal(summary.black.moves, 3);
  const drops = review.entries.slice(0, 6).filter((_, ply) => ply % 2 === 1).map((e) => e.drop);
  assert.equal(summary.black.averageDrop, Math.round((drops.reduce((a, b) => a + b) / 3) * 10) / 10);
  assert.ok(summary.white.accuracy > summary.black.accuracy);
  assert.ok(summary.white.accuracy <= 100 && summary.black.accuracy >= 0);
  // Nothing judged yet: no averages.
  assert.deepEqual(core.summarizeReview(core.newReview(game)).white,
                   {moves: 0, inaccuracy: 0, mistake: 0, blunder: 0, averageCentipawnLoss: null, averageDrop: null,
                    accuracy: null});
});

test("the plan: one search per position from the start, the time clamped to 0.2 s to 5 s", () => {
  const game = {startFen: StartFen, moves: ["e2e4", "e7e5", "g1f3"], end: null};
  const plan = core.planReview(game);
  assert.equal(plan.movetime, 500);
  assert.equal(plan.milliseconds, 2000);
  assert.deepEqual(plan.positions.map((p) => p.commands), [
    [`position fen ${StartFen}`, "go movetime 500"],
    [`position fen ${StartFen} moves e2e4`, "go movetime 500"],
    [`position fen ${StartFen} moves e2e4 e7e5`, "go movetime 500"],
    [`position fen ${StartFen} moves e2e4 e7e5 g1f3`, "go movetime 500"],
  ]);
  for (const [seconds, movetime] of [[0.1, 200], [0.2, 200], [1.25, 1250], [5, 5000], [60, 5000], ["x", 500],
                                     [undefined, 500]])
    assert.equal(core.planReview(game, {seconds}).movetime, movetime, String(seconds));
});

test("a search's info lines make an entry: the last line of the first line of play", () => {
  const lines = [
    "info depth 1 seldepth 1 multipv 1 score cp 20 nodes 30 nps 3000 time 10 pv e2e4",
    "info depth 5 seldepth 9 multipv 1 score cp 31 nodes 3000 nps 30000 time 100 pv e2e4 e7e5 g1f3",
    "info depth 5 seldepth 9 multipv 2 score cp 12 nodes 3000 nps 30000 time 100 pv d2d4 d7d5",
    "info depth 6 seldepth 11 multipv 1 score cp 45 lowerbound nodes 9000 nps 30000 time 300 pv d2d4",
  ];
  const made = core.entryFromSearch(lines.map(parseInfo), "d2d4");
  assert.deepEqual(made, {score: cp(45), bound: "lower", depth: 6, best: "d2d4", line: ["d2d4"], drop: null,
                          mark: null});
  const mated = core.entryFromSearch([parseInfo("info depth 3 score mate -2 pv h2h3 d8h4")], "h2h3");
  assert.deepEqual(mated.score, mate(-2));
  assert.deepEqual(mated.line, ["h2h3", "d8h4"]);
  assert.equal(core.entryFromSearch([], "e2e4"), null);
});

test("a stopped review keeps what it has, is stored and read back, and goes on where it stopped", () => {
  const game = {startFen: StartFen, moves: ["e2e4", "e7e5", "g1f3", "b8c6"], end: null};
  let review = core.newReview(game, {seconds: 1});
  review = core.recordEntry(review, 0, entry(cp(25), "e2e4", ["e2e4", "e7e5"]));
  review = core.recordEntry(review, 1, entry(cp(-30), "c7c5", ["c7c5", "g1f3"]));
  review = core.stopReview(review);
  assert.equal(core.nextPly(review), 2);
  assert.equal(core.isComplete(review), false);
  assert.equal(review.entries[1].mark, null);      // its move cannot be judged yet
  const text = core.serializeReview(review);
  const back = core.parseStoredReview(text, game);
  assert.equal(back.error, undefined);
  assert.deepEqual(back.review, review);
  assert.equal(back.review.stopped, true);
  assert.equal(back.review.movetime, 1000);
  assert.equal(core.nextPly(back.review), 2);
});

test("the stored record is refused when it is stale or out of shape", () => {
  const game = {startFen: StartFen, moves: ["e2e4", "e7e5"], end: null};
  let review = core.newReview(game);
  for (let ply = 0; ply <= 2; ply++) review = core.recordEntry(review, ply, entry(cp(20 - ply), "d2d4"));
  const good = JSON.parse(core.serializeReview(review));
  assert.ok(core.parseStoredReview(JSON.stringify(good), game).review);
  const change = (edit) => {
    const copy = structuredClone(good);
    edit(copy);
    return JSON.stringify(copy);
  };
  const cases = [
    ["not json {", game],
    ["null", game],
    [change((r) => { r.version = 0; }), game],
    [change((r) => { r.moves = ["e2e4", "e7e6"]; }), game],
    [JSON.stringify(good), {...game, moves: ["e2e4", "e7e5", "g1f3"]}],
    [JSON.stringify(good), {...game, startFen: "4k3/8/8/8/8/8/8/4K3 w - - 0 1"}],
    [JSON.stringify(good), {...game, end: "checkmate"}],
    [change((r) => { r.movetime = 100; }), game],
    [change((r) => { r.entries.pop(); }), game],
    [change((r) => { r.entries[1].score.value = 1.5; }), game],
    [change((r) => { r.entries[1].score.kind = "pawns"; }), game],
    [change((r) => { r.entries[1].bound = "upperbound"; }), game],
    [change((r) => { r.entries[1].depth = -1; }), game],
    [change((r) => { r.entries[1].best = "e9e4"; }), game],
    [change((r) => { r.entries[1].line = ["e2e4", 7]; }), game],
    [change((r) => { r.entries[1].mark = "dubious"; }), game],
    [change((r) => { r.entries[1] = "x"; }), game],
    [change((r) => { delete r.stopped; }), game],
  ];
  for (const [text, which] of cases) {
    const result = core.parseStoredReview(text, which);
    assert.equal(result.review, undefined, text);
    assert.equal(typeof result.error, "string");
  }
  // The marks are worked out again, not trusted.
  const tampered = core.parseStoredReview(change((r) => { r.entries[0].mark = "blunder"; }), game);
  assert.equal(tampered.review.entries[0].mark, null);
});

test("annotations for the PGN export, and the two lines of the why", () => {
  const game = {startFen: StartFen, moves: ["e2e4", "e7e5", "d1h5", "g8f6"], end: null};
  let review = core.newReview(game);
  const lines = [["e2e4"], ["e7e5"], ["b8c6", "f1c4", "g7g6"], ["h5e5", "f8e7", "e5b5", "c7c6"], ["h5e5", "f8e7"]];
  [cp(30), cp(-30), cp(40), cp(-10), cp(400)].forEach((score, ply) => {
    review = core.recordEntry(review, ply, entry(score, lines[ply][0], lines[ply]));
  });
  const annotations = core.reviewAnnotations(review);
  assert.deepEqual(annotations, [{nags: [], comment: "+0.30"}, {nags: [], comment: "+0.40"},
                                 {nags: [], comment: "+0.10"}, {nags: [4], comment: "+4.00"}]);
  const chess = new Chess();
  const sans = game.moves.map((move) => chess.move(move).san);
  assert.match(exportPgn({headers: {}, moves: sans}, {annotations}), /2\. Qh5 \{\+0\.10\} 2\.\.\. Nf6\?\? \{\+4\.00\} \*/);
  assert.equal(core.whiteScoreText(entry(mate(-3)), true), "#-3");
  assert.equal(core.whiteScoreText(entry(mate(-3)), false), "#3");

  // After 2...Nf6?? the played line is Nf6 Qxe5+ Be7, the better one the
  // engine's whole line: neither is cut to the other's length (the why
  // follows both to a quiet position). The scores are the mover's: Black's.
  assert.deepEqual(core.whyLines(review, 3), {played: ["g8f6", "h5e5", "f8e7"], better: ["h5e5", "f8e7", "e5b5", "c7c6"],
                                              scores: {played: cp(-400), better: cp(-10)}});
  assert.equal(core.whyLines(core.newReview(game), 1), null);
});

// ---------------------------------------------------------------------------
// One review on the native engine: a trap that wins the queen's side's game,
// the blunder that walks into it, and the mate at the end.

const root = fileURLToPath(new URL("../../../", import.meta.url));
const enginePath = process.env.NATIVE_ENGINE || `${root}build/release/engine`;

// The engine through its pipes, as a GUI drives it: each search's commands
// once the one before has answered with its bestmove.
function startEngine() {
  const child = spawn(enginePath, [], {cwd: process.env.TMPDIR || "/tmp", stdio: ["pipe", "pipe", "inherit"],
                                       env: {...process.env, MAROLITH_QV_SEED: "1"}});
  let buffer = "";
  let waiting = null;
  const lines = [];
  child.stdout.on("data", (chunk) => {
    buffer += chunk;
    const parts = buffer.split("\n");
    buffer = parts.pop();
    for (const line of parts) {
      lines.push(line);
      if (waiting && waiting.until.test(line)) {
        const done = waiting;
        waiting = null;
        done.resolve(lines.splice(0));
      }
    }
  });
  return {
    send(commands, until) {
      return new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`no answer to ${commands.join("; ")}`)), 30000);
        waiting = {until, resolve: (got) => {
          clearTimeout(timer);
          resolve(got);
        }};
        child.stdin.write(commands.join("\n") + "\n");
      });
    },
    quit() {
      child.stdin.end("quit\n");
      return new Promise((resolve) => child.on("close", resolve));
    },
  };
}

test("a review run on the native engine marks the blunder and names the engine's move", {timeout: 120000},
     async (t) => {
  if (!existsSync(enginePath)) {
    t.skip(`no native engine at ${enginePath}: cmake --preset release && cmake --build build/release --target engine`);
    return;
  }
  // 1. e4 e5 2. Nf3 Nc6 3. Bc4 Nd4 4. Nxe5 Qg5 5. Nxf7?? Qxg2 6. Rf1 Qxe4+ 7. Be2 Nf3#
  const sans = ["e4", "e5", "Nf3", "Nc6", "Bc4", "Nd4", "Nxe5", "Qg5", "Nxf7", "Qxg2", "Rf1", "Qxe4+", "Be2", "Nf3#"];
  const chess = new Chess();
  const moves = sans.map((san) => {
    const move = chess.move(san);
    return move.from + move.to + (move.promotion || "");
  });
  assert.ok(chess.isCheckmate());
  const game = {startFen: StartFen, moves, end: "checkmate"};
  const plan = core.planReview(game, {seconds: 0.2});
  const engine = startEngine();
  await engine.send(["uci", ...plan.setup, "isready"], /^readyok/);
  let review = core.newReview(game, {seconds: 0.2});
  let searches = 0;
  for (const position of plan.positions) {
    if (!position.commands.length) continue;
    // A node count in place of the plan's time, so that a busy machine
    // searches as deep as a quiet one.
    const commands = position.commands.map((command) => command.replace(/^go movetime \d+$/, "go nodes 1000000"));
    assert.notDeepEqual(commands, position.commands);
    const lines = await engine.send(commands, /^bestmove /);
    const best = /^bestmove (\S+)/.exec(lines[lines.length - 1])[1];
    review = core.recordEntry(review, position.ply, core.entryFromSearch(lines.map(parseInfo), best));
    searches++;
  }
  await engine.quit();
  assert.equal(searches, 14);
  assert.equal(core.nextPly(review), -1);
  const blunder = review.entries[8];
  assert.equal(blunder.mark, "blunder", JSON.stringify(review.entries.map((e) => [e.score, e.mark])));
  assert.notEqual(blunder.best, moves[8]);
  assert.equal(blunder.line[0], blunder.best);
  // White was better before 5. Nxf7 and is worse after it.
  const series = core.scoreSeries(review);
  assert.ok(series[8].white > 0 && series[9].white < 0, JSON.stringify(series.map((p) => p.white)));
  assert.equal(series[14].whiteWin, 0);
  assert.equal(review.entries[13].mark, null);      // the mate itself
  const summary = core.summarizeReview(review);
  assert.ok(summary.white.blunder >= 1);
  assert.equal(summary.white.moves + summary.black.moves, 14);
});

// Lichess's accuracy, worked out by hand for two games (win percentages to
// three places, each move's accuracy and weight, then the two means).
test("accuracy on lichess's scale: per move from the drop of win percentage, per game its two means", () => {
  // The per-move curve: no drop is 100; a drop of 10 points is
  // 103.16681 * e^-0.4354415 - 3.16692 + 1 = 66.747 - 2.167 = 64.580.
  assert.equal(core.moveAccuracy(0), 100);
  assert.equal(core.moveAccuracy(-3), 100);
  assert.ok(Math.abs(core.moveAccuracy(10) - 64.580) < 0.001, String(core.moveAccuracy(10)));
  assert.equal(core.moveAccuracy(100), 0);

  // Game 1: White to move first, 8 moves; 5. (White) throws the game away.
  // White's view: +15 +40 +30 +35 +25 -700 -690 -720 -1000 centipawns;
  // win % 51.380 53.675 52.759 53.217 52.300 7.060 7.306 6.592 2.455.
  // A window of 2 positions: weights max(0.5, |a - b| / 2) = 1.148 0.5 0.5
  // 0.5 22.62->12 0.5 0.5 2.068. White's moves: 100 (1.148), 100 (0.5),
  // 12.222 (12), 97.843 (0.5): weighted 17.887, harmonic 43.283, so 30.585.
  // Black's: 100 100 99.903 100: 99.981.
  const one = core.gameAccuracy([15, 40, 30, 35, 25, -700, -690, -720, -1000], true);
  assert.ok(Math.abs(one.white - 30.585) < 0.001, String(one.white));
  assert.ok(Math.abs(one.black - 99.981) < 0.001, String(one.black));

  // Game 2: Black to move first, 32 moves (a window of 3): even for 20
  // moves, then Black's 11th move wins 4 pawns and its 14th 8 more. White's
  // moves: 96.955 nine times, 22.389 (weight 12), 98.378 twice, 45.089
  // (8.317), 100 three times; Black's 96.955 ten times, 98.378 three times,
  // 100 three times. White 62.409, Black 98.228.
  const scores = Array.from({length: 33}, (_, i) => (i % 2 ? 30 : 20) - (i < 20 ? 0 : 400) - (i < 26 ? 0 : 800));
  const two = core.gameAccuracy(scores, false);
  assert.ok(Math.abs(two.white - 62.409) < 0.001, String(two.white));
  assert.ok(Math.abs(two.black - 98.228) < 0.001, String(two.black));
  assert.deepEqual(core.gameAccuracy([15], true), {white: null, black: null});
});
