import {test} from "node:test";
import assert from "node:assert/strict";
import {load} from "./page-modules.mjs";

const {whiteScore, scoreNumber, scoreWords, scoreText, bigNumber, whiteShare} = await load("words.js");
const white = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const black = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";

test("scores turn to White's side", () => {
  assert.deepEqual(whiteScore({scoreKind: "cp", score: 26}, white), {cp: 26});
  assert.deepEqual(whiteScore({scoreKind: "cp", score: 26}, black), {cp: -26});
  assert.deepEqual(whiteScore({scoreKind: "mate", score: 3}, black), {mate: -3});
  assert.deepEqual(whiteScore({scoreKind: "mate", score: -2}, black), {mate: 2});
});

test("scores in a player's words", () => {
  const cases = [
    [{cp: 26}, "+0.26 (Equal)"], [{cp: -29}, "−0.29 (Equal)"], [{cp: 0}, "0.00 (Equal)"],
    [{cp: 30}, "+0.30 (White is slightly better)"], [{cp: -99}, "−0.99 (Black is slightly better)"],
    [{cp: 100}, "+1.00 (White is better)"], [{cp: -249}, "−2.49 (Black is better)"],
    [{cp: 250}, "+2.50 (White is winning)"], [{cp: -1200}, "−12.00 (Black is winning)"],
    [{mate: 3}, "White mates in 3"], [{mate: -1}, "Black mates in 1"], [{mate: 0, side: -1}, "Checkmate: Black wins"],
  ];
  for (const [score, text] of cases) assert.equal(scoreText(score), text, JSON.stringify(score));
  assert.equal(scoreNumber({mate: 4}), "#4");
  assert.equal(scoreNumber({mate: -4}), "#-4");
  assert.equal(scoreWords({cp: 5}), "Equal");
});

test("big numbers in figures", () => {
  for (const [value, text] of [[999, "999"], [1000, "1.0 k"], [15400, "15 k"], [2500000, "2.50 M"], [25000000, "25.0 M"],
                               [3e9, "3.00 G"]]) {
    assert.equal(bigNumber(value), text);
  }
});

test("White's share: even at 0, symmetric, rising, the mates at the ends", () => {
  assert.equal(whiteShare({cp: 0}), 0.5);
  let last = 0;
  for (let cp = -2000; cp <= 2000; cp += 50) {
    const share = whiteShare({cp});
    assert.ok(share > last, `rises at ${cp}`);
    assert.ok(Math.abs(share + whiteShare({cp: -cp}) - 1) < 1e-12, `symmetric at ${cp}`);
    last = share;
  }
  // A pawn is a visible lean, not a flat line near the middle.
  assert.ok(whiteShare({cp: 100}) > 0.58 && whiteShare({cp: 500}) > 0.85 && whiteShare({cp: 500}) < 0.9);
  assert.equal(whiteShare({mate: 2}), 1);
  assert.equal(whiteShare({mate: -7}), 0);
  assert.equal(whiteShare({mate: 0, side: 1}), 1);
});

test("a long token in a message is cut short, and says how long it was", async () => {
  const {shortToken} = await load("words.js");
  const cases = [
    ["Nf3", 24, "Nf3"], ["", 24, ""], [undefined, 24, ""], ["x".repeat(24), 24, "x".repeat(24)],
    ["x".repeat(25), 24, `${"x".repeat(24)}… (25 characters)`],
    ["x".repeat(200000), 24, `${"x".repeat(24)}… (200,000 characters)`],
    // A character outside the basic plane is one, never half of a pair.
    ["♞".repeat(3) + "🐴".repeat(5), 4, "♞♞♞🐴… (8 characters)"],
    ["abcdef", 3, "abc… (6 characters)"],
  ];
  for (const [text, max, expected] of cases) assert.equal(shortToken(text, max), expected, String(text).slice(0, 30));
});
