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
import {Chess} from "./lib/chess.js";
import * as trees from "./tree.js";

// saved: what settings.js kept ({settings, game}).
export function createPageState(saved) {
  const settings = saved.settings;
  if (!clocks.parseControl(settings.time)) settings.time = "move:1000";
  const game = restoreGame(saved.game);
  return {
    settings,
    game,
    tree: restoreTree(game, saved.game && saved.game.tree),  // the game with its variations; its main line is the game's
    line: null,         // the line on view when it leaves the main line: a game record of it (game.js)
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
    importProgress: null,  // how far a long PGN's reading is (0 to 1), while it is read
    undoImport: null,   // what an import replaced ({game, tree, ...}), to bring back
    customTime: false,  // the player's own minutes and increment are being set
    drawing: false,     // taps on the board draw arrows and circles
    brush: "green",     // their colour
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

// The tree kept with the game, while its main line is the game's moves.
function restoreTree(game, kept) {
  if (kept && kept.root && kept.startFen === game.startFen) {
    const main = trees.mainLine(kept).slice(1).map((node) => node.uci);
    const moves = game.positions.slice(1).map((p) => p.uci);
    if (main.length === moves.length && main.every((uci, i) => uci === moves[i])) return kept;
  }
  return trees.treeOfMoves(game.startFen, games.moves(game), Chess);
}

// The tree follows the game's main line after it changed (a move at its end,
// a take back, another game): a move of the game not in the tree is added,
// one that stands as a variation becomes the main line, and what the tree
// has after the game's end goes.
export function syncTree(state) {
  const game = state.game;
  if (!state.tree || state.tree.startFen !== game.startFen) {
    state.tree = trees.treeOfMoves(game.startFen, games.moves(game), Chess);
    state.line = null;
    return;
  }
  let node = state.tree.root, path = [], changed = false;
  for (const position of game.positions.slice(1)) {
    let at = node.children.findIndex((child) => child.uci === position.uci);
    if (at < 0) {
      trees.playAt(state.tree, path, position.uci, Chess);
      at = node.children.length - 1;
      changed = true;
    }
    if (at > 0) {
      node.children.unshift(...node.children.splice(at, 1));
      changed = true;
    }
    node = node.children[0];
    path.push(position.uci);
  }
  if (node.children.length) {
    node.children = [];
    changed = true;
  }
  // A line on view that is no longer in the tree goes.
  if (changed && state.line && !trees.nodeAt(state.tree, linePath(state.line))) state.line = null;
}

// The game record of the line through path: the path, then the first moves
// after it to the line's end; the position at path on view.
export function lineGame(tree, path) {
  const nodes = trees.lineNodes(tree, path);
  const game = games.createGame(tree.startFen, trees.movesOf(nodes), path.length);
  return game;
}

// The uci moves from the start to the position on view of a game record.
export const linePath = (game, ply = game.view) => game.positions.slice(1, ply + 1).map((p) => p.uci);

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
  save(state.settings, state.game, record, state.tree);
}

// The game on view: a variation's line, or the game's main line.
export const shownGame = (state) => state.line || state.game;
export const view = (state) => games.position(shownGame(state));
// The path of the position on view in the tree.
export const shownPath = (state) => linePath(shownGame(state));
export const atEnd = (state) => shownGame(state).view === games.plies(shownGame(state));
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
  const game = shownGame(state);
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
// A link is of both, and of the review shared with it; a PGN of the
// variations too (one added or deleted makes it stale).
export const exportedOf = (state, kind) => (kind === "fen" ? view(state).fen
  : `${kind === "link" ? `${view(state).fen} ${Boolean(state.review)} ` : ""}` +
    `${games.positionCommand(state.game, games.plies(state.game))} ${(games.result(state.game) || {}).score || ""}` +
    ` ${state.tree ? trees.variationCount(state.tree) : 0}`);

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
