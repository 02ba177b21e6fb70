// training-ctrl.js - learning from one's mistakes on the board: after a
// review, one side's mistakes and blunders (training.js) are set up one
// after another, the player's move in each is judged by the engine, and the
// review's why is shown once a position is solved or its solution shown.
// ctx as play.js describes it; goToMain: play.js's step to a move of the
// main line, explainMove: review-ctrl.js's why of a move.
import {Chess} from "./lib/chess.js";
import {searchSetup} from "./engine-session.js";
import {stopAll, view} from "./page-state.js";
import {isComplete} from "./review-core.js";
import * as trainings from "./training.js";
import {moveOfUci} from "./uci-lines.js";

// The engine's time per position judged.
const JudgeMilliseconds = 500;

export function createTrainingCtrl(ctx, {goToMain, explainMove}) {
  const {state, session} = ctx;

  // The engine as training.js asks it: the score for the side to move, and its move.
  async function engine(fen) {
    const answer = await session.run({kind: "training", fen, commands: searchSetup(session, {lines: 1}),
                                      position: `position fen ${fen}`, go: `go movetime ${JudgeMilliseconds}`});
    if (answer.cancelled || answer.search.stopped) return null;
    const top = answer.search.lines.get(1);
    if (!top) return null;
    return {score: {kind: top.scoreKind === "mate" ? "mate" : "cp", value: top.score}, best: answer.best};
  }

  // How many positions each side has to solve, once the review is complete.
  function counts() {
    const review = state.review;
    if (!review || !isComplete(review) || state.reviewing) return null;
    if (!state.trainingCounts || state.trainingCounts.review !== review) {
      state.trainingCounts = {review, w: trainings.puzzlesOf(review, "w", Chess).length, b: trainings.puzzlesOf(review, "b", Chess).length};
    }
    return state.trainingCounts;
  }

  function signal() {
    const training = state.training;
    state.signals.training = training ? (training.done ? "done" : training.busy ? "judging" : training.solved ? "solved" : "open") : "";
    state.signals.trainingProgress = training ? trainings.progress(training.session).text : "";
  }

  async function show(puzzle) {
    const training = state.training;
    Object.assign(training, {solved: false, busy: false, arrows: [], text: trainings.taskText(puzzle), hint: ""});
    state.why = null;
    state.settings.mode = "analysis";
    state.analysing = false;
    await goToMain(puzzle.ply);
    signal();
    ctx.redraw();
  }

  async function start(side) {
    const review = state.review;
    if (!review || !isComplete(review)) return;
    await stopAll(state, session);
    const session_ = trainings.createTraining(review, side, Chess);
    state.training = {session: session_, side, review, done: false};
    const puzzle = trainings.currentPuzzle(session_);
    if (!puzzle) {
      Object.assign(state.training, {done: true, text: `${side === "w" ? "White" : "Black"} made no mistake or blunder in this game.`, arrows: []});
      signal();
      ctx.redraw();
      return;
    }
    await show(puzzle);
  }

  const active = () => Boolean(state.training && !state.training.done);
  const puzzleOnView = () => {
    const puzzle = active() && trainings.currentPuzzle(state.training.session);
    return puzzle && view(state).fen === puzzle.fen && !state.line ? puzzle : null;
  };

  // A move on the board or typed while training: judged, not played.
  async function tryMove(move) {
    const training = state.training;
    const puzzle = trainings.currentPuzzle(training.session);
    if (!puzzleOnView()) {
      await goToMain(puzzle.ply);
      return false;
    }
    if (training.busy || training.solved) return false;
    training.busy = true;
    training.text = "The engine judges the move…";
    signal();
    ctx.redraw();
    const result = await trainings.tryMove(training.session, move, engine, Chess);
    training.busy = false;
    if (state.training !== training) return false;
    training.text = result ? result.text : "";
    const tried = move.from + move.to + (move.promotion || "");
    training.arrows = result && result.legal ? [{...moveOfUci(tried), kind: result.found ? "found" : "tried"},
      ...(result.reply ? [{...moveOfUci(result.reply.uci), kind: "reply"}] : [])] : [];
    if (result && result.found) await solved();
    signal();
    ctx.redraw();
    return Boolean(result && result.found);
  }

  // Solved or shown: the review's why of the move played there.
  async function solved() {
    const training = state.training;
    training.solved = true;
    signal();
    ctx.redraw();
    await explainMove(trainings.currentPuzzle(training.session).ply);
  }

  function hint() {
    if (!active() || state.training.busy) return;
    const given = trainings.hint(state.training.session);
    if (given) state.training.hint = given.text;
    ctx.redraw();
  }

  async function showSolution() {
    if (!active() || state.training.busy || state.training.solved) return;
    const given = trainings.solution(state.training.session);
    if (!given) return;
    state.training.text = given.text;
    state.training.arrows = [{...moveOfUci(given.uci), kind: "found"}];
    await solved();
  }

  async function next() {
    if (!active()) return;
    const puzzle = trainings.nextPuzzle(state.training.session);
    if (!puzzle) {
      const {text} = trainings.progress(state.training.session);
      Object.assign(state.training, {done: true, text: `All done: ${text}.`, arrows: []});
      signal();
      ctx.redraw();
      return;
    }
    await show(puzzle);
  }

  // Another game, or another review: the training of the last one ends.
  function matchGame() {
    if (state.training && state.training.review !== state.review) stop();
  }

  function stop() {
    state.training = null;
    signal();
    ctx.redraw();
  }

  return {counts, start, active, tryMove, hint, showSolution, next, stop, matchGame};
}
