// words.js - the engine's figures as a player reads them: scores from
// White's side in pawns and in words, the search's progress on one line, and
// the share of the game White holds, for the evaluation bar and the graph.
// Pure functions, tested under node.

// The score of a UCI info from White's side: {cp} or {mate} (mate > 0:
// White mates). fen: the position searched (its side to move is the
// engine's "self").
export function whiteScore(info, fen) {
  const sign = fen.split(" ")[1] === "w" ? 1 : -1;
  if (info.scoreKind === "mate") return {mate: sign * info.score};
  return {cp: sign * info.score};
}

export function scoreNumber(score) {
  if (score.mate === 0) return "#";
  if (score.mate !== undefined) return score.mate > 0 ? `#${score.mate}` : `#-${-score.mate}`;
  const pawns = score.cp / 100;
  return (pawns > 0 ? "+" : pawns < 0 ? "−" : "") + Math.abs(pawns).toFixed(2);
}

// "White is slightly better", "Black mates in 3", "Equal".
export function scoreWords(score) {
  if (score.mate !== undefined) {
    if (score.mate === 0) return `Checkmate: ${score.side > 0 ? "White" : "Black"} wins`;
    return `${score.mate > 0 ? "White" : "Black"} mates in ${Math.abs(score.mate)}`;
  }
  const pawns = Math.abs(score.cp) / 100;
  const side = score.cp > 0 ? "White" : "Black";
  if (pawns < 0.3) return "Equal";
  if (pawns < 1) return `${side} is slightly better`;
  if (pawns < 2.5) return `${side} is better`;
  return `${side} is winning`;
}

// "+0.26 (White is slightly better)", or "White mates in 3" alone.
export function scoreText(score) {
  if (score.mate !== undefined) return scoreWords(score);
  return `${scoreNumber(score)} (${scoreWords(score)})`;
}

export function bigNumber(value) {
  if (value >= 1e9) return (value / 1e9).toFixed(2) + " G";
  if (value >= 1e6) return (value / 1e6).toFixed(value >= 1e7 ? 1 : 2) + " M";
  if (value >= 1e3) return (value / 1e3).toFixed(value >= 1e4 ? 0 : 1) + " k";
  return String(Math.round(value));
}

// White's share of the game, 0 to 1, from a score: a logistic of the
// centipawns, so that a pawn or two shows as a clear lean and a won game
// fills the bar without flattening normal games against the edge.
export function whiteShare(score) {
  // mate 0: the side to move is mated; side says who won (+1 White).
  if (score.mate === 0) return score.side > 0 ? 1 : 0;
  if (score.mate !== undefined) return score.mate > 0 ? 1 : 0;
  return 1 / (1 + Math.exp(-0.00368208 * score.cp));
}

// A token quoted in a message, cut short when it is long: the first max
// characters (never half of one outside the basic plane) and an ellipsis,
// with the length it had, so that a pasted page of junk reads as one line.
export function shortToken(text, max = 24) {
  const chars = Array.from(String(text ?? ""));
  if (chars.length <= max) return chars.join("");
  return `${chars.slice(0, max).join("")}… (${chars.length.toLocaleString("en")} characters)`;
}
