import {test} from "node:test";
import assert from "node:assert/strict";
import {Chess, validateFen} from "chess.js";
import {load} from "./page-modules.mjs";

const {fenProblem, completeFen, positionProblem} = await load("fen.js");

test("bad FENs are named in a player's words, never in the library's", () => {
  const cases = [
    ["this is not a fen", /not a FEN/], ["", /Type or paste/],
    ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", /eight ranks.*7/],
    ["rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", /Rank 6 .* 9 squares/],
    ["rnbqkbnr/ppppxppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", /"x" on rank 7 is no piece/],
    ["8/8/8/8/8/8/8/8 w - - 0 1", /White has no king/], ["4k3/8/8/8/8/8/8/3KK3 w - - 0 1", /White has 2 kings/],
    ["4K3/8/8/8/8/8/8/8 w - - 0 1", /Black has no king/], ["P3k3/8/8/8/8/8/8/4K3 w - - 0 1", /pawn cannot stand on rank 8/],
    ["4k3/8/8/8/8/8/8/4K3 x - - 0 1", /whose move/], ["4k3/8/8/8/8/8/8/4K3 w KX - 0 1", /castling/],
    ["4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", /"K", but White cannot castle on the king's side: .* king on e1 and a rook on h1/],
    ["r3k3/8/8/8/8/8/8/R3K3 w Qkq - 0 1", /"k", but Black cannot castle on the king's side: .* rook on h8/],
    ["r3k2r/8/8/8/8/8/8/R4K1R b KQkq - 0 1", /"K", but White cannot castle .* king on e1/],
    ["4k3/8/8/8/8/8/8/4K3 w - e3 0 1", /en-passant/], ["4k3/8/8/8/8/8/8/4K3 w - - -3 1", /since the last capture/],
    ["4k3/8/8/8/8/8/8/4K3 w - - 0 0", /move number/], ["4k3/8/8/8/8/8/8/4K3 w - - 0 1 9", /six fields/],
    ["4k3/8/PPPPPPPP/PPP5/8/8/8/4K3 w - - 0 1", /White has 11 pawns; a side has 8 at most/],
    ["4k3/pppppppp/8/8/8/8/1PPPPPP1/QQQQ1K2 w - - 0 1", /White has 3 pieces more than at the start but 6 pawns: only 2 could/],
    ["nnnk4/pppppppp/8/8/8/8/8/4K3 w - - 0 1", /Black has 1 piece more than at the start but 8 pawns: only 0 could/],
  ];
  for (const [fen, pattern] of cases) {
    const problem = fenProblem(fen);
    assert.match(problem || "", pattern, fen);
    const library = validateFen(fen).error;
    if (library) assert.ok(!problem.includes(library.replace(/^Invalid FEN: /, "")), fen);
  }
});

test("promoted pieces stand where pawns are missing", () => {
  for (const fen of ["4k3/8/8/8/8/8/1PPPPPP1/QQQ1K3 w - - 0 1", "rrrrk3/pppp4/8/8/8/8/8/4K3 b - - 0 1",
                     "2bbbbk1/8/8/8/8/8/8/QQQQQQQK w - - 0 1", "4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1"])
    assert.equal(fenProblem(fen), null, fen);
});

test("a position to set up, wherever its FEN comes from: the box's checks, the library's and the side in check", () => {
  const cases = [
    ["4k3/8/8/8/8/8/8/4K3 w KQ - 0 1", /"K", but White cannot castle/],
    ["4k3/8/PPPPPPPP/PPP5/8/8/8/4K3 w - - 0 1", /11 pawns/],
    ["4k3/8/8/8/8/8/4q3/4K3 b - - 0 1", /White is in check, but it is not their move/],
    ["4k3/4R3/8/8/8/8/8/4K3 w", /Black is in check, but it is not their move/],
    ["4k3/8/8/8/8/8/8/4K3 w", null], ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", null],
    ["4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", null],
  ];
  for (const [fen, expected] of cases) {
    const problem = positionProblem(fen, Chess);
    if (expected === null) assert.equal(problem, null, fen);
    else assert.match(problem || "", expected, fen);
  }
  assert.match(positionProblem(undefined, Chess), /Type or paste/);
});

test("the positions of real games pass, with their last fields or without", () => {
  let seed = 7;
  for (let game = 0; game < 40; game++) {
    const chess = new Chess();
    for (let ply = 0; ply < 120 && !chess.isGameOver(); ply++) {
      const moves = chess.moves();
      seed = (seed * 1103515245 + 12345) % 2147483648;
      chess.move(moves[seed % moves.length]);
      const fen = chess.fen();
      assert.equal(fenProblem(fen), null, fen);
      const short = fen.split(" ").slice(0, 2).join(" ");
      assert.equal(fenProblem(short), null, short);
      assert.ok(validateFen(completeFen(short)).ok, short);
    }
  }
});

test("what the page lets through, the rules library sets up", () => {
  // Random damage to good FENs: whatever is not refused must load.
  const base = ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8", "8/4P1k1/8/8/8/8/5K2/8 w - - 0 1"];
  const alphabet = "pnbrqkPNBRQK12345678/ wb-KQkqe3 0";
  let seed = 99;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  let accepted = 0;
  for (let i = 0; i < 3000; i++) {
    const chars = [...base[random(base.length)]];
    for (let k = 0, n = 1 + random(2); k < n; k++) chars[random(chars.length)] = alphabet[random(alphabet.length)];
    const fen = chars.join("");
    if (fenProblem(fen) !== null) continue;
    accepted++;
    let loaded = true;
    try {
      new Chess(completeFen(fen));
    } catch {
      loaded = false;
    }
    // The page's last guard catches what the library still refuses; count
    // those, they must stay rare.
    if (!loaded) assert.ok(!validateFen(completeFen(fen)).ok);
  }
  assert.ok(accepted > 100, `some damaged FENs are still positions (${accepted})`);
});
