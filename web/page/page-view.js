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
import {moveOfUci} from "./uci-lines.js";
import {escapeHtml, renderClocks, renderEvalBar, renderEvaluation, renderGraph, renderMoves, setHtml} from "./views.js";
import {scoreText} from "./words.js";
import {ReviewTimes, analysisOn, atEnd, linesHidden, premoving, reviewProgress, searching, shownClock, shownOpening, shownSearch,
        takeBackAllowed, twoLines, view} from "./page-state.js";

const $ = (selector) => document.querySelector(selector);

// The words of the status line (read out by screen readers).
export function renderStatus({state}) {
  const {game, settings} = state;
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
    const result = games.result(state.game);
    if (result && state.game.chess.isCheckmate()) return {mate: 0, side: result.score === "1-0" ? 1 : -1};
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
  board.set({pieces: games.piecesOf(position.fen), lastMove: position.move || null, check: position.check,
             flipped: settings.flipped, movable, premove: state.premove, arrows});
  renderStatus(ctx);
  document.body.dataset.plies = String(games.plies(game));
  document.body.dataset.view = String(game.view);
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
  renderMoves($("#moves"), game, marks);
  renderOpening(state);
  renderGameInfo(game);
  renderReviewPanel(state);
  if (state.pressed !== "graph") renderGraph($("#graph"), game);
  renderEvaluation($("#evaluation"), session.evaluations.get(position.fen));
  const score = shownScore(ctx);
  renderEvalBar($("#eval-bar"), score, settings.flipped);
  $("#score").textContent = score ? (score.mate === 0 ? "Checkmate" : scoreText(score)) +
    (score.depth ? ` · depth ${score.depth}` : "") : "";
  renderClocks($("#clock-top"), $("#clock-bottom"), shownClock(state), settings.flipped, performance.now());
  const hidden = linesHidden(state);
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
    if (element !== document.body) element.hidden = element.dataset.mode !== settings.mode;
  }
  $("#multipv-label").hidden = settings.mode !== "analysis" || !session.has("MultiPV");
  $("#why-line").hidden = settings.mode !== "analysis" || !twoLines(state, session);
  $("#take-back").disabled = !takeBackAllowed(state);
  $("#hint").disabled = Boolean(session.search) || view(state).turn !== settings.colour || Boolean(games.result(game) && atEnd(state));
  $("#mode").value = settings.mode;
  $("#colour").value = settings.colour;
  setHtml($("#time"), clocks.TimeControls.map((c) => `<option value="${c.value}">${c.text}</option>`).join(""));
  $("#time").value = settings.time;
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
  for (const [id, text] of [["#setup-message", state.messages.setup], ["#move-message", state.messages.move],
                            ["#import-message", state.messages.import]]) {
    if ($(id).textContent !== text) $(id).textContent = text;
  }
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
  renderReview({button: $("#review"), progress: $("#review-progress"), status: $("#review-status"), summary: $("#review-summary"),
                marks: $("#review-marks"), why: $("#why")}, state.game,
               {review: state.review, running: state.reviewing, done, total, why: state.why}, games.sanLine);
  $("#review").disabled = !state.reviewing && games.plies(state.game) === 0;
}
