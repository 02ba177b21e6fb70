// games-io.js - games in and out: a position set up from a FEN, the FEN or
// the PGN copied out, and the games of a PGN read in, one of them opened on
// the board. ctx as play.js describes it; newGame: play.js's, for a position
// set up; reviewWhys: review-ctrl.js's, the whys of the marked moves.
import {Chess} from "./lib/chess.js";
import {completeFen, fenProblem} from "./fen.js";
import * as games from "./game.js";
import {exportPgn, parsePgn} from "./pgn.js";
import * as reviews from "./review-core.js";
import {applyReviewScores, exportedOf, reviewTarget, sameGame, stopAll} from "./page-state.js";

// The name the game's PGN gives the engine.
const EngineName = "Marolith QV";

export function createGamesIo(ctx, {newGame, reviewWhys}) {
  const {state, session} = ctx;

  async function setUpFen(text) {
    let problem = fenProblem(text);
    let chess = null;
    if (!problem) {
      try {
        chess = new Chess(completeFen(text));
      } catch {
        problem = "This position cannot be set up: check the castling and en-passant fields against the pieces.";
      }
    }
    if (chess) {
      // The side that has just moved may not be left in check.
      const fields = chess.fen().split(" ");
      fields[1] = fields[1] === "w" ? "b" : "w";
      fields[3] = "-";
      try {
        if (new Chess(fields.join(" ")).inCheck()) problem = `${fields[1] === "w" ? "White" : "Black"} is in check, but it is not their move.`;
      } catch {}
    }
    if (problem) {
      state.messages.setup = problem;
      ctx.redraw();
      return;
    }
    await newGame(chess.fen());
  }

  function exportText(text, kind) {
    state.exported = {kind, of: exportedOf(state, kind), text};
    ctx.redraw();
    if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(text).catch(() => {});
  }

  // The game's PGN with its headers (an imported game's own), its comments
  // while its moves are the imported ones, and the review's scores and marks
  // when asked.
  function exportedPgn(annotate, whys = []) {
    const {game, settings} = state;
    const info = game.info;
    const played = game.positions.slice(1);
    // The imported comments hold while the moves are the imported ones.
    let kept = 0;
    while (info && kept < played.length && info.moves[kept] && info.moves[kept].uci === played[kept].uci) kept++;
    const whole = info && info.moves.length === played.length && kept === played.length;
    const ended = games.result(game);
    const playing = settings.mode === "play";
    const headers = info ? {...info.headers} : {
      Event: "Game in the browser",
      Date: new Date().toISOString().slice(0, 10).replaceAll("-", "."),
      White: playing && settings.colour === "b" ? EngineName : "Player",
      Black: playing && settings.colour === "w" ? EngineName : "Player",
    };
    const result = ended ? ended.score : whole && info.result ? info.result : "*";
    const moves = played.map((p, i) => (i < kept ? {san: p.san, comment: info.moves[i].comment, nags: info.moves[i].nags} : {san: p.san}));
    const annotations = annotate && state.review ? reviews.reviewAnnotations(state.review, whys) : [];
    return exportPgn({headers, startFen: game.startFen, moves, result, comment: info ? info.comment : ""}, {annotations});
  }

  // The game's PGN copied out; with the review's annotations each marked
  // move's why goes in its comment.
  async function exportPgnText(annotate) {
    if (!annotate || !state.review) {
      exportText(exportedPgn(annotate), "pgn");
      return;
    }
    state.exporting = true;
    state.signals.exporting = "whys";
    ctx.redraw();
    try {
      exportText(exportedPgn(true, await reviewWhys()), "pgn");
    } finally {
      state.exporting = false;
      state.signals.exporting = "";
      ctx.redraw();
    }
  }

  function readPgn(text) {
    const {games: found, error} = parsePgn(text, Chess);
    if (error) {
      state.imported = null;
      state.messages.import = error;
      ctx.redraw();
      return;
    }
    state.imported = found;
    state.importedShown = null;
    state.picked = 0;
    openImported(0);
  }

  // One game of the text read: its moves to step through from the start, its
  // headers, comments and result kept for the export.
  async function openImported(index) {
    const chosen = state.imported && state.imported[index];
    if (!chosen) return;
    state.picked = index;
    const words = [chosen.error, ...chosen.warnings].filter(Boolean);
    if (chosen.error && !chosen.moves.length) {
      state.messages.import = chosen.error;
      // The list names the game still on the board.
      if (state.importedShown && state.importedShown.game === state.game) state.picked = state.importedShown.index;
      ctx.redraw();
      return;
    }
    await stopAll(state, session);
    let created;
    try {
      created = games.createGame(chosen.startFen || games.StartFen,
                                 chosen.moves.map((m) => ({from: m.from, to: m.to, ...(m.promotion ? {promotion: m.promotion} : {})})), 0);
    } catch {
      state.messages.import = `Game ${chosen.number}: its start position cannot be set up.`;
      ctx.redraw();
      return;
    }
    const game = created;
    state.game = game;
    state.importedShown = {index, game};
    game.info = {headers: {...chosen.headers}, result: chosen.result, comment: chosen.comment || "",
                 moves: chosen.moves.map((m) => ({uci: m.uci, comment: m.comment || "", nags: m.nags || []}))};
    // The same game again keeps its review: its scores go on the new positions.
    if (state.review && sameGame(state.review, reviewTarget(game))) applyReviewScores(state);
    // An imported game is looked at, not played on against the engine.
    state.settings.mode = "analysis";
    state.analysing = false;
    state.premove = null;
    state.last = null;
    state.why = null;
    state.clock = null;
    state.messages.import = words.join(" ");
    const count = games.moveCount(game);
    ctx.announce(`Game ${chosen.number} imported: ${count} ${count === 1 ? "move" : "moves"}`);
    ctx.changed();
  }

  return {setUpFen, exportText, exportPgnText, readPgn, openImported};
}
