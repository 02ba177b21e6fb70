// annotate.mjs - one game reviewed and written back as PGN, with the page's
// review: the same searches (review-core's plan), the same entries and marks,
// the same summary, the same PGN writer. Per move the tool adds what a file
// can carry and the page shows on its own: the score as [%eval], the better
// line as a variation and the why as a comment.
import {
  MarkNag, entryFromSearch, markReview, newReview, planReview, recordEntry, reviewAnnotations, summarizeReview,
  whyLines,
} from "../../web/page/review-core.js";
import {exportPgn} from "../../web/page/pgn.js";
import {openingsByPly} from "../../web/page/openings.js";
import {moveOfUci} from "../../web/page/uci-lines.js";
import {explainWhy} from "./why.mjs";

const Sides = ["white", "black"];
const Title = {white: "White", black: "Black"};
const MarkTags = {inaccuracy: "Inaccuracies", mistake: "Mistakes", blunder: "Blunders"};
// The better line as a variation: long enough to show the idea.
const VariationPlies = 8;

// How the last position ends the game, as the page's review is told.
export function gameEnd(chess) {
  if (chess.isCheckmate()) return "checkmate";
  if (chess.isStalemate()) return "stalemate";
  if (chess.isThreefoldRepetition() || chess.isInsufficientMaterial() || chess.isDrawByFiftyMoves()) return "draw";
  return null;
}

// The game as the review takes it. The reader kept every position's FEN:
// the last one says mate, stalemate, too little material or fifty moves,
// and the FENs before it say whether it came a third time (chess.js counts
// placement, side, castling and en passant, as here), so the moves are not
// played again.
export function reviewTarget(game, Chess) {
  const fens = [game.startFen, ...game.moves.map((move) => move.fen)];
  const last = new Chess(fens[fens.length - 1]);
  const key = (fen) => fen.split(" ").slice(0, 4).join(" ");
  const seen = fens.filter((fen) => key(fen) === key(fens[fens.length - 1])).length;
  let end = gameEnd(last);
  if (!end && seen >= 3) end = "draw";
  return {startFen: game.startFen, moves: game.moves.map((move) => move.uci), end};
}

// The search command of every position: a fixed count of nodes repeats
// exactly, a time does not.
export function goCommand({nodes, movetime}) {
  return movetime ? `go movetime ${movetime}` : `go nodes ${nodes}`;
}

// The side to move at ply.
function sideAt(startFen, ply) {
  const white = startFen.split(" ")[1] !== "b";
  return (ply % 2 === 0) === white ? "white" : "black";
}

// Engine moves as SAN from fen, as far as they are legal.
export function sanMoves(Chess, fen, line) {
  const chess = new Chess(fen);
  const words = [];
  for (const uci of line) {
    try {
      words.push(chess.move(moveOfUci(uci)).san);
    } catch {
      break;
    }
  }
  return words;
}

// [%eval] from the page's score text: "+0.35" -> "0.35", "#-3" stays.
const evalText = (score) => `[%eval ${score.replace(/^\+/, "")}]`;

// The searches of a game, in order. search(position, go) answers as
// engine.mjs's engine does; onPosition() after each. Returns the marked
// review.
export async function searchGame(engine, target, {go, onPosition = () => {}}) {
  const plan = planReview(target);
  let review = newReview(target);
  for (const position of plan.positions) {
    if (!position.commands.length) continue;
    const [command] = position.commands;
    const answer = await engine.search(command, go);
    const entry = entryFromSearch(answer.top ? [answer.top] : [], answer.bestmove);
    if (entry) review = recordEntry(review, position.ply, entry);
    onPosition(position.ply);
  }
  return markReview(review);
}

// The words of a side's summary, for the game's leading comment.
function sideWords(side, summary) {
  const s = summary[side];
  if (!s.moves) return `${Title[side]}: no move judged`;
  const count = (n, one, many) => `${n} ${n === 1 ? one : many}`;
  return `${Title[side]}: accuracy ${s.accuracy.toFixed(1)}, ${count(s.inaccuracy, "inaccuracy", "inaccuracies")}, ` +
         `${count(s.mistake, "mistake", "mistakes")}, ${count(s.blunder, "blunder", "blunders")}`;
}

// The judged sides of a game: both, or the player's (matched by name).
export function judgedSides(headers, player) {
  if (!player) return Sides;
  const same = (name) => String(name || "").trim().toLowerCase() === player.trim().toLowerCase();
  return Sides.filter((side) => same(headers[Title[side]]));
}

// The whole annotated game: {text, summary, positions}. game: one of
// parsePgn's games; index: its place in the input (1 on); options: {go,
// sides, Chess, openings (a table, or null), annotator, onPosition, target:
// reviewTarget's answer when the caller has it already}.
export async function annotateGame(engine, game, index, options) {
  const {Chess, sides = Sides} = options;
  const target = options.target || reviewTarget(game, Chess);
  const review = await searchGame(engine, target, options);
  const summary = summarizeReview(review);
  const base = reviewAnnotations(review);
  const fens = [game.startFen, ...game.moves.map((move) => move.fen)];
  const annotations = [];
  for (let ply = 0; ply < game.moves.length; ply++) {
    const entry = review.entries[ply];
    const judged = sides.includes(sideAt(game.startFen, ply));
    const annotation = {nags: judged ? base[ply].nags : [], variations: []};
    const words = [];
    if (base[ply].comment) words.push(evalText(base[ply].comment));
    if (judged && entry && entry.mark) {
      const better = sanMoves(Chess, fens[ply], entry.line.slice(0, VariationPlies));
      if (better.length) annotation.variations.push(better);
      const why = await explainWhy(engine, {Chess, review, ply, fen: fens[ply], lines: whyLines(review, ply)});
      if (why) words.push(why);
    }
    if (words.length) annotation.comment = words.join(" ");
    annotations.push(annotation);
  }
  const headers = {...game.headers};
  // The deepest position the table knows names the game.
  const opening = options.openings ? openingsByPly(fens, options.openings).at(-1) : null;
  if (opening && headers.Opening === undefined) headers.Opening = opening.name;
  if (opening && headers.ECO === undefined) headers.ECO = opening.eco;
  headers.Annotator = options.annotator;
  headers.ReviewGame = String(index);
  for (const side of sides) {
    const s = summary[side];
    headers[`${Title[side]}Accuracy`] = s.accuracy === null ? "-" : s.accuracy.toFixed(1);
    for (const mark of Object.keys(MarkNag)) headers[`${Title[side]}${MarkTags[mark]}`] = String(s[mark]);
  }
  const lead = `Review: ${sides.map((side) => sideWords(side, summary)).join("; ")}.`;
  const comment = [lead, game.comment].filter(Boolean).join(" ");
  const text = exportPgn({headers, startFen: game.startFen, moves: game.moves, result: game.result, comment},
                         {annotations});
  return {text, summary, positions: review.entries.length};
}

// A game that cannot be read, copied through as it was with a comment that
// says why; the tags say which game of the input it is, so that a merge and
// a resumed run find it.
export function copyThrough(raw, index, why, annotator, result = "*") {
  const lines = raw.replace(/\s+$/, "").split("\n");
  let k = 0;
  while (k < lines.length && /^\s*\[/.test(lines[k])) k++;
  const headers = lines.slice(0, k);
  let moves = lines.slice(k).join("\n").trim();
  // A comment left open would swallow the games after it.
  if (moves.split("{").length > moves.split("}").length) moves += "}";
  if (!/(1-0|0-1|1\/2-1\/2|\*)$/.test(moves)) moves = `${moves} ${result}`.trim();
  const quote = (value) => String(value).replace(/\\/g, "\\\\").replace(/"/g, "\\\"");
  const tags = [...headers, `[Annotator "${quote(annotator)}"]`, `[ReviewGame "${index}"]`];
  const note = `{Not reviewed: ${String(why).replace(/[{}]/g, "")}}`;
  return `${tags.join("\n")}\n\n${note}\n${moves}\n`;
}

export {MarkNag};
