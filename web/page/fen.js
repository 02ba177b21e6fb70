// fen.js - what is wrong with a FEN, in a player's words; null when it
// describes a position the rules library will set up. The checks follow the
// fields in order, so that the first fault named is the first one written.

export const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

const Pieces = {p: "pawn", n: "knight", b: "bishop", r: "rook", q: "queen", k: "king"};

export function fenProblem(text) {
  const fields = text.trim().split(/\s+/);
  if (!text.trim()) return "Type or paste a FEN first.";
  if (!fields[0].includes("/")) {
    return "This is not a FEN: it starts with the pieces, eight ranks separated by \"/\", such as " +
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1.";
  }
  const ranks = fields[0].split("/");
  if (ranks.length !== 8) return `The pieces need eight ranks separated by "/"; this has ${ranks.length}.`;
  const count = {};
  for (const [index, rank] of ranks.entries()) {
    const name = 8 - index;
    let squares = 0;
    for (const char of rank) {
      if (/[0-9]/.test(char)) squares += Number(char);
      else if (Pieces[char.toLowerCase()]) {
        squares++;
        count[char] = (count[char] || 0) + 1;
        if (char.toLowerCase() === "p" && (name === 1 || name === 8)) return `A pawn cannot stand on rank ${name}.`;
      } else return `"${char}" on rank ${name} is no piece: use K Q R B N P for White and k q r b n p for Black.`;
    }
    if (squares !== 8) return `Rank ${name} ("${rank}") has ${squares} squares instead of 8.`;
  }
  for (const [letter, side] of [["K", "White"], ["k", "Black"]]) {
    if (!count[letter]) return `${side} has no king.`;
    if (count[letter] > 1) return `${side} has ${count[letter]} kings.`;
  }
  // More pieces than a side starts with come from promotions, each of
  // which costs a pawn.
  for (const [side, upper] of [["White", true], ["Black", false]]) {
    const letter = (char) => (upper ? char.toUpperCase() : char);
    const pawns = count[letter("p")] || 0;
    if (pawns > 8) return `${side} has ${pawns} pawns; a side has 8 at most.`;
    const extra = [["q", 1], ["r", 2], ["b", 2], ["n", 2]]
      .reduce((sum, [piece, start]) => sum + Math.max(0, (count[letter(piece)] || 0) - start), 0);
    if (extra > 8 - pawns) {
      return `${side} has ${extra} ${extra === 1 ? "piece" : "pieces"} more than at the start but ${pawns} pawns: ` +
        `only ${8 - pawns} could have promoted.`;
    }
  }
  if (fields.length < 2) return "After the pieces comes whose move it is: w (White) or b (Black).";
  if (!/^[wb]$/.test(fields[1])) return `"${fields[1]}" should say whose move it is: w (White) or b (Black).`;
  const castling = fields[2] ?? "-";
  if (!/^(-|K?Q?k?q?)$/.test(castling) || !castling) {
    return `"${castling}" is no castling field: "-" for none, or some of KQkq (White's king and queen side, then Black's).`;
  }
  // A right to castle needs its king and rook still at home: the rules
  // library would let a lone king castle.
  const board = {};
  ranks.forEach((rank, index) => {
    let file = 0;
    for (const char of rank) {
      if (/[0-9]/.test(char)) file += Number(char);
      else board["abcdefgh"[file++] + (8 - index)] = char;
    }
  });
  for (const [letter, side, wing, king, rook] of [["K", "White", "king's", "Ke1", "Rh1"], ["Q", "White", "queen's", "Ke1", "Ra1"],
                                                  ["k", "Black", "king's", "ke8", "rh8"], ["q", "Black", "queen's", "ke8", "ra8"]]) {
    if (castling.includes(letter) && (board[king.slice(1)] !== king[0] || board[rook.slice(1)] !== rook[0])) {
      return `The castling field has "${letter}", but ${side} cannot castle on the ${wing} side: that needs the king on ` +
        `${king.slice(1)} and a rook on ${rook.slice(1)}. Leave "${letter}" out.`;
    }
  }
  const passant = fields[3] ?? "-";
  if (passant !== "-" && !(fields[1] === "w" ? /^[a-h]6$/ : /^[a-h]3$/).test(passant)) {
    return `"${passant}" is no en-passant square here: "-", or the square a pawn just passed (rank ${fields[1] === "w" ? 6 : 3}).`;
  }
  const halfmoves = fields[4] ?? "0", moveNumber = fields[5] ?? "1";
  if (!/^\d+$/.test(halfmoves)) return `"${halfmoves}" should count the moves since the last capture or pawn move (0 or more).`;
  if (!/^\d+$/.test(moveNumber) || Number(moveNumber) < 1) return `"${moveNumber}" should be the move number (1 or more).`;
  if (fields.length > 6) return `A FEN has six fields; this has ${fields.length}.`;
  return null;
}

// The FEN with its missing last fields filled in, as players often paste
// only the pieces and the side to move.
export function completeFen(text) {
  const fields = text.trim().split(/\s+/);
  const defaults = ["", "w", "-", "-", "0", "1"];
  for (let i = fields.length; i < 6; i++) fields.push(defaults[i]);
  return fields.join(" ");
}

// What is wrong with a FEN as a position to set up, wherever it comes from
// (the set-up box, a PGN's header, a link): fenProblem's checks, then what
// the rules library still refuses, then a side in check that has just moved.
// Chess is the rules library's class. Null when the position is good.
export function positionProblem(text, Chess) {
  const problem = fenProblem(String(text ?? ""));
  if (problem) return problem;
  let chess;
  try {
    chess = new Chess(completeFen(text));
  } catch {
    return "This position cannot be set up: check the castling and en-passant fields against the pieces.";
  }
  const fields = chess.fen().split(" ");
  fields[1] = fields[1] === "w" ? "b" : "w";
  fields[3] = "-";
  try {
    if (new Chess(fields.join(" ")).inCheck()) return `${fields[1] === "w" ? "White" : "Black"} is in check, but it is not their move.`;
  } catch {
    // the other side to move is no position of its own: nothing to say
  }
  return null;
}
