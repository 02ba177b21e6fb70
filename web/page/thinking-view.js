// thinking-view.js - the engine's search as a player reads it: one line of
// figures (depth, nodes, speed; the new best move while a deep iteration
// runs), then each line's score in words from White's side and its moves in
// SAN. Each move of a line is a button: a click plays the line up to it.
import {lineScore, sanLine} from "./game.js";
import {setHtml} from "./views.js";
import {scoreNumber, scoreText, scoreWords, statsLine} from "./words.js";

// A line's score as scoreText writes it, its words apart: a narrow screen
// keeps them for screen readers only, and gives their room to the moves.
function scoreCell(score) {
  if (score.mate !== undefined) return scoreText(score);
  return `${scoreNumber(score)}<span class="verdict"> (${scoreWords(score)})</span>`;
}

// view: {search (the running one, or the last one for this position), fen
// (the position on view), hidden (the lines are not shown), stopped (ms of
// the player's Stop of this search, or null), limit (lines to show), hint (its SAN), idle
// (what to say when nothing was searched here), held (a move of a line is being
// pressed, or has the keyboard, and the lines shown are this position's: they stay
// as they are, so that the click or the Enter lands on the move it was meant for)}.
export function renderThinking(summary, table, {search, fen, hidden, stopped, limit, hint, idle = "", held = false}) {
  const body = table.tBodies[0];
  const mine = search && search.fen === fen ? search : null;
  if (!mine) {
    summary.textContent = hint ? `Hint: ${hint}` : idle;
    setHtml(body, "");
    return;
  }
  const running = !mine.done;
  const what = {analysis: "analysing", play: "the engine thinks", hint: "looking for a hint"}[mine.kind] || "";
  const latest = mine.latest;
  let figures = latest ? statsLine(latest) : "starting";
  // The new best move is the engine's plan too: not named while its lines are hidden.
  if (running && mine.currmove && latest && !hidden) {
    const word = sanLine(fen, [mine.currmove.move])[0];
    if (word) figures = `depth ${mine.currmove.depth} · new best ${word.san} · ${statsLine(latest).replace(/^depth \d+ · /, "")}`;
  }
  const state = running ? what : !mine.stopped ? "done" : stopped !== null && stopped !== undefined ? `stopped in ${Math.round(stopped)} ms` : "stopped";
  // The time it has run, so that a long iteration is seen to go on.
  if (running) figures += ` · ${Math.floor((performance.now() - mine.started) / 1000)} s`;
  summary.textContent = `${state} · ${figures}` + (hint && !running ? ` · Hint: ${hint}` : "");
  if (hidden) {
    setHtml(body, "");
    return;
  }
  if (held) return;
  const rows = [...mine.lines.values()].sort((a, b) => a.multipv - b.multipv).filter((info) => info.multipv <= limit);
  setHtml(body, rows.map((info) => {
    // Each button holds the moves up to it: a click plays what was shown.
    const words = sanLine(fen, info.pv).map((word, index) =>
      (word.number ? `<span class="number">${word.number}</span> ` : "") +
      `<button type="button" class="pv-move" data-index="${index}" ` +
      `data-line="${info.pv.slice(0, index + 1).join(" ")}">${word.san}</button>`).join(" ");
    return `<tr data-multipv="${info.multipv}" data-depth="${info.depth}"><td class="score">${scoreCell(lineScore(info, fen))}</td>` +
      `<td class="pv">${words}</td></tr>`;
  }).join(""));
}
