// The plain words of the evaluation report: every label the engine prints
// (run over many positions) and every label in its sources is in the table;
// the why takes its numbers from the two reports and adds up to their
// difference.
import test from "node:test";
import assert from "node:assert/strict";
import {spawn} from "node:child_process";
import {existsSync, readFileSync, readdirSync} from "node:fs";
import {fileURLToPath} from "node:url";
import {Terms, DangerTerms, Sections, describeRow, sectionName, explainDifference, signedPawns} from "../../page/terms.js";
import {parseReport} from "../../page/report.js";

const {Chess} = await import(new URL("../../node_modules/chess.js/dist/esm/chess.js", import.meta.url));
const root = fileURLToPath(new URL("../../../", import.meta.url));
const enginePath = process.env.NATIVE_ENGINE || `${root}build/release/engine`;
const noEngine = `no native engine at ${enginePath}: cmake --preset release && cmake --build build/release --target engine`;

// The first argument of every Explain call in the evaluation's sources: the
// string literals it holds (a ternary holds two).
function sourceLabels() {
  const found = {ExplainHeader: new Set(), ExplainScore: new Set(), ExplainDanger: new Set()};
  const files = readdirSync(`${root}src/eval`).filter((name) => /^eval.*\.cpp$/.test(name));
  assert.ok(files.length >= 5, files.join(" "));
  for (const name of files) {
    const text = readFileSync(`${root}src/eval/${name}`, "utf8");
    for (const call of text.matchAll(/\b(Explain(?:Header|Score|Danger))\(/g)) {
      if (/void\s+$/.test(text.slice(Math.max(0, call.index - 10), call.index))) continue;  // a definition
      let i = call.index + call[0].length;
      let quoted = false;
      let argument = "";
      for (; i < text.length; i++) {
        const c = text[i];
        if (c === "\\" && quoted) {
          argument += c + text[++i];
          continue;
        }
        if (c === "\"") quoted = !quoted;
        if (!quoted && (c === "," || c === ")")) break;
        argument += c;
      }
      const literals = [...argument.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1]);
      assert.ok(literals.length, `${name}: ${call[1]}(${argument}) has a label the test cannot read`);
      for (const literal of literals) found[call[1]].add(literal);
    }
  }
  return found;
}

test("every label in the evaluation's sources has its words, and the table holds no other", () => {
  const found = sourceLabels();
  const missing = [];
  for (const label of found.ExplainHeader) if (!(label in Sections)) missing.push(`header "${label}"`);
  for (const label of found.ExplainScore) if (!(label in Terms)) missing.push(`score "${label}"`);
  for (const label of found.ExplainDanger) if (!(label in DangerTerms)) missing.push(`danger "${label}"`);
  assert.deepEqual(missing, [], "labels without words");
  // The report cuts a label at 34 characters and a title at 20: the table's keys are the printed text.
  for (const label of [...found.ExplainScore, ...found.ExplainDanger]) assert.ok(label.length <= 34, label);
  for (const label of found.ExplainHeader) assert.ok(label.length <= 20, label);
  const stale = [...Object.keys(Terms).filter((label) => !found.ExplainScore.has(label)),
                 ...Object.keys(DangerTerms).filter((label) => !found.ExplainDanger.has(label)),
                 ...Object.keys(Sections).filter((label) => !found.ExplainHeader.has(label))];
  assert.deepEqual(stale, [], "words for labels the engine no longer prints");
  for (const entry of [...Object.values(Terms), ...Object.values(DangerTerms)]) {
    assert.ok(entry.short && entry.words, JSON.stringify(entry));
  }
});

// Positions for the engine: the bench positions, the first of the perft
// suite, and some made for terms that need a particular shape.
function positions() {
  const bench = readFileSync(`${root}tools/bench.cpp`, "utf8");
  const list = bench.slice(bench.indexOf("Positions[]"), bench.indexOf("};", bench.indexOf("Positions[]")));
  const fens = [...list.matchAll(/"([^"]+)"/g)].map((m) => m[1]);
  assert.ok(fens.length >= 30, `bench positions: ${fens.length}`);
  const suite = readFileSync(`${root}tests/data/perft-marcel.epd`, "utf8").split("\n").slice(0, 300)
    .filter(Boolean).map((line) => line.split(";")[0].trim());
  const made = [
    "6k1/5pp1/8/8/8/8/5PP1/3QR1K1 w - - 0 30",                                  // an open h-file: rook and queen
    "r4rk1/ppp2p1p/5Pp1/8/8/8/PPP2PPP/R2Q1RK1 w - - 0 20",                       // a pawn on f6 before g7
    "r1bqk2r/pppp1ppp/2n2n2/2b5/2B5/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 0 6",         // no e-pawns, kings at home
    "r4rk1/ppp2p1p/6p1/8/8/8/PPP2PPP/R4RK1 w - - 0 20",                          // no queens
    "6k1/R7/8/8/8/8/5PPP/6K1 w - - 0 30",                                       // a rook sweeping the seventh
    "6k1/R3Q3/8/8/8/8/5PPP/6K1 w - - 0 30",                                     // queen and rook on the seventh
    "6k1/RR6/8/8/8/8/5PPP/6K1 w - - 0 30",                                      // two rooks on the seventh
    "rnbqkbnr/pppppppp/8/8/2P5/8/PP1PPPPP/RNBQKBNR b KQkq - 0 1",                // a bishop at home behind b2, d2
    "rnbq1rk1/ppppppbp/5np1/8/8/5NP1/PPPPPPBP/RNBQ1RK1 w - - 0 5",               // fianchettoes
    "r1bq1rk1/pp3ppp/3p1n2/3N4/2P1P3/8/PP3PPP/R2QKB1R w KQ - 0 10",              // an outpost on d5
    "r1bq1rk1/pp3ppp/3p1n2/3B4/2P1P3/8/PP3PPP/R2QK2R w KQ - 0 10",               // a bishop there
    "8/3P2k1/2P5/8/8/3K4/8/8 w - - 0 60",                                       // a protected pawn on the seventh
    "8/6k1/2PK4/3P4/8/8/8/8 w - - 0 60",                                        // the king beside a passed pawn
    "8/8/3k4/3P4/8/8/8/3K4 w - - 0 50",                                         // a blocked passed pawn
    "3r2k1/8/8/3P4/8/8/8/3R2K1 w - - 0 40",                                     // a rook behind its passed pawn
    "4k3/8/8/8/8/2P5/2P5/4K3 w - - 0 40",                                       // doubled, isolated
    "4k3/ppp5/8/8/8/8/PPP5/4K3 w - - 0 40",                                     // twins
    "rnbqkbnr/pppp1ppp/8/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 2",             // an early queen
    "r1bq1rk1/pppp1p1p/2n2p2/8/1b1P4/2N2N2/PPP1PPPP/R2QKB1R w KQ - 0 6",         // a broken kingside
    "2kr3r/ppp5/8/8/8/8/5PPP/2KR3R w - - 0 25",                                 // kings on both wings
    "8/4kp2/6p1/3B4/8/5K2/5P2/7b w - - 0 60",                                   // bishops in an endgame
  ];
  for (const fen of made) new Chess(fen);  // each a legal position
  return [...fens, ...suite, ...made];
}

// The console dialect prints ".e"; each position is set up in UCI first.
function reportsOf(fens) {
  return new Promise((resolve, reject) => {
    const child = spawn(enginePath, [], {cwd: process.env.TMPDIR || "/tmp", stdio: ["pipe", "pipe", "inherit"]});
    let text = "";
    const timer = setTimeout(() => {
      child.kill();
      reject(new Error("the engine did not finish its reports"));
    }, 60000);
    child.stdout.on("data", (chunk) => {
      text += chunk;
    });
    child.on("close", () => {
      clearTimeout(timer);
      // One report per position, each ending with its overall balance.
      const reports = [];
      let current = [];
      for (const line of text.split("\n")) {
        current.push(line);
        if (/overall balance/.test(line)) {
          reports.push(current);
          current = [];
        }
      }
      resolve(reports);
    });
    for (const fen of fens) child.stdin.write(`uci\nposition fen ${fen}\ntavi\n.e\n`);
    child.stdin.end(".q\n");
  });
}

test("every label the engine prints over many positions has its words", {timeout: 120000}, async (t) => {
  if (!existsSync(enginePath)) {
    t.skip(noEngine);
    return;
  }
  const fens = positions();
  assert.ok(fens.length >= 30);
  const reports = await reportsOf(fens);
  assert.equal(reports.length, fens.length, "one report per position");
  const printed = {score: new Set(), danger: new Set(), header: new Set()};
  const unread = [];
  for (const lines of reports) {
    const report = parseReport(lines);
    for (const section of report.sections) {
      printed.header.add(section.title);
      for (const row of section.rows) printed[row.kind].add(row.label);
    }
    // Every line with a colour column is a row report.js read.
    const rows = lines.filter((line) => /\| *(white|black|both) \|/.test(line) && !/COLOR/.test(line));
    const read = report.sections.reduce((sum, section) => sum + section.rows.length, 0);
    if (rows.length !== read) unread.push(...rows);
  }
  const missing = [...[...printed.score].filter((label) => !(label in Terms)),
                   ...[...printed.danger].filter((label) => !(label in DangerTerms)),
                   ...[...printed.header].filter((label) => !(label in Sections))];
  assert.deepEqual(missing, [], "labels the engine printed that the table lacks");
  assert.deepEqual(unread, [], "report lines the parser did not read");
  // The run reached most of the table: a broken run would print little.
  assert.ok(printed.score.size >= 35, [...printed.score].join(", "));
  assert.ok(printed.danger.size >= 5, [...printed.danger].join(", "));
  const never = Object.keys(Terms).filter((label) => !printed.score.has(label))
    .concat(Object.keys(DangerTerms).filter((label) => !printed.danger.has(label)));
  t.diagnostic(`${fens.length} positions; labels in the table not printed by these: ${never.join(", ") || "none"}`);
});

// Rows as parseReport gives them, for the why without an engine.
const score = (label, colour, value, square = "") => ({label, square, colour, value, kind: "score", text: ""});
const report = (rows) => ({sections: [{title: "X", rows}]});

test("the why: played minus better, from the side of each term, the biggest first", () => {
  const played = report([
    score("total white material", "white", 39), score("total black material", "black", -39),
    score("total kingside danger", "black", 0.45),       // Black's danger: +0.45 from White's view
    score("bishop mobility", "white", 0.06, "c4"), score("bishop mobility", "white", 0.03, "d3"),
    score("passed pawn", "black", -0.10, "d4"),
    score("overall balance", "both", 0.5),
  ]);
  const better = report([
    score("total white material", "white", 39), score("total black material", "black", -39),
    score("total kingside danger (50%)", "black", 0.05), score("total queenside danger (50%)", "black", 0.05),
    score("bishop pair", "white", 0.25),
    score("bishop mobility", "white", 0.09, "c4"),
    score("overall balance", "both", 0.1),
  ]);
  const why = explainDifference(played, better, {after: "Bxf6 gxf6", limit: 4});
  assert.equal(why.text, "after Bxf6 gxf6: Black's king safety on the kingside \u22120.40, " +
                         "White's bishop pair \u22120.25, Black's passed pawns +0.10, " +
                         "Black's king safety on the queenside +0.05");
  assert.deepEqual(why.terms[0].labels, ["total kingside danger", "total kingside danger (50%)"]);
  assert.equal(why.terms[0].difference, -0.4);
  assert.equal(why.terms[0].whiteDifference, 0.4);
  assert.equal(why.terms[0].played, -0.45);
  assert.equal(why.terms[0].better, -0.05);
  assert.deepEqual(why.terms[2].squares, {played: ["d4"], better: []});
  // Equal terms (mobility 0.09 both) and the balances stay out.
  assert.ok(!why.terms.some((term) => /mobility|balance|material/.test(term.labels.join())));
  assert.equal(explainDifference(played, better).terms.length, 3);

  // Material is one balance: an even trade is no term, a piece lost is one,
  // named for the side it goes against.
  const material = (white, black) => report([score("total white material", "white", white),
                                             score("total black material", "black", -black)]);
  assert.deepEqual(explainDifference(material(36, 36), material(39, 39)).terms, []);
  const lost = explainDifference(material(36, 39), material(39, 39));
  assert.equal(lost.text, "White's material \u22123.00");
  assert.equal(lost.terms[0].whiteDifference, -3);
  const won = explainDifference(material(39, 36), material(39, 39), {after: "Nxe5"});
  assert.equal(won.text, "after Nxe5: Black's material \u22123.00");
  assert.deepEqual([won.terms[0].played, won.terms[0].better, won.terms[0].whiteDifference], [-3, 0, 3]);
  assert.equal(explainDifference(better, better, {after: "e4"}).text, "after e4: no term differs");
  // Where a line ends in mate or stalemate, that is the why; the terms stay for the list.
  const mated = {kind: "checkmate", side: "black"};
  for (const [ends, text] of [
    [{played: mated}, "after Nf6 Qxf7#: checkmate, Black is mated"],
    [{played: {kind: "stalemate", side: "black"}, better: mated}, "after Nf6 Qxf7#: stalemate, a draw"],
    [{better: mated}, "after Nf6 Qxf7#: White's material \u22123.00; the better line, g6 Qf3, ends in checkmate, Black is mated"],
  ]) {
    const why = explainDifference(material(36, 39), material(39, 39), {after: "Nf6 Qxf7#", ends, betterAfter: "g6 Qf3"});
    assert.equal(why.text, text);
    assert.equal(why.terms.length, 1);
  }
  assert.equal(signedPawns(-45), "\u22120.45");
  assert.equal(signedPawns(0), "+0.00");
});

test("the rows in words, the side stated, the wings and units written out", () => {
  assert.deepEqual(describeRow(score("bishop pair", "black", -0.25)),
                   {label: "bishop pair", words: "the bishop pair: both bishops still on the board", short: "bishop pair",
                    side: "Black", text: "Black's bishop pair", unit: "pawns", wing: null, square: ""});
  const danger = describeRow({label: "open line(s)", square: "KS", colour: "white", value: 8, kind: "danger"});
  assert.equal(danger.text, "White's open files (kingside)");
  assert.equal(danger.unit, "king-danger points");
  assert.equal(describeRow(score("overall balance", "both", 0.3)).text, "overall");
  assert.equal(describeRow(score("a label from tomorrow", "white", 0.1)).words, "a label from tomorrow");
  assert.equal(sectionName("P_WHITE KING"), "White's king");
  assert.equal(sectionName(""), "The judgement");
});

test("the why on the engine's own reports: the same numbers, adding up to the difference of the balances",
     {timeout: 60000}, async (t) => {
  if (!existsSync(enginePath)) {
    t.skip(noEngine);
    return;
  }
  const start = "rnbq1rk1/pppp1ppp/4pn2/6B1/1b1P4/2N2N2/PPP1PPPP/R2QKB1R w KQ - 4 5";
  const lines = {played: ["Bxf6", "gxf6"], better: ["e3", "d6"]};
  const ends = {};
  for (const [name, sans] of Object.entries(lines)) {
    const chess = new Chess(start);
    for (const san of sans) chess.move(san);
    ends[name] = chess.fen();
  }
  const pairs = [[ends.played, ends.better]];
  const fens = positions().slice(0, 40);
  for (let i = 0; i + 1 < fens.length; i += 2) pairs.push([fens[i], fens[i + 1]]);
  const reports = (await reportsOf(pairs.flat())).map(parseReport);
  assert.equal(reports.length, pairs.length * 2);

  const why = explainDifference(reports[0], reports[1], {after: "Bxf6 gxf6", limit: 50});
  assert.match(why.text, /^after Bxf6 gxf6: /);
  assert.ok(why.text.includes("White's bishop pair \u22120.25"), why.text);
  assert.ok(why.terms.some((term) => term.side === "Black" && /king safety on the kingside/.test(term.short) &&
                                     term.difference < 0), why.text);
  const top = explainDifference(reports[0], reports[1], {after: "Bxf6 gxf6"});
  assert.equal(top.terms.length, 3);
  assert.deepEqual(top.terms, why.terms.slice(0, 3));

  // Every term together is the whole difference of the overall balance.
  for (let i = 0; i < reports.length; i += 2) {
    const all = explainDifference(reports[i], reports[i + 1], {limit: Infinity});
    const sum = all.terms.reduce((total, term) => total + Math.round(term.whiteDifference * 100), 0);
    assert.equal(sum, Math.round((reports[i].overall - reports[i + 1].overall) * 100), pairs[i / 2].join(" vs "));
    // Each term's numbers are those of the rows of the two reports.
    for (const term of all.terms) {
      // The material balance takes both sides' rows, the other terms their own side's.
      const balance = term.labels.every((label) => /^total (white|black) material$/.test(label));
      const sumRows = (r) => r.sections.flatMap((s) => s.rows)
        .filter((row) => row.kind === "score" && (balance || row.colour === term.colour) &&
                         term.labels.includes(row.label))
        .reduce((total, row) => total + Math.round(row.value * 100), 0);
      const sign = term.colour === "black" ? -1 : 1;
      assert.equal(Math.round(term.played * 100), sign * sumRows(reports[i]) + 0);
      assert.equal(Math.round(term.better * 100), sign * sumRows(reports[i + 1]) + 0);
    }
  }
});
