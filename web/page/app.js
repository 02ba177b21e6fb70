// app.js - the page: a game against the engine or an analysis, on the board,
// with the engine's thinking, its evaluation report and a graph over the
// game. chess.js keeps the rules, the SAN and the PGN; every figure shown
// comes from the engine in the worker.
import {Chess} from "./lib/chess.js";
import {createBoard, piecesFromFen} from "./board.js";
import {bindThreadsSelect, threadsText} from "./engine-build.js";
import {createEngineClient, parseInfo} from "./engine-client.js";
import {parseReport} from "./report.js";

const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const StorageKey = "marolith-qv-page";
const $ = (selector) => document.querySelector(selector);

// ---------------------------------------------------------------------------
// What the page keeps across a reload.

function loadState() {
  const defaults = {startFen: StartFen, moves: [], view: 0, mode: "play", colour: "w", level: "depth:3",
                    movetime: "1000", flipped: false, multipv: "3"};
  try {
    const saved = JSON.parse(localStorage.getItem(StorageKey) || "null");
    if (saved && typeof saved === "object") {
      const state = Object.assign(defaults, saved);
      // A stored game must still replay.
      gameAt(state, state.moves.length);
      state.view = Math.min(Math.max(0, state.view | 0), state.moves.length);
      return state;
    }
  } catch {
    // An unreadable or stale record: start afresh.
  }
  return defaults;
}

function saveState() {
  localStorage.setItem(StorageKey, JSON.stringify(state));
}

function gameAt(from, ply) {
  const game = new Chess(from.startFen);
  for (let i = 0; i < ply; i++) game.move(from.moves[i]);
  return game;
}

const state = loadState();
const evaluations = new Map();  // fen -> parsed report
let search = null;              // {id, kind, fen, infos}
let searchCounter = 0;
let lastStop = null;

// ---------------------------------------------------------------------------
// The engine

const engine = createEngineClient({
  onLine: (line) => {
    const info = parseInfo(line);
    if (info && search) {
      search.infos.set(info.multipv, info);
      renderThinking();
    }
  },
  onRestart: () => renderEngineStatus(),
});

function uciMove(move) {
  return move.from + move.to + (move.promotion || "");
}

function positionCommand(ply) {
  const moves = state.moves.slice(0, ply).map(uciMove);
  return `position fen ${state.startFen}` + (moves.length ? ` moves ${moves.join(" ")}` : "");
}

function hasOption(name) {
  return Boolean(engine.options[name]);
}

// The report of ".e" for the position after ply moves: the console dialect
// prints it, so the engine is switched there and back.
function requestEvaluation(ply) {
  const fen = gameAt(state, ply).fen();
  if (evaluations.has(fen)) return Promise.resolve(evaluations.get(fen));
  const pending = (async () => {
    engine.send(positionCommand(ply));
    engine.send("tavi");
    const output = engine.send(".e");
    engine.send("uci");
    const report = parseReport(await output);
    evaluations.set(fen, report);
    renderGraph();
    if (state.view === ply) renderEvaluation();
    return report;
  })();
  evaluations.set(fen, pending);
  return pending;
}

async function stopSearch() {
  if (!search) return;
  search.id = -1;
  const started = performance.now();
  await engine.stop();
  lastStop = performance.now() - started;
  document.body.dataset.stopMilliseconds = String(Math.round(lastStop));
  search = null;
  renderControls();
  renderThinking();
}

function levelCommands() {
  const [kind, value] = state.level.split(":");
  const commands = [];
  if (kind === "elo") {
    commands.push("setoption name UCI_LimitStrength value true", `setoption name UCI_Elo value ${value}`);
    return {commands, go: `go movetime ${state.movetime}`};
  }
  if (hasOption("UCI_LimitStrength")) commands.push("setoption name UCI_LimitStrength value false");
  return {commands, go: `go depth ${value} movetime ${state.movetime}`};
}

async function engineMove() {
  const game = gameAt(state, state.moves.length);
  if (search || state.mode !== "play" || state.view !== state.moves.length || game.isGameOver() ||
      game.turn() === state.colour) return;
  const id = ++searchCounter;
  search = {id, kind: "play", fen: game.fen(), infos: new Map()};
  renderControls();
  const {commands, go} = levelCommands();
  if (hasOption("MultiPV")) commands.push("setoption name MultiPV value 1");
  for (const command of commands) engine.send(command);
  engine.send(positionCommand(state.moves.length));
  const output = await engine.send(go);
  if (!search || search.id !== id) return;
  search = null;
  const answer = output.map((line) => /^bestmove (\S+)/.exec(line)).find(Boolean);
  if (!answer || answer[1] === "0000") {
    renderAll();
    return;
  }
  const text = answer[1];
  const move = {from: text.slice(0, 2), to: text.slice(2, 4)};
  if (text.length > 4) move.promotion = text[4];
  try {
    game.move(move);
  } catch {
    console.error(`the engine's move ${text} is not legal here`);
    return;
  }
  state.moves.push(move);
  state.view = state.moves.length;
  afterMove();
}

async function startAnalysis() {
  await stopSearch();
  const game = gameAt(state, state.view);
  if (game.isGameOver()) return;
  const id = ++searchCounter;
  search = {id, kind: "analysis", fen: game.fen(), infos: new Map()};
  renderControls();
  if (hasOption("UCI_LimitStrength")) engine.send("setoption name UCI_LimitStrength value false");
  if (hasOption("MultiPV")) engine.send(`setoption name MultiPV value ${state.multipv}`);
  engine.send(positionCommand(state.view));
  // Without the shared queue nothing reaches a running search: the stop
  // replaces the worker, and a search that waited for "stop" would wait for ever.
  await engine.send(engine.queue ? "go infinite" : "go depth 60");
  if (search && search.id === id) {
    search = null;
    renderControls();
  }
}

// ---------------------------------------------------------------------------
// Moves and buttons

function afterMove() {
  saveState();
  renderAll();
  requestEvaluation(state.view);
  if (state.mode === "play") engineMove();
  else if (state.mode === "analysis" && $("#analyse").dataset.wanted === "1") startAnalysis();
}

async function personMove(move) {
  const game = gameAt(state, state.view);
  try {
    game.move(move);
  } catch {
    return;
  }
  await stopSearch();
  state.moves = state.moves.slice(0, state.view);
  state.moves.push({from: move.from, to: move.to, ...(move.promotion ? {promotion: move.promotion} : {})});
  state.view = state.moves.length;
  afterMove();
}

async function newGame() {
  await stopSearch();
  state.startFen = StartFen;
  state.moves = [];
  state.view = 0;
  engine.send("ucinewgame");
  afterMove();
}

async function takeBack() {
  await stopSearch();
  state.moves = state.moves.slice(0, state.view);
  if (state.moves.length) state.moves.pop();
  if (state.mode === "play") {
    // Back to a position where it is the person's turn.
    while (state.moves.length && gameAt(state, state.moves.length).turn() !== state.colour) state.moves.pop();
  }
  state.view = state.moves.length;
  saveState();
  renderAll();
  requestEvaluation(state.view);
  if (state.mode === "play") engineMove();
}

async function goToPly(ply) {
  if (ply === state.view) return;
  await stopSearch();
  state.view = ply;
  saveState();
  renderAll();
  requestEvaluation(ply);
  if (state.mode === "analysis" && $("#analyse").dataset.wanted === "1") startAnalysis();
  else engineMove();
}

async function setUpFen() {
  const text = $("#fen").value.trim();
  let game;
  try {
    game = new Chess(text);
  } catch (error) {
    $("#setup-message").textContent = `Not a position: ${error.message}`;
    return;
  }
  $("#setup-message").textContent = "";
  await stopSearch();
  state.startFen = game.fen();
  state.moves = [];
  state.view = 0;
  afterMove();
}

function exportText(text) {
  $("#export").value = text;
  if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(text).catch(() => {});
}

function pgnText() {
  const game = new Chess(state.startFen);
  const white = state.mode === "play" && state.colour === "b" ? "Marolith QV" : "Person";
  const black = state.mode === "play" && state.colour === "w" ? "Marolith QV" : "Person";
  game.setHeader("Event", "Game in the browser");
  game.setHeader("Date", new Date().toISOString().slice(0, 10).replaceAll("-", "."));
  game.setHeader("White", white);
  game.setHeader("Black", black);
  for (const move of state.moves) game.move(move);
  const result = gameResult(game);
  game.setHeader("Result", result ? result.score : "*");
  return game.pgn();
}

function gameResult(game) {
  if (game.isCheckmate()) {
    return game.turn() === "w" ? {score: "0-1", text: "Checkmate: Black wins"} : {score: "1-0", text: "Checkmate: White wins"};
  }
  if (game.isStalemate()) return {score: "1/2-1/2", text: "Draw by stalemate"};
  if (game.isThreefoldRepetition()) return {score: "1/2-1/2", text: "Draw by threefold repetition"};
  if (game.isInsufficientMaterial()) return {score: "1/2-1/2", text: "Draw: too little material to mate"};
  if (game.isDrawByFiftyMoves()) return {score: "1/2-1/2", text: "Draw by the fifty-move rule"};
  return null;
}

// ---------------------------------------------------------------------------
// Drawing

const board = createBoard($("#board"), {
  movesFrom: (square) => gameAt(state, state.view).moves({square, verbose: true})
    .map((move) => ({to: move.to, promotion: move.promotion})),
  onMove: personMove,
});

function scoreText(info, fen) {
  const whiteToMove = fen.split(" ")[1] === "w";
  if (info.scoreKind === "mate") {
    const winner = (info.score > 0) === whiteToMove ? "White" : "Black";
    return `mate in ${Math.abs(info.score)} (${winner})`;
  }
  const pawns = ((whiteToMove ? 1 : -1) * info.score) / 100;
  return (pawns >= 0 ? "+" : "") + pawns.toFixed(2);
}

function sanLine(fen, pv) {
  const game = new Chess(fen);
  const words = [];
  for (const text of pv) {
    try {
      const move = game.move({from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4]});
      const number = move.color === "w" ? `${game.moveNumber() - 0}. ` : words.length ? "" : `${game.moveNumber() - 1}… `;
      words.push(number + move.san);
    } catch {
      break;
    }
  }
  return words.join(" ");
}

function bigNumber(value) {
  if (value >= 1e6) return (value / 1e6).toFixed(2) + " M";
  if (value >= 1e3) return (value / 1e3).toFixed(1) + " k";
  return String(value);
}

function renderThinking() {
  const body = $("#thinking tbody");
  const summary = $("#thinking-summary");
  if (!search) {
    summary.textContent = lastStop !== null ? `stopped in ${Math.round(lastStop)} ms` : "";
    return;
  }
  const infos = [...search.infos.values()].sort((a, b) => a.multipv - b.multipv);
  const limit = search.kind === "analysis" && hasOption("MultiPV") ? Number(state.multipv) : 1;
  const rows = infos.filter((info) => info.multipv <= limit);
  body.innerHTML = rows.map((info) => `<tr data-multipv="${info.multipv}"><td>${info.multipv}</td><td>${info.depth}/${info.seldepth ?? ""}</td>` +
    `<td class="score">${scoreText(info, search.fen)}${info.bound ? (info.bound === "lowerbound" ? " ≥" : " ≤") : ""}</td>` +
    `<td>${bigNumber(info.nodes ?? 0)}</td><td>${bigNumber(info.nps ?? 0)}/s</td>` +
    `<td class="pv">${sanLine(search.fen, info.pv)}</td></tr>`).join("");
  const top = rows[0];
  summary.textContent = (search.kind === "analysis" ? "analysing" : "thinking") +
    (top ? ` · depth ${top.depth} · ${scoreText(top, search.fen)} · ${bigNumber(top.nodes ?? 0)} nodes · ${bigNumber(top.nps ?? 0)} nodes/s` : "");
}

function renderMoves() {
  const game = new Chess(state.startFen);
  const list = $("#moves");
  const firstBlack = game.turn() === "b";
  let html = "";
  let number = game.moveNumber();
  state.moves.forEach((move, index) => {
    const san = game.move(move).san;
    const ply = index + 1;
    const current = ply === state.view ? " current" : "";
    const span = `<span data-ply="${ply}" data-uci="${uciMove(move)}" class="move${current}">${san}</span>`;
    const white = (index + (firstBlack ? 1 : 0)) % 2 === 0;
    if (white) html += `<li value="${number}">${span} `;
    else if (index === 0) html += `<li value="${number}">… ${span}</li>`;
    else html += `${span}</li>`;
    if (!white) number++;
  });
  list.innerHTML = html;
  const current = list.querySelector(".current");
  if (current) current.scrollIntoView({block: "nearest"});
}

function renderGraph() {
  const svg = $("#graph");
  const plies = state.moves.length;
  const width = 400, height = 120, clamp = 8;
  const x = (ply) => (plies <= 1 ? width / 2 : 10 + ((ply - 1) * (width - 20)) / (plies - 1));
  const y = (value) => height / 2 - (Math.max(-clamp, Math.min(clamp, value)) / clamp) * (height / 2 - 8);
  const points = [];
  for (let ply = 1; ply <= plies; ply++) {
    const report = evaluations.get(gameAt(state, ply).fen());
    const value = report && !(report instanceof Promise) ? report.overall : null;
    points.push({ply, value});
  }
  const line = points.filter((p) => p.value !== null).map((p) => `${x(p.ply).toFixed(1)},${y(p.value).toFixed(1)}`).join(" ");
  svg.innerHTML = `<line x1="0" x2="${width}" y1="${height / 2}" y2="${height / 2}" stroke="#bbb"/>` +
    `<polyline points="${line}" fill="none" stroke="#2f6fb3" stroke-width="1.5"/>` +
    points.map((p) => `<circle data-ply="${p.ply}" cx="${x(p.ply).toFixed(1)}" cy="${y(p.value ?? 0).toFixed(1)}" r="4"` +
      ` fill="${p.value === null ? "#ccc" : p.value >= 0 ? "#fff" : "#333"}" stroke="#2f6fb3"` +
      ` class="${p.ply === state.view ? "current" : ""}"><title>ply ${p.ply}: ${p.value === null ? "…" : (p.value >= 0 ? "+" : "") + p.value.toFixed(2)}</title></circle>`).join("");
}

function renderEvaluation() {
  const table = $("#evaluation");
  const report = evaluations.get(gameAt(state, state.view).fen());
  if (!report || report instanceof Promise) {
    table.innerHTML = "<tr><td>…</td></tr>";
    return;
  }
  const bar = (row) => {
    if (row.kind === "danger") return `<div class="bar"><span class="danger" style="width:${Math.min(100, row.value)}%"></span></div>`;
    const width = Math.min(50, (Math.abs(row.value) / 2) * 50);
    return `<div class="bar"><span class="${row.value >= 0 ? "plus" : "minus"}" style="width:${width}%"></span></div>`;
  };
  let html = "";
  for (const section of report.sections) {
    html += `<tr class="section"><th colspan="5">${section.title || "total"}</th></tr>`;
    for (const row of section.rows) {
      const total = /^(total material balance|total position balance|overall balance)$/.test(row.label);
      const key = total ? ` data-total="${row.label.split(" ")[row.label.startsWith("overall") ? 0 : 1]}"` : "";
      html += `<tr class="${total ? "total" : ""}"${key}><td>${row.label}</td><td>${row.square}</td><td>${row.colour}</td>` +
        `<td class="value">${row.text}</td><td>${bar(row)}</td></tr>`;
    }
  }
  table.innerHTML = html;
}

function renderControls() {
  const analyse = $("#analyse");
  const analysing = Boolean(search && search.kind === "analysis");
  analyse.textContent = analysing ? "Stop" : "Analyse";
  analyse.classList.toggle("running", analysing);
  $("#mode").value = state.mode;
  $("#colour").value = state.colour;
  $("#movetime").value = state.movetime;
  if ([...$("#level").options].some((option) => option.value === state.level)) $("#level").value = state.level;
  $("#multipv").value = state.multipv;
}

function renderEngineStatus() {
  const how = engine.queue ? "stops through shared memory" : "stops by restarting its worker";
  $("#engine-status").textContent =
    `engine loaded in ${Math.round(engine.loadMilliseconds)} ms · ${threadsText(engine.threads)} · ${how}`;
}

function renderAll() {
  const game = gameAt(state, state.view);
  const last = state.view > 0 ? state.moves[state.view - 1] : null;
  let check = null;
  if (game.inCheck()) {
    for (const [square, piece] of Object.entries(piecesFromFen(game.fen()))) {
      if (piece === game.turn() + "k") check = square;
    }
  }
  const full = gameAt(state, state.moves.length);
  const result = gameResult(full);
  const playable = !result || state.view < state.moves.length;
  const personToMove = state.mode === "analysis" || game.turn() === state.colour || state.view < state.moves.length;
  board.set({pieces: piecesFromFen(game.fen()), lastMove: last, check, flipped: state.flipped,
             movable: playable && personToMove && !(search && search.kind === "play") ? game.turn() : null});
  const status = $("#game-status");
  status.textContent = result ? result.text : game.inCheck() ? "Check" : `${game.turn() === "w" ? "White" : "Black"} to move`;
  status.dataset.result = result ? result.score : "";
  document.body.dataset.plies = String(state.moves.length);
  // Not under the person's hands while they type a set-up.
  if (document.activeElement !== $("#fen")) $("#fen").value = game.fen();
  renderMoves();
  renderGraph();
  renderEvaluation();
  renderControls();
  renderThinking();
}

// ---------------------------------------------------------------------------
// Start

function fillLevels() {
  const levels = [];
  for (let depth = 1; depth <= 9; depth++) levels.push({value: `depth:${depth}`, text: `Depth ${depth}`});
  const elo = engine.options.UCI_Elo;
  if (elo && hasOption("UCI_LimitStrength") && elo.max > elo.min) {
    const steps = 6;
    for (let i = 0; i <= steps; i++) {
      const value = Math.round(elo.min + ((elo.max - elo.min) * i) / steps);
      levels.push({value: `elo:${value}`, text: `Elo ${value}`});
    }
  }
  $("#level").innerHTML = levels.map((level) => `<option value="${level.value}">${level.text}</option>`).join("");
  const multipv = engine.options.MultiPV;
  $("#multipv-label").hidden = !multipv;
  if (multipv) {
    const top = Math.min(multipv.max || 5, 5);
    $("#multipv").innerHTML = Array.from({length: top}, (_, i) => `<option>${i + 1}</option>`).join("");
    if (Number(state.multipv) > top) state.multipv = String(top);
  }
  if (!levels.some((level) => level.value === state.level)) state.level = "depth:3";
}

$("#new-game").addEventListener("click", newGame);
$("#take-back").addEventListener("click", takeBack);
$("#flip").addEventListener("click", () => {
  state.flipped = !state.flipped;
  saveState();
  renderAll();
});
$("#analyse").addEventListener("click", async () => {
  const button = $("#analyse");
  if (search && search.kind === "analysis") {
    button.dataset.wanted = "0";
    await stopSearch();
    return;
  }
  button.dataset.wanted = "1";
  await stopSearch();
  if (state.mode !== "analysis") {
    state.mode = "analysis";
    saveState();
  }
  renderAll();
  startAnalysis();
});
$("#mode").addEventListener("change", async (event) => {
  await stopSearch();
  state.mode = event.target.value;
  $("#analyse").dataset.wanted = "0";
  saveState();
  renderAll();
  engineMove();
});
$("#colour").addEventListener("change", async (event) => {
  await stopSearch();
  state.colour = event.target.value;
  state.flipped = state.colour === "b";
  saveState();
  renderAll();
  engineMove();
});
for (const id of ["level", "movetime", "multipv"]) {
  $(`#${id}`).addEventListener("change", (event) => {
    state[id] = event.target.value;
    saveState();
    if (id === "multipv" && search && search.kind === "analysis") startAnalysis();
  });
}
$("#set-fen").addEventListener("click", setUpFen);
$("#copy-fen").addEventListener("click", () => exportText(gameAt(state, state.view).fen()));
$("#copy-pgn").addEventListener("click", () => exportText(pgnText()));
$("#moves").addEventListener("click", (event) => {
  const move = event.target.closest("[data-ply]");
  if (move) goToPly(Number(move.dataset.ply));
});
$("#graph").addEventListener("click", (event) => {
  const point = event.target.closest("circle[data-ply]");
  if (point) goToPly(Number(point.dataset.ply));
});

renderAll();
await engine.ready;
await engine.handshake();
fillLevels();
bindThreadsSelect($("#threads"), $("#threads-label"), engine, () => {
  renderEngineStatus();
  if (search && search.kind === "analysis") startAnalysis();
});
renderEngineStatus();
renderAll();
for (let ply = 0; ply <= state.moves.length; ply++) requestEvaluation(ply);
document.body.dataset.engine = "ready";
engineMove();
