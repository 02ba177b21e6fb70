// review-ctrl.js - the review of the game on the page: its searches one
// position after another, the scores it finds set on the game's positions,
// the record kept with the game, and the why of a marked move or of an
// analysis's two lines. The arithmetic is review-core.js's, the why's
// reasoning why.js's. ctx as play.js describes it; engineMove: the
// engine's move in a game, which waits while a review runs.
import {Chess} from "./lib/chess.js";
import * as games from "./game.js";
import * as reviews from "./review-core.js";
import {saveReviewText} from "./settings.js";
import {explainLines, whyText} from "./why.js";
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

  // The engine as the why asks for it: short searches that wait behind the
  // page's own and keep out of its lines, and the reports of ".e".
  const whyEngine = {
    search: (position, limit) => session.probe(position, "nodes" in limit ? `go nodes ${limit.nodes}` : `go depth ${limit.depth}`),
    evaluate: (position, fen) => session.evaluate(position, fen),
  };

  // The why of the move at ply (the position it was played in): its line
  // against the engine's better one (why.js).
  async function explainMove(ply) {
    const {game, review} = state;
    const lines = review && reviews.whyLines(review, ply);
    const played = game.positions[ply + 1];
    if (!lines || !played) return;
    const base = game.positions[ply];
    const bestWord = games.sanLine(base.fen, [review.entries[ply].best])[0];
    const why = {ply, san: played.san, bestSan: bestWord ? bestWord.san : review.entries[ply].best, mark: review.entries[ply].mark,
                 pending: true};
    await explainTwoLines(why, ply, lines);
  }

  // The why of two lines ({played, better, scores}, uci moves from the
  // position at ply of game, the main line unless given, scores from its
  // side to move). why is what the panel shows meanwhile.
  async function explainTwoLines(why, ply, lines, subject, game = state.game) {
    state.why = why;
    ctx.redraw();
    let result;
    try {
      result = await whyOf(ply, lines, subject, game);
    } catch (error) {
      console.error("why:", error);
      if (state.why === why) state.why = {...why, pending: false, error: "The engine's line cannot be played out here."};
      ctx.redraw();
      return;
    }
    if (state.why !== why) return;
    state.why = {...why, pending: false, result};
    ctx.redraw();
  }

  function whyOf(ply, lines, subject, game = state.game) {
    return explainLines(whyEngine, {Chess, fen: game.startFen, moves: game.positions.slice(1, ply + 1).map((p) => p.uci),
                                    played: lines.played, better: lines.better, scores: lines.scores, subject});
  }

  // The same why in an analysis: the second line of the last search against
  // the first (twoLines says when there are two).
  async function explainLine() {
    if (!twoLines(state, session)) return;
    const position = view(state);
    const [first, second] = [state.last.lines.get(1), state.last.lines.get(2)];
    const score = (info) => ({kind: info.scoreKind === "mate" ? "mate" : "cp", value: info.score});
    const betterWords = games.sanLine(position.fen, first.pv.slice(0, 1)), playedWords = games.sanLine(position.fen, second.pv.slice(0, 1));
    if (!betterWords.length || !playedWords.length) return;
    const why = {fen: position.fen, san: playedWords[0].san, bestSan: betterWords[0].san, pending: true};
    // In a variation, the line on view is the game the lines go on from.
    const game = shownGame(state);
    await explainTwoLines(why, game.view, {played: second.pv, better: first.pv, scores: {played: score(second), better: score(first)}},
                          `The second line (${playedWords[0].number.replace("…", "...")}${playedWords[0].number.endsWith(".") ? " " : ""}${playedWords[0].san})`,
                          game);
  }

  // The whys of every marked move, for the export: each asked of the engine
  // once, then kept with the review.
  async function reviewWhys() {
    const review = state.review;
    const texts = [];
    if (!review) return texts;
    state.whyTexts = state.whyTexts && state.whyTexts.review === review ? state.whyTexts : {review, texts: []};
    for (let ply = 0; ply < review.moves.length; ply++) {
      const entry = review.entries[ply];
      if (!entry || !entry.mark) continue;
      if (state.whyTexts.texts[ply] === undefined) {
        const lines = reviews.whyLines(review, ply);
        try {
          state.whyTexts.texts[ply] = lines ? whyText(await whyOf(ply, lines)) : "";
        } catch {
          state.whyTexts.texts[ply] = "";
        }
      }
      texts[ply] = state.whyTexts.texts[ply];
    }
    return texts;
  }

  return {matchReview, restoreReview, runReview, explainMove, explainLine, reviewWhys};
}
