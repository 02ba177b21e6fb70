// page-view.js - the page drawn from its state: the board, the status
// line, the controls, the engine's thinking, the score, the moves, the
// graph, the review and the messages. It reads the state and the engine's
// session and writes only elements; board.js, views.js, thinking-view.js
// and review-view.js draw the parts.
import {threadsText} from "./engine-build.js";
import * as clocks from "./clock.js";
import * as games from "./game.js";
import {openingText} from "./openings.js";
import {gameLabel} from "./pgn.js";
import {renderReview} from "./review-view.js";
import {renderThinking} from "./thinking-view.js";
import * as trees from "./tree.js";
import {moveOfUci} from "./uci-lines.js";
import {escapeHtml, renderClocks, renderEvalBar, renderEvaluation, renderGraph, renderTreeMoves, setHtml} from "./views.js";
import {scoreText} from "./words.js";
import {ReviewTimes, analysisOn, atEnd, linesHidden, premoving, reviewProgress, searching, shownClock, shownGame, shownOpening,
        shownPath, shownSearch, takeBackAllowed, twoLines, view} from "./page-state.js";

const $ = (selector) => document.querySelector(selector);

// The words of the status line (read out by screen readers).
export function renderStatus({state}) {
  const {settings} = state;
  const game = settings.mode === "play" ? state.game : shownGame(state);
  const position = view(state);
  const said = state.said && state.said.fen === position.fen ? state.said.text : "";
  // An analysis goes on past a flag fall: only the rules end it.
  const result = !atEnd(state) ? null : settings.mode === "play" ? games.result(game) : games.rulesResult(game);
  const status = $("#game-status");
  let text;
  // The move that ended the game is named with its result: "1. Rh8#. Checkmate: White wins".
  if (result) text = said.endsWith(result.text) ? said : result.text;
  else {
    const side = position.turn === "w" ? "White" : "Black";
    const who = settings.mode === "play" ? (position.turn === settings.colour ? "your move" : "the engine's move") : "to move";
    text = `${position.check ? "Check! " : ""}${side}: ${who}`;
    if (!atEnd(state)) {
      text = `Move ${games.moveNumberAt(game)} of ${games.lastMoveNumber(game)} · ${side} to move`;
    }
  }
  const opening = shownOpening(state);
  if (opening) text += ` · ${openingText(opening)}`;
  status.textContent = said && !result && said !== text ? `${said} · ${text}` : text;
  status.title = status.textContent;
  status.dataset.result = result ? result.score : "";
}

// The score of the position on view: the running search's, or the one kept.
function shownScore({state, session}) {
  const search = session.search;
  if (search && search.fen === view(state).fen && search.kind !== "hint") {
    const top = search.lines.get(1);
    if (top) return games.lineScore(top, search.fen);
  }
  if (atEnd(state)) {
    const shown = shownGame(state);
    const result = games.result(shown);
    if (result && shown.chess.isCheckmate()) return {mate: 0, side: result.score === "1-0" ? 1 : -1};
  }
  return view(state).score;
}

export function render(ctx) {
  const {state, session, board} = ctx;
  const {game, settings} = state;
  const position = view(state);
  const result = games.result(game);
  const playing = settings.mode === "play";
  const playable = playing ? !result || !atEnd(state) : !games.noMoves(position);
  const personToMove = !playing || position.turn === settings.colour;
  let movable = null;
  if (playable && personToMove && !searching(session, "play")) movable = position.turn;
  else if (playable && premoving(state, session)) movable = settings.colour;
  const arrows = [];
  const search = shownSearch(state, session);
  if (!playing && search && search.lines.get(1)) arrows.push({...moveOfUci(search.lines.get(1).pv[0]), kind: "best"});
  if (state.hint && state.hint.fen === position.fen) arrows.push({...moveOfUci(state.hint.uci), kind: "hint"});
  const training = state.training;
  const puzzle = training && !training.done ? training.session.puzzles[training.session.index] : null;
  // While a position is to solve, the engine's lines would give it away.
  if (puzzle && puzzle.fen === position.fen) arrows.splice(0, arrows.length, ...training.arrows);
  const node = trees.nodeAt(state.tree, shownPath(state));
  board.set({pieces: games.piecesOf(position.fen), lastMove: position.move || null, check: position.check,
             flipped: settings.flipped, movable, premove: state.premove, arrows, shapes: node ? node.shapes : [],
             drawing: state.drawing, brush: state.brush});
  $("#draw").setAttribute("aria-pressed", String(state.drawing));
  $("#draw-brush-label").hidden = !state.drawing;
  renderStatus(ctx);
  document.body.dataset.plies = String(games.plies(game));
  document.body.dataset.view = String(shownGame(state).view);
  document.body.dataset.path = shownPath(state).join(" ");
  document.body.dataset.line = state.line ? "variation" : "main";
  document.body.dataset.mode = settings.mode;
  document.body.dataset.search = session.search ? session.search.kind : "";
  document.body.dataset.premove = state.premove ? state.premove.from + state.premove.to : "";
  document.body.dataset.movable = movable || "";
  for (const [name, value] of Object.entries(state.signals)) {
    if (document.body.dataset[name] !== value) document.body.dataset[name] = value;
  }
  if (document.activeElement !== $("#fen") && !state.fenEdit) $("#fen").value = position.fen;
  renderExport(state);
  renderMessages(state);
  const marks = [];
  if (state.review) state.review.entries.forEach((entry, ply) => {
    if (entry && entry.mark) marks[ply + 1] = entry.mark;
  });
  renderTreeMoves($("#moves"), state.tree, shownPath(state), marks);
  $("#variation-buttons").hidden = !state.line;
  renderOpening(state);
  renderGameInfo(game);
  renderReviewPanel(state);
  renderTraining(ctx);
  const hidden = linesHidden(state);
  // With the engine's thinking hidden in a game under way, its verdict is
  // hidden too: the bar, the score and the graph would give it away (a
  // hint asked for shows its own score).
  const verdictHidden = hidden && !result && !(state.hint && state.hint.fen === position.fen);
  if (state.pressed !== "graph") renderGraph($("#graph"), game, {scores: !verdictHidden});
  $("#graph").classList.toggle("verdict-hidden", verdictHidden);
  renderEvaluation($("#evaluation"), session.evaluations.get(position.fen));
  const score = verdictHidden ? null : shownScore(ctx);
  renderEvalBar($("#eval-bar"), score, settings.flipped);
  $("#eval-bar").classList.toggle("verdict-hidden", verdictHidden);
  if (verdictHidden) $("#eval-bar").setAttribute("aria-label", "evaluation: hidden with the engine's thinking");
  $("#score").textContent = score ? (score.mate === 0 ? "Checkmate" : scoreText(score)) +
    (score.depth ? ` · depth ${score.depth}` : "") : "";
  renderClocks($("#clock-top"), $("#clock-bottom"), shownClock(state), settings.flipped, performance.now());
  renderThinking($("#thinking-summary"), $("#thinking"), {
    search, fen: position.fen, hidden, stopped: state.stopped,
    limit: search && search.kind === "analysis" && session.has("MultiPV") ? Number(settings.multipv) : 1,
    hint: state.hint && state.hint.fen === position.fen ? state.hint.san : null,
    held: state.linesHeld,
    idle: playing ? "" : playable ? "Press Analyse and the engine searches this position." : "No move to search here: the game is over.",
  });
  $("#thinking-hidden").hidden = !hidden;
  renderControls(ctx);
  holdThinkingHeight(settings, hidden);
}

// Each new search empties the engine's lines and fills them again: the
// panel keeps the height it has reached, so that what stands below it (the
// moves, the graph) does not jump under the player's pointer. A new mode,
// line count, hidden line or window width starts afresh.
function holdThinkingHeight(settings, hidden) {
  const panel = $(".thinking-panel");
  const key = `${settings.mode}:${settings.multipv}:${hidden}:${window.innerWidth}`;
  if (panel.dataset.heightKey !== key) {
    panel.dataset.heightKey = key;
    panel.style.minHeight = "";
  }
  const height = panel.getBoundingClientRect().height;
  if (height > (parseFloat(panel.style.minHeight) || 0)) panel.style.minHeight = `${height}px`;
}

export function renderControls({state, session}) {
  const {game, settings} = state;
  const analysing = analysisOn(state, session);
  const analyse = $("#analyse");
  analyse.textContent = analysing ? "Stop" : "Analyse";
  analyse.classList.toggle("running", analysing);
  analyse.setAttribute("aria-pressed", String(analysing));
  // Checkmate or stalemate: there is nothing to analyse.
  analyse.disabled = !analysing && games.noMoves(view(state));
  for (const element of document.querySelectorAll("[data-mode]")) {
    if (element !== document.body && element.id !== "custom-time") element.hidden = element.dataset.mode !== settings.mode;
  }
  $("#multipv-label").hidden = settings.mode !== "analysis" || !session.has("MultiPV");
  $("#why-line").hidden = settings.mode !== "analysis" || !twoLines(state, session);
  $("#take-back").disabled = !takeBackAllowed(state);
  $("#hint").disabled = Boolean(session.search) || view(state).turn !== settings.colour || Boolean(games.result(game) && atEnd(state));
  $("#mode").value = settings.mode;
  $("#colour").value = settings.colour;
  // The player's own time control stands in the list beside the fixed ones.
  const controls = clocks.TimeControls.some((c) => c.value === settings.time) ? clocks.TimeControls
    : [...clocks.TimeControls, {value: settings.time, text: `${settings.time} (own)`}];
  setHtml($("#time"), [...controls, {value: "custom", text: "Custom…"}].map((c) => `<option value="${c.value}">${c.text}</option>`).join(""));
  $("#time").value = state.customTime ? "custom" : settings.time;
  $("#custom-time").hidden = settings.mode !== "play" || !state.customTime;
  const over = Boolean(games.result(game));
  $("#resign").disabled = over;
  $("#offer-draw").disabled = over || games.plies(game) === 0;
  setHtml($("#level"), state.levels.map((level) => `<option value="${level.value}">${level.text}</option>`).join(""));
  if (state.levels.some((level) => level.value === settings.level)) $("#level").value = settings.level;
  setHtml($("#multipv"), Array.from({length: state.lineCounts}, (_, i) => `<option>${i + 1}</option>`).join(""));
  $("#multipv").value = settings.multipv;
  $("#show-line").checked = settings.showLine;
  $("#sound").textContent = settings.sound ? "Sound on" : "Sound off";
  $("#sound").setAttribute("aria-pressed", String(settings.sound));
  $("#theme").value = settings.theme;
}

export function renderAbout(session) {
  const how = session.engine.queue ? "A Stop reaches the search through memory shared with the worker."
    : `A Stop replaces the engine's worker with a fresh one (${self.crossOriginIsolated ? "shared memory is turned off here" : "this page is not cross-origin isolated"}).`;
  $("#engine-status").textContent =
    `The engine loaded in ${Math.round(session.engine.loadMilliseconds)} ms and searches on ${threadsText(session.engine.threads)} here. ${how}`;
}

export function applyTheme(settings) {
  if (settings.theme === "auto") delete document.documentElement.dataset.theme;
  else document.documentElement.dataset.theme = settings.theme;
}

// The messages are read out as they change, not at every drawing.
function renderMessages(state) {
  const reading = state.importProgress !== null ? `Reading the PGN… ${Math.round(state.importProgress * 100)} %` : null;
  for (const [id, text] of [["#setup-message", state.messages.setup], ["#move-message", state.messages.move],
                            ["#import-message", reading ?? state.messages.import]]) {
    if ($(id).textContent !== text) $(id).textContent = text;
  }
  const progress = $("#import-progress");
  progress.hidden = state.importProgress === null;
  if (state.importProgress !== null) progress.value = state.importProgress;
  $("#undo-import").hidden = !state.undoImport;
  // The games of the text read, to pick one; the list names the one chosen.
  const found = state.imported || [];
  setHtml($("#pgn-pick"), found.map((g, index) => `<option value="${index}">${escapeHtml(gameLabel(g))}</option>`).join(""));
  $("#pgn-pick-label").hidden = found.length < 2;
  if (found.length) $("#pgn-pick").value = String(state.picked);
}

// The text copied, while it is the position's or the game's.
function renderExport(state) {
  const box = $("#export");
  $("#export-pgn").disabled = state.exporting;
  box.hidden = !state.exported;
  if (state.exported && box.value !== state.exported.text) box.value = state.exported.text;
}

function renderGameInfo(game) {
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

function renderOpening(state) {
  const opening = shownOpening(state);
  $("#opening").textContent = opening ? openingText(opening) : "";
}

function renderReviewPanel(state) {
  const select = $("#review-time");
  setHtml(select, ReviewTimes.map((seconds) => `<option value="${seconds}">${seconds} s</option>`).join(""));
  select.value = String(state.reviewSeconds);
  if (state.pressed === "marks") return;
  const {done, total} = reviewProgress(state.review);
  // While training, the why of the position solved stands under it.
  const whyElement = state.training ? $("#train-why") : $("#why");
  const other = state.training ? $("#why") : $("#train-why");
  if (other.textContent) setHtml(other, "");
  renderReview({button: $("#review"), progress: $("#review-progress"), status: $("#review-status"), summary: $("#review-summary"),
                marks: $("#review-marks"), why: whyElement}, state.game,
               {review: state.review, running: state.reviewing, done, total, why: state.why}, games.sanLine);
  $("#review").disabled = !state.reviewing && games.plies(state.game) === 0;
}

// Learning from one's mistakes: the sides' buttons after a complete review,
// then the task, its answer, the progress and what can be done.
function renderTraining({state, training: controller}) {
  const counts = controller ? controller.counts() : null;
  const training = state.training;
  const panel = $("#training");
  panel.hidden = !counts && !training;
  if (panel.hidden) return;
  for (const side of ["w", "b"]) {
    const button = $(`#train-${side}`);
    const count = counts ? counts[side] : 0;
    const text = `Train ${side === "w" ? "White" : "Black"}'s mistakes (${count})`;
    if (button.textContent !== text) button.textContent = text;
    button.disabled = !count;
  }
  $("#train-start").hidden = Boolean(training && !training.done);
  $("#train-task").hidden = !training;
  if (!training) return;
  const text = training.text || "";
  if ($("#train-text").textContent !== text) $("#train-text").textContent = text;
  const hint = training.hint || "";
  if ($("#train-hint").textContent !== hint) $("#train-hint").textContent = hint;
  const {text: progress} = trainingProgress(training);
  $("#train-progress").textContent = progress;
  const open = !training.done;
  $("#train-hint-button").disabled = !open || training.busy || training.solved;
  $("#train-solution").disabled = !open || training.busy || training.solved;
  $("#train-next").disabled = !open || training.busy;
  $("#train-next").textContent = training.solved ? "Next position" : "Skip";
}

function trainingProgress(training) {
  const states = training.session.states;
  const found = states.filter((s) => s.status === "found").length;
  return {text: `${found} of ${states.length} found`};
}
