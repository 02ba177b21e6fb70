// app.js - the page: a game against the engine, or an analysis, on the
// board. It makes the state (page-state.js), the engine's session and the
// board, hands them to the controllers (play.js, analysis.js,
// review-ctrl.js, games-io.js) with the page's redraw (page-view.js), and
// joins the page's controls, keys and timer to what they do.
import {createBoard} from "./board.js";
import {bindThreadsSelect} from "./engine-build.js";
import {createSession} from "./engine-session.js";
import * as games from "./game.js";
import {createAnalysis} from "./analysis.js";
import {createGamesIo} from "./games-io.js";
import {loadOpenings} from "./openings.js";
import {createPageState, forgetStale, keepScore, persist, premoving, shownClock, shownGame, shownPath, syncTree, view} from "./page-state.js";
import {applyTheme, render, renderAbout, renderControls, renderStatus} from "./page-view.js";
import {decodePgnBytes} from "./pgn.js";
import {serializeReview} from "./review-core.js";
import {createPlay} from "./play.js";
import {createTrainingCtrl} from "./training-ctrl.js";
import * as trees from "./tree.js";
import {createReview} from "./review-ctrl.js";
import {loadReviewText, loadSaved} from "./settings.js";
import {renderClocks} from "./views.js";
import * as clocks from "./clock.js";

const $ = (selector) => document.querySelector(selector);

const state = createPageState(loadSaved());

const session = createSession({
  onUpdate: (search) => {
    if (search.kind === "analysis" && search.fen === view(state).fen) keepScore(view(state), search);
    scheduleRedraw();
  },
  onRestart: () => renderAbout(session),
});

const board = createBoard($("#board"), {
  movesFrom: (square) => {
    if (premoving(state, session)) return games.premovesFrom(view(state).fen, square).map((m) => ({to: m.to, promotion: m.promotion}));
    return games.movesFrom(shownGame(state), square).map((m) => ({to: m.to, promotion: m.promotion}));
  },
  onMove: (move) => (training.active() ? training.tryMove(move) : play.personMove(move)),
  // An arrow or a circle drawn: kept on the position on view, in the tree.
  onShape: (shape) => {
    trees.toggleShape(state.tree, shownPath(state), shape);
    persist(state);
    redraw();
  },
  onEmpty: () => {
    if (state.premove) {
      state.premove = null;
      redraw();
    }
  },
});

// ---------------------------------------------------------------------------
// Drawing: what belonged to another position goes, then the view draws the state.

function redraw() {
  // The engine's lines hold still while a move of them is pressed or has the keyboard.
  const held = state.pressed === "thinking" || $("#thinking").contains(document.activeElement);
  forgetStale(state, session, {held});
  render(ctx);
}

let redrawQueued = false;
function scheduleRedraw() {
  if (redrawQueued) return;
  redrawQueued = true;
  // A timer, not an animation frame: those wait while the tab is hidden, and
  // the search's figures and the clocks must still be right when it is shown.
  setTimeout(() => {
    redrawQueued = false;
    redraw();
  }, 30);
}

// Words for the status line (read out by screen readers) about a position:
// they go once another position is on view.
function announce(text, position = view(state)) {
  state.said = {text, fen: position.fen};
  renderStatus({state});
}

// The opening names' table is fetched the first time a game has a move.
function wantOpenings() {
  if (state.openings || games.plies(state.game) === 0) return;
  loadOpenings("openings.json").then((table) => {
    state.openings = table;
    scheduleRedraw();
  }).catch(() => {});
}

// After the game changed: keep it, draw it, and let the engine go on.
function changed() {
  syncTree(state);
  review.matchReview();
  training.matchGame();
  // A message, or a FEN typed in, was about the position before.
  state.messages.setup = "";
  state.fenEdit = null;
  state.messages.move = "";
  persist(state);
  wantOpenings();
  redraw();
  analysis.requestEvaluation();
  play.runClock();
  if (state.settings.mode === "play") play.engineMove();
  else if (state.analysing) analysis.startAnalysis();
}

const ctx = {state, session, board, redraw, scheduleRedraw, changed, announce};
const play = createPlay(ctx);
const analysis = createAnalysis(ctx);
const review = createReview(ctx, {engineMove: play.engineMove});
const gamesIo = createGamesIo(ctx, {newGame: play.newGame, reviewWhys: review.reviewWhys});
const training = createTrainingCtrl(ctx, {goToMain: play.goToMain, explainMove: review.explainMove});
ctx.training = training;

setInterval(() => {
  if (session.search) scheduleRedraw();
  if (!state.clock) return;
  play.checkFlag();
  renderClocks($("#clock-top"), $("#clock-bottom"), shownClock(state), state.settings.flipped, performance.now());
  sayClock();
}, 100);

// The running clock read out at its whole minutes, and every ten seconds in
// its last minute (an element the screen reader hears as it changes), never
// at each tick.
let clockSaid = {};
function sayClock() {
  const clock = shownClock(state);
  if (!clock || !clock.running) return;
  const side = clock.running;
  const bucket = clocks.announcedBucket(clocks.remaining(clock, side, performance.now()));
  if (clockSaid.clock === clock && clockSaid[side] && clockSaid[side] !== bucket.key) {
    $("#clock-said").textContent = `${side === "w" ? "White" : "Black"}: ${bucket.words} left`;
  }
  if (clockSaid.clock !== clock) clockSaid = {clock};
  clockSaid[side] = bucket.key;
}

// ---------------------------------------------------------------------------
// Controls

function flip() {
  state.settings.flipped = !state.settings.flipped;
  persist(state);
  redraw();
}
// A control whose value is handed on as it is chosen.
const chosen = (handler) => (event) => handler(event.target.value);

$("#new-game").addEventListener("click", () => play.newGame());
$("#take-back").addEventListener("click", play.takeBack);
$("#flip").addEventListener("click", flip);
$("#draw").addEventListener("click", () => {
  state.drawing = !state.drawing;
  redraw();
});
$("#draw-brush").addEventListener("change", chosen((brush) => {
  state.brush = brush;
  redraw();
}));
$("#hint").addEventListener("click", play.askHint);
$("#resign").addEventListener("click", play.resign);
$("#offer-draw").addEventListener("click", play.offerDraw);
$("#custom-set").addEventListener("click", () => {
  const value = clocks.customControl($("#custom-minutes").value, $("#custom-increment").value);
  state.messages.move = value ? "" : "A time control takes from 0.25 to 180 minutes and an increment of 0 to 60 seconds.";
  if (value) play.chooseTime(value);
  else redraw();
});
$("#analyse").addEventListener("click", analysis.toggleAnalysis);
$("#mode").addEventListener("change", chosen(play.chooseMode));
$("#colour").addEventListener("change", chosen(play.chooseColour));
$("#time").addEventListener("change", chosen(play.chooseTime));
$("#level").addEventListener("change", chosen(play.chooseLevel));
$("#multipv").addEventListener("change", chosen(analysis.chooseLines));
$("#show-line").addEventListener("change", (event) => {
  state.settings.showLine = event.target.checked;
  persist(state);
  redraw();
});
$("#sound").addEventListener("click", () => {
  state.settings.sound = !state.settings.sound;
  persist(state);
  renderControls({state, session});
});
$("#theme").addEventListener("change", (event) => {
  state.settings.theme = event.target.value;
  applyTheme(state.settings);
  persist(state);
});
$("#about-button").addEventListener("click", () => $("#about").showModal());
$("#set-fen").addEventListener("click", () => gamesIo.setUpFen($("#fen").value.trim()));
$("#fen").addEventListener("input", () => {
  state.fenEdit = view(state).fen;
});
$("#fen").addEventListener("keydown", (event) => {
  if (event.key === "Enter") gamesIo.setUpFen($("#fen").value.trim());
});
$("#copy-fen").addEventListener("click", () => gamesIo.exportText(view(state).fen, "fen"));
$("#copy-link").addEventListener("click", () => gamesIo.copyLink());
$("#copy-pgn").addEventListener("click", () => gamesIo.exportPgnText(false));
$("#export-pgn").addEventListener("click", () => gamesIo.exportPgnText($("#export-annotations").checked));
$("#import-pgn").addEventListener("click", () => gamesIo.readPgn($("#pgn-input").value));
$("#undo-import").addEventListener("click", () => gamesIo.undoImport());
$("#pgn-file").addEventListener("change", async (event) => {
  const file = event.target.files && event.target.files[0];
  if (!file) return;
  const text = decodePgnBytes(new Uint8Array(await file.arrayBuffer()));
  $("#pgn-input").value = text;
  gamesIo.readPgn(text);
});
$("#pgn-pick").addEventListener("change", (event) => gamesIo.openImported(Number(event.target.value)));
$("#review").addEventListener("click", review.runReview);
$("#train-w").addEventListener("click", () => training.start("w"));
$("#train-b").addEventListener("click", () => training.start("b"));
$("#train-hint-button").addEventListener("click", training.hint);
$("#train-solution").addEventListener("click", training.showSolution);
$("#train-next").addEventListener("click", training.next);
$("#train-stop").addEventListener("click", training.stop);
$("#review-time").addEventListener("change", (event) => {
  state.reviewSeconds = Number(event.target.value);
});
$("#why-line").addEventListener("click", review.explainLine);
$("#review-marks").addEventListener("click", (event) => {
  const why = event.target.closest("[data-why]");
  if (why) {
    play.goToMain(Number(why.dataset.why) + 1);
    review.explainMove(Number(why.dataset.why));
    return;
  }
  const move = event.target.closest("[data-goto]");
  if (move) {
    play.goToMain(Number(move.dataset.goto));
    keepBoardInView();
  }
});
// On a phone the board stands above the lists: a move chosen in one of them
// brings the board back into view, to see the position chosen.
function keepBoardInView() {
  if (window.innerWidth > 700) return;
  const rect = $("#board").getBoundingClientRect();
  if (rect.top < 0 || rect.bottom > window.innerHeight) $("#board").scrollIntoView({block: "start"});
}
$("#moves").addEventListener("click", (event) => {
  const move = event.target.closest("[data-index]");
  const paths = $("#moves").paths;
  if (move && paths && paths[Number(move.dataset.index)]) {
    play.showPath(paths[Number(move.dataset.index)]);
    keepBoardInView();
  }
});
$("#promote-variation").addEventListener("click", () => play.promoteVariation());
$("#delete-variation").addEventListener("click", () => play.deleteVariation());
$("#graph").addEventListener("click", (event) => {
  const point = event.target.closest("[data-ply]");
  if (point) {
    play.goToMain(Number(point.dataset.ply));
    keepBoardInView();
  }
});
// A press on a move of a line, on the graph or on a marked move holds it
// still until its click: a search redraws them many times a second (a
// running review its marks as it finds them), and a redrawn element loses
// the click.
for (const [id, pressed, target] of [["thinking", "thinking", ".pv-move"], ["graph", "graph", "[data-ply]"],
                                     ["review-marks", "marks", "button"]]) {
  $(`#${id}`).addEventListener("pointerdown", (event) => {
    if (event.target.closest(target)) state.pressed = pressed;
  });
}
for (const type of ["pointerup", "pointercancel"]) {
  document.addEventListener(type, () => {
    if (state.pressed) setTimeout(() => {
      state.pressed = null;
      scheduleRedraw();
    }, 0);
  });
}
// The lines held while a move of them had the keyboard catch up once it leaves.
$("#thinking").addEventListener("focusout", () => scheduleRedraw());
$("#thinking").addEventListener("click", (event) => {
  const move = event.target.closest(".pv-move");
  if (move) play.playLine(move.dataset.line.split(" "));
});
$("#move-form").addEventListener("submit", async (event) => {
  event.preventDefault();
  const input = $("#move-input");
  const text = input.value.trim();
  if (!text) return;
  const {move, problem} = play.readTypedMove(text);
  state.messages.move = problem || "";
  redraw();
  if (!move) return;
  input.value = "";
  if (training.active()) await training.tryMove(move);
  else await play.personMove(move);
});

// The keys of the game, where no text field or the promotion's choice takes
// them. On the board the arrow keys walk the squares (board.js keeps them);
// f, Home and End still do what they do everywhere else.
document.addEventListener("keydown", (event) => {
  if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
  const target = event.target;
  if (target.closest && target.closest("input, select, textarea, dialog, .promotion")) return;
  const game = shownGame(state);
  // → goes on with the first move tried after the position on view, End to
  // the end of that line, as analysis boards step through a tree.
  const path = shownPath(state);
  const keys = {ArrowLeft: () => play.goToPly(game.view - 1), ArrowRight: () => play.showPath(trees.nextPath(state.tree, path) || path),
                Home: () => play.goToPly(0), End: () => play.showPath(trees.lineEnd(state.tree, path) || path), f: flip, F: flip};
  // Up and down go between variations where the game has some; else they scroll the page.
  if (trees.variationCount(state.tree)) Object.assign(keys, {ArrowUp: () => play.stepVariation(-1), ArrowDown: () => play.stepVariation(1)});
  if (keys[event.key]) {
    event.preventDefault();
    keys[event.key]();
  }
});

window.addEventListener("resize", () => scheduleRedraw());
// The clocks' time as the page is left, not as it was at the last move.
window.addEventListener("pagehide", () => persist(state));
window.matchMedia("(prefers-color-scheme: dark)").addEventListener?.("change", () => scheduleRedraw());

// ---------------------------------------------------------------------------
// Start

applyTheme(state.settings);
review.restoreReview(loadReviewText());
wantOpenings();
redraw();
if ("serviceWorker" in navigator) {
  navigator.serviceWorker.register("sw.js").catch(() => {});
}
await session.start();
play.offerLevels();
analysis.offerLines();
if (state.settings.threads) session.engine.setThreads(state.settings.threads);
bindThreadsSelect($("#threads"), $("#threads-label"), session.engine, () => {
  state.settings.threads = session.engine.threads;
  persist(state);
  renderAbout(session);
  analysis.searchAgain();
});
renderAbout(session);
// A link opened: the page opens on its position or game (and its review).
async function openLink(fragment) {
  const opened = await gamesIo.openLink(fragment);
  if (opened && opened.review) review.restoreReview(serializeReview(opened.review));
  if (opened && opened.ply !== null) await play.goToMain(opened.ply);
  redraw();
}
window.addEventListener("hashchange", () => openLink(location.hash));
await openLink(location.hash);
renderAbout(session);
state.ready = true;
play.runClock();
redraw();
analysis.requestEvaluation();
document.body.dataset.multipv = session.has("MultiPV") ? "1" : "";
// From the start of the navigation, for the report of the page's speed.
document.body.dataset.readyMilliseconds = String(Math.round(performance.now()));
document.body.dataset.engine = "ready";
play.engineMove();
