// games-io.js - games in and out: a position set up from a FEN, the FEN or
// the PGN copied out, and the games of a PGN read in, one of them opened on
// the board. ctx as play.js describes it; newGame: play.js's, for a position
// set up; reviewWhys: review-ctrl.js's, the whys of the marked moves.
import {Chess} from "./lib/chess.js";
import {completeFen, positionProblem} from "./fen.js";
import * as games from "./game.js";
import {gameLink, positionLink, readLink} from "./link.js";
import {exportPgn, parsePgn} from "./pgn.js";
import * as reviews from "./review-core.js";
import {applyReviewScores, exportedOf, reviewTarget, sameGame, stopAll, view} from "./page-state.js";

// A text this long is read in a worker.
const LongText = 100000;

// The name the game's PGN gives the engine.
const EngineName = "Marolith QV";

export function createGamesIo(ctx, {newGame, reviewWhys}) {
  const {state, session} = ctx;

  // The same checks wherever a FEN comes from (the box, a PGN's header, a link).
  async function setUpFen(text) {
    const problem = positionProblem(text, Chess);
    if (problem) {
      state.messages.setup = problem;
      ctx.redraw();
      return;
    }
    await newGame(new Chess(completeFen(text)).fen(), "Position set up");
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
    const ended = games.result(game);
    const playing = settings.mode === "play";
    const headers = info ? {...info.headers} : {
      Event: "Game in the browser",
      Date: new Date().toISOString().slice(0, 10).replaceAll("-", "."),
      White: playing && settings.colour === "b" ? EngineName : "Player",
      Black: playing && settings.colour === "w" ? EngineName : "Player",
    };
    // An imported game's result holds while its moves are the imported ones.
    const played = game.positions.slice(1).map((p) => p.uci);
    const whole = info && info.moves.length === played.length && info.moves.every((m, i) => m.uci === played[i]);
    const result = ended ? ended.score : whole && info.result ? info.result : "*";
    const annotations = annotate && state.review ? reviews.reviewAnnotations(state.review, whys) : [];
    // The tree: the main line with its variations, comments, NAGs and the
    // shapes drawn on its positions.
    return exportPgn({headers, tree: state.tree, result}, {annotations});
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

  // A long text is read in a worker, its progress shown, so that the page
  // goes on answering; a short one at once.
  let readings = 0;
  function parseAway(text) {
    if (text.length < LongText || typeof Worker === "undefined") return Promise.resolve(parsePgn(text, Chess));
    const id = ++readings;
    return new Promise((resolve) => {
      const worker = new Worker("pgn-worker.js", {type: "module"});
      worker.onmessage = (event) => {
        if (event.data.id !== id) return;
        if (event.data.result) {
          worker.terminate();
          resolve(event.data.result);
          return;
        }
        state.importProgress = event.data.progress;
        ctx.scheduleRedraw();
      };
      worker.onerror = () => {
        worker.terminate();
        resolve(parsePgn(text, Chess));
      };
      worker.postMessage({id, text});
    });
  }

  async function readPgn(text) {
    if (state.importProgress !== null) return;
    state.importProgress = text.length < LongText ? null : 0;
    state.signals.importing = "reading";
    ctx.redraw();
    const {games: found, error} = await parseAway(text);
    state.importProgress = null;
    state.signals.importing = "";
    if (error) {
      state.imported = null;
      state.messages.import = error;
      ctx.redraw();
      return;
    }
    // The game on the board, kept so that the import can be undone.
    const before = {game: state.game, tree: state.tree, line: state.line, mode: state.settings.mode, clock: state.clock,
                    review: state.review, imported: state.imported, importedShown: state.importedShown, picked: state.picked};
    state.imported = found;
    state.importedShown = null;
    state.picked = 0;
    const opened = await openImported(0);
    if (opened && games.plies(before.game) > 0) {
      state.undoImport = before;
      state.messages.import = [`The game on the board was replaced: Undo the import brings it back.`, state.messages.import]
        .filter(Boolean).join(" ");
      ctx.redraw();
    }
  }

  // The game the import replaced, back as it was (its review and clocks too).
  async function undoImport() {
    const before = state.undoImport;
    if (!before) return;
    await stopAll(state, session);
    state.undoImport = null;
    Object.assign(state, {game: before.game, tree: before.tree, line: before.line, clock: before.clock, review: before.review,
                          imported: before.imported, importedShown: before.importedShown, picked: before.picked});
    state.settings.mode = before.mode;
    if (state.review) applyReviewScores(state);
    state.messages.import = "The import is undone: the game before it is back.";
    ctx.announce("The game before the import is back");
    ctx.changed();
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
    state.line = null;
    // The imported tree, with its variations and comments; it holds the same main line.
    state.tree = chosen.tree && chosen.tree.startFen === game.startFen ? structuredClone(chosen.tree) : null;
    state.importedShown = {index, game};
    game.info = {headers: {...chosen.headers}, result: chosen.result, comment: chosen.comment || "",
                 moves: chosen.moves.map((m) => ({uci: m.uci}))};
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
    return true;
  }

  // The link to share: the position on view when no move was made (or a
  // variation is on view), else the whole game with its review, in the
  // address after the "#". It is put in the address bar, shown and copied.
  async function copyLink() {
    const {game} = state;
    const fragment = games.plies(game) === 0 || state.line ? positionLink(view(state).fen)
      : await gameLink({pgn: exportedPgn(false), review: state.review, ply: game.view});
    const address = `${location.href.split("#")[0]}${fragment}`;
    history.replaceState(null, "", fragment);
    state.signals.link = fragment.startsWith("#fen=") ? "position" : "game";
    exportText(address, "link");
  }

  // A link opened: its position set up, or its game imported with its
  // review and the move that was on view. The address loses its fragment,
  // so that a reload keeps what the player did after. Returns the review
  // shared ({review}) or null.
  async function openLink(fragment) {
    const link = await readLink(fragment, Chess);
    if (link.kind === "none") return null;
    history.replaceState(null, "", location.href.split("#")[0]);
    if (link.kind === "error") {
      state.messages.setup = link.error;
      state.signals.linkOpened = "error";
      ctx.redraw();
      return null;
    }
    if (link.kind === "position") {
      state.settings.mode = "analysis";
      state.analysing = false;
      await newGame(link.fen, "Position from the link set up");
      state.signals.linkOpened = "position";
      ctx.redraw();
      return null;
    }
    state.imported = link.games;
    state.importedShown = null;
    state.picked = 0;
    await openImported(0);
    state.signals.linkOpened = "game";
    return {review: link.review && link.review.review ? link.review.review : null, ply: link.ply};
  }

  return {setUpFen, exportText, exportedPgn, exportPgnText, readPgn, undoImport, openImported, copyLink, openLink};
}
