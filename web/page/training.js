// training.js - learning from one's mistakes: after a review, each mistake
// and blunder of one side is a position to solve ("find a better move for
// White"). A move tried there is judged by the engine: it is found when it
// keeps the side within a margin of the engine's best (half a pawn), or
// mates as fast as the best does; otherwise the engine's reply to it is
// shown and the player may try again. A hint names the piece to move, and
// the solution can be shown; the progress reads "2 of 5 found".
//
// Pure code over a review record (review-core.js) and an engine passed in:
// engine(fen) is an async function answering {score, best} for the side to
// move in fen (score {kind: "cp" | "mate", value}, best a move in
// coordinates or null), so the page passes its worker and the tests a fake.
// The rules library is a parameter too (the page passes its Chess class).
import {markReview} from "./review-core.js";

export const MarginCentipawns = 50;
export const TrainedMarks = new Set(["mistake", "blunder"]);
const PieceNames = {p: "pawn", n: "knight", b: "bishop", r: "rook", q: "queen", k: "king"};
const Cap = 1000;

const sideName = (side) => (side === "w" ? "White" : "Black");
const moveOf = (uci) => ({from: uci.slice(0, 2), to: uci.slice(2, 4), ...(uci[4] ? {promotion: uci[4]} : {})});

// The positions to solve for side ("w" or "b"): each of its moves marked a
// mistake or a blunder where the engine had a better one. Per position: its
// ply (the move's index, for the review's why), its FEN, the move played and
// the engine's, both in coordinates and SAN, the mark and the drop.
export function puzzlesOf(review, side, Chess) {
  const marked = markReview(review);
  const chess = new Chess(review.startFen);
  const puzzles = [];
  for (let ply = 0; ply < review.moves.length; ply++) {
    const entry = marked.entries[ply];
    const fen = chess.fen();
    if (entry && TrainedMarks.has(entry.mark) && entry.best && chess.turn() === side && entry.best !== review.moves[ply]) {
      const trial = new Chess(fen);
      let best = null;
      try {
        best = trial.move(moveOf(entry.best));
      } catch {
        best = null;
      }
      if (best) {
        const played = new Chess(fen).move(moveOf(review.moves[ply]));
        puzzles.push({ply, fen, side, mark: entry.mark, drop: entry.drop, played: review.moves[ply], playedSan: played.san,
                      best: entry.best, bestSan: best.san, score: entry.score});
      }
    }
    try {
      chess.move(moveOf(review.moves[ply]));
    } catch {
      break;
    }
  }
  return puzzles;
}

// A training session: the puzzles and, per puzzle, whether it was found,
// shown, or is still open, and the moves tried.
export function createTraining(review, side, Chess) {
  const puzzles = puzzlesOf(review, side, Chess);
  return {side, puzzles, index: 0, states: puzzles.map(() => ({status: "open", tries: [], hinted: false})), bestScores: {}};
}

export function currentPuzzle(training) {
  return training.puzzles[training.index] || null;
}

// "Find a better move for White", and what was played there.
export function taskText(puzzle) {
  return `Find a better move for ${sideName(puzzle.side)} than ${puzzle.playedSan}.`;
}

export function progress(training) {
  const found = training.states.filter((state) => state.status === "found").length;
  const total = training.puzzles.length;
  return {found, total, done: training.states.every((state) => state.status !== "open"), text: `${found} of ${total} found`};
}

// The piece to move: its square and name ("Move your knight on g1.").
export function hint(training) {
  const puzzle = currentPuzzle(training);
  if (!puzzle) return null;
  training.states[training.index].hinted = true;
  const fields = puzzle.fen.split(" ")[0].split("/");
  const square = puzzle.best.slice(0, 2);
  const rank = fields[8 - Number(square[1])];
  let file = 0, piece = null;
  for (const char of rank) {
    if (/\d/.test(char)) file += Number(char);
    else if ("abcdefgh"[file++] === square[0]) piece = char.toLowerCase();
  }
  const name = PieceNames[piece] || "piece";
  return {square, piece: name, text: `Move your ${name} on ${square}.`};
}

// The engine's move, and the puzzle counts as shown, not found.
export function solution(training) {
  const puzzle = currentPuzzle(training);
  if (!puzzle) return null;
  const state = training.states[training.index];
  if (state.status === "open") state.status = "shown";
  return {uci: puzzle.best, san: puzzle.bestSan, text: `The engine's move was ${puzzle.bestSan}.`};
}

// The next puzzle still open after the current one (round to the start),
// or null when none is: the index moves there.
export function nextPuzzle(training) {
  const count = training.puzzles.length;
  for (let step = 1; step <= count; step++) {
    const index = (training.index + step) % count;
    if (training.states[index].status === "open") {
      training.index = index;
      return training.puzzles[index];
    }
  }
  return null;
}

// The mover's value of a score of the position after its move (the other
// side to move), for comparing: centipawns capped, a mate in n as far above
// the cap as it is short. The position after a mate is won outright.
function moverValue(answer) {
  if (answer.mated) return {value: Cap + 1000, mate: 0};
  const score = answer.score;
  if (score.kind === "mate") {
    const moves = -score.value;  // the other side's mate, as the mover's
    if (moves > 0) return {value: Cap + 1000 - moves, mate: moves};
    return {value: -Cap - 1000 - moves, mate: moves};
  }
  return {value: -Math.max(-Cap, Math.min(Cap, score.value)), mate: null};
}

// What the engine says of the position after move from fen: {mated, stalemate, score, best}.
async function answerAfter(fen, uci, engine, Chess) {
  const chess = new Chess(fen);
  const played = chess.move(moveOf(uci));
  if (chess.isCheckmate()) return {san: played.san, mated: true, score: {kind: "mate", value: 0}, best: null};
  if (chess.isStalemate() || chess.isInsufficientMaterial()) return {san: played.san, score: {kind: "cp", value: 0}, best: null};
  const answer = await engine(chess.fen());
  if (!answer || !answer.score || !Number.isFinite(answer.score.value)) return null;
  let replySan = null;
  if (answer && answer.best) {
    try {
      replySan = chess.move(moveOf(answer.best)).san;
    } catch {
      replySan = null;
    }
  }
  return {san: played.san, score: answer.score, best: answer && answer.best, replySan};
}

// The move tried in the current puzzle ({from, to, promotion}, or
// coordinates), judged: {legal, found, san, reply (the engine's answer to
// it, coordinates and SAN), loss (centipawns below the best, null for a
// mate), text}. A found puzzle stays found; the move played in the game is
// never found, whatever the engine's search says of it now.
export async function tryMove(training, move, engine, Chess) {
  const puzzle = currentPuzzle(training);
  if (!puzzle) return null;
  const state = training.states[training.index];
  const uci = typeof move === "string" ? move : move.from + move.to + (move.promotion || "");
  let legal = true;
  try {
    new Chess(puzzle.fen).move(moveOf(uci));
  } catch {
    legal = false;
  }
  if (!legal) return {legal: false, found: false, text: "That move is not legal here."};
  // An engine that gives no score (stopped, or gone) judges nothing: the
  // move can be tried again.
  const silent = {legal: true, found: false, text: "The engine did not answer: try the move again."};
  const key = training.index;
  if (!training.bestScores[key]) {
    const answer = await answerAfter(puzzle.fen, puzzle.best, engine, Chess);
    if (!answer) return silent;
    training.bestScores[key] = moverValue(answer);
  }
  const best = training.bestScores[key];
  const answer = uci === puzzle.best ? null : await answerAfter(puzzle.fen, uci, engine, Chess);
  if (uci !== puzzle.best && !answer) return silent;
  const tried = answer ? moverValue(answer) : best;
  const san = answer ? answer.san : puzzle.bestSan;
  let found;
  if (uci === puzzle.best) found = true;
  else if (uci === puzzle.played) found = false;
  // A mate to find is found by a mate as fast; a mate met by a search
  // that gives none is not half a pawn's worth below it.
  else if (best.mate !== null && best.mate >= 0) found = tried.mate !== null && tried.mate >= 0 && tried.mate <= best.mate;
  else found = tried.value >= best.value - MarginCentipawns;
  state.tries.push({uci, found});
  if (found && state.status === "open") state.status = "found";
  const loss = best.mate === null && tried.mate === null ? Math.max(0, best.value - tried.value) : null;
  const reply = answer && answer.best ? {uci: answer.best, san: answer.replySan} : null;
  let text;
  if (found) text = uci === puzzle.best ? `${san} is the engine's move.` : `${san} is as good as the engine's ${puzzle.bestSan}.`;
  else if (uci === puzzle.played) text = `${san} is the move of the game: try another.`;
  else text = `${san} is not enough${reply && reply.san ? `: the engine answers ${reply.san}` : ""}. Try again.`;
  return {legal: true, found, san, reply, loss, text};
}
