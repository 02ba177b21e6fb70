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

// The page's why module, where this tree has it; until then the why is told
// from the two reports alone, as the page told it before (below).
let whyModule;
async function loadWhy() {
  if (whyModule === undefined) {
    try {
      whyModule = await import("../../web/page/why.js");
    } catch (error) {
      if (error && error.code !== "ERR_MODULE_NOT_FOUND") throw error;
      whyModule = null;
    }
  }
  return whyModule;
}

// The engine as why.js asks for it: a search with a limit of depth or nodes.
function whyEngine(engine) {
  return {
    search: (position, limit) => engine.search(position, limit.depth ? `go depth ${limit.depth}` : `go nodes ${limit.nodes}`),
    evaluate: (position, fen) => engine.evaluate(position, fen),
  };
}

// The why's text of the move at ply, or null where the lines cannot be
// played out. engine: search(position, go) and evaluate(position, fen), as
// engine.mjs gives them.
export async function explainWhy(engine, {Chess, review, ply, fen, lines}) {
  if (!lines) return null;
  const why = await loadWhy();
  if (why) {
    const before = review.entries[ply];
    const after = review.entries[ply + 1];
    const scores = {better: {...before.score}};
    if (after && !after.terminal) scores.played = {kind: after.score.kind, value: -after.score.value};
    try {
      const result = await why.explainLines(whyEngine(engine), {
        Chess, fen: review.startFen, moves: review.moves.slice(0, ply), played: lines.played, better: lines.better, scores,
      });
      return result ? why.whyText(result) : null;
    } catch (error) {
      if (/engine .* ended/.test(String(error && error.message))) throw error;
      return null;
    }
  }
  return reportsWhy(engine, {Chess, review, ply, fen, lines});
}

async function reportsWhy(engine, {Chess, review, ply, fen, lines}) {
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
