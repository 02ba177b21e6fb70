// The why on known positions, judged by the native engine through its
// pipes: each case a position, the move played and a better one; the first
// sentence must name what decides (the mate and its distance, the piece lost
// or missed and its square, the positional reason, or that the difference
// is small) in words, with no label of the engine's report in it.
import test from "node:test";
import assert from "node:assert/strict";
import {existsSync} from "node:fs";
import {fileURLToPath} from "node:url";
import {explainLines, whyText} from "../../page/why.js";
import {Terms, DangerTerms, Sections} from "../../page/terms.js";
import {startNativeEngine} from "./native-engine.mjs";

const {Chess} = await import(new URL("../../node_modules/chess.js/dist/esm/chess.js", import.meta.url));
const root = fileURLToPath(new URL("../../../", import.meta.url));
const enginePath = process.env.NATIVE_ENGINE || `${root}build/release/engine`;
const StartFen = new Chess().fen();

// [name, start (a FEN, or SAN moves from the start), played, better, first sentence].
const Cases = [
  ["a queen left to a pawn", "d4 Nf6 Nc3 e6 Qd3 d5", "Qf5", "Nf3",
   /^4\. Qf5 loses the queen: 4\.\.\.exf5 takes it on f5\.$/],
  ["a piece left hanging", "e4 e5 Nf3 Nc6", "Ng5", "Bb5",
   /^3\. Ng5 loses a knight: 3\.\.\.Qxg5 takes it on g5\.$/],
  ["a mate in 1 missed", "e4 e5 Bc4 Nc6 Qh5 Nf6", "Qf3", "Qxf7#",
   /^4\. Qf3 misses mate in 1: 4\. Qxf7#\.$/],
  ["a mate in 2 allowed", "3r2k1/3r1ppp/8/8/8/8/5PPP/4R1K1 w - - 0 30", "Re7", "h3",
   /^30\. Re7 allows mate in 2: 30\.\.\.Rd1\+ 31\. Re1 Rxe1#\.$/],
  ["a knight fork that wins a rook", "r3k3/pp3ppp/8/1N6/8/8/PPP2PPP/4K2R w K - 0 12", "a3", "Nc7+",
   /^12\. a3 misses winning a rook: 12\. Nc7\+ K\w7 13\. Nxa8\.$/],
  ["a trade that loses a pawn once the recaptures are over", "4k3/pp3ppp/2n1b3/8/8/2N1B3/PP3PPP/4K3 w - - 0 20", "b4", "Kf1",
   /^20\. b4 loses a pawn: 21\.\.\.Nxa2 takes it on a2\.$/],
  ["a recapture that ruins the pawns", "d4 Nf6 Bg5 e6 e4 h6 Bxf6", "gxf6", "Qxf6",
   /^4\.\.\.gxf6 is worse than 4\.\.\.Qxf6 for the position: .*Black gets (doubled pawns|an isolated pawn|two isolated pawns)/],
  ["a king that gives up its cover", "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9", "h4", "Ne5",
   /^9\. h4 is worse than 9\. Ne5 for the position: White's king loses its pawn cover on the kingside/],
  ["a quiet move as good as the engine's", "e4 e5 Nf3 Nc6", "Bc4", "Bb5",
   /^3\. Bc4 is about as good as 3\. Bb5: the difference is small\.$/],
];

// The report's own words: its labels that are not plain English (capitals,
// totals, tables, "line(s)", "7th/2nd"), its section titles, its command,
// its percentages and units.
const labels = [...Object.keys(Terms), ...Object.keys(DangerTerms), ...Object.keys(Sections).filter(Boolean)]
  .filter((label) => /[A-Z_]|total|table|[()/]|\d/.test(label));
function jargon(text) {
  const found = labels.filter((label) => text.includes(label));
  if (/\.e\b|\(50%\)|kd\b|P_(WHITE|BLACK)/.test(text)) found.push(text.match(/\.e\b|\(50%\)|kd\b|P_(WHITE|BLACK)/)[0]);
  return found;
}

function setUp(start) {
  if (start.includes("/")) return {fen: start, moves: [], chess: new Chess(start)};
  const chess = new Chess();
  const moves = start.split(" ").map((san) => {
    const move = chess.move(san);
    return move.from + move.to + (move.promotion || "");
  });
  return {fen: StartFen, moves, chess};
}

const uciOf = (chess, san) => {
  const move = new Chess(chess.fen()).move(san);
  return move.from + move.to + (move.promotion || "");
};

test("the why of known positions, first what decides, in words", {timeout: 180000}, async (t) => {
  if (!existsSync(enginePath)) {
    t.skip(`no native engine at ${enginePath}`);
    return;
  }
  const engine = startNativeEngine(enginePath);
  await engine.ready;
  try {
    for (const [name, start, played, better, first] of Cases) {
      await t.test(name, async () => {
        await engine.setoption("Clear Hash");
        const {fen, moves, chess} = setUp(start);
        const why = await explainLines(engine, {Chess, fen, moves, played: [uciOf(chess, played)], better: [uciOf(chess, better)]});
        const text = whyText(why);
        assert.match(why.headline, first, text);
        assert.deepEqual(jargon(text), [], text);
        assert.ok(why.details.length <= 3, text);
        // Every figure is the mover's: what the first sentence blames is a loss for it.
        if (why.kind === "material") assert.ok(why.material.value <= -1, text);
        for (const line of Object.values(why.lines)) new Chess(line.fen);
        t.diagnostic(`${name}: ${text}`);
      });
    }
  } finally {
    await engine.close();
  }
});
