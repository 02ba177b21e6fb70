// PGN import and export. The rules library's own PGN reader is the oracle
// for the moves and comments of the main line; the errors are read as a
// player would read them.
import test from "node:test";
import assert from "node:assert/strict";
import {decodePgnBytes, parsePgn, exportPgn, gameLabel} from "../../page/pgn.js";
import {StartFen} from "../../page/fen.js";

const {Chess} = await import(new URL("../../node_modules/chess.js/dist/esm/chess.js", import.meta.url));

// Four games as they come from different programs: nested variations,
// comments of both kinds, NAGs and glyphs, an escape line, "e.p.", castling
// with zeros, numbers glued to moves, a set-up position, every result.
const Collection = [
  `% written by hand for the tests
[Event "Club championship"]
[Site "Riverside"]
[Date "2024.03.09"]
[Round "4"]
[White "Ames, Dora"]
[Black "Quist, Leo"]
[Result "1-0"]
[WhiteElo "1810"]
[ECO "C65"]
[Annotator "Dora \\"the\\" Ames"]

{A quiet Spanish.} 1. e4 e5 2. Nf3 Nc6 3. Bb5 Nf6 $6 (3... a6 4. Ba4 (4. Bxc6 dxc6
5. O-O f6) 4... Nf6 5. O-O Be7 $1 {the main line}) 4. 0-0 Nxe4 5. d4 Nd6 6. Bxc6
dxc6 7. dxe5 Nf5 8. Qxd8+ Kxd8 9. Nc3 Ke8?! ; the king goes back
10. h3 h5 11. Bf4 Be7 12. Rad1 Be6 13. Ng5 Rh6 14. Rfe1 Bb4 15. g4!! hxg4
16. hxg4 Nh4 17. Nxe6 fxe6 18. Kh2 Rh7 $2 19. Bg5 1-0`,
  `[Event "Blitz"]
[White "Ng"]
[Black "Ortiz"]
[Result "0-1"]

1.d4 Nf6 2.c4 e6 3.Nc3 Bb4 4.e3 O-O 5.Bd3 d5 6.Nf3 c5 7.O-O Nc6 8.a3 Bxc3
9.bxc3 dxc4 10.Bxc4 Qc7 11.Bd3?? (11.Ba2 e5) 11...e5 12.Qc2 Re8 13.Nxe5 Nxe5
14.dxe5 Qxe5 15.f3 Bd7 16.a4 Qh5 17.g4?! Qh3 18.Rf2 Bxg4 0-1`,
  `[Event "Study"]
[White "?"]
[Black "?"]
[Result "1/2-1/2"]
[SetUp "1"]
[FEN "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 41"]

41. exd6 e.p. Kd7 42. Kd2 Kxd6 {the pawns are gone} 1/2-1/2`,
  `[Event "Unfinished"]
[White "Lee"]
[Black "Park"]
[Result "*"]

1. c4 (1. Nf3 d5 (1... Nf6 2. c4 (2. g3)) 2. g3) 1... e5 2. Nc3 Nf6 3. g3 d5
4. cxd5 Nxd5 5. Bg2 Nb6 *`,
].join("\n\n");

test("every game of a collection: headers, main line, comments and NAGs", () => {
  const {games, error} = parsePgn(Collection, Chess);
  assert.equal(error, null);
  assert.equal(games.length, 4);
  for (const game of games) assert.equal(game.error, null, game.error);

  // The rules library's reader, on each game alone, gives the same main line.
  const texts = Collection.split(/\n\n(?=\[Event)/);
  games.forEach((game, index) => {
    const oracle = new Chess();
    // It reads neither escape lines, nor escaped quotes, nor "e.p.".
    oracle.loadPgn(texts[index].replace(/^%.*\n/gm, "").replace(/\\"/g, "'").replace(/ e\.p\./g, ""));
    assert.deepEqual(game.moves.map((m) => m.san), oracle.history(), `game ${index + 1}`);
    const history = oracle.history({verbose: true});
    assert.deepEqual(game.moves.map((m) => m.fen), history.map((m) => m.after));
    assert.deepEqual(game.moves.map((m) => m.uci), history.map((m) => m.from + m.to + (m.promotion || "")));
  });

  const [spanish, blitz, study, open] = games;
  assert.equal(spanish.headers.White, "Ames, Dora");
  assert.equal(spanish.headers.WhiteElo, "1810");
  assert.equal(spanish.headers.Annotator, "Dora \"the\" Ames");
  assert.equal(spanish.result, "1-0");
  assert.equal(spanish.comment, "A quiet Spanish.");
  assert.equal(spanish.moves.length, 37);
  assert.equal(spanish.moves[6].san, "O-O");           // written 0-0
  assert.deepEqual(spanish.moves[5].nags, [6]);         // $6 before the variation
  assert.deepEqual(spanish.moves[17].nags, [6]);        // Ke8?!
  assert.equal(spanish.moves[17].comment, "the king goes back");
  assert.deepEqual(spanish.moves[28].nags, [3]);        // g4!!
  assert.deepEqual(spanish.moves[35].nags, [2]);        // $2
  assert.equal(blitz.moves[20].san, "Bd3");
  assert.deepEqual(blitz.moves[20].nags, [4]);
  assert.equal(blitz.result, "0-1");
  assert.equal(study.startFen, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 41");
  assert.equal(study.moves[0].san, "exd6");
  assert.equal(study.moves[3].comment, "the pawns are gone");
  assert.equal(study.result, "1/2-1/2");
  assert.equal(open.result, "*");
  assert.deepEqual(open.moves.map((m) => m.san).slice(0, 3), ["c4", "e5", "Nc3"]);
  for (const game of games) assert.deepEqual(game.warnings, []);

  assert.deepEqual(games.map(gameLabel), [
    "1. Ames, Dora – Quist, Leo, Club championship 2024.03.09, 1-0",
    "2. Ng – Ortiz, Blitz, 0-1",
    "3. ? – ?, Study, 1/2-1/2",
    "4. Lee – Park, Unfinished, *",
  ]);
});

test("export then import gives the same moves, headers and result", () => {
  const {games} = parsePgn(Collection, Chess);
  // Several games, one blank line between them.
  const text = games.map((game) => exportPgn(game)).join("\n");
  for (const line of text.split("\n")) assert.ok(line.length < 80, `too long: ${line}`);
  const again = parsePgn(text, Chess);
  assert.equal(again.games.length, games.length);
  again.games.forEach((game, index) => {
    const before = games[index];
    assert.equal(game.error, null);
    assert.deepEqual(game.moves, before.moves);
    assert.equal(game.result, before.result);
    assert.equal(game.startFen, before.startFen);
    assert.equal(game.comment, before.comment);
    // The roster is always written: unknown tags as "?".
    const expected = {Event: "?", Site: "?", Date: "????.??.??", Round: "?", White: "?", Black: "?", ...before.headers};
    assert.deepEqual(game.headers, expected);
  });
  // The rules library reads the export too.
  const oracle = new Chess();
  oracle.loadPgn(exportPgn(games[1]));
  assert.deepEqual(oracle.history(), games[1].moves.map((m) => m.san));
});

test("export: roster order, set-up position, move numbers after comments, glyphs and scores", () => {
  const chess = new Chess("4k3/8/8/8/8/8/4P3/4K3 b - - 0 30");
  const moves = ["Kd7", "e4", "Ke6", "Kf2"].map((san) => chess.move(san).san);
  const text = exportPgn({headers: {White: "Me", Opening: "none", FEN: "ignored", SetUp: "1"},
                          startFen: "4k3/8/8/8/8/8/4P3/4K3 b - - 0 30", moves, result: "*"},
                         {annotations: [{comment: "+0.35"}, {nags: [4], comment: "#-3"}, null, {nags: [6, 10]}]});
  assert.equal(text, `[Event "?"]
[Site "?"]
[Date "????.??.??"]
[Round "?"]
[White "Me"]
[Black "?"]
[Result "*"]
[Opening "none"]
[SetUp "1"]
[FEN "4k3/8/8/8/8/8/4P3/4K3 b - - 0 30"]

30... Kd7 {+0.35} 31. e4?? {#-3} 31... Ke6 32. Kf2?! $10 *
`);
  // A long game wraps under 80 columns, comments included.
  const long = new Chess();
  const sans = [];
  for (let i = 0; i < 40; i++) {
    const move = long.moves()[(i * 7) % long.moves().length];
    sans.push(long.move(move).san);
  }
  const wrapped = exportPgn({headers: {}, moves: sans.map((san) => ({san, comment: "a long comment of several words"}))});
  for (const line of wrapped.split("\n")) assert.ok(line.length < 80, line);
  assert.deepEqual(parsePgn(wrapped, Chess).games[0].moves.map((m) => m.san), sans);
});

test("bad PGN says where it stopped, and the other games are still read", () => {
  const cases = [
    ["1. e4 e5 2. Nf3 Nc6 3. Bxf7 *", "Game 1, move 3 (White): Bxf7 is not a legal move here."],
    [`${Collection.split("\n\n[Event")[0]}\n\n[Event "x"]\n1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. Ng5 d5 5. exd5 Nxd5
6. Nxf7 Kxf7 7. Qf3+ Ke6 8. Nc3 Nb4 9. a3 Nxc2+ 10. Kd1 Nxa1 11. Nxd5 Qh4 12. Nxc7+ Kd7 13. Qf7+ Qe7
14. Nxa8 Nxe5 *`, "Game 2, move 14 (Black): Nxe5 is not a legal move here."],
    ["1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 {Closed\n\nline *",
     "Game 1: the comment opened at move 9 (line 1) is never closed."],
    ["1. e4 (1. d4 d5 2. c4 *", "Game 1: the variation opened at move 1 (line 1) is never closed."],
    ["1. e4 e5 ) 2. Nf3 *", "Game 1, move 2 (White): \")\" closes a variation that was never opened."],
    ["1. e4 e5 2. Nf3 } *", "Game 1, move 2 (Black): \"}\" closes a comment that was never opened (line 1)."],
    ["1. e4 e5 2. P-KB4 *", "Game 1, move 2 (White): \"P-KB4\" is not a move (moves are written like e4, Nf3, exd5, O-O, e8=Q)."],
    ["1. f3 e5 2. g4 Qh4# 3. Nc3 0-1", "Game 1, move 3 (White): Nc3 comes after the game ended in checkmate."],
    ["1. e4 -- 2. d4 *", "Game 1, move 1 (Black): -- is a null move (a pass), which a game here cannot hold."],
    ["[White \"Ann]\n1. e4 *", "Game 1: the header on line 1 is not written as [Name \"value\"]: [White \"Ann]"],
    ["[FEN \"8/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1. e4 *",
     "Game 1: the starting position in its FEN header cannot be set up. White has no king."],
    ["[Variant \"Chess960\"]\n\n1. e4 *", "Game 1 is a game of Chess960, which the page cannot play."],
  ];
  for (const [text, message] of cases) {
    const {games} = parsePgn(text, Chess);
    const bad = games.find((game) => game.error);
    assert.ok(bad, text);
    assert.equal(bad.error, message);
  }
  // The game after a bad one is read, the moves before the error are kept.
  const {games} = parsePgn("[Event \"a\"]\n1. e4 e5 2. Ke3 *\n\n[Event \"b\"]\n1. d4 d5 *", Chess);
  assert.equal(games.length, 2);
  assert.deepEqual(games[0].moves.map((m) => m.san), ["e4", "e5"]);
  assert.equal(games[0].errorLine, 2);
  assert.equal(games[1].error, null);
  assert.deepEqual(games[1].moves.map((m) => m.san), ["d4", "d5"]);
  assert.match(gameLabel(games[0]), /cannot be read to the end/);

  assert.match(parsePgn("   \n", Chess).error, /There is no game in this text/);
});

test("lenient where real files are: a missing result, a header that contradicts it, CR LF, odd numbers", () => {
  const {games} = parsePgn("[Event \"a\"]\r\n[Result \"1-0\"]\r\n\r\n1. e4 e5\r\n\r\n[Event \"b\"]\r\n[Result \"1-0\"]\r\n\r\n" +
                           "1 d4 1... d5 2. c4 e6 3. Nc3 ... Nf6 0-1\n", Chess);
  assert.equal(games.length, 2);
  assert.equal(games[0].error, null);
  assert.equal(games[0].result, "1-0");
  assert.deepEqual(games[0].warnings, ["Game 1 has no result at the end of its moves."]);
  assert.deepEqual(games[1].moves.map((m) => m.san), ["d4", "d5", "c4", "e6", "Nc3", "Nf6"]);
  assert.equal(games[1].result, "0-1");
  assert.deepEqual(games[1].warnings, ["Game 2: the Result header says 1-0, the moves end with 0-1."]);
  // Coordinates and lower-case promotions, as some programs write them.
  const promotion = parsePgn("[FEN \"8/4P1k1/8/8/8/8/8/4K3 w - - 0 1\"]\n\n1. e7e8q Kf6 2. e1e2 *", Chess).games[0];
  assert.equal(promotion.error, null);
  assert.deepEqual(promotion.moves.map((m) => m.san), ["e8=Q", "Kf6", "Ke2"]);
  assert.equal(promotion.moves[0].promotion, "q");
  assert.equal(parsePgn("1. e4 *", Chess).games[0].startFen, StartFen);
});

// Texts as the sites, editors and the page itself write them: each case is
// the text and the games it holds, as [sans, startFen or null, headers to
// find, result].
test("what the sites and editors write is read as the games it holds", () => {
  const setUp = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 57";
  const cases = [
    ["a game from a set-up position, its variant named so by the site",
     `[Event "Casual"]\n[Variant "From Position"]\n[SetUp "1"]\n[FEN "${setUp}"]\n\n57... Nf6 58. Nc3 Bb4 *`,
     [[["Nf6", "Nc3", "Bb4"], setUp, {Variant: "From Position"}, "*"]]],
    ["an escape line right after a byte-order mark",
     "\ufeff% exported by an editor\n[Event \"a\"]\n\n1. e4 e5 1-0",
     [[["e4", "e5"], null, {Event: "a"}, "1-0"]]],
    ["two files joined, the second with its own byte-order mark and escape line",
     "[Event \"a\"]\n\n1. e4 e5 1-0\n\ufeff%second file\n[Event \"b\"]\n\n1. d4 0-1",
     [[["e4", "e5"], null, {Event: "a"}, "1-0"], [["d4"], null, {Event: "b"}, "0-1"]]],
    ["move numbers with the ellipsis character, as the page writes its lines",
     "1. e4 1… e5 2. Nf3 2…Nc6 3. Bb5 … a6 *",
     [[["e4", "e5", "Nf3", "Nc6", "Bb5", "a6"], null, {}, "*"]]],
    ["a header-only game without a result, then a game",
     "[Event \"Round 1\"]\n[White \"A\"]\n[Black \"B\"]\n\n[Event \"Round 2\"]\n[White \"C\"]\n[Black \"D\"]\n\n1. c4 *",
     [[[], null, {Event: "Round 1", White: "A", Black: "B"}, "*"], [["c4"], null, {Event: "Round 2", White: "C", Black: "D"}, "*"]]],
    ["a result glued to the mating move, and a draw written 1/2",
     "[Event \"a\"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7#1-0\n\n[Event \"b\"]\n\n1. d4 d5 1/2\n",
     [[["e4", "e5", "Qh5", "Nc6", "Bc4", "Nf6", "Qxf7#"], null, {Event: "a"}, "1-0"], [["d4", "d5"], null, {Event: "b"}, "1/2-1/2"]]],
    ["castling in lower case, and the evaluation signs of printed scores",
     "1. e4 e5 2. Nf3 Nc6 3. Bc4 += Bc5 4. o-o = Nf6 5. d3 +/- o-o 6. Bg5 ± h6 7. Bh4 N ⩲ *",
     [[["e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "O-O", "Nf6", "d3", "O-O", "Bg5", "h6", "Bh4"], null, {}, "*"]]],
    ["a remark after the result, then a game",
     "[Event \"a\"]\n\n1. e4 e5 1-0 {White resigned on time trouble}\n\n[Event \"b\"]\n\n1. d4 0-1 {the end}\n",
     [[["e4", "e5"], null, {Event: "a"}, "1-0"], [["d4"], null, {Event: "b"}, "0-1"]]],
  ];
  for (const [what, text, expected] of cases) {
    const {games, error} = parsePgn(text, Chess);
    assert.equal(error, null, what);
    assert.equal(games.length, expected.length, what);
    expected.forEach(([sans, startFen, headers, result], index) => {
      const game = games[index];
      assert.equal(game.error, null, `${what}: ${game.error}`);
      assert.deepEqual(game.moves.map((m) => m.san), sans, what);
      assert.equal(game.startFen, startFen || StartFen, what);
      for (const [name, value] of Object.entries(headers)) assert.equal(game.headers[name], value, `${what}: ${name}`);
      assert.equal(game.result, result, what);
    });
  }
  // The signs are kept as the NAGs they stand for.
  const signs = parsePgn(cases[6][1], Chess).games[0].moves;
  assert.deepEqual([4, 6, 8, 10, 12].map((index) => signs[index].nags), [[14], [10], [16], [16], [146, 14]]);
  // The remark stays with the game it was written after.
  const [resigned, last] = parsePgn(cases[7][1], Chess).games;
  assert.equal(resigned.moves[1].comment, "White resigned on time trouble");
  assert.equal(last.moves[0].comment, "the end");
});

// The review's marks go out with the moves' own judgements: one judgement a
// move, and the same one not twice, so that export, import and export again
// give the same text.
test("export with the review's marks: one judgement a move, the same text after a round trip", () => {
  const text = "1. e4 e5 2. Qh5!? Nc6 3. Bc4 Nf6?? $18 4. Qxf7# 1-0";
  const marks = [null, null, {nags: [6]}, null, null, {nags: [4]}, null];
  const first = exportPgn(parsePgn(text, Chess).games[0], {annotations: marks});
  assert.match(first, /2\. Qh5\?! Nc6 3\. Bc4 Nf6\?\? \$18 4\. Qxf7# 1-0/);
  const again = parsePgn(first, Chess).games[0];
  assert.deepEqual(again.moves.map((m) => m.nags), [[], [], [6], [], [], [4, 18], []]);
  assert.equal(exportPgn(again, {annotations: marks}), first);
  // The review's scores too: each move keeps one, the new review's, beside the player's own words.
  const scored = "1. e4 e5 2. Qh5!? {a wild idea} Nc6 3. Bc4 Nf6?? 4. Qxf7# 1-0";
  const scores = ["+0.30", "+0.25", "-0.40", "-0.35", "+0.10", "#1", null].map((comment, i) => ({...marks[i], ...(comment ? {comment} : {})}));
  const once = exportPgn(parsePgn(scored, Chess).games[0], {annotations: scores});
  // One comment a move: chess.js refuses two in a row.
  assert.match(once, /2\. Qh5\?! \{a wild idea -0\.40\} 2\.\.\. Nc6 \{-0\.35\}/);
  const reader = new Chess();
  reader.loadPgn(once);
  assert.equal(reader.history().length, 7);
  assert.equal(exportPgn(parsePgn(once, Chess).games[0], {annotations: scores}), once);
  const rescored = scores.map((a) => (a.comment === "-0.40" ? {...a, comment: "-0.55"} : a));
  const twice = exportPgn(parsePgn(once, Chess).games[0], {annotations: rescored});
  assert.match(twice, /2\. Qh5\?! \{a wild idea -0\.55\} 2\.\.\. Nc6/);
  assert.doesNotMatch(twice, /-0\.40/);
  // Without the review's marks the player's own stay.
  assert.match(exportPgn(parsePgn(text, Chess).games[0]), /2\. Qh5!\? Nc6 3\. Bc4 Nf6\?\? \$18/);
});

// A file's bytes as text: UTF-8 where they are UTF-8, else Latin-1 (the
// encoding PGN was first written in, still that of older databases).
test("a PGN file in UTF-8 or in Latin-1 reads with its names whole", () => {
  const text = "[White \"Müller, Jürgen\"]\n[Black \"Þórsson\"]\n\n{Eröffnung} 1. e4 e5 *\n";
  const latin1 = Uint8Array.from(text, (c) => c.charCodeAt(0));
  const utf8 = new TextEncoder().encode(text);
  for (const [encoding, bytes] of [["Latin-1", latin1], ["UTF-8", utf8], ["UTF-8 with a byte-order mark", Uint8Array.from([0xef, 0xbb, 0xbf, ...utf8])]]) {
    const game = parsePgn(decodePgnBytes(bytes), Chess).games[0];
    assert.equal(game.headers.White, "Müller, Jürgen", encoding);
    assert.equal(game.headers.Black, "Þórsson", encoding);
    assert.equal(game.comment, "Eröffnung", encoding);
  }
});

// ---------------------------------------------------------------------------
// Variations, comments, NAGs and shapes kept in the game's tree

const {outline, mainLine} = await import("../../page/tree.js");

// Each node of a tree against chess.js: its SAN replayed from its parent's
// position gives its FEN, and its move in coordinates is its name.
function checkTree(tree) {
  const stack = [tree.root];
  let count = 0;
  assert.equal(tree.root.fen, new Chess(tree.startFen).fen());
  while (stack.length) {
    const node = stack.pop();
    for (const child of node.children) {
      const chess = new Chess(node.fen);
      const move = chess.move(child.san);
      assert.equal(child.fen, chess.fen(), child.san);
      assert.equal(child.uci, move.from + move.to + (move.promotion || ""));
      stack.push(child);
      count++;
    }
  }
  return count;
}

// What a tree holds, without the positions (which checkTree judges).
const shape = (node) => ({san: node.san, comment: node.comment, before: node.before, nags: node.nags, shapes: node.shapes,
                          children: node.children.map(shape)});
const lines = (tree) => outline(tree).map((e) => (e.type === "move" ? e.node.san : e.type === "open" ? "(" : ")")).join(" ");

test("variations are kept in the game's tree, each move checked with the rules library", () => {
  const {games} = parsePgn(Collection, Chess);
  for (const game of games) {
    const count = checkTree(game.tree);
    assert.deepEqual(mainLine(game.tree).slice(1).map((n) => n.san), game.moves.map((m) => m.san));
    assert.deepEqual(game.dropped, []);
    assert.ok(count >= game.moves.length);
  }
  const [spanish, blitz, , open] = games;
  assert.equal(lines(spanish.tree).split(" ").slice(0, 24).join(" "),
               "e4 e5 Nf3 Nc6 Bb5 Nf6 ( a6 Ba4 ( Bxc6 dxc6 O-O f6 ) Nf6 O-O Be7 ) O-O Nxe4 d4 Nd6 Bxc6");
  const a6 = spanish.tree.root.children[0].children[0].children[0].children[0].children[0].children[1];
  assert.equal(a6.san, "a6");
  const be7 = a6.children[0].children[0].children[0].children[0];
  assert.deepEqual([be7.san, be7.nags, be7.comment], ["Be7", [1], "the main line"]);
  assert.equal(lines(blitz.tree).includes("Bd3 ( Ba2 e5 ) e5"), true);
  assert.equal(lines(open.tree).split(" ").slice(0, 17).join(" "), "c4 ( Nf3 d5 ( Nf6 c4 ( g3 ) ) g3 ) e5 Nc3 Nf6 g3");
  assert.equal(spanish.tree.root.comment, "A quiet Spanish.");
});

test("a tree written out and read back is the same tree, and chess.js reads the same main line", () => {
  const {games} = parsePgn(Collection + `\n\n[Event "Shapes"]\n\n{[%csl Gd4] Where to go} 1. e4 {[%cal Ge2e4,Rd7d5] [%csl Ye4] the centre [%clk 0:03:00]}
(1. d4 $5 {[%cal Bc1g5]} ({Or} 1. c4 e5 $14) 1... d5) 1... e5 ({A comment} 1... c5 2. Nf3 ?! ) 2. Nf3 *`, Chess);
  for (const game of games) {
    const text = exportPgn({headers: game.headers, tree: game.tree, result: game.result});
    const again = parsePgn(text, Chess);
    assert.equal(again.games.length, 1, text);
    const read = again.games[0];
    assert.equal(read.error, null, text);
    assert.deepEqual(shape(read.tree.root), shape(game.tree.root), text);
    assert.equal(read.tree.startFen, game.tree.startFen);
    // Written again, the text is the same.
    assert.equal(exportPgn({headers: read.headers, tree: read.tree, result: read.result}), text);
    const oracle = new Chess();
    oracle.loadPgn(text.replace(/\\"/g, "'"));
    assert.deepEqual(oracle.history(), game.moves.map((m) => m.san));
  }
  const shapes = games[4].tree;
  assert.deepEqual(shapes.root.shapes, [{brush: "green", orig: "d4"}]);
  assert.equal(shapes.root.comment, "Where to go");
  const e4 = shapes.root.children[0];
  assert.deepEqual(e4.shapes, [{brush: "yellow", orig: "e4"}, {brush: "green", orig: "e2", dest: "e4"},
                               {brush: "red", orig: "d7", dest: "d5"}], "circles first, as they are written");
  assert.equal(e4.comment, "the centre [%clk 0:03:00]", "other commands stay in the text");
  const [d4, c4] = shapes.root.children.slice(1);
  assert.deepEqual([d4.san, d4.nags, d4.shapes, d4.children[0].san], ["d4", [5], [{brush: "blue", orig: "c1", dest: "g5"}], "d5"]);
  assert.deepEqual([c4.san, c4.before, c4.children[0].nags], ["c4", "Or", [14]]);
  assert.deepEqual(e4.children.map((n) => [n.san, n.before]), [["e5", ""], ["c5", "A comment"]]);
  assert.deepEqual(e4.children[1].children[0].nags, [6]);
  // The main line's own comment keeps the raw text, as an export of the moves alone writes it back.
  assert.equal(games[4].moves[0].comment, "[%cal Ge2e4,Rd7d5] [%csl Ye4] the centre [%clk 0:03:00]");
  const written = exportPgn({headers: {}, tree: shapes, result: "*"});
  // Each variation after the move it replaces, d4's own inside it moved out beside it (the same tree).
  assert.equal(written.split("\n\n")[1].replace(/\s+/g, " "), "{[%csl Gd4] Where to go} 1. e4 {[%csl Ye4] [%cal Ge2e4,Rd7d5] " +
    "the centre [%clk 0:03:00]} (1. d4!? {[%cal Bc1g5]} 1... d5) ({Or} 1. c4 e5 $14) 1... e5 ({A comment} 1... c5 2. Nf3?!) 2. Nf3 * ");
});

test("a tree written with the review's marks: they go on the main line's moves only", () => {
  const {games} = parsePgn("1. e4 e5 (1... c5 2. Nf3) 2. Nf3 Nc6 *", Chess);
  const annotations = [{nags: [], comment: "+0.30"}, {nags: [2], comment: "+0.90"}, {nags: []}, {nags: [4], comment: "+3.00"}];
  const text = exportPgn({headers: {}, tree: games[0].tree, result: "*"}, {annotations});
  assert.match(text, /\n1\. e4 \{\+0\.30\} 1\.\.\. e5\? \{\+0\.90\} \(1\.\.\. c5 2\. Nf3\) 2\. Nf3 Nc6\?\? \{\+3\.00\} \*\n$/);
});

test("a variation that cannot be read is kept up to where it stops, and what was left out is said", () => {
  const cases = [
    ["1. e4 (1. d4 d5 2. Qxh7 Nf6) e5 *", "e4 ( d4 d5 ) e5",
     "Game 1: the variation opened at move 1 (line 1) stops at Qxh7, which is not a legal move there; its moves from there are left out."],
    ["1. e4 e5 (1... c5 2. Nf3 (2. xx Nc6) d6) 2. Nf3 *", "e4 e5 ( c5 Nf3 d6 ) Nf3",
     "Game 1: the variation opened at move 2 (line 1) stops at \"xx\", which is not a move; its moves from there are left out."],
    ["1. e4 (1. d4 -- 2. c4) e5 *", "e4 ( d4 ) e5",
     "Game 1: the variation opened at move 1 (line 1) stops at --, a null move (a pass); its moves from there are left out."],
    ["1. e4 ((1. c4) 1. d4) e5 *", "e4 ( d4 ) e5",
     "Game 1: the variation on line 1 comes before any move of the one it is in (opened at move 1, line 1); it is left out."],
  ];
  for (const [pgn, kept, message] of cases) {
    const {games} = parsePgn(pgn, Chess);
    const [game] = games;
    assert.equal(game.error, null, pgn);
    assert.equal(lines(game.tree), kept, pgn);
    assert.deepEqual(game.dropped.map((d) => d.text), [message], pgn);
    assert.ok(game.warnings.includes(message));
    checkTree(game.tree);
  }
  // A variation after the main line's error hangs on nothing: the error says it.
  const broken = parsePgn("1. e4 e5 2. Nf3 Nf3 (2... Nc6) *", Chess).games[0];
  assert.match(broken.error, /Nf3 is not a legal move/);
  assert.equal(lines(broken.tree), "e4 e5 Nf3");
});

test("a FEN header is refused where the page's FEN box would refuse it", async () => {
  const {fenProblem, positionProblem} = await import("../../page/fen.js");
  const cases = [
    "4k3/8/8/8/8/8/8/4K3 w KQ - 0 1",              // castling without the rooks
    "4k3/8/PPPPPPPP/PPP5/8/8/8/4K3 w - - 0 1",     // 11 white pawns
    "4k3/8/8/8/8/1PPPPPP1/QQQQ4/4K3 w - - 0 1",   // 4 queens and 6 pawns: 3 promotions from 2 pawns
    "4k3/8/8/8/8/8/4q3/4K3 b - - 0 1",            // White in check with Black to move
  ];
  for (const fen of cases) {
    const problem = positionProblem(fen, Chess);
    assert.ok(problem, fen);
    const {games} = parsePgn(`[SetUp "1"]\n[FEN "${fen}"]\n\n1. Kd1 *`, Chess);
    assert.equal(games[0].error, `Game 1: the starting position in its FEN header cannot be set up. ${problem}`);
    assert.deepEqual(games[0].moves, []);
  }
  assert.equal(fenProblem(cases[0]), positionProblem(cases[0], Chess));
  // The page's own short FENs are read as the box reads them.
  const {games} = parsePgn(`[FEN "4k3/8/8/8/8/8/4P3/4K3 w"]\n\n1. e4 *`, Chess);
  assert.equal(games[0].error, null);
  assert.equal(games[0].startFen, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
});

test("a long token is quoted cut short, however much was pasted", () => {
  const cases = [
    ["x".repeat(200000), /^Game 1, move 1 \(White\): "x{24}… \(200,000 characters\)" is not a move/],
    [`1. e4 e5 2. ${"Nf3".repeat(50000)} *`, /^Game 1, move 2 \(White\): "(Nf3){8}… \(150,000 characters\)" is not a move/],
    [`1. e4 (1. ${"Q".repeat(5000)}) e5 *`, null],
    [`[White "${"a".repeat(9000)}]\n1. e4 *`, /^Game 1: the header on line 1 is not written as \[Name "value"\]: \[White "a{52}… \(9,009 characters\)$/],
  ];
  for (const [text, pattern] of cases) {
    const {games} = parsePgn(text, Chess);
    const words = [games[0].error, ...games[0].warnings].filter(Boolean);
    for (const message of words) assert.ok(message.length < 200, message.slice(0, 300));
    if (pattern) assert.match(games[0].error, pattern);
    else assert.match(games[0].dropped[0].text, /stops at "Q{24}… \(5,000 characters\)", which is not a move/);
  }
});

test("export: a variation stands for its move, numbered from the position before it", () => {
  const game = {headers: {}, moves: ["e4", "e5", "Qh5", "Nc6", "Bc4", "Nf6", "Qxf7#"], result: "1-0"};
  const annotations = [null, null, null, null, null,
                       {nags: [4], comment: "[%eval #1]", variations: [["g6", "Qf3", "Nf6"], ["Qe7"]]},
                       {variations: [["Qf3"]]}];
  const text = exportPgn(game, {annotations});
  assert.match(text, /\n1\. e4 e5 2\. Qh5 Nc6 3\. Bc4 Nf6\?\? \{\[%eval #1\]\} \(3\.\.\. g6 4\. Qf3 Nf6\) \(3\.\.\. Qe7\)\n?\s*4\. Qxf7# \(4\. Qf3\) 1-0\n$/);
  // The main line reads back as it was, the variations passed over; the
  // rules library reads the whole text.
  const again = parsePgn(text, Chess).games[0];
  assert.equal(again.error, null);
  assert.deepEqual(again.moves.map((m) => m.san), game.moves);
  assert.deepEqual(again.moves[5].nags, [4]);
  const oracle = new Chess();
  oracle.loadPgn(text);
  assert.deepEqual(oracle.history(), game.moves);
});
