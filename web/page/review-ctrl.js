// review-ctrl.js - the review of the game on the page: its searches one
// position after another, the scores it finds set on the game's positions,
// the record kept with the game, and the why of a marked move or of an
// analysis's two lines. The arithmetic is review-core.js's. ctx as play.js
// describes it; engineMove: the engine's move in a game, which waits while
// a review runs.
import {Chess} from "./lib/chess.js";
import * as games from "./game.js";
import * as reviews from "./review-core.js";
import {saveReviewText} from "./settings.js";
import {explainDifference} from "./terms.js";
import {moveOfUci} from "./uci-lines.js";
import {ReviewTimes, applyReviewScores, reviewTarget, sameGame, shownGame, stopAll, twoLines, view} from "./page-state.js";

const reviewSignal = (review) => (review ? (reviews.isComplete(review) ? "done" : "stopped") : "");

export function createReview(ctx, {engineMove}) {
  const {state, session} = ctx;

  // The review belongs to the game while its moves are the game's.
  function matchReview() {
    if (state.review && !sameGame(state.review, reviewTarget(state.game))) {
      state.review = null;
      state.why = null;
      state.reviewing = false;
      saveReviewText(null);
      state.signals.review = "";
    }
  }

  function storeReview() {
    if (state.review) saveReviewText(reviews.serializeReview(state.review));
  }

  // The review kept with the game (text): shown again without a search.
  function restoreReview(text) {
    const stored = text ? reviews.parseStoredReview(text, reviewTarget(state.game)) : null;
    if (!stored || !stored.review) return;
    state.review = stored.review;
    // Its time per position, so that Review goes on with a stopped one.
    const time = ReviewTimes.find((seconds) => Math.round(seconds * 1000) === state.review.movetime);
    if (time) state.reviewSeconds = time;
    applyReviewScores(state);
    state.signals.review = reviewSignal(state.review);
  }

  async function runReview() {
    if (state.reviewing) {
      state.reviewing = false;
      await session.stop();
      ctx.redraw();
      // A review begun while the engine thought on its move in a game: it moves now.
      if (state.settings.mode === "play") engineMove();
      return;
    }
    const game = state.game;
    const target = reviewTarget(game);
    if (!target.moves.length) return;
    const seconds = reviews.clampSeconds(state.reviewSeconds);
    const movetime = Math.round(seconds * 1000);
    // A stopped review of the same game at the same time goes on where it stopped.
    if (!sameGame(state.review, target) || state.review.movetime !== movetime || reviews.isComplete(state.review)) {
      state.review = reviews.newReview(target, {seconds});
      state.why = null;
    } else {
      state.review = {...state.review, stopped: false};
    }
    state.analysing = false;
    await stopAll(state, session);
    state.reviewing = true;
    state.signals.review = "running";
    const plan = reviews.planReview(target, {seconds});
    const setup = plan.setup.filter((command) => session.has(/name (\S+)/.exec(command)[1]));
    let first = true;
    let searchedAll = false;
    ctx.redraw();
    while (state.reviewing) {
      const ply = reviews.nextPly(state.review);
      searchedAll = ply < 0;
      if (searchedAll) break;
      const [position, go] = plan.positions[ply].commands;
      state.reviewSearches++;
      state.signals.reviewSearches = String(state.reviewSearches);
      const answer = await session.run({kind: "review", fen: state.game.positions[ply].fen, commands: first ? setup : [], position, go});
      first = false;
      if (answer.cancelled || answer.search.stopped || !state.review || !sameGame(state.review, target)) break;
      const top = answer.search.lines.get(1);
      const entry = reviews.entryFromSearch(top ? [top] : [], answer.best);
      if (!entry) {
        console.error(`the review's search of position ${ply} gave no score`);
        break;
      }
      state.review = reviews.recordEntry(state.review, ply, entry);
      applyReviewScores(state);
      storeReview();
      ctx.scheduleRedraw();
    }
    state.reviewing = false;
    if (state.review && sameGame(state.review, target)) {
      if (!reviews.isComplete(state.review)) state.review = reviews.stopReview(state.review);
      storeReview();
    }
    state.signals.review = reviewSignal(state.review);
    ctx.redraw();
    // Whatever else ended the review goes on by itself (a move, a new game).
    if (searchedAll && state.settings.mode === "play") engineMove();
  }

  // The why of the move at ply (the position it was played in): the engine's
  // report at the end of the line played against the one at the end of its
  // better line.
  async function explainMove(ply) {
    const {game, review} = state;
    const lines = review && reviews.whyLines(review, ply);
    const played = game.positions[ply + 1];
    if (!lines || !played) return;
    const base = game.positions[ply];
    const bestWord = games.sanLine(base.fen, [review.entries[ply].best])[0];
    const why = {ply, san: played.san, bestSan: bestWord ? bestWord.san : review.entries[ply].best, pending: true};
    await explainTwoLines(why, ply, lines);
  }

  // The why of two lines ({played, better}, uci moves from the position at
  // ply): the engine's reports of their end positions, set against each other.
  // why is what the panel shows meanwhile.
  async function explainTwoLines(why, ply, lines, game = state.game) {
    state.why = why;
    ctx.redraw();
    const base = game.positions[ply];
    const end = (line) => {
      const chess = new Chess(base.fen);
      for (const uci of line) chess.move(moveOfUci(uci));
      return chess.fen();
    };
    let fens;
    try {
      fens = [end(lines.played), end(lines.better)];
    } catch {
      state.why = {...why, pending: false, error: "The engine's line cannot be played out here."};
      ctx.redraw();
      return;
    }
    const [a, b] = await Promise.all([session.evaluate(games.positionCommand(game, ply, lines.played), fens[0]),
                                      session.evaluate(games.positionCommand(game, ply, lines.better), fens[1])]);
    if (state.why !== why) return;
    const playedWords = games.sanLine(base.fen, lines.played);
    const betterWords = games.sanLine(base.fen, lines.better);
    const result = explainLines(a, b, playedWords, betterWords, fens);
    state.why = {...why, pending: false, result, played: playedWords, better: betterWords, fens};
    ctx.redraw();
  }

  async function explainLine() {
    if (!twoLines(state, session)) return;
    const position = view(state);
    const first = state.last.lines.get(1).pv, second = state.last.lines.get(2).pv;
    const length = Math.min(first.length, second.length, 8);
    const better = first.slice(0, length), played = second.slice(0, length);
    const betterWords = games.sanLine(position.fen, better), playedWords = games.sanLine(position.fen, played);
    if (betterWords.length !== length || playedWords.length !== length) return;
    const why = {fen: position.fen, san: playedWords[0].san, bestSan: betterWords[0].san, pending: true};
    await explainTwoLines(why, shownGame(state).view, {played, better}, shownGame(state));
  }

  return {matchReview, restoreReview, runReview, explainMove, explainLine};
}

// How a line of the why ends, where the game cannot go on there.
function lineEnd(fen) {
  const chess = new Chess(fen);
  const side = chess.turn() === "w" ? "white" : "black";
  return chess.isCheckmate() ? {kind: "checkmate", side} : chess.isStalemate() ? {kind: "stalemate", side} : null;
}

// The why of two lines (their SAN words and end positions) from the
// engine's reports a and b of those ends.
function explainLines(a, b, playedWords, betterWords, fens) {
  const words = (line) => line.map((w) => w.san).join(" ");
  return explainDifference(a, b, {limit: 3, after: words(playedWords), ends: {played: lineEnd(fens[0]), better: lineEnd(fens[1])},
                                  betterAfter: words(betterWords)});
}
