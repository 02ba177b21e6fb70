// game.js - the game on the board and its positions. One chess.js game
// holds the moves (for the rules, repetitions and the PGN); every position
// is kept per ply with what the views need (FEN, SAN, the move, check), so
// that stepping through the game reads a record and never replays it. The
// search's score of a position is kept here too, for the graph and the bar.
import {Chess} from "./lib/chess.js";
import {StartFen} from "./fen.js";
import {moveOfUci, uciOfMove} from "./uci-lines.js";
import {whiteScore} from "./words.js";

export {StartFen};

function positionRecord(chess, move) {
  const record = {fen: chess.fen(), turn: chess.turn(), check: null, score: null};
  if (chess.inCheck()) {
    for (const row of chess.board()) {
      for (const cell of row) if (cell && cell.type === "k" && cell.color === chess.turn()) record.check = cell.square;
    }
  }
  if (move) {
    record.move = {from: move.from, to: move.to, ...(move.promotion ? {promotion: move.promotion} : {})};
    record.uci = uciOfMove(move);
    record.san = move.san;
    record.colour = move.color;
    record.captured = Boolean(move.captured);
  }
  return record;
}

// A game from a start position and moves ({from, to, promotion}); the moves
// after the first one that is not legal are dropped.
export function createGame(startFen = StartFen, moves = [], view = moves.length) {
  const chess = new Chess(startFen);
  const game = {startFen: chess.fen(), chess, positions: [positionRecord(chess, null)], view: 0, ended: null};
  for (const move of moves) {
    let played;
    try {
      played = chess.move(move);
    } catch {
      break;
    }
    game.positions.push(positionRecord(chess, played));
  }
  game.view = Math.min(Math.max(0, view | 0), plies(game));
  return game;
}

export function plies(game) {
  return game.positions.length - 1;
}

// The number of the move to be made in the position at ply.
export function moveNumberAt(game, ply = game.view) {
  return Number(game.positions[ply].fen.split(" ")[5]) || 1;
}

// The number of the game's last move.
export function lastMoveNumber(game) {
  return moveNumberAt(game, Math.max(0, plies(game) - 1));
}

// Moves as players count them, not plies: a game of 1. e4 e5 2. Nf3 has two,
// and so has one set up with Black to move that goes 1… e5 2. Nf3.
export function moveCount(game) {
  return plies(game) === 0 ? 0 : lastMoveNumber(game) - moveNumberAt(game, 0) + 1;
}

export function position(game, ply = game.view) {
  return game.positions[ply];
}

export function moves(game) {
  return game.positions.slice(1).map((p) => p.move);
}

// The move "12. Nf3" or "12… Nf6" that led to the position at ply (from 1).
export function moveName(game, ply = game.view) {
  const record = game.positions[ply];
  return `${moveNumberAt(game, ply - 1)}${record.colour === "w" ? "." : "…"} ${record.san}`;
}

// The move in the position at ply, the one on view unless given: the moves
// after it are replaced, and the new position is on view. Returns the new
// position's record, or null when the move is not legal.
export function play(game, move, ply = game.view) {
  const trial = new Chess(position(game, ply).fen);
  let played;
  try {
    played = trial.move(move);
  } catch {
    return null;
  }
  truncate(game, ply);
  const made = game.chess.move({from: played.from, to: played.to, promotion: played.promotion});
  game.positions.push(positionRecord(game.chess, made));
  game.view = plies(game);
  return position(game);
}

// The move is the game's own next one from the position at ply: made again
// there, it goes on along the game instead of cutting off the moves after it.
export function isNextMove(game, move, ply = game.view) {
  const next = game.positions[ply + 1];
  return Boolean(next) && next.move.from === move.from && next.move.to === move.to &&
    (next.move.promotion || "") === (move.promotion || "");
}

// Drops the moves after ply.
export function truncate(game, ply) {
  while (plies(game) > ply) {
    game.chess.undo();
    game.positions.pop();
  }
  game.view = Math.min(game.view, ply);
  game.ended = null;
}

export function setView(game, ply) {
  game.view = Math.min(Math.max(0, ply), plies(game));
}

// The legal moves from a square in the position on view.
export function movesFrom(game, square) {
  return new Chess(position(game).fen).moves({square, verbose: true});
}

// How the game ended: {score, text} or null. A flag fall is set by the
// clock (game.ended); the rest follows from the last position.
export function result(game) {
  return game.ended || rulesResult(game);
}

// The end the rules give the last position, whatever the clocks did.
export function rulesResult(game) {
  const chess = game.chess;
  if (chess.isCheckmate()) {
    return chess.turn() === "w" ? {score: "0-1", text: "Checkmate: Black wins"} : {score: "1-0", text: "Checkmate: White wins"};
  }
  if (chess.isStalemate()) return {score: "1/2-1/2", text: "Draw by stalemate"};
  if (chess.isThreefoldRepetition()) return {score: "1/2-1/2", text: "Draw by threefold repetition"};
  if (chess.isInsufficientMaterial()) return {score: "1/2-1/2", text: "Draw: too little material to mate"};
  if (chess.isDrawByFiftyMoves()) return {score: "1/2-1/2", text: "Draw by the fifty-move rule"};
  return null;
}

// No move can be made in the position: checkmate or stalemate. An analysis
// goes on after any other end (a flag, a repetition), a game does not.
export function noMoves(position) {
  return new Chess(position.fen).moves().length === 0;
}

// A side's time is up: the other wins, unless it has only its king left.
export function flagFall(game, side) {
  const loser = side === "w" ? "White" : "Black", winner = side === "w" ? "Black" : "White";
  const other = side === "w" ? "b" : "w";
  const mating = game.chess.board().flat().some((cell) => cell && cell.color === other && cell.type !== "k");
  game.ended = mating ? {score: side === "w" ? "0-1" : "1-0", text: `${loser}'s time is up: ${winner} wins`}
                      : {score: "1/2-1/2", text: `${loser}'s time is up, but ${winner} cannot mate: draw`};
  return game.ended;
}

// The position command for the engine, for the position at ply (the one on
// view), and then the uci moves of line from there.
export function positionCommand(game, ply = game.view, line = []) {
  const list = [...game.positions.slice(1, ply + 1).map((p) => p.uci), ...line];
  return `position fen ${game.startFen}` + (list.length ? ` moves ${list.join(" ")}` : "");
}

// An engine line from fen as SAN words with their move numbers: [{san,
// number ("12." or "12…" where one is written), uci}]; it stops at a move
// that is not legal.
export function sanLine(fen, pv) {
  const chess = new Chess(fen);
  const words = [];
  for (const text of pv) {
    let move;
    try {
      move = chess.move(moveOfUci(text));
    } catch {
      break;
    }
    const number = move.color === "w" ? `${chess.moveNumber()}.` : words.length ? "" : `${chess.moveNumber() - 1}…`;
    words.push({san: move.san, number, uci: text});
  }
  return words;
}

// The line's own mate, from White's side ({mate: 3} White mates in three,
// negative for Black), when it ends in checkmate; else null.
export function lineMate(fen, pv) {
  const chess = new Chess(fen);
  const mover = chess.turn();
  for (const text of pv) {
    try {
      chess.move(moveOfUci(text));
    } catch {
      return null;
    }
  }
  if (!chess.isCheckmate()) return null;
  const winner = chess.turn() === "w" ? "b" : "w";
  const moves = winner === mover ? (pv.length + 1) / 2 : pv.length / 2;
  return {mate: winner === "w" ? moves : -moves};
}

// The score of an engine line (a UCI info, from the position fen): its own
// mate distance where it ends in checkmate, else the engine's, from White's side.
export function lineScore(info, fen) {
  return lineMate(fen, info.pv) || whiteScore(info, fen);
}

// A typed move, in SAN ("Nf3", "exd5", "O-O", "e8=Q", "e8q") or coordinates
// ("g1f3", "e7e8q", "e2-e4"), in the position fen: the move, or null. A pawn
// typed to the last rank without a piece becomes a queen ("e8", "e7e8"), as
// on the console; chess.js alone would pick the first promotion it finds.
export function typedMove(fen, text) {
  const chess = new Chess(fen);
  const clean = text.trim().replace(/[!?]+$/, "");
  const coordinates = /^([a-h][1-8])[-x ]?([a-h][1-8])=?([qrbnQRBN])?$/.exec(clean);
  const tries = coordinates ? [{from: coordinates[1], to: coordinates[2], promotion: coordinates[3]?.toLowerCase() || "q"}] : [];
  const pawnToLastRank = /^((?:[a-h]x)?[a-h][18])(?:=?([qrbnQRBN]))?([+#]?)$/.exec(clean);
  if (!coordinates && pawnToLastRank) tries.push(`${pawnToLastRank[1]}=${(pawnToLastRank[2] || "q").toUpperCase()}${pawnToLastRank[3]}`);
  // Two squares are coordinates only: chess.js would read "e7e8k" as a knight.
  if (!/^[a-h][1-8][-x ]?[a-h][1-8]/.test(clean)) tries.push(clean.replace(/0/g, "O"), clean);
  for (const attempt of tries) {
    try {
      const move = chess.move(attempt);
      return {from: move.from, to: move.to, ...(move.promotion ? {promotion: move.promotion} : {})};
    } catch {
      // the next reading
    }
  }
  return null;
}

// Pieces for the board view: square -> "wq".
export function piecesOf(fen) {
  const pieces = {};
  fen.split(" ")[0].split("/").forEach((row, index) => {
    let file = 0;
    for (const char of row) {
      if (/\d/.test(char)) {
        file += Number(char);
        continue;
      }
      pieces["abcdefgh"[file] + (8 - index)] = (char === char.toUpperCase() ? "w" : "b") + char.toLowerCase();
      file++;
    }
  });
  return pieces;
}

// The targets of a premove: the piece's moves as if it were its side's turn
// (the engine's reply is not known yet; the move is checked when it is).
export function premovesFrom(fen, square) {
  const fields = fen.split(" ");
  const piece = piecesOf(fen)[square];
  if (!piece) return [];
  fields[1] = piece[0];
  fields[3] = "-";
  try {
    const chess = new Chess(fields.join(" "), {skipValidation: true});
    return chess.moves({square, verbose: true});
  } catch {
    return [];
  }
}
