// views.js - the game drawn: the move list, the score graph, the evaluation
// bar and score line, the clocks, the evaluation report. Each view reads the
// game module's records and writes its own element; none keeps state.
import {formatClock, remaining} from "./clock.js";
import {MarkGlyph} from "./review-core.js";
import {outline} from "./tree.js";
import {describeRow, sectionName, Units} from "./terms.js";
import {scoreNumber, scoreText, whiteShare} from "./words.js";

// Writes an element's content only when it changed: the page redraws with
// every line of a search, and a replaced element would lose a click under way.
export function setHtml(element, html) {
  if (element.shownHtml === html) return false;
  element.shownHtml = html;
  element.innerHTML = html;
  return true;
}

// Text as it stands in HTML, also inside an attribute's quotes.
export const escapeHtml = (text) => String(text).replace(/[&<>"]/g, (c) => ({"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;"})[c]);

const MarkWords = {inaccuracy: "inaccuracy", mistake: "mistake", blunder: "blunder"};

// The moves as numbered rows; the move on view is marked. marks[ply]: the
// review's mark of the move that led to position ply, if any.
export function renderMoves(list, game, marks = []) {
  const positions = game.positions;
  const firstBlack = positions[0].turn === "b";
  let number = Number(positions[0].fen.split(" ")[5]) || 1;
  let html = "";
  for (let ply = 1; ply < positions.length; ply++) {
    const p = positions[ply];
    const mark = marks[ply];
    const glyph = mark ? `<span class="glyph ${mark}" title="${MarkWords[mark]}">${MarkGlyph[mark]}</span>` : "";
    const said = `${number}${p.colour === "w" ? "." : "…"} ${escapeHtml(p.san)}${mark ? `, ${MarkWords[mark]}` : ""}`;
    const span = `<span data-ply="${ply}" data-uci="${p.uci}"${mark ? ` data-mark="${mark}"` : ""} class="move" aria-label="${said}">${escapeHtml(p.san)}${glyph}</span>`;
    const white = (ply - 1 + (firstBlack ? 1 : 0)) % 2 === 0;
    if (white) html += `<li><span class="number">${number}.</span>${span}`;
    else if (ply === 1) html += `<li><span class="number">${number}.</span><span class="move gap">…</span>${span}</li>`;
    else html += `${span}</li>`;
    if (!white) number++;
  }
  // A step through the game changes only which move is current: the list is
  // written again only when its moves or marks change, which in a long game
  // is what keeps the arrow keys quick.
  const written = setHtml(list, html);
  markCurrent(list, list.querySelector(`.move[data-ply="${game.view}"]`), written, game.view === 0);
}

// Marks shown as the list's current move, and scrolls it into the list's
// view (the list only, never the page); at the start, with no move current,
// the list shows its first moves.
function markCurrent(list, shown, written, atStart) {
  const before = list.querySelector(".move.current");
  if (before === shown && !written) return;
  if (before) {
    before.classList.remove("current");
    before.removeAttribute("aria-current");
  }
  if (shown) {
    shown.classList.add("current");
    shown.setAttribute("aria-current", "step");
    const top = shown.offsetTop - list.offsetTop;
    if (top < list.scrollTop || top > list.scrollTop + list.clientHeight - shown.offsetHeight) {
      list.scrollTop = top - list.clientHeight / 2;
    }
  } else if (atStart) {
    list.scrollTop = 0;
  }
}

const NagGlyph = {1: "!", 2: "?", 3: "!!", 4: "??", 5: "!?", 6: "?!"};

// The game's tree as the move list: the main line in numbered rows, and
// after a move the variations that replace it, in brackets and indented, a
// variation inside one in brackets of its own, as analysis boards show them; the main
// line goes on in a new row. Main-line moves carry their ply (data-ply) and
// every move its place in the list (data-index; list.paths[index] is its
// path). current: the path on view. marks[ply]: the review's marks.
export function renderTreeMoves(list, tree, current, marks = []) {
  const entries = outline(tree);
  const paths = [];
  let html = "", row = "", open = false, block = "", inBlock = false;
  const flushRow = () => {
    if (row) html += `<li>${row}</li>`;
    row = "";
  };
  for (const entry of entries) {
    if (entry.type === "open") {
      if (!inBlock) {
        // A white move left alone in its row: Black's answer comes after the variations.
        flushRow();
        inBlock = true;
        block = "";
      }
      block += `<span class="variation depth-${Math.min(entry.depth, 4)}">(`;
      continue;
    }
    if (entry.type === "close") {
      block = block.replace(/ $/, "") + ")</span> ";
      if (entry.depth === 1) {
        html += `<li class="variations">${block}</li>`;
        block = "";
        inBlock = entry.depth !== 1;
      }
      continue;
    }
    const node = entry.node;
    const index = paths.length;
    paths.push(entry.path);
    const nag = (node.nags || []).map((n) => NagGlyph[n] || "").join("");
    if (entry.depth === 0) {
      inBlock = false;
      const ply = entry.path.length;
      const mark = marks[ply];
      const glyph = mark ? `<span class="glyph ${mark}" title="${MarkWords[mark]}">${MarkGlyph[mark]}</span>` : "";
      const said = `${entry.number}${entry.colour === "w" ? "." : "…"} ${escapeHtml(node.san)}${mark ? `, ${MarkWords[mark]}` : ""}`;
      const span = `<span data-ply="${ply}" data-index="${index}" data-uci="${node.uci}"${mark ? ` data-mark="${mark}"` : ""} class="move" ` +
        `aria-label="${said}">${escapeHtml(node.san)}${escapeHtml(nag)}${glyph}</span>`;
      if (entry.colour === "w") {
        flushRow();
        row = `<span class="number">${entry.number}.</span>${span}`;
      } else {
        if (!row) row = `<span class="number">${entry.number}.</span><span class="move gap">…</span>`;
        row += span;
        flushRow();
      }
      continue;
    }
    const said = `variation, ${entry.number}${entry.colour === "w" ? "." : "…"} ${escapeHtml(node.san)}`;
    block += `${entry.label ? `<span class="number">${entry.label}</span>` : ""}<span class="move var" data-index="${index}" ` +
      `aria-label="${said}">${escapeHtml(node.san)}${escapeHtml(nag)}</span> `;
  }
  flushRow();
  const written = setHtml(list, html);
  if (written) list.paths = paths;
  const key = current.join(" ");
  const at = (list.paths || []).findIndex((path) => path.length === current.length && path.join(" ") === key);
  markCurrent(list, at >= 0 ? list.querySelector(`.move[data-index="${at}"]`) : null, written, !current.length);
}

// The search's score after each ply, as White's share of the game (a pawn
// or two is a clear lean, a won game is near the edge), with the pawns
// marked on the left and move numbers below. A tap anywhere in a ply's
// column goes there.
// scores: false draws the moves without their scores (the verdict hidden).
export function renderGraph(svg, game, {scores = true} = {}) {
  const width = Math.max(240, Math.round(svg.clientWidth || 400)), height = 150;
  const left = 34, right = 8, top = 8, bottom = 22;
  svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
  const plies = game.positions.length - 1;
  const span = width - left - right;
  const step = plies > 1 ? span / (plies - 1) : span;
  const x = (ply) => (plies <= 1 ? left + span / 2 : left + ((ply - 1) * span) / (plies - 1));
  const y = (share) => top + (1 - share) * (height - top - bottom);
  let html = "";
  for (const pawns of [-5, -2, 0, 2, 5]) {
    const at = y(whiteShare({cp: pawns * 100}));
    html += `<line class="grid${pawns ? "" : " zero"}" x1="${left}" x2="${width - right}" y1="${at.toFixed(1)}" y2="${at.toFixed(1)}"/>` +
      `<text class="axis" x="${left - 4}" y="${(at + 4).toFixed(1)}" text-anchor="end">${pawns > 0 ? "+" : pawns < 0 ? "−" : ""}${Math.abs(pawns)}</text>`;
  }
  const firstMove = Number(game.positions[0].fen.split(" ")[5]) || 1;
  const firstBlack = game.positions[0].turn === "b";
  const every = Math.max(1, Math.ceil(plies / 2 / Math.max(1, Math.floor(span / 40))));
  for (let ply = 1; ply <= plies; ply++) {
    const whiteMove = (ply - 1 + (firstBlack ? 1 : 0)) % 2 === 0;
    const moveNumber = firstMove + Math.floor((ply - 1 + (firstBlack ? 1 : 0)) / 2);
    if (whiteMove && (moveNumber - firstMove) % every === 0) {
      html += `<text class="axis" x="${x(ply).toFixed(1)}" y="${height - 6}" text-anchor="middle">${moveNumber}</text>`;
    }
  }
  html += `<text class="axis title" x="${left}" y="${top + 8}">White</text>` +
    `<text class="axis title" x="${left}" y="${height - bottom - 3}">Black</text>`;
  const points = [];
  for (let ply = 1; ply <= plies; ply++) {
    const score = scores ? game.positions[ply].score : null;
    points.push({ply, score, share: score ? whiteShare(score) : null});
  }
  const line = points.filter((p) => p.score).map((p) => `${x(p.ply).toFixed(1)},${y(p.share).toFixed(1)}`).join(" ");
  if (line) html += `<polygon class="area" points="${x(points.find((p) => p.score).ply).toFixed(1)},${y(0.5).toFixed(1)} ${line} ${x(points.filter((p) => p.score).pop().ply).toFixed(1)},${y(0.5).toFixed(1)}"/>` +
    `<polyline class="curve" points="${line}"/>`;
  for (const p of points) {
    const cx = x(p.ply);
    html += `<rect class="hit" data-ply="${p.ply}" x="${(cx - step / 2).toFixed(1)}" y="0" width="${Math.max(step, 4).toFixed(1)}" height="${height}"/>`;
  }
  for (const p of points) {
    const label = p.score ? scoreText(p.score) : "not searched";
    html += `<circle data-ply="${p.ply}"${p.score ? ` data-score="${scoreNumber(p.score)}"` : ""} cx="${x(p.ply).toFixed(1)}" ` +
      `cy="${y(p.share ?? 0.5).toFixed(1)}" r="3.5" class="${p.score ? "known" : "unknown"}">` +
      `<title>${escapeHtml(game.positions[p.ply].san)}: ${escapeHtml(label)}</title></circle>`;
  }
  // As in the move list, a step moves only the current point.
  setHtml(svg, html);
  const before = svg.querySelector("circle.current");
  const shown = svg.querySelector(`circle[data-ply="${game.view}"]`);
  if (before === shown) return;
  if (before) {
    before.classList.remove("current");
    before.setAttribute("r", "3.5");
  }
  if (shown) {
    shown.classList.add("current");
    shown.setAttribute("r", "5");
  }
}

// The bar beside the board: White's share from the bottom (from the top when
// the board is flipped), and the score in figures.
export function renderEvalBar(bar, score, flipped) {
  const share = score ? whiteShare(score) : 0.5;
  bar.classList.toggle("flipped", flipped);
  bar.querySelector(".eval-white").style.height = `${(share * 100).toFixed(1)}%`;
  bar.dataset.share = share.toFixed(3);
  bar.setAttribute("aria-label", score ? `evaluation: ${scoreText(score)}` : "evaluation: not known yet");
}

// The clocks, the engine's or the player's side on top as the board turns.
export function renderClocks(topElement, bottomElement, clock, flipped, now) {
  for (const element of [topElement, bottomElement]) element.hidden = !clock;
  if (!clock) return;
  const sides = flipped ? ["w", "b"] : ["b", "w"];
  [topElement, bottomElement].forEach((element, index) => {
    const side = sides[index];
    const left = remaining(clock, side, now);
    element.textContent = `${side === "w" ? "White" : "Black"} ${formatClock(left)}`;
    element.dataset.side = side;
    element.dataset.ms = String(Math.round(left));
    element.classList.toggle("running", clock.running === side);
    element.classList.toggle("low", left < 20000);
  });
}

// The report of ".e" as a table with a bar per term: each label in plain
// words beside it, the unit written out, the wing of a king-danger line named.
export function renderEvaluation(table, report) {
  if (!report || report instanceof Promise) {
    setHtml(table, "<tr><td>…</td></tr>");
    return;
  }
  const bar = (row) => {
    if (row.kind === "danger") return `<div class="bar"><span class="danger" style="width:${Math.min(100, row.value)}%"></span></div>`;
    const width = Math.min(50, (Math.abs(row.value) / 2) * 50);
    return `<div class="bar"><span class="${row.value >= 0 ? "plus" : "minus"}" style="width:${width}%"></span></div>`;
  };
  let html = "";
  for (const section of report.sections) {
    const title = section.title || "total";
    const name = sectionName(section.title);
    // The section in words; the engine's own title as a tooltip.
    html += `<tr class="section"><th colspan="6" title="${escapeHtml(title)}">${escapeHtml(name || title)}</th></tr>`;
    for (const row of section.rows) {
      const total = /^(total material balance|total position balance|overall balance)$/.test(row.label);
      const key = total ? ` data-total="${row.label.split(" ")[row.label.startsWith("overall") ? 0 : 1]}"` : "";
      const words = describeRow(row);
      const plain = words.words !== row.label ? `<span class="plain">${escapeHtml(words.words)}</span>` : "";
      const where = row.kind === "danger" ? (words.wing || row.square) : row.square;
      // The term in words, the engine's label as a tooltip.
      html += `<tr class="${total ? "total" : ""}"${key} data-label="${escapeHtml(row.label)}"><td title="${escapeHtml(row.label)}">` +
        `<span class="name">${escapeHtml(words.text)}</span>${plain}</td>` +
        `<td>${escapeHtml(where)}</td><td>${row.colour}</td>` +
        `<td class="value">${row.text}</td><td class="unit">${Units[row.kind] || "pawns"}</td><td>${bar(row)}</td></tr>`;
    }
  }
  setHtml(table, html);
}
