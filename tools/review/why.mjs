// why.mjs - the why of a marked move in plain words, as the page words it:
// the engine's report at the end of the line played (the move and the
// engine's answer to it) set against the report at the end of the better
// line (review-core's whyLines), the terms that differ most first.
import {explainDifference} from "../../web/page/terms.js";
import {moveOfUci} from "../../web/page/uci-lines.js";

function sanWords(Chess, fen, line) {
  const chess = new Chess(fen);
  const words = [];
  for (const uci of line) words.push(chess.move(moveOfUci(uci)).san);
  return {words, chess};
}

function lineEnd(chess) {
  const side = chess.turn() === "w" ? "white" : "black";
  return chess.isCheckmate() ? {kind: "checkmate", side} : chess.isStalemate() ? {kind: "stalemate", side} : null;
}

// The position command of the game at ply and then line.
function commandAt(review, ply, line) {
  const list = [...review.moves.slice(0, ply), ...line];
  return `position fen ${review.startFen}` + (list.length ? ` moves ${list.join(" ")}` : "");
}

// The why's text, or null where the lines cannot be played out.
// engine.evaluate(position, fen) gives the report of ".e".
export async function explainWhy(engine, {Chess, review, ply, fen, lines}) {
  if (!lines) return null;
  let played;
  let better;
  try {
    played = sanWords(Chess, fen, lines.played);
    better = sanWords(Chess, fen, lines.better);
  } catch {
    return null;
  }
  const a = await engine.evaluate(commandAt(review, ply, lines.played), played.chess.fen());
  const b = await engine.evaluate(commandAt(review, ply, lines.better), better.chess.fen());
  const result = explainDifference(a, b, {
    limit: 3,
    after: played.words.join(" "),
    ends: {played: lineEnd(played.chess), better: lineEnd(better.chess)},
    betterAfter: better.words.join(" "),
  });
  return result.text;
}
