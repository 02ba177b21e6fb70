// page-state.js - what the page shows, in one record: the settings, the
// game, the clocks, the messages, the levels on offer, and what the page is
// doing. The controllers change it, the view reads it; nothing of it lives
// in the page's elements alone. The questions asked of it (the position on
// view, whose move it is, what may be done) are here too, as plain functions.
import * as clocks from "./clock.js";
import * as games from "./game.js";
import {openingsByPly} from "./openings.js";
import {DefaultSeconds, planReview, scoreSeries} from "./review-core.js";
import {save} from "./settings.js";

// saved: what settings.js kept ({settings, game}).
export function createPageState(saved) {
  const settings = saved.settings;
  if (!clocks.parseControl(settings.time)) settings.time = "move:1000";
  return {
    settings,
    game: restoreGame(saved.game),
    clock: restoreClock(settings, saved.game),
    analysing: false,   // the player wants the analysis to run
    stopped: null,      // ms of the player's last Stop, for the position it stopped on
    last: null,         // the last search, kept to show its lines for its position
    hint: null,         // {fen, uci, san}
    premove: null,      // {from, to, promotion}
    ready: false,
    review: null,       // the review of the game (review-core.js), while its moves are the game's
    reviewing: false,   // a review is running
    reviewSearches: 0,  // the review's searches since the page was loaded
    reviewSeconds: DefaultSeconds,  // the review's time per position, as chosen
    why: null,          // the why of a marked move, as review-view.js draws it
    whyTexts: null,     // {review, texts}: the whys of its marked moves for the export, as words
    openings: null,     // the table of openings, once loaded
    imported: null,     // the games of the last PGN read, for the pick list
    picked: 0,          // the one of them chosen in the list
    importedShown: null,  // {index, game}: the one of them opened last, and its game
    said: null,         // {text, fen}: the last announcement, shown while its position is on view
    fenEdit: null,      // the FEN of the position on view when the player edited the FEN field
    pressed: null,      // "thinking", "graph" or "marks" while a click on it is under way
    exported: null,     // {kind, of, text}: the text in the export box, and what it was copied from
    exporting: false,   // the export's whys are being asked of the engine
    messages: {setup: "", move: "", import: ""},  // the set-up's, the typed move's and the import's words
    levels: [],         // the levels on offer, [{value, text}], once the engine has said what it can
    lineCounts: 0,      // how many lines an analysis may show, once the engine has said
    linesFen: null,     // the position whose engine lines the thinking view shows
    linesHeld: false,   // those lines stay as they are while a move of them is pressed
    signals: {},        // what the page has done, for whoever waits on it: name -> text, on the body's data
  };
}

function restoreGame(record) {
  if (!record || !record.startFen) return games.createGame();
  try {
    const restored = games.createGame(record.startFen, record.moves, record.view);
    restored.ended = record.ended || null;
    restored.info = record.info || null;
    return restored;
  } catch {
    return games.createGame();
  }
}

function restoreClock(settings, record) {
  const control = clocks.parseControl(settings.time);
  if (!control || control.kind !== "clock") return null;
  const kept = record && record.clock;
  if (kept && kept.base === control.base && kept.increment === control.increment) {
    // The time away is not counted: the clock goes on where it was.
    return {...kept, running: null, since: 0};
  }
  return clocks.createClock(control);
}

// New clocks for the time control chosen; none for a time per move.
export function newClock(settings) {
  const control = clocks.parseControl(settings.time);
  return control && control.kind === "clock" ? clocks.createClock(control) : null;
}

export function persist(state) {
  const clock = state.clock;
  const now = performance.now();
  const record = clock ? {...clock, w: clocks.remaining(clock, "w", now), b: clocks.remaining(clock, "b", now), since: 0} : null;
  save(state.settings, state.game, record);
}

export const view = (state) => games.position(state.game);
export const atEnd = (state) => state.game.view === games.plies(state.game);
export const engineSide = (state) => (state.settings.colour === "w" ? "b" : "w");
// The engine plays in the game's last position, whichever one the player
// looks at: its clock runs there.
export const lastPosition = (state) => games.position(state.game, games.plies(state.game));
// The clocks of a game; none in an analysis.
export const shownClock = (state) => (state.settings.mode === "play" ? state.clock : null);

// Nothing to take back, or a game lost on time: its clock cannot be wound back.
export const takeBackAllowed = (state) => games.plies(state.game) > 0 && !(state.settings.mode === "play" && state.game.ended);

export const searching = (session, kind) => Boolean(session.search && session.search.kind === kind);

// A search of another position, or one the page no longer wants, ends
// before anything else happens; its rows go with it. A hint and a review
// end too (the review keeps what it has): everything the engine was doing stops.
export async function stopAll(state, session) {
  state.stopped = null;
  state.hint = null;
  state.reviewing = false;
  await session.stop();
}

// The analysis as the player sees it: on from their Analyse to their Stop,
// also while one search gives way to the next (a step to another position,
// another MultiPV); a search being stopped is already over for them.
export function analysisOn(state, session) {
  if (state.settings.mode !== "analysis") return false;
  if (state.analysing) return !games.noMoves(view(state));
  return Boolean(session.search && session.search.kind === "analysis" && !session.search.stopped);
}

// A move made while the engine thinks on its move is a premove.
export function premoving(state, session) {
  return state.settings.mode === "play" && searching(session, "play") && atEnd(state);
}

// The opening named at the position on view.
export function shownOpening(state) {
  const game = state.game;
  if (!state.openings || game.view === 0) return null;
  return openingsByPly(game.positions.slice(0, game.view + 1).map((p) => p.fen), state.openings)[game.view];
}

// The same why in an analysis: the second line of the last search against
// the first, once the search has ended (the why's searches wait for the
// engine).
export function twoLines(state, session) {
  const search = state.last;
  return Boolean(!session.search && search && search.fen === view(state).fen && search.lines.get(1) && search.lines.get(2));
}

// The search's top line as the position's score, for the bar and the graph.
export function keepScore(position, search) {
  const top = search.lines.get(1);
  if (!top || top.bound) return;
  const score = games.lineScore(top, search.fen);
  if (!position.score || (position.score.depth || 0) <= top.depth || search.kind === "analysis") {
    position.score = {...score, depth: top.depth};
  }
}

// What a copy was made of: the position on view (a FEN), or the game (a PGN).
export const exportedOf = (state, kind) => (kind === "fen" ? view(state).fen
  : `${games.positionCommand(state.game, games.plies(state.game))} ${(games.result(state.game) || {}).score || ""}`);

// The game as a review sees it: its start, its moves, and how it ended.
export function reviewTarget(game) {
  const chess = game.chess;
  const end = chess.isCheckmate() ? "checkmate" : chess.isStalemate() ? "stalemate" : games.rulesResult(game) ? "draw" : null;
  return {startFen: game.startFen, moves: game.positions.slice(1).map((p) => p.uci), end};
}

export const sameGame = (review, target) => review && review.startFen === target.startFen && review.moves.length === target.moves.length &&
  review.moves.every((move, i) => move === target.moves[i]) && (review.end || null) === target.end;

// The scores the review found are the positions' scores, for the graph and the bar.
export function applyReviewScores(state) {
  const {game, review} = state;
  if (!review) return;
  const series = scoreSeries(review);
  series.forEach((point, ply) => {
    const position = game.positions[ply];
    if (!position || point.white === null) return;
    const entry = review.entries[ply];
    if (point.terminal === "checkmate") position.score = {mate: 0, side: point.whiteWin > 50 ? 1 : -1};
    else if (point.mate !== null) position.score = {mate: point.mate, depth: entry.depth};
    else position.score = {cp: point.white, depth: entry ? entry.depth : 0};
  });
}

// The review's times per position on offer, in seconds.
export const ReviewTimes = [0.2, 0.5, 1, 2, 5];

// The review's positions searched, of those it searches.
export function reviewProgress(review) {
  if (!review) return {done: 0, total: 0};
  const plan = planReview(review, {seconds: review.movetime / 1000});
  const searched = plan.positions.filter((p) => p.commands.length);
  return {done: searched.filter((p) => review.entries[p.ply]).length, total: searched.length};
}

// What belonged to a position the page no longer shows goes before each
// drawing: the player's edit of the FEN field (it stays, also after a
// refusal, until the game or the position on view changes), the text
// copied once it is no longer the position's or the game's, and the why of
// an analysis. held: a move of the engine's lines is pressed, or has the
// keyboard; the lines shown stay as they are while they are this position's.
export function forgetStale(state, session, {held}) {
  const fen = view(state).fen;
  if (state.fenEdit !== fen) state.fenEdit = null;
  if (state.exported && state.exported.of !== exportedOf(state, state.exported.kind)) state.exported = null;
  if (state.pressed !== "marks" && state.why && state.why.fen && state.why.fen !== fen) state.why = null;
  const lines = thinkingLines(state, session, held);
  if (lines.shown) state.linesFen = fen;
  state.linesHeld = lines.held;
}

// The search whose lines stand under the board: the running one, or the
// last one, while it is the position on view's.
export function shownSearch(state, session) {
  const fen = view(state).fen;
  return session.search && session.search.fen === fen ? session.search : state.last && state.last.fen === fen ? state.last : null;
}

// A hint is the move: its line stays hidden with the engine's thinking.
export const linesHidden = (state) => state.settings.mode === "play" && !state.settings.showLine;

// Whether the thinking view writes its rows anew (shown), or keeps the ones
// it has (held), or has none to show.
function thinkingLines(state, session, held) {
  const search = shownSearch(state, session);
  if (!search || linesHidden(state)) return {shown: false, held: false};
  if (held && state.linesFen === view(state).fen) return {shown: false, held: true};
  return {shown: true, held: false};
}
