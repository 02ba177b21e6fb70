// app.js - the page: a game against the engine, or an analysis, on the
// board. The game and its positions live in game.js, the engine in
// engine-session.js, the drawing in board.js, views.js and thinking-view.js;
// this module joins them: what a move, a button or a key does.
import {Chess} from "./lib/chess.js";
import {createBoard} from "./board.js";
import {bindThreadsSelect, threadsText} from "./engine-build.js";
import * as clocks from "./clock.js";
import {completeFen, fenProblem} from "./fen.js";
import * as games from "./game.js";
import {createSession} from "./engine-session.js";
import {loadOpenings, openingText, openingsByPly} from "./openings.js";
import {decodePgnBytes, exportPgn, gameLabel, parsePgn} from "./pgn.js";
import * as reviews from "./review-core.js";
import {renderReview} from "./review-view.js";
import {loadReviewText, loadSaved, save, saveReviewText} from "./settings.js";
import {explainLines, whyText} from "./why.js";
import {playSound} from "./sound.js";
import {lineScore, renderThinking} from "./thinking-view.js";
import {moveOfUci} from "./uci-lines.js";
import {renderClocks, renderEvalBar, renderEvaluation, renderGraph, renderMoves} from "./views.js";
import {scoreText, whiteScore} from "./words.js";

const $ = (selector) => document.querySelector(selector);

// ---------------------------------------------------------------------------
// State: the settings, the game, the clocks, and what the page is doing.

const saved = loadSaved();
const settings = saved.settings;
let game = restoreGame(saved.game);
let clock = restoreClock(saved.game);
const page = {
  analysing: false,   // the player wants the analysis to run
  stopped: null,      // ms of the player's last Stop, for the position it stopped on
  last: null,         // the last search, kept to show its lines for its position
  hint: null,         // {fen, uci, san}
  premove: null,      // {from, to, promotion}
  ready: false,
  review: null,       // the review of the game (review-core.js), while its moves are the game's
  reviewing: false,   // a review is running
  reviewSearches: 0,  // the review's searches since the page was loaded
  why: null,          // the why of a marked move, as review-view.js draws it
  whyTexts: null,     // {review, texts}: the whys of its marked moves for the export, as words
  openings: null,     // the table of openings, once loaded
  imported: null,     // the games of the last PGN read, for the pick list
  importedShown: null,  // {index, game}: the one of them opened last, and its game
  said: null,         // {text, fen}: the last announcement, shown while its position is on view
  fenEdit: null,      // the FEN of the position on view when the player edited the FEN field
  pressed: null,      // "thinking", "graph" or "marks" while a click on it is under way
  exported: null,     // {kind, of}: what the text in the export box was copied from
};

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

function restoreClock(record) {
  const control = clocks.parseControl(settings.time);
  if (!control || control.kind !== "clock") return null;
  const kept = record && record.clock;
  if (kept && kept.base === control.base && kept.increment === control.increment) {
    // The time away is not counted: the clock goes on where it was.
    return {...kept, running: null, since: 0};
  }
  return clocks.createClock(control);
}

function persist() {
  const now = performance.now();
  const record = clock ? {...clock, w: clocks.remaining(clock, "w", now), b: clocks.remaining(clock, "b", now), since: 0} : null;
  save(settings, game, record);
}

const view = () => games.position(game);
const atEnd = () => game.view === games.plies(game);
const engineSide = () => (settings.colour === "w" ? "b" : "w");

// ---------------------------------------------------------------------------
// The engine

const session = createSession({
  onUpdate: (search) => {
    if (search.kind === "analysis" && search.fen === view().fen) keepScore(view(), search);
    scheduleRender();
  },
  onRestart: () => renderAbout(),
});

// The search's top line as the position's score, for the bar and the graph.
function keepScore(position, search) {
  const top = search.lines.get(1);
  if (!top || top.bound) return;
  const score = lineScore(top, search.fen);
  if (!position.score || (position.score.depth || 0) <= top.depth || search.kind === "analysis") {
    position.score = {...score, depth: top.depth};
  }
}

function levelCommands() {
  const [kind, value] = settings.level.split(":");
  const commands = [];
  if (session.has("MultiPV")) commands.push("setoption name MultiPV value 1");
  if (kind === "elo") commands.push("setoption name UCI_LimitStrength value true", `setoption name UCI_Elo value ${value}`);
  else if (session.has("UCI_LimitStrength")) commands.push("setoption name UCI_LimitStrength value false");
  const control = clocks.parseControl(settings.time);
  const limit = clock ? clocks.goClock(clock, performance.now()) : `movetime ${control ? control.movetime : 1000}`;
  return {commands, go: kind === "depth" ? `go depth ${value} ${limit}` : `go ${limit}`};
}

// The engine plays in the game's last position, whichever one the player
// looks at: its clock runs there.
const lastPosition = () => games.position(game, games.plies(game));

function engineToMove() {
  return settings.mode === "play" && page.ready && !games.result(game) && lastPosition().turn === engineSide();
}

async function engineMove() {
  if (!engineToMove()) return;
  const position = lastPosition();
  // Already thinking about it: a step through the game does not start it again.
  const running = session.search;
  if (running && running.kind === "play" && running.fen === position.fen && !running.stopped) return;
  const {commands, go} = levelCommands();
  const answer = await session.run({kind: "play", fen: position.fen, commands, position: games.positionCommand(game, games.plies(game)), go});
  if (answer.cancelled) return;
  // A search the page gave up (a take back, another colour or mode) has nothing to show.
  if (answer.search.stopped || lastPosition() !== position || !engineToMove()) {
    scheduleRender();
    return;
  }
  page.last = answer.search;
  keepScore(position, answer.search);
  if (!answer.best) {
    render();
    return;
  }
  const shown = game.view;
  const made = games.play(game, moveOfUci(answer.best), games.plies(game));
  if (!made) {
    console.error(`the engine's move ${answer.best} is not legal here`);
    return;
  }
  // A player looking back through the game stays where they are.
  if (shown < games.plies(game) - 1) games.setView(game, shown);
  // The reply to the best move keeps its score: the search saw it.
  if (answer.search.lines.get(1) && answer.search.lines.get(1).pv[0] === answer.best) made.score = position.score;
  moved(made, engineSide());
  if (page.premove) {
    const premove = page.premove;
    page.premove = null;
    if (games.movesFrom(game, premove.from).some((m) => m.to === premove.to)) {
      personMove(premove);
      return;
    }
  }
  afterChange();
}

async function startAnalysis() {
  const position = view();
  if (settings.mode !== "analysis" || !page.analysing || games.noMoves(position)) {
    render();
    return;
  }
  const commands = [];
  if (session.has("UCI_LimitStrength")) commands.push("setoption name UCI_LimitStrength value false");
  if (session.has("MultiPV")) commands.push(`setoption name MultiPV value ${settings.multipv}`);
  // Without the shared queue nothing reaches a running search: the stop
  // replaces the worker, and a search that waited for "stop" would wait for ever.
  const go = session.engine.queue ? "go infinite" : "go depth 60";
  const answer = await session.run({kind: "analysis", fen: position.fen, commands, position: games.positionCommand(game), go});
  if (answer.cancelled) return;
  page.last = answer.search;
  if (!answer.search.stopped && view() === position) page.analysing = false;
  render();
}

async function askHint() {
  if (settings.mode !== "play" || session.search || view().turn !== settings.colour || games.result(game) && atEnd()) return;
  const position = view();
  const commands = [];
  if (session.has("UCI_LimitStrength")) commands.push("setoption name UCI_LimitStrength value false");
  if (session.has("MultiPV")) commands.push("setoption name MultiPV value 1");
  const answer = await session.run({kind: "hint", fen: position.fen, commands, position: games.positionCommand(game, game.view),
                                    go: "go movetime 1000"});
  if (answer.cancelled || answer.search.stopped || view() !== position || !answer.best) return;
  page.last = answer.search;
  // Its score is the position's, as the engine's own search's is: the score
  // under the board and the hint's line say the same.
  keepScore(position, answer.search);
  const word = games.sanLine(position.fen, [answer.best])[0];
  page.hint = {fen: position.fen, uci: answer.best, san: word ? word.san : answer.best};
  render();
  announce(`Hint: ${page.hint.san}`, position);
}

function requestEvaluation() {
  const position = view();
  if (session.evaluations.has(position.fen) && !(session.evaluations.get(position.fen) instanceof Promise)) return;
  session.evaluate(games.positionCommand(game), position.fen).then(() => {
    if (view().fen === position.fen) renderEvaluation($("#evaluation"), session.evaluations.get(position.fen));
  });
}

// A search of another position, or one the page no longer wants, ends
// before anything else happens; its rows go with it. A review ends too: it
// keeps what it has.
async function quiet() {
  page.stopped = null;
  page.hint = null;
  page.reviewing = false;
  await session.stop();
}

// ---------------------------------------------------------------------------
// Moves

// The sound of the move that led to a position.
const moveSound = (position) => (position.check ? "check" : position.captured ? "capture" : "move");

// Bookkeeping after any move: the clock, the sound, the words for screen readers.
function moved(position, mover) {
  if (clock && settings.mode === "play") clocks.moveMade(clock, mover, performance.now());
  const ended = games.result(game);
  // The last position's score is the result's.
  if (ended) position.score = game.chess.isCheckmate() ? {mate: 0, side: ended.score === "1-0" ? 1 : -1} : {cp: 0};
  if (settings.sound) playSound(ended ? "end" : moveSound(position));
  announce(`${games.moveName(game, game.positions.indexOf(position))}${ended ? `. ${ended.text}` : ""}`, position);
  if (ended && clock) clocks.pause(clock, performance.now());
}

// Words for the status line (read out by screen readers) about a position:
// they go once another position is on view.
function announce(text, position = view()) {
  page.said = {text, fen: position.fen};
  renderStatus();
}

async function personMove(move) {
  if (settings.mode === "play" && session.search && session.search.kind === "play") {
    if (!atEnd()) return false;
    // The engine is thinking: the move waits for its reply.
    page.premove = {from: move.from, to: move.to, ...(move.promotion ? {promotion: move.promotion} : {})};
    render();
    return true;
  }
  if (!games.movesFrom(game, move.from).some((m) => m.to === move.to && (!m.promotion || move.promotion))) return false;
  const mover = view().turn;
  // In a game the player moves their own pieces only, also looking back.
  if (settings.mode === "play" && mover !== settings.colour) return false;
  // The game's own move, made from a position looked back on: the game, and
  // its review, stay whole.
  if (games.isNextMove(game, move)) {
    const next = game.positions[game.view + 1];
    if (settings.sound) playSound(moveSound(next));
    await goToPly(game.view + 1);
    return true;
  }
  await quiet();
  const made = games.play(game, move);
  if (!made) return false;
  moved(made, mover);
  afterChange();
  return true;
}

// After the game changed: keep it, draw it, and let the engine go on.
function afterChange() {
  matchReview();
  // A message, or a FEN typed in, was about the position before.
  $("#setup-message").textContent = "";
  page.fenEdit = null;
  $("#move-message").textContent = "";
  persist();
  render();
  requestEvaluation();
  runClock();
  if (settings.mode === "play") engineMove();
  else if (page.analysing) startAnalysis();
}

async function newGame(startFen = games.StartFen) {
  await quiet();
  game = games.createGame(startFen);
  page.premove = null;
  page.last = null;
  const control = clocks.parseControl(settings.time);
  clock = control && control.kind === "clock" ? clocks.createClock(control) : null;
  session.engine.send("ucinewgame");
  announce("New game");
  afterChange();
}

// Nothing to take back, or a game lost on time: its clock cannot be wound back.
const takeBackAllowed = () => games.plies(game) > 0 && !(settings.mode === "play" && game.ended);

async function takeBack() {
  if (!takeBackAllowed()) return;
  await quiet();
  page.premove = null;
  // The game's last move goes, whichever position is on view: a player
  // looking back loses one move, not all the moves after the one they see.
  let ply = games.plies(game);
  if (ply > 0) ply--;
  if (settings.mode === "play") {
    // Back to a position where it is the player's turn.
    while (ply > 0 && game.positions[ply].turn !== settings.colour) ply--;
  }
  games.truncate(game, ply);
  games.setView(game, ply);
  afterChange();
}

async function goToPly(ply) {
  ply = Math.min(Math.max(0, ply), games.plies(game));
  if (ply === game.view) return;
  page.premove = null;
  // The step is taken at once: the next key press steps on from here, even
  // while the search of the position left is still stopping.
  games.setView(game, ply);
  // A message about a typed move was about the position left.
  $("#move-message").textContent = "";
  announce(ply ? games.moveName(game, ply) : "The start position");
  persist();
  render();
  // The review, or the engine's thinking about its move, goes on while the
  // player steps through the game.
  if (page.reviewing || (settings.mode === "play" && session.search && session.search.kind === "play")) return;
  await quiet();
  if (game.view === ply) afterChange();
}

// A click on a move of an engine line: the line shown is played up to it
// (uci moves from the position on view).
async function playLine(line) {
  if (!line.length || games.sanLine(view().fen, line).length !== line.length) return;
  if (settings.mode === "play") {
    // In a game only the first move, and only on the player's turn.
    if (view().turn === settings.colour) await personMove(moveOfUci(line[0]));
    return;
  }
  await quiet();
  for (const text of line) {
    // Along the game's own moves the view steps on; the moves after them stay.
    if (games.isNextMove(game, moveOfUci(text))) {
      games.setView(game, game.view + 1);
      announce(games.moveName(game));
      continue;
    }
    const mover = view().turn;
    const made = games.play(game, moveOfUci(text));
    if (!made) break;
    moved(made, mover);
  }
  afterChange();
}

function checkFlag() {
  if (!clock || settings.mode !== "play" || games.result(game)) return;
  const side = clocks.flagged(clock, performance.now());
  if (!side) return;
  clocks.pause(clock, performance.now());
  clock[side] = 0;
  const ended = games.flagFall(game, side);
  page.premove = null;
  session.stop();
  if (settings.sound) playSound("end");
  announce(ended.text);
  persist();
  render();
}

// The side to move's clock runs in a game from the first move on.
function runClock() {
  if (!clock) return;
  const now = performance.now();
  if (settings.mode !== "play" || games.result(game) || games.plies(game) === 0) {
    clocks.pause(clock, now);
  } else {
    // The side to move at the end of the game, also while the player looks back.
    const side = games.position(game, games.plies(game)).turn;
    if (clock.running !== side) clocks.run(clock, side, now);
  }
}

// The clocks of a game; none in an analysis.
const shownClock = () => (settings.mode === "play" ? clock : null);

setInterval(() => {
  if (session.search) scheduleRender();
  if (!clock) return;
  checkFlag();
  renderClocks($("#clock-top"), $("#clock-bottom"), shownClock(), settings.flipped, performance.now());
}, 100);

// ---------------------------------------------------------------------------
// Drawing

const board = createBoard($("#board"), {
  movesFrom: (square) => {
    if (premoving()) return games.premovesFrom(view().fen, square).map((m) => ({to: m.to, promotion: m.promotion}));
    return games.movesFrom(game, square).map((m) => ({to: m.to, promotion: m.promotion}));
  },
  onMove: personMove,
  onEmpty: () => {
    if (page.premove) {
      page.premove = null;
      render();
    }
  },
});

function premoving() {
  return settings.mode === "play" && Boolean(session.search && session.search.kind === "play") && atEnd();
}

let renderQueued = false;
function scheduleRender() {
  if (renderQueued) return;
  renderQueued = true;
  // A timer, not an animation frame: those wait while the tab is hidden, and
  // the search's figures and the clocks must still be right when it is shown.
  setTimeout(() => {
    renderQueued = false;
    render();
  }, 30);
}

function renderStatus() {
  const position = view();
  const said = page.said && page.said.fen === position.fen ? page.said.text : "";
  // An analysis goes on past a flag fall: only the rules end it.
  const result = !atEnd() ? null : settings.mode === "play" ? games.result(game) : games.rulesResult(game);
  const status = $("#game-status");
  let text;
  // The move that ended the game is named with its result: "1. Rh8#. Checkmate: White wins".
  if (result) text = said.endsWith(result.text) ? said : result.text;
  else {
    const side = position.turn === "w" ? "White" : "Black";
    const who = settings.mode === "play" ? (position.turn === settings.colour ? "your move" : "the engine's move") : "to move";
    text = `${position.check ? "Check! " : ""}${side}: ${who}`;
    if (!atEnd()) {
      text = `Move ${games.moveNumberAt(game)} of ${games.lastMoveNumber(game)} · ${side} to move`;
    }
  }
  const opening = shownOpening();
  if (opening) text += ` · ${openingText(opening)}`;
  status.textContent = said && !result && said !== text ? `${said} · ${text}` : text;
  status.title = status.textContent;
  status.dataset.result = result ? result.score : "";
}

// The score of the position on view: the running search's, or the one kept.
function shownScore() {
  const search = session.search;
  if (search && search.fen === view().fen && search.kind !== "hint") {
    const top = search.lines.get(1);
    if (top) return lineScore(top, search.fen);
  }
  if (atEnd()) {
    const result = games.result(game);
    if (result && game.chess.isCheckmate()) return {mate: 0, side: result.score === "1-0" ? 1 : -1};
  }
  return view().score;
}

function render() {
  const position = view();
  const result = games.result(game);
  const playing = settings.mode === "play";
  const playable = playing ? !result || !atEnd() : !games.noMoves(position);
  const personToMove = !playing || position.turn === settings.colour;
  const searchingPlay = Boolean(session.search && session.search.kind === "play");
  let movable = null;
  if (playable && personToMove && !searchingPlay) movable = position.turn;
  else if (playable && premoving()) movable = settings.colour;
  const arrows = [];
  const search = session.search && session.search.fen === position.fen ? session.search :
    page.last && page.last.fen === position.fen ? page.last : null;
  if (!playing && search && search.lines.get(1)) arrows.push({...moveOfUci(search.lines.get(1).pv[0]), kind: "best"});
  if (page.hint && page.hint.fen === position.fen) arrows.push({...moveOfUci(page.hint.uci), kind: "hint"});
  board.set({pieces: games.piecesOf(position.fen), lastMove: position.move || null, check: position.check,
             flipped: settings.flipped, movable, premove: page.premove, arrows});
  renderStatus();
  document.body.dataset.plies = String(games.plies(game));
  document.body.dataset.view = String(game.view);
  document.body.dataset.mode = settings.mode;
  document.body.dataset.search = session.search ? session.search.kind : "";
  document.body.dataset.premove = page.premove ? page.premove.from + page.premove.to : "";
  document.body.dataset.movable = movable || "";
  // The player's edit stays, also after a refusal, until the game or the position on view changes.
  if (page.fenEdit !== position.fen) page.fenEdit = null;
  if (document.activeElement !== $("#fen") && !page.fenEdit) $("#fen").value = position.fen;
  // The text copied goes once it is no longer the position's or the game's.
  if (page.exported && page.exported.of !== exportedOf(page.exported.kind)) {
    page.exported = null;
    $("#export").hidden = true;
  }
  const marks = [];
  if (page.review) page.review.entries.forEach((entry, ply) => {
    if (entry && entry.mark) marks[ply + 1] = entry.mark;
  });
  renderMoves($("#moves"), game, marks);
  renderOpening();
  renderGameInfo();
  renderReviewPanel();
  if (page.pressed !== "graph") renderGraph($("#graph"), game);
  renderEvaluation($("#evaluation"), session.evaluations.get(position.fen));
  const score = shownScore();
  renderEvalBar($("#eval-bar"), score, settings.flipped);
  $("#score").textContent = score ? (score.mate === 0 ? "Checkmate" : scoreText(score)) +
    (score.depth ? ` · depth ${score.depth}` : "") : "";
  renderClocks($("#clock-top"), $("#clock-bottom"), shownClock(), settings.flipped, performance.now());
  // A hint is the move: its line stays hidden with the engine's thinking.
  const hidden = playing && !settings.showLine;
  renderThinking($("#thinking-summary"), $("#thinking"), {
    search, fen: position.fen, hidden, stopped: page.stopped,
    limit: search && search.kind === "analysis" && session.has("MultiPV") ? Number(settings.multipv) : 1,
    hint: page.hint && page.hint.fen === position.fen ? page.hint.san : null,
    hold: page.pressed === "thinking" || $("#thinking").contains(document.activeElement),
    idle: playing ? "" : playable ? "Press Analyse and the engine searches this position." : "No move to search here: the game is over.",
  });
  $("#thinking-hidden").hidden = !hidden;
  renderControls();
  holdThinkingHeight(hidden);
}

// Each new search empties the engine's lines and fills them again: the
// panel keeps the height it has reached, so that what stands below it (the
// moves, the graph) does not jump under the player's pointer. A new mode,
// line count, hidden line or window width starts afresh.
function holdThinkingHeight(hidden) {
  const panel = $(".thinking-panel");
  const key = `${settings.mode}:${settings.multipv}:${hidden}:${window.innerWidth}`;
  if (panel.dataset.heightKey !== key) {
    panel.dataset.heightKey = key;
    panel.style.minHeight = "";
  }
  const height = panel.getBoundingClientRect().height;
  if (height > (parseFloat(panel.style.minHeight) || 0)) panel.style.minHeight = `${height}px`;
}

function renderControls() {
  const analysing = Boolean(session.search && session.search.kind === "analysis");
  const analyse = $("#analyse");
  analyse.textContent = analysing ? "Stop" : "Analyse";
  analyse.classList.toggle("running", analysing);
  analyse.setAttribute("aria-pressed", String(analysing));
  // Checkmate or stalemate: there is nothing to analyse.
  analyse.disabled = !analysing && games.noMoves(view());
  for (const element of document.querySelectorAll("[data-mode]")) {
    if (element !== document.body) element.hidden = element.dataset.mode !== settings.mode;
  }
  $("#multipv-label").hidden = settings.mode !== "analysis" || !session.has("MultiPV");
  $("#why-line").hidden = settings.mode !== "analysis" || !twoLines();
  $("#take-back").disabled = !takeBackAllowed();
  $("#hint").disabled = Boolean(session.search) || view().turn !== settings.colour || Boolean(games.result(game) && atEnd());
  $("#mode").value = settings.mode;
  $("#colour").value = settings.colour;
  $("#time").value = settings.time;
  if ([...$("#level").options].some((option) => option.value === settings.level)) $("#level").value = settings.level;
  $("#multipv").value = settings.multipv;
  $("#show-line").checked = settings.showLine;
  $("#sound").textContent = settings.sound ? "Sound on" : "Sound off";
  $("#sound").setAttribute("aria-pressed", String(settings.sound));
  $("#theme").value = settings.theme;
}

function renderAbout() {
  const how = session.engine.queue ? "A Stop reaches the search through memory shared with the worker."
    : `A Stop replaces the engine's worker with a fresh one (${self.crossOriginIsolated ? "shared memory is turned off here" : "this page is not cross-origin isolated"}).`;
  $("#engine-status").textContent =
    `The engine loaded in ${Math.round(session.engine.loadMilliseconds)} ms and searches on ${threadsText(session.engine.threads)} here. ${how}`;
}

function applyTheme() {
  if (settings.theme === "auto") delete document.documentElement.dataset.theme;
  else document.documentElement.dataset.theme = settings.theme;
}

// ---------------------------------------------------------------------------
// Set-up, export

async function setUpFen() {
  const text = $("#fen").value.trim();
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
    $("#setup-message").textContent = problem;
    return;
  }
  await newGame(chess.fen());
}

// What a copy was made of: the position on view (a FEN), or the game (a PGN).
const exportedOf = (kind) => (kind === "fen" ? view().fen
  : `${games.positionCommand(game, games.plies(game))} ${(games.result(game) || {}).score || ""}`);

function exportText(text, kind) {
  page.exported = {kind, of: exportedOf(kind)};
  $("#export").hidden = false;
  $("#export").value = text;
  if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(text).catch(() => {});
}

// ---------------------------------------------------------------------------
// Games in: PGN

function readPgn(text) {
  const {games: found, error} = parsePgn(text, Chess);
  const message = $("#import-message");
  const pick = $("#pgn-pick");
  if (error) {
    page.imported = null;
    $("#pgn-pick-label").hidden = true;
    message.textContent = error;
    return;
  }
  page.imported = found;
  page.importedShown = null;
  pick.innerHTML = found.map((g, index) => `<option value="${index}">${escapeText(gameLabel(g))}</option>`).join("");
  $("#pgn-pick-label").hidden = found.length < 2;
  pick.value = "0";
  openImported(0);
}

const escapeText = (text) => String(text).replace(/[&<>"]/g, (c) => ({"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;"})[c]);

// One game of the text read: its moves to step through from the start, its
// headers, comments and result kept for the export.
async function openImported(index) {
  const chosen = page.imported && page.imported[index];
  if (!chosen) return;
  const words = [chosen.error, ...chosen.warnings].filter(Boolean);
  if (chosen.error && !chosen.moves.length) {
    $("#import-message").textContent = chosen.error;
    // The list names the game still on the board.
    if (page.importedShown && page.importedShown.game === game) $("#pgn-pick").value = String(page.importedShown.index);
    return;
  }
  await quiet();
  let created;
  try {
    created = games.createGame(chosen.startFen || games.StartFen,
                               chosen.moves.map((m) => ({from: m.from, to: m.to, ...(m.promotion ? {promotion: m.promotion} : {})})), 0);
  } catch {
    $("#import-message").textContent = `Game ${chosen.number}: its start position cannot be set up.`;
    return;
  }
  game = created;
  page.importedShown = {index, game};
  game.info = {headers: {...chosen.headers}, result: chosen.result, comment: chosen.comment || "",
               moves: chosen.moves.map((m) => ({uci: m.uci, comment: m.comment || "", nags: m.nags || []}))};
  // The same game again keeps its review: its scores go on the new positions.
  if (page.review && sameGame(page.review, reviewTarget())) applyReviewScores();
  // An imported game is looked at, not played on against the engine.
  settings.mode = "analysis";
  page.analysing = false;
  page.premove = null;
  page.last = null;
  page.why = null;
  clock = null;
  $("#import-message").textContent = words.join(" ");
  const count = games.moveCount(game);
  announce(`Game ${chosen.number} imported: ${count} ${count === 1 ? "move" : "moves"}`);
  afterChange();
}

// The game's PGN with its headers (an imported game's own), its comments
// while its moves are the imported ones, and the review's scores and marks
// when asked.
function exportedPgn(annotate, whys = []) {
  const info = game.info;
  const played = game.positions.slice(1);
  // The imported comments hold while the moves are the imported ones.
  let kept = 0;
  while (info && kept < played.length && info.moves[kept] && info.moves[kept].uci === played[kept].uci) kept++;
  const whole = info && info.moves.length === played.length && kept === played.length;
  const ended = games.result(game);
  const playing = settings.mode === "play";
  const engineName = "Marolith QV";
  const headers = info ? {...info.headers} : {
    Event: "Game in the browser",
    Date: new Date().toISOString().slice(0, 10).replaceAll("-", "."),
    White: playing && settings.colour === "b" ? engineName : "Player",
    Black: playing && settings.colour === "w" ? engineName : "Player",
  };
  const result = ended ? ended.score : whole && info.result ? info.result : "*";
  const moves = played.map((p, i) => (i < kept ? {san: p.san, comment: info.moves[i].comment, nags: info.moves[i].nags} : {san: p.san}));
  const annotations = annotate && page.review ? reviews.reviewAnnotations(page.review, whys) : [];
  return exportPgn({headers, startFen: game.startFen, moves, result, comment: info ? info.comment : ""}, {annotations});
}

function renderGameInfo() {
  const element = $("#game-info");
  const h = game.info && game.info.headers;
  if (!h) {
    element.hidden = true;
    element.textContent = "";
    return;
  }
  const known = (value) => (value && !/^[?.]*$/.test(value) ? value : "");
  const players = `${known(h.White) || "?"}${known(h.WhiteElo) ? ` (${h.WhiteElo})` : ""} – ${known(h.Black) || "?"}${known(h.BlackElo) ? ` (${h.BlackElo})` : ""}`;
  const parts = [players, known(h.Event), known(h.Site), known(h.Date), game.info.result && game.info.result !== "*" ? game.info.result : ""];
  element.hidden = false;
  element.textContent = parts.filter(Boolean).join(" · ");
}

// ---------------------------------------------------------------------------
// Opening names: the table is fetched the first time a game has a move.

function shownOpening() {
  if (!page.openings || game.view === 0) return null;
  return openingsByPly(game.positions.slice(0, game.view + 1).map((p) => p.fen), page.openings)[game.view];
}

function renderOpening() {
  if (!page.openings && games.plies(game) > 0) {
    loadOpenings("openings.json").then((table) => {
      page.openings = table;
      scheduleRender();
    }).catch(() => {});
  }
  const opening = shownOpening();
  $("#opening").textContent = opening ? openingText(opening) : "";
}

// ---------------------------------------------------------------------------
// The review

function reviewTarget() {
  const chess = game.chess;
  const end = chess.isCheckmate() ? "checkmate" : chess.isStalemate() ? "stalemate" : games.rulesResult(game) ? "draw" : null;
  return {startFen: game.startFen, moves: game.positions.slice(1).map((p) => p.uci), end};
}

const sameGame = (review, target) => review && review.startFen === target.startFen && review.moves.length === target.moves.length &&
  review.moves.every((move, i) => move === target.moves[i]) && (review.end || null) === target.end;

// The review belongs to the game while its moves are the game's; the scores
// it found are the positions' scores, for the graph and the bar.
function matchReview() {
  if (page.review && !sameGame(page.review, reviewTarget())) {
    page.review = null;
    page.why = null;
    page.reviewing = false;
    saveReviewText(null);
    document.body.dataset.review = "";
  }
}

function applyReviewScores() {
  if (!page.review) return;
  const series = reviews.scoreSeries(page.review);
  series.forEach((point, ply) => {
    const position = game.positions[ply];
    if (!position || point.white === null) return;
    const entry = page.review.entries[ply];
    if (point.terminal === "checkmate") position.score = {mate: 0, side: point.whiteWin > 50 ? 1 : -1};
    else if (point.mate !== null) position.score = {mate: point.mate, depth: entry.depth};
    else position.score = {cp: point.white, depth: entry ? entry.depth : 0};
  });
}

function storeReview() {
  if (page.review) saveReviewText(reviews.serializeReview(page.review));
}

function reviewProgress() {
  if (!page.review) return {done: 0, total: 0};
  const plan = reviews.planReview(page.review, {seconds: page.review.movetime / 1000});
  const searched = plan.positions.filter((p) => p.commands.length);
  return {done: searched.filter((p) => page.review.entries[p.ply]).length, total: searched.length};
}

async function runReview() {
  if (page.reviewing) {
    page.reviewing = false;
    await session.stop();
    render();
    // A review begun while the engine thought on its move in a game: it moves now.
    if (settings.mode === "play") engineMove();
    return;
  }
  const target = reviewTarget();
  if (!target.moves.length) return;
  const seconds = reviews.clampSeconds($("#review-time").value);
  const movetime = Math.round(seconds * 1000);
  // A stopped review of the same game at the same time goes on where it stopped.
  if (!sameGame(page.review, target) || page.review.movetime !== movetime || reviews.isComplete(page.review)) {
    page.review = reviews.newReview(target, {seconds});
    page.why = null;
  } else {
    page.review = {...page.review, stopped: false};
  }
  page.analysing = false;
  await quiet();
  page.reviewing = true;
  document.body.dataset.review = "running";
  const plan = reviews.planReview(target, {seconds});
  const setup = plan.setup.filter((command) => session.has(/name (\S+)/.exec(command)[1]));
  let first = true;
  let searchedAll = false;
  render();
  while (page.reviewing) {
    const ply = reviews.nextPly(page.review);
    searchedAll = ply < 0;
    if (searchedAll) break;
    const [position, go] = plan.positions[ply].commands;
    page.reviewSearches++;
    document.body.dataset.reviewSearches = String(page.reviewSearches);
    const answer = await session.run({kind: "review", fen: game.positions[ply].fen, commands: first ? setup : [], position, go});
    first = false;
    if (answer.cancelled || answer.search.stopped || !page.review || !sameGame(page.review, target)) break;
    const top = answer.search.lines.get(1);
    const entry = reviews.entryFromSearch(top ? [top] : [], answer.best);
    if (!entry) {
      console.error(`the review's search of position ${ply} gave no score`);
      break;
    }
    page.review = reviews.recordEntry(page.review, ply, entry);
    applyReviewScores();
    storeReview();
    scheduleRender();
  }
  page.reviewing = false;
  if (page.review && sameGame(page.review, target)) {
    if (!reviews.isComplete(page.review)) page.review = reviews.stopReview(page.review);
    storeReview();
  }
  document.body.dataset.review = page.review ? (reviews.isComplete(page.review) ? "done" : "stopped") : "";
  render();
  // Whatever else ended the review goes on by itself (a move, a new game).
  if (searchedAll && settings.mode === "play") engineMove();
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
  const review = page.review;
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
// position at ply, scores from its side to move). why is what the panel
// shows meanwhile.
async function explainTwoLines(why, ply, lines, subject) {
  page.why = why;
  render();
  let result;
  try {
    result = await whyOf(ply, lines, subject);
  } catch (error) {
    console.error("why:", error);
    if (page.why === why) page.why = {...why, pending: false, error: "The engine's line cannot be played out here."};
    render();
    return;
  }
  if (page.why !== why) return;
  page.why = {...why, pending: false, result};
  render();
}

function whyOf(ply, lines, subject) {
  return explainLines(whyEngine, {Chess, fen: game.startFen, moves: game.positions.slice(1, ply + 1).map((p) => p.uci),
                                  played: lines.played, better: lines.better, scores: lines.scores, subject});
}

// The same why in an analysis: the second line of the last search against
// the first, once the search has ended (the why's searches wait for the
// engine).
function twoLines() {
  const search = page.last;
  return Boolean(!session.search && search && search.fen === view().fen && search.lines.get(1) && search.lines.get(2));
}

async function explainLine() {
  if (!twoLines()) return;
  const position = view();
  const [first, second] = [page.last.lines.get(1), page.last.lines.get(2)];
  const score = (info) => ({kind: info.scoreKind === "mate" ? "mate" : "cp", value: info.score});
  const betterWords = games.sanLine(position.fen, first.pv.slice(0, 1)), playedWords = games.sanLine(position.fen, second.pv.slice(0, 1));
  if (!betterWords.length || !playedWords.length) return;
  const why = {fen: position.fen, san: playedWords[0].san, bestSan: betterWords[0].san, pending: true};
  await explainTwoLines(why, game.view, {played: second.pv, better: first.pv, scores: {played: score(second), better: score(first)}},
                        `The second line (${playedWords[0].number.replace("…", "...")}${playedWords[0].number.endsWith(".") ? " " : ""}${playedWords[0].san})`);
}

// The whys of every marked move, for the export: each asked of the engine
// once, then kept with the review.
async function reviewWhys() {
  const review = page.review;
  const texts = [];
  if (!review) return texts;
  page.whyTexts = page.whyTexts && page.whyTexts.review === review ? page.whyTexts : {review, texts: []};
  for (let ply = 0; ply < review.moves.length; ply++) {
    const entry = review.entries[ply];
    if (!entry || !entry.mark) continue;
    if (page.whyTexts.texts[ply] === undefined) {
      const lines = reviews.whyLines(review, ply);
      try {
        page.whyTexts.texts[ply] = lines ? whyText(await whyOf(ply, lines)) : "";
      } catch {
        page.whyTexts.texts[ply] = "";
      }
    }
    texts[ply] = page.whyTexts.texts[ply];
  }
  return texts;
}

function renderReviewPanel() {
  if (page.pressed === "marks") return;
  // The why of an analysis belongs to its position.
  if (page.why && page.why.fen && page.why.fen !== view().fen) page.why = null;
  const {done, total} = reviewProgress();
  renderReview({button: $("#review"), progress: $("#review-progress"), status: $("#review-status"), summary: $("#review-summary"),
                marks: $("#review-marks"), why: $("#why")}, game,
               {review: page.review, running: page.reviewing, done, total, why: page.why}, games.sanLine);
  $("#review").disabled = !page.reviewing && games.plies(game) === 0;
}

// ---------------------------------------------------------------------------
// Controls

function fillLevels() {
  const levels = [];
  for (let depth = 1; depth <= 9; depth++) levels.push({value: `depth:${depth}`, text: `Depth ${depth}`});
  const elo = session.engine.options.UCI_Elo;
  if (elo && session.has("UCI_LimitStrength") && elo.max > elo.min) {
    const steps = 6;
    for (let i = 0; i <= steps; i++) {
      const value = Math.round(elo.min + ((elo.max - elo.min) * i) / steps);
      levels.push({value: `elo:${value}`, text: `Elo ${value}`});
    }
  }
  $("#level").innerHTML = levels.map((level) => `<option value="${level.value}">${level.text}</option>`).join("");
  const multipv = session.engine.options.MultiPV;
  if (multipv) {
    const top = Math.min(multipv.max || 5, 5);
    $("#multipv").innerHTML = Array.from({length: top}, (_, i) => `<option>${i + 1}</option>`).join("");
    if (Number(settings.multipv) > top) settings.multipv = String(top);
  }
  if (!levels.some((level) => level.value === settings.level)) settings.level = "depth:3";
}

$("#time").innerHTML = clocks.TimeControls.map((c) => `<option value="${c.value}">${c.text}</option>`).join("");
if (!clocks.parseControl(settings.time)) settings.time = "move:1000";

$("#new-game").addEventListener("click", () => newGame());
$("#take-back").addEventListener("click", takeBack);
function flip() {
  settings.flipped = !settings.flipped;
  persist();
  render();
}
$("#flip").addEventListener("click", flip);
$("#hint").addEventListener("click", askHint);
$("#analyse").addEventListener("click", async () => {
  if (settings.mode !== "analysis") return;
  if (session.search && session.search.kind === "analysis") {
    page.analysing = false;
    const ms = await session.stop();
    page.stopped = ms;
    if (ms !== null) document.body.dataset.stopMilliseconds = String(Math.round(ms));
    render();
    return;
  }
  page.analysing = true;
  page.stopped = null;
  startAnalysis();
});
// A setting is the player's from the moment it is chosen: it is kept first,
// and whatever the engine was doing is stopped after.
$("#mode").addEventListener("change", async (event) => {
  settings.mode = event.target.value;
  page.analysing = false;
  page.premove = null;
  persist();
  await quiet();
  afterChange();
});
$("#colour").addEventListener("change", async (event) => {
  settings.colour = event.target.value;
  settings.flipped = settings.colour === "b";
  page.premove = null;
  persist();
  await quiet();
  afterChange();
});
// The engine's move under way is searched again with the level or time
// chosen: they hold from the moment they are chosen.
async function replay() {
  if (session.search && session.search.kind === "play") await session.stop();
  afterChange();
}
$("#time").addEventListener("change", async (event) => {
  settings.time = event.target.value;
  const control = clocks.parseControl(settings.time);
  // New clocks from this move on.
  clock = control && control.kind === "clock" ? clocks.createClock(control) : null;
  persist();
  await replay();
});
$("#level").addEventListener("change", async (event) => {
  settings.level = event.target.value;
  persist();
  if (session.search && session.search.kind === "play") await replay();
});
$("#multipv").addEventListener("change", (event) => {
  settings.multipv = event.target.value;
  persist();
  if (session.search && session.search.kind === "analysis") startAnalysis();
});
$("#show-line").addEventListener("change", (event) => {
  settings.showLine = event.target.checked;
  persist();
  render();
});
$("#sound").addEventListener("click", () => {
  settings.sound = !settings.sound;
  persist();
  renderControls();
});
$("#theme").addEventListener("change", (event) => {
  settings.theme = event.target.value;
  applyTheme();
  persist();
});
$("#about-button").addEventListener("click", () => $("#about").showModal());
$("#set-fen").addEventListener("click", setUpFen);
$("#fen").addEventListener("input", () => {
  page.fenEdit = view().fen;
});
$("#fen").addEventListener("keydown", (event) => {
  if (event.key === "Enter") setUpFen();
});
$("#copy-fen").addEventListener("click", () => exportText(view().fen, "fen"));
$("#copy-pgn").addEventListener("click", () => exportText(exportedPgn(false), "pgn"));
// With the review, each marked move's why goes in its comment.
$("#export-pgn").addEventListener("click", async () => {
  const annotate = $("#export-annotations").checked;
  if (!annotate || !page.review) {
    exportText(exportedPgn(annotate), "pgn");
    return;
  }
  const button = $("#export-pgn");
  button.disabled = true;
  document.body.dataset.exporting = "whys";
  try {
    exportText(exportedPgn(true, await reviewWhys()), "pgn");
  } finally {
    button.disabled = false;
    document.body.dataset.exporting = "";
  }
});
$("#import-pgn").addEventListener("click", () => readPgn($("#pgn-input").value));
$("#pgn-file").addEventListener("change", async (event) => {
  const file = event.target.files && event.target.files[0];
  if (!file) return;
  const text = decodePgnBytes(new Uint8Array(await file.arrayBuffer()));
  $("#pgn-input").value = text;
  readPgn(text);
});
$("#pgn-pick").addEventListener("change", (event) => openImported(Number(event.target.value)));
$("#review").addEventListener("click", runReview);
$("#why-line").addEventListener("click", explainLine);
$("#review-marks").addEventListener("click", (event) => {
  const why = event.target.closest("[data-why]");
  if (why) {
    goToPly(Number(why.dataset.why) + 1);
    explainMove(Number(why.dataset.why));
    return;
  }
  const move = event.target.closest("[data-goto]");
  if (move) goToPly(Number(move.dataset.goto));
});
$("#moves").addEventListener("click", (event) => {
  const move = event.target.closest("[data-ply]");
  if (move) goToPly(Number(move.dataset.ply));
});
$("#graph").addEventListener("click", (event) => {
  const point = event.target.closest("[data-ply]");
  if (point) goToPly(Number(point.dataset.ply));
});
// A press on a move of a line, on the graph or on a marked move holds it
// still until its click: a search redraws them many times a second (a
// running review its marks as it finds them), and a redrawn element loses
// the click.
for (const [id, pressed, target] of [["thinking", "thinking", ".pv-move"], ["graph", "graph", "[data-ply]"],
                                     ["review-marks", "marks", "button"]]) {
  $(`#${id}`).addEventListener("pointerdown", (event) => {
    if (event.target.closest(target)) page.pressed = pressed;
  });
}
for (const type of ["pointerup", "pointercancel"]) {
  document.addEventListener(type, () => {
    if (page.pressed) setTimeout(() => {
      page.pressed = null;
      scheduleRender();
    }, 0);
  });
}
// The lines held while a move of them had the keyboard catch up once it leaves.
$("#thinking").addEventListener("focusout", () => scheduleRender());
$("#thinking").addEventListener("click", (event) => {
  const move = event.target.closest(".pv-move");
  if (move) playLine(move.dataset.line.split(" "));
});
$("#move-form").addEventListener("submit", async (event) => {
  event.preventDefault();
  const input = $("#move-input");
  const message = $("#move-message");
  const text = input.value.trim();
  if (!text) return;
  if (settings.mode === "play" ? games.result(game) && atEnd() : games.noMoves(view())) {
    message.textContent = "The game is over.";
    return;
  }
  const move = games.typedMove(view().fen, text);
  if (!move) {
    message.textContent = `"${text}" is not a legal move here.`;
    return;
  }
  if (settings.mode === "play" && (view().turn !== settings.colour || (!atEnd() && session.search && session.search.kind === "play"))) {
    message.textContent = atEnd() || view().turn === settings.colour ? "Wait for the engine's move."
      : `Here it is the engine's move: you play ${settings.colour === "w" ? "White" : "Black"}.`;
    return;
  }
  message.textContent = "";
  input.value = "";
  await personMove(move);
});

// The keys of the game, where no text field or the promotion's choice takes
// them. On the board the arrow keys walk the squares (board.js keeps them);
// f, Home and End still do what they do everywhere else.
document.addEventListener("keydown", (event) => {
  if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
  const target = event.target;
  if (target.closest && target.closest("input, select, textarea, dialog, .promotion")) return;
  const keys = {ArrowLeft: () => goToPly(game.view - 1), ArrowRight: () => goToPly(game.view + 1),
                Home: () => goToPly(0), End: () => goToPly(games.plies(game)), f: flip, F: flip};
  if (keys[event.key]) {
    event.preventDefault();
    keys[event.key]();
  }
});

window.addEventListener("resize", () => scheduleRender());
// The clocks' time as the page is left, not as it was at the last move.
window.addEventListener("pagehide", persist);
window.matchMedia("(prefers-color-scheme: dark)").addEventListener?.("change", () => scheduleRender());

// ---------------------------------------------------------------------------
// Start

applyTheme();
{
  // The review kept with the game: shown again without a search.
  const kept = loadReviewText();
  const stored = kept ? reviews.parseStoredReview(kept, reviewTarget()) : null;
  if (stored && stored.review) {
    page.review = stored.review;
    // Its time per position, so that Review goes on with a stopped one.
    const time = [...$("#review-time").options].find((option) => Math.round(Number(option.value) * 1000) === page.review.movetime);
    if (time) $("#review-time").value = time.value;
    applyReviewScores();
    document.body.dataset.review = reviews.isComplete(page.review) ? "done" : "stopped";
  }
}
render();
if ("serviceWorker" in navigator) {
  navigator.serviceWorker.register("sw.js").catch(() => {});
}
await session.start();
fillLevels();
if (settings.threads) session.engine.setThreads(settings.threads);
bindThreadsSelect($("#threads"), $("#threads-label"), session.engine, () => {
  settings.threads = session.engine.threads;
  persist();
  renderAbout();
  if (session.search && session.search.kind === "analysis") startAnalysis();
});
renderAbout();
page.ready = true;
runClock();
render();
requestEvaluation();
document.body.dataset.multipv = session.has("MultiPV") ? "1" : "";
// From the start of the navigation, for the report of the page's speed.
document.body.dataset.readyMilliseconds = String(Math.round(performance.now()));
document.body.dataset.engine = "ready";
engineMove();
