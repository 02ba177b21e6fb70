// link.js - a position or a game in the page's address, after the "#", so
// that a link opens the page there with no server involved. A position is
// its FEN, readable ("#fen=" and the FEN with "_" for its spaces); a game is
// its PGN with, when it was reviewed, the review's scores and best moves,
// compressed ("#game=" and deflate-raw in base64url), so that a long game
// with its marks still fits in a chat message. Reading a link never throws:
// whatever is wrong with it comes back as a message in a player's words.
//
// The rules library is a parameter where a position is checked (the page
// passes its Chess class), so that this module loads under node too.
import {positionProblem, completeFen} from "./fen.js";
import {parsePgn} from "./pgn.js";
import {parseStoredReview, ReviewVersion} from "./review-core.js";

export const LinkVersion = 1;
// What a link may hold: longer fragments are refused before any work, and
// a payload is never inflated past MaxText (a small link can expand a lot).
export const MaxFragment = 200000;
export const MaxText = 1 << 20;

const Broken = "This link is damaged: it was probably cut short or changed when it was copied.";

// ---------------------------------------------------------------------------
// Bytes

function base64url(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/") + "=".repeat((4 - (text.length % 4)) % 4));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

async function pump(bytes, stream, limit) {
  const writer = stream.writable.getWriter();
  writer.write(bytes).catch(() => {});
  writer.close().catch(() => {});
  const reader = stream.readable.getReader();
  const chunks = [];
  let size = 0;
  for (;;) {
    const {done, value} = await reader.read();
    if (done) break;
    size += value.length;
    if (size > limit) {
      reader.cancel().catch(() => {});
      return null;
    }
    chunks.push(value);
  }
  const out = new Uint8Array(size);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

const deflate = (bytes) => pump(bytes, new CompressionStream("deflate-raw"), Infinity);
const inflate = (bytes, limit) => pump(bytes, new DecompressionStream("deflate-raw"), limit);

// ---------------------------------------------------------------------------
// A review in a few characters a position: its score ("34", "-120", "#3",
// "#-2") and the engine's move, "" where the position was not searched. The
// lines after the best move stay out (they would triple a link), so a why
// read from a link follows one move of each line.

export function compactReview(review) {
  const entries = review.entries.map((entry) => {
    if (!entry || entry.terminal) return "";
    return `${entry.score.kind === "mate" ? "#" : ""}${entry.score.value}${entry.best || ""}`;
  });
  return {t: review.movetime, s: review.stopped ? 1 : 0, e: review.end || null, v: entries.join(",")};
}

// The review record of game ({startFen, moves: [uci...], end}) from its
// compact form, checked as a stored review is: {review} or {error}.
export function expandReview(compact, game) {
  if (!compact || typeof compact !== "object" || typeof compact.v !== "string") return {error: "no review in the link"};
  const entries = [];
  for (const text of compact.v.split(",")) {
    if (!text) {
      entries.push(null);
      continue;
    }
    const match = /^(#?)(-?\d{1,6})([a-h][1-8][a-h][1-8][qrbn]?)?$/.exec(text);
    if (!match) return {error: "a malformed score in the link's review"};
    const best = match[3] || null;
    entries.push({score: {kind: match[1] ? "mate" : "cp", value: Number(match[2])}, bound: "exact", depth: 0,
                  best, line: best ? [best] : [], mark: null});
  }
  const record = {version: ReviewVersion, startFen: game.startFen, moves: game.moves, end: compact.e ?? null,
                  movetime: compact.t, stopped: compact.s === 1, entries};
  return parseStoredReview(JSON.stringify(record), {...game, end: game.end === undefined ? record.end : game.end});
}

// ---------------------------------------------------------------------------
// Writing

// "#fen=rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR_b_KQkq_e3_0_1"
export function positionLink(fen) {
  return `#fen=${String(fen).trim().split(/\s+/).join("_")}`;
}

// game: {pgn, review (a review record, or null), ply (the position on
// view, or null)}. A promise of the fragment.
export async function gameLink({pgn, review = null, ply = null}) {
  const payload = {l: LinkVersion, p: String(pgn)};
  if (review) payload.r = compactReview(review);
  if (Number.isInteger(ply) && ply >= 0) payload.v = ply;
  const bytes = await deflate(new TextEncoder().encode(JSON.stringify(payload)));
  return `#game=${base64url(bytes)}`;
}

// ---------------------------------------------------------------------------
// Reading

// What the fragment (location.hash, with or without its "#") holds:
//   {kind: "none"}                         no link of the page's
//   {kind: "position", fen}                a position, checked as the FEN box checks one
//   {kind: "game", pgn, games, review, ply} a game: the PGN's games read (pgn.js), and the
//                                          review of the first one ({review} or {error}) when
//                                          one was shared
//   {kind: "error", error}                 what is wrong with it
// Never rejects.
export async function readLink(fragment, Chess) {
  try {
    return await read(String(fragment ?? ""), Chess);
  } catch {
    return {kind: "error", error: Broken};
  }
}

async function read(fragment, Chess) {
  const hash = fragment.replace(/^#/, "");
  const match = /^(fen|game)=(.*)$/s.exec(hash);
  if (!match) return {kind: "none"};
  if (hash.length > MaxFragment) return {kind: "error", error: "This link is too long to be one of the page's."};
  const [, kind, body] = match;
  if (kind === "fen") {
    let text;
    try {
      text = decodeURIComponent(body).replace(/[_+]/g, " ");
    } catch {
      return {kind: "error", error: Broken};
    }
    const problem = positionProblem(text, Chess);
    if (problem) return {kind: "error", error: `The position in this link cannot be set up. ${problem}`};
    return {kind: "position", fen: new Chess(completeFen(text)).fen()};
  }
  const bytes = fromBase64url(body);
  if (!bytes || !bytes.length) return {kind: "error", error: Broken};
  let inflated;
  try {
    inflated = await inflate(bytes, MaxText);
  } catch {
    return {kind: "error", error: Broken};
  }
  if (!inflated) return {kind: "error", error: "This link holds more than a game: it is not one of the page's."};
  let payload;
  try {
    payload = JSON.parse(new TextDecoder("utf-8", {fatal: true}).decode(inflated));
  } catch {
    return {kind: "error", error: Broken};
  }
  if (!payload || typeof payload !== "object" || typeof payload.p !== "string") return {kind: "error", error: Broken};
  if (payload.l !== LinkVersion) return {kind: "error", error: "This link was made by another version of the page, which this one cannot read."};
  const {games, error} = parsePgn(payload.p, Chess);
  if (error) return {kind: "error", error: `The game in this link cannot be read. ${error}`};
  if (games[0].error && !games[0].moves.length) return {kind: "error", error: `The game in this link cannot be read. ${games[0].error}`};
  let review = null;
  if (payload.r !== undefined) {
    const first = games[0];
    review = expandReview(payload.r, {startFen: first.startFen, moves: first.moves.map((m) => m.uci)});
  }
  const ply = Number.isInteger(payload.v) && payload.v >= 0 && payload.v <= games[0].moves.length ? payload.v : null;
  return {kind: "game", pgn: payload.p, games, review, ply};
}
