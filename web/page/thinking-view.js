// thinking-view.js - the engine's search as a player reads it: one line of
// figures (depth, nodes, speed; the new best move while a deep iteration
// runs), then each line's score in words from White's side and its moves in
// SAN. Each move of a line is a button: a click plays the line up to it.
import {lineScore, sanLine} from "./game.js";
import {setHtml} from "./views.js";
import {bigNumber, scoreNumber, scoreText, scoreWords} from "./words.js";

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
  const figures = figuresText(mine, {fen, hidden, lines: limit, now: performance.now()});
  const state = running ? what : !mine.stopped ? "done" : stopped !== null && stopped !== undefined ? `stopped in ${Math.round(stopped)} ms` : "stopped";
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

// The search's figures on one line: "depth 14 · new best Nf3 · 52.4 M
// nodes · 11.2 M nodes/s · 4.7 s". The new best move is named only where it
// is line 1's own, in a search of one line (with more lines a move that
// improves is any line's), only when it differs from line 1's move, and not
// while the lines are hidden. Inside a long iteration the node count goes on
// from the last speed reported, marked "≈", and the time is the search's
// own, in tenths under ten seconds (3 M nodes do not take "0 s").
export function figuresText(search, {fen, hidden = false, lines = 1, now}) {
  const latest = search.latest;
  if (!latest) return "starting";
  const running = !search.done;
  const elapsed = Math.max(0, now - search.started, latest.time || 0);
  const parts = [`depth ${latest.depth}`];
  const current = search.currmove;
  if (running && current && !hidden && lines === 1 && current.depth > latest.depth) {
    const top = search.lines.get(1);
    const word = top && top.pv[0] !== current.move ? sanLine(fen, [current.move])[0] : null;
    if (word) parts[0] = `depth ${current.depth} · new best ${word.san}`;
  }
  const nps = running && current && current.nps ? current.nps : latest.nps;
  let nodes = latest.nodes;
  let estimated = false;
  if (running && nps && nodes !== undefined && elapsed - (latest.time || 0) > 1000) {
    const more = Math.round(nps * elapsed / 1000);
    if (more > nodes) {
      nodes = more;
      estimated = true;
    }
  }
  if (nodes !== undefined) parts.push(`${estimated ? "≈ " : ""}${bigNumber(nodes)} nodes`);
  if (nps !== undefined) parts.push(`${bigNumber(nps)} nodes/s`);
  const seconds = running ? elapsed / 1000 : (latest.time || elapsed) / 1000;
  parts.push(seconds < 9.95 ? `${seconds.toFixed(1)} s` : `${Math.floor(Math.max(10, seconds))} s`);
  return parts.join(" · ");
}
