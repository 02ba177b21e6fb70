import {test} from "node:test";
import assert from "node:assert/strict";
import {Chess} from "chess.js";
import {load} from "./page-modules.mjs";

const games = await load("game.js");


test("every kept position is the one chess.js reaches by replaying", () => {
  let seed = 11;
  for (let n = 0; n < 30; n++) {
    const judge = new Chess();
    const game = games.createGame();
    for (let ply = 0; ply < 150 && !judge.isGameOver(); ply++) {
      const legal = judge.moves({verbose: true});
      seed = (seed * 1103515245 + 12345) % 2147483648;
      const move = legal[seed % legal.length];
      judge.move(move);
      const made = games.play(game, {from: move.from, to: move.to, promotion: move.promotion});
      assert.equal(made.fen, judge.fen());
      assert.equal(made.san, move.san);
      assert.equal(Boolean(made.check), judge.inCheck());
    }
    const replay = new Chess();
    for (let ply = 1; ply <= games.plies(game); ply++) {
      replay.move(game.positions[ply].move);
      assert.equal(game.positions[ply].fen, replay.fen());
    }
    assert.equal(Boolean(games.result(game)), judge.isGameOver());
    // Back into the game and on from there: the later moves go.
    const middle = Math.floor(games.plies(game) / 2);
    games.setView(game, middle);
    const rebuilt = games.createGame(games.StartFen, games.moves(game).slice(0, middle));
    const next = new Chess(rebuilt.positions[middle].fen).moves({verbose: true})[0];
    games.play(game, next);
    games.play(rebuilt, next);
    assert.equal(games.plies(game), middle + 1);
    assert.deepEqual(game.positions.map((p) => p.fen), rebuilt.positions.map((p) => p.fen));
    assert.equal(game.chess.fen(), rebuilt.chess.fen());
  }
});

test("moves counted as players count them, from any start", () => {
  const cases = [
    // start, moves in coordinates, moves counted, the number at each ply
    [games.StartFen, [], 0, [1]],
    [games.StartFen, ["e2e4"], 1, [1, 1]],
    [games.StartFen, ["e2e4", "e7e5"], 1, [1, 1, 2]],
    [games.StartFen, ["e2e4", "e7e5", "g1f3"], 2, [1, 1, 2, 2]],
    ["rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", ["e7e5", "g1f3"], 2, [1, 2, 2]],
    ["4k3/8/8/8/8/8/8/4K2R w K - 0 40", ["e1g1", "e8d8", "f1f8"], 2, [40, 40, 41, 41]],
  ];
  for (const [fen, coordinates, count, numbers] of cases) {
    const game = games.createGame(fen, coordinates.map((c) => ({from: c.slice(0, 2), to: c.slice(2, 4)})));
    assert.equal(games.plies(game), coordinates.length, fen);
    assert.equal(games.moveCount(game), count, `${fen} ${coordinates}`);
    assert.deepEqual(numbers.map((_, ply) => games.moveNumberAt(game, ply)), numbers, `${fen} ${coordinates}`);
    // Each move by its name, numbered as the game numbers it; SAN from chess.js.
    const judge = new Chess(fen);
    const names = coordinates.map((c, i) => {
      const dots = judge.turn() === "w" ? "." : "…";
      return `${numbers[i]}${dots} ${judge.move({from: c.slice(0, 2), to: c.slice(2, 4)}).san}`;
    });
    assert.deepEqual(coordinates.map((_, i) => games.moveName(game, i + 1)), names);
  }
  assert.deepEqual([1, 2, 3].map((ply) => games.moveName(games.createGame(games.StartFen, [{from: "e2", to: "e4"}, {from: "e7", to: "e5"},
    {from: "g1", to: "f3"}]), ply)), ["1. e4", "1… e5", "2. Nf3"]);
});

test("typed moves: every legal move in SAN and in coordinates", () => {
  let seed = 5;
  let tried = 0;
  for (let n = 0; n < 12; n++) {
    const chess = new Chess();
    for (let ply = 0; ply < 80 && !chess.isGameOver(); ply++) {
      const legal = chess.moves({verbose: true});
      for (const move of legal) {
        const want = {from: move.from, to: move.to, ...(move.promotion ? {promotion: move.promotion} : {})};
        assert.deepEqual(games.typedMove(chess.fen(), move.san), want, move.san);
        assert.deepEqual(games.typedMove(chess.fen(), move.from + move.to + (move.promotion || "")), want);
        tried++;
      }
      seed = (seed * 1103515245 + 12345) % 2147483648;
      chess.move(legal[seed % legal.length]);
    }
  }
  assert.ok(tried > 5000);
  const start = games.StartFen;
  assert.deepEqual(games.typedMove(start, "e2-e4"), {from: "e2", to: "e4"});
  assert.deepEqual(games.typedMove(start, "Nf3!"), {from: "g1", to: "f3"});
  assert.equal(games.typedMove(start, "e5"), null);
  assert.equal(games.typedMove(start, "Ke2"), null);
  assert.equal(games.typedMove(start, "hello"), null);
  const castle = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
  assert.deepEqual(games.typedMove(castle, "0-0"), {from: "e1", to: "g1"});
  assert.deepEqual(games.typedMove(castle, "O-O-O"), {from: "e1", to: "c1"});
  assert.deepEqual(games.typedMove("8/4P1k1/8/8/8/8/5K2/8 w - - 0 1", "e8=N"), {from: "e7", to: "e8", promotion: "n"});
  assert.deepEqual(games.typedMove("8/4P1k1/8/8/8/8/5K2/8 w - - 0 1", "e7e8Q"), {from: "e7", to: "e8", promotion: "q"});
  // A promotion typed without its piece is a queen; the piece letter may be small.
  const promoting = "3r4/4P1k1/8/8/8/8/1p3K2/8 w - - 0 1";
  for (const [text, want] of [["e7e8", "e7e8q"], ["e8", "e7e8q"], ["e8q", "e7e8q"], ["e8n", "e7e8n"], ["e8R+", "e7e8r"],
                              ["exd8", "e7d8q"], ["exd8b", "e7d8b"], ["e7d8", "e7d8q"], ["Kf3", "f2f3"], ["e7e8k", null], ["e7", null]]) {
    const move = games.typedMove(promoting, text);
    assert.equal(move && move.from + move.to + (move.promotion || ""), want, text);
  }
  assert.deepEqual(games.typedMove("8/6k1/8/8/8/8/1p3K2/8 b - - 0 1", "b1"), {from: "b2", to: "b1", promotion: "q"});
});

test("a line's own mate, and SAN with move numbers", () => {
  const scholar = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
  assert.deepEqual(games.lineMate(scholar, ["h5f7"]), {mate: 1});
  assert.equal(games.lineMate(scholar, ["h5f3"]), null);
  // Black to move, mated in two by White's line from here.
  assert.deepEqual(games.lineMate("2k5/8/2K5/8/8/8/8/3Q4 b - - 0 1", ["c8b8", "d1d7", "b8a8", "d7b7"]), {mate: 2});
  assert.deepEqual(games.lineMate("rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", ["d8h4"]), {mate: -1});
  assert.deepEqual(games.sanLine(scholar, ["h5f7"]).map((w) => w.number + " " + w.san), ["4. Qxf7#"]);
  assert.deepEqual(games.sanLine("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", ["f1b5", "a7a6", "b5a4"])
    .map((w) => (w.number ? w.number + " " : "") + w.san), ["3. Bb5", "a6", "4. Ba4"]);
  assert.deepEqual(games.sanLine("r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3", ["a7a6", "b5a4", "zz"])
    .map((w) => (w.number ? w.number + " " : "") + w.san), ["3… a6", "4. Ba4"]);
});

test("a flag fall: the other side wins, unless it cannot mate", () => {
  const game = games.createGame();
  assert.deepEqual(games.flagFall(game, "w"), {score: "0-1", text: "White's time is up: Black wins"});
  const bare = games.createGame("4k3/8/8/8/8/8/8/4KQ2 w - - 0 1");
  assert.equal(games.flagFall(bare, "w").score, "0-1".replace("0-1", "1/2-1/2"));
  assert.equal(games.flagFall(bare, "b").score, "1-0");
  assert.deepEqual(games.result(bare), bare.ended);
});

test("premove targets as if it were the piece's turn", () => {
  const afterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
  assert.deepEqual(games.premovesFrom(afterE4, "g1").map((m) => m.to).sort(), ["e2", "f3", "h3"]);
  assert.deepEqual(games.premovesFrom(afterE4, "e3"), []);
});
