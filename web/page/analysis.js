// analysis.js - the engine's analysis of the position on view: Analyse and
// its Stop, the number of lines, and the evaluation report under the board.
// ctx as play.js describes it.
import {searchSetup} from "./engine-session.js";
import * as games from "./game.js";
import {analysisOn, persist, searching, shownGame, view} from "./page-state.js";

export function createAnalysis(ctx) {
  const {state, session} = ctx;

  async function startAnalysis() {
    const position = view(state);
    if (state.settings.mode !== "analysis" || !state.analysing || games.noMoves(position)) {
      ctx.redraw();
      return;
    }
    const commands = searchSetup(session, {lines: state.settings.multipv});
    // Without the shared queue nothing reaches a running search: the stop
    // replaces the worker, and a search that waited for "stop" would wait for ever.
    const go = session.engine.queue ? "go infinite" : "go depth 60";
    const answer = await session.run({kind: "analysis", fen: position.fen, commands, position: games.positionCommand(shownGame(state)), go});
    if (answer.cancelled) return;
    state.last = answer.search;
    if (!answer.search.stopped && view(state) === position) state.analysing = false;
    ctx.redraw();
  }

  // Analyse, or the Stop of the analysis running. The button does what it
  // says: a Stop ends the analysis, also the search that waits to replace
  // the last one, and turns to Analyse at once.
  async function toggleAnalysis() {
    if (state.settings.mode !== "analysis") return;
    if (analysisOn(state, session)) {
      state.analysing = false;
      const stopping = session.stop();
      ctx.redraw();
      const ms = await stopping;
      state.stopped = ms;
      if (ms !== null) state.signals.stopMilliseconds = String(Math.round(ms));
      ctx.redraw();
      return;
    }
    state.analysing = true;
    state.stopped = null;
    startAnalysis();
    ctx.redraw();
  }

  // The analysis running starts again with another number of lines, or
  // another number of threads.
  function searchAgain() {
    if (searching(session, "analysis")) startAnalysis();
  }

  function chooseLines(count) {
    state.settings.multipv = count;
    persist(state);
    searchAgain();
  }

  // How many lines an analysis may show: what the engine can, up to five.
  function offerLines() {
    const multipv = session.engine.options.MultiPV;
    if (!multipv) return;
    const top = Math.min(multipv.max || 5, 5);
    state.lineCounts = top;
    if (Number(state.settings.multipv) > top) state.settings.multipv = String(top);
  }

  function requestEvaluation() {
    const position = view(state);
    if (session.evaluations.has(position.fen) && !(session.evaluations.get(position.fen) instanceof Promise)) return;
    session.evaluate(games.positionCommand(shownGame(state)), position.fen).then(() => {
      if (view(state).fen === position.fen) ctx.redraw();
    });
  }

  return {startAnalysis, toggleAnalysis, searchAgain, chooseLines, offerLines, requestEvaluation};
}
