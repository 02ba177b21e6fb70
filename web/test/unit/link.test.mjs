// The shared link: positions and games in the address and back, their
// lengths for a long reviewed game (printed), and fragments that are not
// the page's, cut short or hostile, each read as a message and never thrown.
import {test} from "node:test";
import assert from "node:assert/strict";
import {Chess} from "chess.js";
import {load} from "./page-modules.mjs";

const link = await load("link.js");
const {exportPgn, parsePgn} = await load("pgn.js");
const core = await load("review-core.js");

let seed = 2027;
const random = (n) => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed % n;
};

// A game of plies moves, preferring captures and checks as players do, and
// a review of it whose scores wander as an engine's do between positions.
function playedGame(plies) {
  const chess = new Chess();
  for (let ply = 0; ply < plies && !chess.isGameOver(); ply++) {
    const moves = chess.moves({verbose: true});
    const sharp = moves.filter((m) => m.captured || m.san.includes("+"));
    const pool = sharp.length && random(3) === 0 ? sharp : moves;
    chess.move(pool[random(pool.length)]);
  }
  const history = chess.history({verbose: true});
  const uci = history.map((m) => m.from + m.to + (m.promotion || ""));
  let review = core.newReview({startFen: new Chess().fen(), moves: uci, end: null});
  let score = 20;
  const replay = new Chess();
  for (let ply = 0; ply <= uci.length; ply++) {
    const moves = replay.moves({verbose: true});
    const best = moves.length ? moves[random(moves.length)] : null;
    score = -score + (random(7) === 0 ? 250 - random(500) : 40 - random(80));
    const entry = {score: {kind: "cp", value: score}, bound: "exact", depth: 12, best: best ? best.from + best.to + (best.promotion || "") : null,
                   line: best ? [best.from + best.to + (best.promotion || "")] : [], drop: null, mark: null};
    review = core.recordEntry(review, ply, entry);
    if (ply < uci.length) replay.move(history[ply]);
  }
  return {chess, uci, review};
}

test("a position goes into the address readable, and comes back the same", async () => {
  const chess = new Chess();
  for (let ply = 0; ply < 80 && !chess.isGameOver(); ply++) {
    const moves = chess.moves();
    chess.move(moves[random(moves.length)]);
    const fragment = link.positionLink(chess.fen());
    assert.match(fragment, /^#fen=[\w/-]+$/, "nothing in it a chat program would escape");
    assert.deepEqual(await link.readLink(fragment, Chess), {kind: "position", fen: chess.fen()});
  }
  // The way players shorten and paste FENs, and the way browsers escape them.
  const cases = [
    ["#fen=4k3/8/8/8/8/8/4P3/4K3_w", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"],
    ["fen=4k3/8/8/8/8/8/4P3/4K3%20b%20-%20-%200%2030", "4k3/8/8/8/8/8/4P3/4K3 b - - 0 30"],
    ["#fen=rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR+w+KQkq+-+0+1", new Chess().fen()],
  ];
  for (const [fragment, fen] of cases) assert.deepEqual(await link.readLink(fragment, Chess), {kind: "position", fen}, fragment);
});

test("a reviewed game of 60 moves fits in a chat message, and comes back with its marks", async () => {
  const figures = [];
  for (const plies of [20, 80, 120, 160]) {
    const {chess, uci, review} = playedGame(plies);
    const headers = {Event: "Casual game", Site: "In the browser", Date: "2027.01.04", White: "Player", Black: "Marolith QV",
                     WhiteElo: "1650", BlackElo: "2100", TimeControl: "300+3"};
    const pgn = exportPgn({headers, moves: chess.history(), result: "*"});
    const plain = await link.gameLink({pgn});
    const reviewed = await link.gameLink({pgn, review, ply: 7});
    figures.push(`${uci.length / 2} moves: PGN ${pgn.length} characters, link ${plain.length}, with the review ${reviewed.length}`);
    if (plies === 120) assert.ok(reviewed.length < 2000, `a 60-move game with its review: ${reviewed.length} characters`);
    assert.match(reviewed, /^#game=[\w-]+$/);

    const read = await link.readLink(reviewed, Chess);
    assert.equal(read.kind, "game");
    assert.equal(read.pgn, pgn);
    assert.equal(read.ply, 7);
    assert.deepEqual(read.games[0].moves.map((m) => m.uci), uci);
    assert.ok(read.review.review, read.review.error);
    const marks = (r) => core.markReview(r).entries.map((e) => e && [e.mark, e.drop, e.best, e.score]);
    assert.deepEqual(marks(read.review.review), marks(review), "the same marks, drops and scores");
    assert.deepEqual(core.summarizeReview(read.review.review), core.summarizeReview(review));
    const bare = await link.readLink(plain, Chess);
    assert.equal(bare.review, null);
    assert.equal(bare.ply, null);
  }
  console.log(`shared links: ${figures.join("; ")}`);
});

test("a game with variations, comments and arrows comes back whole", async () => {
  const text = `[Event "Lesson"]\n\n1. e4 {[%cal Ge2e4] the centre} (1. d4 d5 (1... Nf6 2. c4)) 1... e5 $1 2. Nf3 *`;
  const fragment = await link.gameLink({pgn: text});
  const read = await link.readLink(fragment, Chess);
  const [game] = parsePgn(text, Chess).games;
  assert.deepEqual(read.games[0].tree, game.tree);
});

test("a link cut short, changed or made to harm is a message, never an error thrown", async () => {
  const deflate = async (text) => {
    const stream = new Blob([text]).stream().pipeThrough(new CompressionStream("deflate-raw"));
    const bytes = new Uint8Array(await new Response(stream).arrayBuffer());
    return Buffer.from(bytes).toString("base64url");
  };
  const good = await link.gameLink({pgn: "1. e4 e5 2. Nf3 *", review: null});
  const bomb = await deflate(JSON.stringify({l: 1, p: "1. e4 " + " ".repeat(5 << 20) + "*"}));
  const cases = [
    // [fragment, kind, message]
    ["", "none"], ["#", "none"], ["#section-2", "none"], ["#fenx=abc", "none"], [undefined, "none"],
    ["#fen=", "error", /cannot be set up\. Type or paste a FEN first/],
    ["#fen=4k3/8/PPPPPPPP/PPP5/8/8/8/4K3_w", "error", /cannot be set up\. White has 11 pawns/],
    ["#fen=4k3/8/8/8/8/8/8/4K3_w_KQ", "error", /cannot be set up\. The castling field has "K"/],
    ["#fen=%E0%A4%A", "error", /damaged/],
    ["#game=", "error", /damaged/], ["#game=!!!!", "error", /damaged/], ["#game=A", "error", /damaged/],
    ["#game=AAAAAAAA", "error", /damaged/],
    [good.slice(0, good.length - 6), "error", /damaged/],
    [good.slice(0, 10) + (good[10] === "x" ? "y" : "x") + good.slice(11), "error", /damaged|cannot be read/],
    ["#game=" + await deflate("not json"), "error", /damaged/],
    ["#game=" + await deflate("[1,2]"), "error", /damaged/],
    ["#game=" + await deflate(JSON.stringify({l: 1, p: 42})), "error", /damaged/],
    ["#game=" + await deflate(JSON.stringify({l: 9, p: "1. e4 *"})), "error", /another version/],
    ["#game=" + await deflate(JSON.stringify({l: 1, p: "hello"})), "error", /cannot be read\. Game 1, move 1 \(White\): "hello" is not a move/],
    ["#game=" + await deflate(JSON.stringify({l: 1, p: ""})), "error", /cannot be read\. There is no game/],
    ["#game=" + await deflate(JSON.stringify({l: 1, p: "[FEN \"4k3/8/8/8/8/8/8/4K3 w KQ - 0 1\"]\n\n1. Kd1 *"})), "error",
     /cannot be read\. Game 1: the starting position in its FEN header cannot be set up/],
    ["#game=" + bomb, "error", /more than a game/],
    ["#game=" + "A".repeat(link.MaxFragment), "error", /too long/],
  ];
  for (const [fragment, kind, message] of cases) {
    const read = await link.readLink(fragment, Chess);
    assert.equal(read.kind, kind, String(fragment).slice(0, 60));
    if (message) assert.match(read.error, message, String(fragment).slice(0, 60));
  }
  // A review that does not fit its game is said, and the game still opens.
  const reviews = [
    [{t: 500, s: 0, e: null, v: "20e2e4,x"}, /malformed score/],
    [{t: 500, s: 0, e: null, v: "20e2e4,-30e7e5"}, /entries missing/],
    [{t: 9e9, s: 0, e: null, v: "20e2e4,-30e7e5,12"}, /search time/],
    ["junk", /no review/],
  ];
  for (const [review, message] of reviews) {
    const fragment = "#game=" + await deflate(JSON.stringify({l: 1, p: "1. e4 e5 *", r: review}));
    const read = await link.readLink(fragment, Chess);
    assert.equal(read.kind, "game");
    assert.match(read.review.error, message);
  }
  // Random damage to a good link: every answer is a kind, and an error has a message.
  const long = await link.gameLink({pgn: exportPgn({headers: {}, moves: playedGame(60).chess.history(), result: "*"})});
  const alphabet = "ABCxyz019-_=+/%#";
  for (let i = 0; i < 300; i++) {
    const chars = [...long];
    for (let k = 0, n = 1 + random(3); k < n; k++) chars[6 + random(chars.length - 6)] = alphabet[random(alphabet.length)];
    const read = await link.readLink(chars.join(""), Chess);
    assert.ok(["game", "error"].includes(read.kind));
    if (read.kind === "error") assert.equal(typeof read.error, "string");
  }
});
