// The page's controllers under node, on a fake engine: the faults players
// found (a setting the engine's late reply undid, a step back that
// restarted its search, a premove lost, a typed move refused with the wrong
// words, a take back past a flag fall, a stopped review that started again,
// a game read in that took the board from the one shown), checked on the
// state the page draws, without a browser; and what the state forgets
// before each drawing.
import {test} from "node:test";
import assert from "node:assert/strict";
import {load} from "./page-modules.mjs";

const {Chess} = await load("lib/chess.js");
const {createSession} = await load("engine-session.js");
const {createPageState, exportedOf, forgetStale, syncTree} = await load("page-state.js");
const {createPlay} = await load("play.js");
const {createAnalysis} = await load("analysis.js");
const {createReview} = await load("review-ctrl.js");
const {createGamesIo} = await load("games-io.js");
const {Defaults} = await load("settings.js");
const games = await load("game.js");

// An engine that answers each "go" when the test says so (reply), or at a
// stop, with a legal move of the position it was sent; it can hold its
// strength to an Elo, and give several lines.
function fakeEngine() {
  const engine = {options: {MultiPV: {min: 1, max: 5}, UCI_LimitStrength: {}, UCI_Elo: {min: 1000, max: 2000}},
                  queue: true, threads: 1, sent: [], running: null, onLine: () => {}};
  let position = new Chess();
  const finish = (move) => {
    const done = engine.running;
    engine.running = null;
    const output = [`info depth 5 seldepth 5 multipv 1 score cp 20 nodes 100 nps 1000 time 10 pv ${move}`, `bestmove ${move}`];
    for (const line of output) engine.onLine(line);
    done(output);
  };
  engine.send = (line) => {
    engine.sent.push(line);
    const given = /^position fen (.*?)(?: moves (.*))?$/.exec(line);
    if (given) {
      position = new Chess(given[1]);
      for (const uci of (given[2] || "").split(" ").filter(Boolean)) {
        position.move({from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4]});
      }
    }
    if (!/^go\b/.test(line)) return Promise.resolve([]);
    engine.legal = position.moves({verbose: true}).map((m) => m.from + m.to + (m.promotion || ""));
    return new Promise((resolve) => {
      engine.running = resolve;
    });
  };
  // The engine's answer to the search running: move, or its first legal move.
  engine.reply = (move = engine.legal[0]) => finish(move);
  engine.stop = async () => {
    if (engine.running) finish(engine.legal[0]);
  };
  return engine;
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
const goes = (engine) => engine.sent.filter((line) => /^go\b/.test(line));
const played = (state) => state.game.positions.slice(1).map((p) => p.uci);

// The page's controllers on a fake engine, the hook after a change doing
// what the page's does with the engine: its move in a game, the analysis
// asked for in an analysis.
async function openPage(settings = {}) {
  const engine = fakeEngine();
  const session = createSession({createClient: ({onLine}) => Object.assign(engine, {onLine})});
  const state = createPageState({settings: {...Defaults, sound: false, ...settings}, game: null});
  const said = [];
  const ctx = {state, session, board: null, redraw: () => {}, scheduleRedraw: () => {}, announce: (text) => said.push(text),
               changed: () => {
                 syncTree(state);
                 review.matchReview();
                 if (state.settings.mode === "play") play.engineMove();
                 else if (state.analysing) analysis.startAnalysis();
               }};
  const play = createPlay(ctx);
  const analysis = createAnalysis(ctx);
  const review = createReview(ctx, {engineMove: play.engineMove});
  const io = createGamesIo(ctx, {newGame: play.newGame, reviewWhys: review.reviewWhys});
  play.offerLevels();
  analysis.offerLines();
  state.ready = true;
  return {engine, session, state, play, analysis, review, io, said};
}

// The player's 1. e4, and the engine thinking on its reply.
async function engineThinking(settings) {
  const page = await openPage(settings);
  assert.equal(await page.play.personMove({from: "e2", to: "e4"}), true);
  await settle();
  assert.equal(page.session.search && page.session.search.kind, "play");
  return page;
}

test("a setting chosen while the engine thinks stays chosen: the reply of the search it stopped is not played", async () => {
  const cases = [
    ["I play Black", (page) => page.play.chooseColour("b"), (state) => state.settings.colour === "b" && state.settings.flipped],
    ["Mode: Analysis", (page) => page.play.chooseMode("analysis"), (state) => state.settings.mode === "analysis"],
  ];
  for (const [what, choose, kept] of cases) {
    const page = await engineThinking();
    await choose(page);
    await settle();
    assert.ok(kept(page.state), what);
    assert.deepEqual(played(page.state), ["e2e4"], what);
    // Black to move and the player is Black, or an analysis not asked for: nothing searches.
    assert.equal(page.session.search, null, what);
  }
});

test("a step back while the engine thinks leaves its search running, and its move does not move the view", async () => {
  const page = await engineThinking();
  const search = page.session.search;
  await page.play.goToPly(0);
  await settle();
  assert.equal(page.session.search, search);
  assert.equal(goes(page.engine).length, 1);
  page.engine.reply("e7e5");
  await settle();
  assert.deepEqual(played(page.state), ["e2e4", "e7e5"]);
  assert.equal(page.state.game.view, 0);
  // Back at the end, it is the player's move: nothing searches.
  await page.play.goToPly(2);
  await settle();
  assert.equal(page.session.search, null);
});

test("a move made while the engine thinks waits as a premove, and is played after its reply unless the reply forbids it", async () => {
  const page = await engineThinking();
  // 2. e5 is forbidden by the reply 1... e5: it is dropped, and the player moves.
  assert.equal(await page.play.personMove({from: "e4", to: "e5"}), true);
  assert.deepEqual(page.state.premove, {from: "e4", to: "e5"});
  page.engine.reply("e7e5");
  await settle();
  assert.deepEqual(played(page.state), ["e2e4", "e7e5"]);
  assert.equal(page.state.premove, null);
  assert.equal(page.session.search, null);
  await page.play.personMove({from: "g1", to: "f3"});
  await settle();
  assert.equal(await page.play.personMove({from: "f1", to: "c4"}), true);
  page.engine.reply("b8c6");
  await settle();
  assert.deepEqual(played(page.state), ["e2e4", "e7e5", "g1f3", "b8c6", "f1c4"]);
  assert.equal(page.state.premove, null);
  // And the engine thinks on its reply to that.
  assert.equal(page.session.search && page.session.search.kind, "play");
});

test("a typed move is refused in the words of why, and played otherwise", async () => {
  const page = await engineThinking();
  const {play, state} = page;
  assert.deepEqual(play.readTypedMove("Nf6"), {problem: "Wait for the engine's move."});
  await play.goToPly(0);
  // Looking back, on a position of the player's side, while the engine thinks.
  assert.deepEqual(play.readTypedMove("d4"), {problem: "Wait for the engine's move."});
  page.engine.reply("e7e5");
  await settle();
  // Looking back on one of the engine's positions.
  await play.goToPly(1);
  assert.deepEqual(play.readTypedMove("e5"), {problem: "Here it is the engine's move: you play White."});
  assert.deepEqual(play.readTypedMove("zz9"), {problem: "\"zz9\" is not a legal move here."});
  await play.goToPly(2);
  const {move} = play.readTypedMove("Nf3");
  assert.deepEqual({from: move.from, to: move.to}, {from: "g1", to: "f3"});
  assert.equal(state.messages.move, "");
});

test("a level or time chosen while the engine thinks holds at once: the move is searched again with it", async () => {
  const cases = [
    ["level", (play) => play.chooseLevel("depth:7"), /^go depth 7 movetime 1000$/],
    ["Elo", (play) => play.chooseLevel("elo:1500"), /^go movetime 1000$/],
    ["time", (play) => play.chooseTime("move:500"), /^go depth 3 movetime 500$/],
  ];
  for (const [what, choose, go] of cases) {
    const page = await engineThinking();
    assert.equal(goes(page.engine).at(-1), "go depth 3 movetime 1000", what);
    await choose(page.play);
    await settle();
    assert.equal(goes(page.engine).length, 2, what);
    assert.match(goes(page.engine).at(-1), go, what);
    assert.deepEqual(played(page.state), ["e2e4"], what);
  }
  // Held to an Elo, the engine is told so before the search.
  const page = await engineThinking({level: "elo:1500"});
  assert.ok(page.engine.sent.includes("setoption name UCI_Elo value 1500"));
  assert.ok(page.engine.sent.includes("setoption name UCI_LimitStrength value true"));
});

test("take back: to the player's turn, the last move whichever is on view, and none after a flag fall", async () => {
  const page = await engineThinking({time: "1+0"});
  page.engine.reply("e7e5");
  await settle();
  await page.play.personMove({from: "g1", to: "f3"});
  await settle();
  page.engine.reply("b8c6");
  await settle();
  assert.deepEqual(played(page.state), ["e2e4", "e7e5", "g1f3", "b8c6"]);
  // Looking back at the start, the take back still takes the last two plies.
  await page.play.goToPly(0);
  await page.play.takeBack();
  await settle();
  assert.deepEqual(played(page.state), ["e2e4", "e7e5"]);
  assert.equal(page.state.game.view, 2);
  // The player's time runs out: the game ends, and its clock cannot be wound back.
  page.state.clock.w = 1;
  await new Promise((resolve) => setTimeout(resolve, 5));
  page.play.checkFlag();
  assert.equal(games.result(page.state.game).score, "0-1");
  assert.equal(page.state.clock.w, 0);
  await page.play.takeBack();
  assert.deepEqual(played(page.state), ["e2e4", "e7e5"]);
  assert.equal(page.said.at(-1), "White's time is up: Black wins");
});

test("a Stop of the analysis keeps its time, and the number of lines asked for is sent", async () => {
  const page = await openPage({mode: "analysis", multipv: "4"});
  await page.analysis.toggleAnalysis();
  await settle();
  assert.equal(page.session.search && page.session.search.kind, "analysis");
  assert.ok(page.engine.sent.includes("setoption name MultiPV value 4"));
  assert.equal(goes(page.engine).at(-1), "go infinite");
  await page.analysis.toggleAnalysis();
  await settle();
  assert.equal(page.session.search, null);
  assert.equal(page.state.analysing, false);
  assert.equal(typeof page.state.stopped, "number");
  assert.match(page.state.signals.stopMilliseconds, /^\d+$/);
});

test("games read in: the first opened for a look, a game that cannot be opened leaves the one on the board named", async () => {
  const page = await engineThinking({time: "3+2"});
  page.io.readPgn('[Event "A"]\n\n1. d4 d5 2. c4 *\n\n[Event "B"]\n\n1. e5 *\n');
  await settle();
  const {state} = page;
  assert.equal(state.imported.length, 2);
  assert.deepEqual(played(state), ["d2d4", "d7d5", "c2c4"]);
  // Looked at from its start, in an analysis, without clocks; the engine's search of the game before is gone.
  assert.equal(state.game.view, 0);
  assert.equal(state.settings.mode, "analysis");
  assert.equal(state.clock, null);
  assert.equal(page.session.search, null);
  assert.match(page.said.at(-1), /^Game 1 imported: 2 moves$/);
  await page.io.openImported(1);
  assert.equal(state.picked, 0);
  assert.match(state.messages.import, /e5/);
  assert.deepEqual(played(state), ["d2d4", "d7d5", "c2c4"]);
  // A text that is no game says so, and the game on the board stays.
  page.io.readPgn("this is not a game");
  await settle();
  assert.equal(state.imported.length, 1);
  assert.match(state.messages.import, /"this" is not a move/);
  assert.deepEqual(played(state), ["d2d4", "d7d5", "c2c4"]);
});

test("a review stopped part way keeps what it found and goes on from there; a move off the game ends it", async () => {
  const page = await openPage({mode: "analysis"});
  const {engine, review, state} = page;
  for (const [from, to] of [["e2", "e4"], ["e7", "e5"], ["g1", "f3"], ["b8", "c6"]]) await page.play.personMove({from, to});
  await settle();
  const first = review.runReview();
  for (let i = 0; i < 2; i++) {
    await settle();
    engine.reply();
  }
  await settle();
  assert.equal(state.signals.review, "running");
  // The Stop cuts the third search short: it is not kept.
  await review.runReview();
  await first;
  assert.equal(state.signals.review, "stopped");
  assert.equal(state.review.stopped, true);
  assert.equal(state.review.entries.filter(Boolean).length, 2);
  const again = review.runReview();
  for (let i = 0; i < 3; i++) {
    await settle();
    engine.reply();
  }
  await again;
  assert.equal(state.signals.review, "done");
  // Each of the five positions searched once, the one cut by the Stop again.
  const searched = engine.sent.filter((line, i) => /^go movetime 500$/.test(engine.sent[i + 1])).filter((line) => line.startsWith("position "));
  assert.equal(searched.length, 6);
  assert.equal(new Set(searched).size, 5);
  assert.ok(state.game.positions.every((p) => p.score), "every position has the review's score");
  // Stepping back and playing the game's own move keeps the review, and so
  // does another move there: it is a variation, the game stays whole. A move
  // at the game's end changes the game and ends the review.
  await page.play.goToPly(2);
  await page.play.personMove({from: "g1", to: "f3"});
  assert.equal(state.signals.review, "done");
  await page.play.personMove({from: "b8", to: "a6"});
  assert.equal(state.signals.review, "done");
  assert.deepEqual(played(state), ["e2e4", "e7e5", "g1f3", "b8c6"]);
  assert.deepEqual(state.line.positions.slice(1).map((p) => p.uci), ["e2e4", "e7e5", "g1f3", "b8a6"]);
  await page.play.goToMain(4);
  await page.play.personMove({from: "f1", to: "c4"});
  assert.equal(state.review, null);
  assert.equal(state.signals.review, "");
});

test("before each drawing what belonged to the position left goes, and the lines held stay while they are the position's", async () => {
  const page = await openPage({mode: "analysis"});
  const {state, session} = page;
  await page.play.personMove({from: "e2", to: "e4"});
  const fen = state.game.positions[1].fen;
  state.fenEdit = fen;
  state.exported = {kind: "fen", of: exportedOf(state, "fen"), text: fen};
  state.why = {fen, san: "e5", bestSan: "c5", pending: true};
  state.last = {kind: "analysis", fen, lines: new Map([[1, {multipv: 1, pv: ["c7c5"]}]])};
  forgetStale(state, session, {held: false});
  assert.equal(state.linesFen, fen);
  assert.equal(state.linesHeld, false);
  // Held on this position: its lines stay, and nothing of it goes.
  forgetStale(state, session, {held: true});
  assert.deepEqual([state.fenEdit, state.exported.text, state.why.san, state.linesHeld], [fen, fen, "e5", true]);
  // At the start, the edit, the copy and the why of the position left go, and its lines are not held over another.
  await page.play.goToPly(0);
  forgetStale(state, session, {held: true});
  assert.deepEqual([state.fenEdit, state.exported, state.why, state.linesHeld], [null, null, null, false]);
  // The copy of the game's PGN stays while the game is the same, whichever position is on view.
  state.exported = {kind: "pgn", of: exportedOf(state, "pgn"), text: "1. e4 *"};
  await page.play.goToPly(1);
  forgetStale(state, session, {held: false});
  assert.equal(state.exported.text, "1. e4 *");
});

test("the move tree: a move away from the end is a variation, promoted or deleted; in a game a move looking back is not played", async () => {
  const page = await openPage({mode: "analysis"});
  const {state} = page;
  for (const [from, to] of [["e2", "e4"], ["e7", "e5"], ["g1", "f3"]]) await page.play.personMove({from, to});
  await page.play.goToPly(2);
  assert.equal(await page.play.personMove({from: "f1", to: "c4"}), true);
  assert.deepEqual(played(state), ["e2e4", "e7e5", "g1f3"], "the main line stays");
  assert.deepEqual(state.line.positions.slice(1).map((p) => p.uci), ["e2e4", "e7e5", "f1c4"]);
  assert.deepEqual(state.tree.root.children[0].children[0].children.map((n) => n.uci), ["g1f3", "f1c4"]);
  // Along the variation, its next move goes on in it.
  await page.play.personMove({from: "g8", to: "f6"});
  assert.deepEqual(state.line.positions.slice(1).map((p) => p.uci), ["e2e4", "e7e5", "f1c4", "g8f6"]);
  assert.equal(state.line.view, 4);
  // The game's own move made again from the branch is a step, not a new variation.
  await page.play.showPath(["e2e4", "e7e5"]);
  assert.equal(state.line, null);
  await page.play.personMove({from: "g1", to: "f3"});
  assert.equal(state.line, null);
  assert.equal(state.game.view, 3);
  // Promoted, the variation is the main line; deleted, the old main line goes.
  await page.play.showPath(["e2e4", "e7e5", "f1c4", "g8f6"]);
  await page.play.promoteVariation();
  await settle();
  assert.deepEqual(played(state), ["e2e4", "e7e5", "f1c4", "g8f6"]);
  assert.equal(state.line, null);
  await page.play.showPath(["e2e4", "e7e5", "g1f3"]);
  assert.ok(state.line);
  await page.play.deleteVariation();
  await settle();
  assert.deepEqual(state.tree.root.children[0].children[0].children.map((n) => n.uci), ["f1c4"]);
  assert.deepEqual(state.line, null);
  assert.equal(state.game.view, 2);

  // In a game, looking back and moving changes nothing: the view goes back to the end.
  const game = await openPage({mode: "play", colour: "w"});
  await game.play.personMove({from: "e2", to: "e4"});
  await settle();
  game.engine.reply();
  await settle();
  assert.equal(game.state.game.positions.length, 3, "the engine answered");
  const before = played(game.state);
  await game.play.goToPly(0);
  assert.equal(await game.play.personMove({from: "d2", to: "d4"}), false);
  assert.deepEqual(played(game.state), before);
  assert.equal(game.state.game.view, 2);
});
