// review-view.js - the review drawn: its progress, the summary per side,
// the marked moves with the engine's better move and line, and the why of
// one of them. Like views.js it reads records and writes its own elements.
import {MarkGlyph, summarizeReview} from "./review-core.js";
import {Terms, signedPawns} from "./terms.js";
import {figureText} from "./why.js";
import {escapeHtml, setHtml} from "./views.js";

const MarkNames = {inaccuracy: "Inaccuracies", mistake: "Mistakes", blunder: "Blunders"};

const pawns = (value) => signedPawns(Math.round(value * 100));
const sanText = (words) => words.map((w) => `${w.number ? w.number + " " : ""}${w.san}`).join(" ");

// The marked moves of a review: [{ply, mark, drop, san, number, best, line}]
// where ply is the move's index (the position it was played in); sanOf
// (fen, [uci]) gives an engine line's SAN words.
export function markedMoves(review, game, sanOf) {
  const marked = [];
  if (!review) return marked;
  review.entries.forEach((entry, ply) => {
    if (!entry || !entry.mark || ply >= review.moves.length) return;
    const position = game.positions[ply];
    const played = game.positions[ply + 1];
    if (!position || !played) return;
    marked.push({ply, mark: entry.mark, drop: entry.drop, san: played.san, colour: played.colour,
                 best: sanOf(position.fen, entry.best ? [entry.best] : [])[0] || null,
                 line: sanOf(position.fen, entry.line)});
  });
  return marked;
}

// state: {review, running, done (positions searched), total, why}.
export function renderReview(elements, game, state, sanOf) {
  const {review, running, done, total} = state;
  elements.button.textContent = running ? "Stop" : review && !review.stopped && done === total && total ? "Review again" : "Review";
  elements.button.classList.toggle("running", running);
  elements.button.setAttribute("aria-pressed", String(running));
  elements.progress.hidden = !review;
  elements.progress.max = Math.max(1, total);
  elements.progress.value = done;
  let status = "";
  if (running) status = `Reviewing: ${done} of ${total} positions searched`;
  else if (review && done < total) status = `Review stopped: ${done} of ${total} positions searched, the moves between them judged`;
  else if (review) status = `Review: every position searched for ${review.movetime / 1000} s`;
  else if (game.positions.length > 1) status = "Review searches every position of the game and marks the moves that lose the most.";
  elements.status.textContent = status;
  // A screen reader hears the review begin and end, not every position searched.
  elements.status.setAttribute("aria-busy", String(running));
  elements.status.dataset.done = String(done);
  elements.status.dataset.total = String(total);

  if (!review) {
    elements.summary.hidden = true;
    setHtml(elements.summary, "");
    setHtml(elements.marks, "");
    renderWhy(elements.why, state.why);
    return;
  }
  const summary = summarizeReview(review);
  elements.summary.hidden = false;
  const cell = (side, key) => `<td data-side="${side}" data-key="${key}">${summary[side][key] ?? "–"}</td>`;
  let html = `<thead><tr><th></th><th>White</th><th>Black</th></tr></thead><tbody>`;
  for (const mark of ["inaccuracy", "mistake", "blunder"])
    html += `<tr><th>${MarkNames[mark]} (${MarkGlyph[mark]})</th>${cell("white", mark)}${cell("black", mark)}</tr>`;
  html += `<tr><th>Average loss (centipawns)</th>${cell("white", "averageCentipawnLoss")}${cell("black", "averageCentipawnLoss")}</tr>`;
  html += `<tr><th>Average drop of expected score (%)</th>${cell("white", "averageDrop")}${cell("black", "averageDrop")}</tr>`;
  html += `<tr><th>Accuracy (%)</th>${cell("white", "accuracy")}${cell("black", "accuracy")}</tr>`;
  html += `<tr><th>Moves judged</th>${cell("white", "moves")}${cell("black", "moves")}</tr></tbody>`;
  setHtml(elements.summary, html);

  const marked = markedMoves(review, game, sanOf);
  // The list is written again as the review finds more marks: a button of it
  // that had the keyboard has it again in the new list.
  const focused = elements.marks.contains(document.activeElement) ? document.activeElement : null;
  const again = focused && (focused.dataset.goto !== undefined ? `[data-goto="${focused.dataset.goto}"]`
    : focused.dataset.why !== undefined ? `[data-why="${focused.dataset.why}"]` : null);
  const written = setHtml(elements.marks, marked.map((m) => {
    return `<li data-ply="${m.ply}" data-mark="${m.mark}" class="${m.mark}">` +
      `<button type="button" class="goto" data-goto="${m.ply + 1}">${escapeHtml(m.san)}${MarkGlyph[m.mark]}</button> ` +
      `<span class="what">${m.colour === "w" ? "White" : "Black"}'s ${m.mark}, ${m.drop} % of the expected score lost.</span> ` +
      `<span class="better">Better: <b data-best>${escapeHtml(m.best ? m.best.san : "?")}</b></span>` +
      (m.line.length ? ` <span class="line" data-line>(${escapeHtml(sanText(m.line))})</span>` : "") +
      ` <button type="button" class="why-button" data-why="${m.ply}" aria-label="Why is ${escapeHtml(m.san)} a ${m.mark}?">Why?</button></li>`;
  }).join("") || (running ? "" : "<li class=\"none\">No move is marked.</li>"));
  if (written && again) elements.marks.querySelector(again)?.focus();
  renderWhy(elements.why, state.why);
}

// why: {ply, san, bestSan, mark, fen (an analysis), pending, error, result}
// where result is why.js's explainLines: the first sentence says what
// decides, at most three details follow with their figures from the
// mover's side, and the table of every term that differs is behind a
// Details toggle, each term in words with its raw label as a tooltip.
function renderWhy(element, why) {
  if (!why) {
    setHtml(element, "");
    return;
  }
  if (why.pending) {
    setHtml(element, `<p>Asking the engine why ${escapeHtml(why.san)} is worse…</p>`);
    return;
  }
  if (why.error) {
    setHtml(element, `<p class="message">${escapeHtml(why.error)}</p>`);
    return;
  }
  const {result} = why;
  const mover = result.side === "white" ? "White" : "Black";
  const figure = (value) => `<span class="figure">${escapeHtml(figureText(value))}</span>`;
  const details = result.details.map((d) => `<li data-figure="${d.figure.toFixed(2)}">${escapeHtml(d.text)} ${figure(d.figure)}</li>`).join("");
  const rows = result.terms.map((term) => {
    const raw = term.labels.join(", ");
    const words = term.labels.map((label) => (Terms[label] ? Terms[label].words : label)).join("; ");
    const sign = term.colour === result.side ? 1 : -1;
    return `<tr data-labels="${escapeHtml(term.labels.join("|"))}" data-colour="${term.colour}" data-difference="${term.difference.toFixed(2)}" ` +
      `data-played="${term.played.toFixed(2)}" data-better="${term.better.toFixed(2)}" data-figure="${term.figure.toFixed(2)}">` +
      `<th scope="row" title="${escapeHtml(raw)}"><span class="term">${escapeHtml(`${term.side}'s ${term.short}`)}</span>` +
      `<span class="plain">${escapeHtml(words)}</span></th>` +
      `<td>${pawns(sign * term.played)}</td><td>${pawns(sign * term.better)}</td><td>${figure(term.figure)}</td></tr>`;
  }).join("");
  const [played, better] = why.fen ? ["the second line", "the first"] : ["the move played", "the better line"];
  const title = why.fen ? `Why the second line (${why.san}) is worse than the first (${why.bestSan})`
    : `Why ${why.san} is ${why.mark ? `${/^[aeiou]/.test(why.mark) ? "an" : "a"} ${why.mark}` : "worse"}`;
  setHtml(element, `<h3>${escapeHtml(title)}</h3>` +
    `<p class="why-text" data-ply="${why.ply ?? ""}" data-kind="${result.kind}" ` +
    `data-fens="${escapeHtml([result.lines.played.fen, result.lines.better.fen].join("|"))}" ` +
    `data-lines="${escapeHtml([result.lines.played.uci.join(" "), result.lines.better.uci.join(" ")].join("|"))}">${escapeHtml(result.headline)}</p>` +
    (details ? `<ul class="why-details">${details}</ul>` : "") +
    `<p class="note">Figures in pawns for ${mover}, after ${played}, ${escapeHtml(result.lines.played.san)}, against ${better}, ` +
    `${escapeHtml(result.lines.better.san)}, each followed until no capture or check is pending.</p>` +
    (rows ? `<details class="why-table"><summary>Details</summary><table class="why-terms"><thead><tr><th>Term</th>` +
      `<th>After ${played}</th><th>After ${better}</th><th>For ${mover}</th></tr></thead><tbody>${rows}</tbody></table></details>` : ""));
}
