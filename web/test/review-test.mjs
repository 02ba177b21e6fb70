// review-test.mjs - games in and reviewed, in headless Chromium: a PGN with
// two games, variations, comments and glyphs imported and exported; a bad
// PGN's message; a review of a game where White gives its queen away, its
// stop and its reload; and the why of the blunder against the native
// engine's own ".e" reports. The moves are judged by chess.js; what the
// engine said is read from the worker's messages.
//   node web/test/review-test.mjs   (NATIVE_ENGINE=path of the native engine)
// Prints ok / NOT OK lines and PASS or FAIL; exits non-zero on any failure.
import {spawnSync} from "node:child_process";
import {mkdirSync, mkdtempSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {Chess} from "chess.js";
import {centreOf, check, clickSquare, failures, finish, launch, openPage, pressAt, root, screenshots, sleep, startServer, throttled, waitFor} from "./browser-common.mjs";
import {parseReport} from "../page/report.js";
import {explainDifference} from "../page/terms.js";
import {parseStoredReview, summarizeReview, whyLines} from "../page/review-core.js";

const port = 22000 + (process.pid % 2000);
const nativeEngine = process.env.NATIVE_ENGINE || join(root, "build/release/engine");
const deadline = setTimeout(() => {
  console.log("FAIL review: the test ran out of its 360 s");
  finish(1);
}, 360000);

// Two games: the second with a variation inside a variation, comments, NAGs
// and a glyph, a result and headers of its own.
const TwoGames = `[Event "Club night"]
[Site "Here"]
[Date "2026.12.01"]
[Round "1"]
[White "Ann"]
[Black "Bob"]
[Result "1-0"]

1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0

[Event "Club night"]
[Site "Here"]
[Date "2026.12.01"]
[Round "2"]
[White "Cleo"]
[Black "Dan"]
[WhiteElo "1820"]
[Result "1/2-1/2"]

{A quiet game.} 1. d4 d5 2. c4 (2. Nf3 Nf6 (2... c5 3. c3) 3. Bf4) 2... e6 $1 3. Nc3 {the main line}
Nf6 4. Bg5!? Be7 5. e3 O-O 6. Nf3 h6 7. Bh4 b6 1/2-1/2
`;
const SecondMoves = "d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O Nf3 h6 Bh4 b6".split(" ");

// White's queen goes to b6, where the c7 pawn takes it: move 18.
const BlunderSans = ("e4 e5 Nf3 Nc6 Bc4 Bc5 c3 Nf6 d3 d6 O-O O-O Re1 a6 a4 Ba7 h3 h6 Nbd2 Re8 Nf1 Be6 Bxe6 Rxe6 " +
  "Ng3 Qd7 Be3 Bxe3 Rxe3 Rae8 Qb3 Qd8 Rae1 Qd7 Qb6 cxb6 Nf5 Kh7 d4 exd4 cxd4 d5 e5 Ne4 N3h4 g6 Nf3 Kg8 " +
  "Kh2 Kh7 Rc1 Rc8 Ree1 Rc7 b4 Kg8 Rc2 Kh7").split(" ");
const BlunderPly = BlunderSans.indexOf("Qb6");  // the position it was played in

function blunderPgn() {
  const chess = new Chess();
  for (const san of BlunderSans) chess.move(san);
  chess.setHeader("White", "Careless");
  chess.setHeader("Black", "Careful");
  chess.setHeader("Event", "Review test");
  return chess.pgn();
}

// Every command the page sends its engine's worker and every line back, in
// order, kept across reloads in session storage.
function recordWorker() {
  const log = JSON.parse(sessionStorage.getItem("engine-log") || "[]");
  window.engineLog = log;
  const keep = () => sessionStorage.setItem("engine-log", JSON.stringify(log));
  const Original = window.Worker;
  window.Worker = class extends Original {
    constructor(...args) {
      super(...args);
      this.addEventListener("message", (event) => {
        const data = event.data || {};
        // The answers only: the info lines are many, and nothing here reads them.
        if ((data.type === "line" || data.type === "done") && data.line && String(data.line).startsWith("bestmove")) {
          log.push({from: "engine", line: String(data.line)});
          keep();
        }
      });
    }
    postMessage(message, ...rest) {
      if (message && message.type === "command") {
        log.push({from: "page", line: String(message.line)});
        keep();
      }
      return super.postMessage(message, ...rest);
    }
  };
}

// The native engine's ".e" report of a position.
function nativeReport(fen) {
  const folder = mkdtempSync(join(tmpdir(), "review-native-"));
  const run = spawnSync(nativeEngine, [], {cwd: folder, input: `uci\nposition fen ${fen}\ntavi\n.e\n.q\n`,
                                           encoding: "utf8", timeout: 20000});
  rmSync(folder, {recursive: true, force: true});
  return parseReport((run.stdout || "").split("\n"));
}

const playUci = (chess, uci) => chess.move({from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4]});

async function importText(page, text) {
  await page.$eval("#import-panel", (panel) => {
    panel.open = true;
  });
  // As a paste: the text arrives whole.
  await page.$eval("#pgn-input", (area, value) => {
    area.value = value;
  }, text);
  await page.click("#import-pgn");
}

const shownMoves = (page) => page.$$eval("#moves [data-uci]", (spans) => spans.map((span) => span.dataset.uci));

// The moves as uci, judged by chess.js from the start.
function uciOfSans(sans) {
  const chess = new Chess();
  return sans.map((san) => {
    const move = chess.move(san);
    return move.from + move.to + (move.promotion || "");
  });
}

async function importAndExport(page) {
  await importText(page, TwoGames);
  await waitFor(page, () => document.querySelectorAll("#pgn-pick option").length === 2, "the pick list holds the two games");
  const options = await page.$$eval("#pgn-pick option", (list) => list.map((o) => o.textContent));
  check(/Ann – Bob/.test(options[0]) && /Cleo – Dan/.test(options[1]), `the pick list names the players (${options.join(" | ")})`);
  await page.select("#pgn-pick", "1");
  await waitFor(page, () => document.body.dataset.plies === "14", "the second game's 14 moves are in the list");
  const moves = await shownMoves(page);
  check(JSON.stringify(moves) === JSON.stringify(uciOfSans(SecondMoves)),
        "the second game's main line, as chess.js plays it, is the move list; the variations are read past");
  const info = await page.$eval("#game-info", (element) => element.textContent);
  check(/Cleo \(1820\) – Dan/.test(info) && /Club night/.test(info) && /1\/2-1\/2/.test(info), `the headers are shown (${info})`);
  check(await page.evaluate(() => document.body.dataset.view === "0"), "the game opens at its start, to step through");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  await waitFor(page, () => document.body.dataset.view === "2", "the arrow keys step through the imported game");
  const opening = await page.$eval("#opening", (element) => element.textContent);
  check(opening.length > 3, `the opening is named in the move list (${opening})`);
  const status = await page.$eval("#game-status", (element) => element.textContent);
  check(status.includes(opening), `and in the status (${status})`);

  await page.click("#export-pgn");
  const exported = await page.$eval("#export", (area) => area.value);
  const back = new Chess();
  let read = true;
  try {
    back.loadPgn(exported);
  } catch {
    read = false;
  }
  check(read && JSON.stringify(back.history()) === JSON.stringify(SecondMoves), "the export reads back (chess.js) with the same moves");
  const headers = back.getHeaders ? back.getHeaders() : back.header();
  check(headers.White === "Cleo" && headers.Black === "Dan" && headers.WhiteElo === "1820" && headers.Round === "2" &&
        headers.Result === "1/2-1/2", `the export keeps the headers and the result (${JSON.stringify(headers)})`);
  check(/\{A quiet game\.\}/.test(exported) && /\{the main line\}/.test(exported) && /Bg5!\?/.test(exported) && /e6 \$1|e6!/.test(exported),
        "the export keeps the comments and the glyphs");
  check(/1\/2-1\/2\s*$/.test(exported), "the movetext ends with the result");

  // The text copied stays on view while it is still the game's, or the position's.
  const exportShown = () => page.$eval("#export", (area) => !area.hidden);
  await page.keyboard.press("ArrowRight");
  await waitFor(page, () => document.body.dataset.view === "3", "a step after the export", 5000);
  check(await exportShown(), "the game's PGN stays on view while the player steps through the game");
  await page.click("#copy-fen");
  await page.keyboard.press("ArrowRight");
  await waitFor(page, () => document.querySelector("#export").hidden, "a FEN copied goes once another position is on view", 5000);
  await page.click("#copy-pgn");
  check(await exportShown(), "Copy PGN shows the PGN");
  await page.click("#take-back");
  await waitFor(page, () => document.querySelector("#export").hidden, "a PGN copied goes once the game changes", 5000);

  // A bad PGN: the message says where the reading stopped.
  await importText(page, "[White \"A\"]\n[Black \"B\"]\n\n1. e4 e5 2. Nf3 Nf3 3. Bb5 *\n");
  await waitFor(page, () => document.querySelector("#import-message").textContent.length > 0, "a bad PGN gets a message");
  const message = await page.$eval("#import-message", (element) => element.textContent);
  check(/move 2/.test(message) && /Black/.test(message) && /Nf3/.test(message), `the message names the move where it stopped (${message})`);
  await importText(page, "this is not a game");
  await waitFor(page, () => /"this" is not a move/.test(document.querySelector("#import-message").textContent),
                "a text that is no game says what it is not");
}

// The searches of the review in the worker's log: [{position, go, best}].
async function reviewSearches(page, since = 0) {
  const log = await page.evaluate(() => window.engineLog);
  const searches = [];
  let position = null;
  let open = null;
  for (const entry of log.slice(since)) {
    if (entry.from === "page" && entry.line.startsWith("position ")) position = entry.line;
    else if (entry.from === "page" && /^go movetime 200$/.test(entry.line)) {
      open = {position, go: entry.line, best: null};
      searches.push(open);
    } else if (entry.from === "engine" && open && entry.line.startsWith("bestmove ")) {
      open.best = entry.line.split(" ")[1];
      open = null;
    }
  }
  return searches;
}

async function storedReview(page) {
  const text = await page.evaluate(() => localStorage.getItem("marolith-qv-review"));
  const moves = uciOfSans(BlunderSans);
  return text ? parseStoredReview(text, {startFen: new Chess().fen(), moves, end: null}).review : null;
}

async function review(page, browser, address) {
  await importText(page, blunderPgn());
  await waitFor(page, () => document.body.dataset.plies === String(58), "the blunder game is imported");
  const moves = await shownMoves(page);
  const uci = uciOfSans(BlunderSans);
  check(JSON.stringify(moves) === JSON.stringify(uci), "its moves are chess.js's");
  // The list scrolls to the move on view, and back to the first moves at the start.
  await page.keyboard.press("End");
  await waitFor(page, () => document.querySelector("#moves").scrollTop > 0, "at the end the list shows the last moves", 5000);
  await page.keyboard.press("Home");
  await waitFor(page, () => document.body.dataset.view === "0" && document.querySelector("#moves").scrollTop === 0,
                "at the start the list shows the first moves", 5000);
  // One thread, as the native engine that checks the why, so that the
  // marks and lines of the review are those of one search order.
  if (await page.$eval("#threads-label", (label) => !label.hidden)) await page.select("#threads", "1");
  await page.select("#review-time", "0.2");
  const logStart = (await page.evaluate(() => window.engineLog.length));

  // Stopped after a few positions: what was searched is kept.
  await page.click("#review");
  await waitFor(page, () => Number(document.querySelector("#review-status").dataset.done) >= 6, "the review searches", 30000);
  const progress = await page.$eval("#review-progress", (bar) => ({value: bar.value, max: bar.max, hidden: bar.hidden}));
  check(!progress.hidden && progress.value >= 6 && progress.max === 59, `the progress bar moves (${progress.value} of ${progress.max})`);
  await page.click("#review");
  await waitFor(page, () => !document.body.dataset.search && document.body.dataset.review === "stopped", "Stop ends the review");
  const kept = await page.$eval("#review-status", (element) => Number(element.dataset.done));
  await sleep(700);
  const still = await page.$eval("#review-status", (element) => ({done: Number(element.dataset.done), text: element.textContent}));
  const stopped = await storedReview(page);
  check(kept >= 6 && still.done === kept && /stopped/.test(still.text), `a stopped review keeps its ${kept} positions (${still.text})`);
  check(stopped && stopped.stopped && stopped.entries.filter(Boolean).length === kept, "and they are kept in local storage");

  // Review again: it goes on where it stopped, and ends.
  const started = Date.now();
  await page.click("#review");
  await waitFor(page, () => document.body.dataset.review === "done", "the review ends", 120000);
  console.log(`  review of the rest of 59 positions at 0.2 s: ${Date.now() - started} ms`);
  const searches = await reviewSearches(page, logStart);
  const positions = new Set(searches.filter((s) => s.best).map((s) => s.position));
  check(positions.size === 59 && searches.length <= 60,
        `each position searched once, the one cut by the Stop again (${searches.length} searches, ${positions.size} positions)`);

  // The blunder and the other marks.
  const marks = await page.$$eval("#moves [data-mark]", (spans) => spans.map((s) => ({ply: Number(s.dataset.ply), mark: s.dataset.mark,
                                                                                      text: s.textContent})));
  const blunder = marks.find((m) => m.ply === BlunderPly + 1);
  check(blunder && blunder.mark === "blunder" && blunder.text === "Qb6??", `18. Qb6 is marked ?? (${JSON.stringify(blunder)})`);
  const others = marks.filter((m) => m.ply !== BlunderPly + 1);
  check(others.length <= 4, `few other moves are marked (${others.map((m) => m.text).join(" ") || "none"})`);
  const reviewed = await storedReview(page);
  check(reviewed && reviewed.entries[BlunderPly].mark === "blunder", "the kept review marks it");
  // The better move is the engine's: its bestmove of that position, legal, not the move played.
  const before = new Chess();
  for (const san of BlunderSans.slice(0, BlunderPly)) before.move(san);
  const search = searches.find((s) => s.best && s.position === `position fen ${new Chess().fen()} moves ${uci.slice(0, BlunderPly).join(" ")}`);
  const item = await page.$eval(`#review-marks li[data-ply="${BlunderPly}"]`, (li) => ({best: li.querySelector("[data-best]").textContent,
                                                                                      line: li.querySelector("[data-line]")?.textContent || ""}));
  let engineBest = null;
  try {
    engineBest = playUci(new Chess(before.fen()), search.best).san;
  } catch {}
  check(engineBest && item.best === engineBest && engineBest !== "Qb6", `the better move shown, ${item.best}, is the engine's bestmove (${engineBest})`);
  const line = new Chess(before.fen());
  let legal = true;
  for (const word of item.line.replace(/[()]/g, "").split(/\s+/).filter((w) => w && !/^\d+(\.|…)$/.test(w))) {
    try {
      line.move(word);
    } catch {
      legal = false;
    }
  }
  check(legal && item.line.length > 3, `its line is legal (${item.line})`);

  // The summary per side: the marks in the move list, and the review's own counts.
  const summary = await page.$$eval("#review-summary td", (cells) => Object.fromEntries(cells.map((c) => [`${c.dataset.side}.${c.dataset.key}`, c.textContent])));
  const counted = {white: {inaccuracy: 0, mistake: 0, blunder: 0}, black: {inaccuracy: 0, mistake: 0, blunder: 0}};
  for (const m of marks) counted[m.ply % 2 === 1 ? "white" : "black"][m.mark]++;
  const sums = summarizeReview(reviewed);
  let agree = true;
  for (const side of ["white", "black"]) {
    for (const mark of ["inaccuracy", "mistake", "blunder"]) {
      if (Number(summary[`${side}.${mark}`]) !== counted[side][mark] || sums[side][mark] !== counted[side][mark]) agree = false;
    }
    if (summary[`${side}.averageCentipawnLoss`] !== String(sums[side].averageCentipawnLoss)) agree = false;
  }
  check(agree && counted.white.blunder >= 1, `the summary counts the marks per side (${JSON.stringify(summary)})`);
  const graph = await page.$$eval("#graph circle.known", (points) => points.length);
  check(graph === 58, `the graph has the score of every position after a move (${graph})`);

  // The why of the blunder: the queen named and where it goes first, the
  // table of terms the native engine's reports of the same two ends.
  await page.click(`#review-marks li[data-ply="${BlunderPly}"] [data-why]`);
  await waitFor(page, () => document.querySelector("#why .why-text"), "the why appears", 30000);
  const why = await shownWhy(page);
  check(why.text === "18. Qb6 loses the queen: 18...cxb6 takes it on b6.", `the why leads with the queen lost and where ("${why.text}")`);
  check(why.details.length <= 3 && !jargonIn(why.all), `then at most three details, in words (${why.all})`);
  checkWhyTable(why, "the blunder");
  const lines = whyLines(reviewed, BlunderPly);
  check(why.lines[0].slice(0, 8).join(" ") === lines.played.slice(0, 8).join(" ") &&
        why.lines[1].slice(0, Math.min(8, lines.better.length)).join(" ") === lines.better.slice(0, 8).join(" "),
        "the lines compared are the move played with the engine's answer, and the better line, neither cut short");
  check(why.tableOpen === false, "the table of terms is behind its Details toggle");

  // The evaluation table: closed at first, in words, the engine's labels as tooltips.
  const table = await page.$$eval("#evaluation tr[data-label]", (rows) => rows.map((row) => ({raw: row.dataset.label,
    tip: row.querySelector("td").title, name: row.querySelector(".name")?.textContent || ""})));
  const sections = await page.$$eval("#evaluation tr.section th", (cells) => cells.map((cell) => ({text: cell.textContent, tip: cell.title})));
  const closed = await page.$eval("#evaluation-panel", (panel) => !panel.hasAttribute("open"));
  check(table.length > 10 && table.every((row) => row.tip === row.raw && row.name && !row.name.includes("positional table")),
        `the evaluation table names each term in words, its label as a tooltip (${table.slice(0, 3).map((row) => row.name).join(", ")})`);
  check(sections.some((cell) => cell.text === "White's king" && cell.tip === "P_WHITE KING") && !sections.some((cell) => /P_/.test(cell.text)),
        `its sections are titled in words (${sections.map((cell) => cell.text).join(", ")})`);
  const reloaded = await browser.newPage();
  await reloaded.goto(address, {waitUntil: "load"});
  const firstClosed = await reloaded.$eval("#evaluation-panel", (panel) => !panel.hasAttribute("open"));
  await reloaded.close();
  check(firstClosed, `the evaluation table is closed when the page opens (${closed ? "closed" : "open"} now)`);

  // Export with the review's scores and marks.
  await page.$eval("#export-annotations", (box) => {
    if (!box.checked) box.click();
  });
  const annotated = await exportAnnotated(page);
  const reread = new Chess();
  let ok = true;
  try {
    reread.loadPgn(annotated);
  } catch {
    ok = false;
  }
  check(/Qb6\?\?/.test(annotated) && /\{[+-]\d+\.\d\d\}/.test(annotated) && ok && reread.history().length === 58,
        "the export with annotations holds Qb6??, the scores as comments, and reads back");
  const comment = /Qb6\?\?\s+\{([^}]*)\}/.exec(annotated);
  check(comment && comment[1].replace(/\s+/g, " ").startsWith("18. Qb6 loses the queen: 18...cxb6 takes it on b6.") &&
        /[+-]\d+\.\d\d$/.test(comment[1].trim()) && !jargonIn(comment[1]),
        `the blunder's comment is its why in words, then the score (${comment ? comment[1].replace(/\s+/g, " ") : "none"})`);

  mkdirSync(screenshots, {recursive: true});
  await page.$eval("#why", (element) => element.scrollIntoView({block: "center"}));
  await page.screenshot({path: join(screenshots, "review-1280.png")});
  await page.screenshot({path: join(screenshots, "review-1280-full.png"), fullPage: true});

  // A reload shows the review without a search.
  const logBefore = await page.evaluate(() => window.engineLog.length);
  await page.reload();
  await waitFor(page, () => document.body.dataset.engine === "ready", "the page reloads", 30000);
  await sleep(1500);
  const after = await page.evaluate(() => ({
    gos: window.engineLog.filter((entry) => entry.from === "page" && /^go\b/.test(entry.line)).length,
    blunder: document.querySelector(`#moves [data-mark="blunder"]`)?.textContent,
    summary: !document.querySelector("#review-summary").hidden,
    review: document.body.dataset.review,
  }));
  const gosBefore = (await reviewSearches(page, 0)).length;
  check(after.blunder === "Qb6??" && after.summary && after.review === "done", `the reload shows the review (${JSON.stringify(after)})`);
  const newGos = await page.evaluate((from) => window.engineLog.slice(from).filter((entry) => entry.from === "page" && /^go\b/.test(entry.line)).length, logBefore);
  check(newGos === 0 && gosBefore > 0, `no search after the reload (${newGos} go commands)`);

  // Back at the blunder, the game's own move made again on the board: the
  // game goes on along its moves, the rest of it and its review stay.
  await page.click(`#moves [data-ply="${BlunderPly}"]`);
  await waitFor(page, (ply) => document.body.dataset.view === String(ply), "back at the blunder", 5000, BlunderPly);
  await clickSquare(page, uci[BlunderPly].slice(0, 2));
  await clickSquare(page, uci[BlunderPly].slice(2, 4));
  await waitFor(page, (ply) => document.body.dataset.view === String(ply + 1), "the move is made", 5000, BlunderPly);
  const along = await page.evaluate(() => ({plies: document.body.dataset.plies, review: document.body.dataset.review,
                                            blunder: document.querySelector(`#moves [data-mark="blunder"]`)?.textContent}));
  check(along.plies === "58" && along.review === "done" && along.blunder === "Qb6??",
        `the game's own move made again keeps the game and its review (${JSON.stringify(along)})`);

  const phone = await throttled(await browser.newPage());
  await phone.setViewport({width: 390, height: 844, deviceScaleFactor: 1});
  await phone.goto(address, {waitUntil: "load"});
  await waitFor(phone, () => document.body.dataset.engine === "ready", "the phone page loads", 30000);
  await phone.click(`#review-marks li[data-ply="${BlunderPly}"] [data-why]`);
  await waitFor(phone, () => document.querySelector("#why .why-text"), "the why on the phone", 20000);
  const wide = await phone.evaluate(() => ({
    fits: document.documentElement.scrollWidth <= window.innerWidth,
    over: [...document.querySelectorAll("body *")].filter((e) => e.getBoundingClientRect().right > window.innerWidth + 0.5)
      .slice(0, 6).map((e) => `${e.tagName.toLowerCase()}${e.id ? "#" + e.id : ""}.${e.className}`),
  }));
  check(wide.fits, `on a phone the review and the why fit the width${wide.fits ? "" : ` (wider: ${wide.over.join(", ")})`}`);
  await phone.$eval("#review-summary", (element) => element.scrollIntoView({block: "start"}));
  await phone.screenshot({path: join(screenshots, "review-390.png")});
  await phone.close();
}

// A figure, not a check: the time to review a game of 40 moves at the
// default half second per position (REVIEW_BENCH=1).
async function reviewBench(page) {
  let seed = 12345;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  let chess;
  do {
    chess = new Chess();
    while (chess.history().length < 80 && !chess.isGameOver()) {
      const moves = chess.moves();
      chess.move(moves[Math.floor(random() * moves.length)]);
    }
  } while (chess.isGameOver() || chess.history().length < 80);
  await importText(page, chess.pgn());
  await waitFor(page, () => document.body.dataset.plies === "80", "the 40-move game is imported");
  await page.select("#review-time", "0.5");
  const started = Date.now();
  await page.click("#review");
  await waitFor(page, () => document.body.dataset.review === "done", "the 40-move review ends", 200000);
  const threads = await page.$eval("#threads", (select) => select.value).catch(() => "1");
  console.log(`  review of a 40-move game (81 positions) at 0.5 s per position: ${Date.now() - started} ms on ${threads} thread(s)`);
}

// The why in an analysis: the second line against the first, from the
// native engine's reports of the lines' end positions.
async function analysisWhy(page) {
  await page.click(`#moves [data-ply="${BlunderPly}"]`);
  await waitFor(page, () => document.body.dataset.view === String(34), "the position before Qb6");
  await page.select("#multipv", "2");
  await page.click("#analyse");
  await waitFor(page, () => [...document.querySelectorAll("#thinking tbody tr")].filter((row) => Number(row.dataset.depth) >= 6).length >= 2,
                "the analysis shows two lines", 20000);
  await page.click("#analyse");
  await waitFor(page, () => !document.body.dataset.search && !document.querySelector("#why-line").hidden, "the why of the lines is offered", 10000);
  const rows = await page.$$eval("#thinking tbody tr .pv", (cells) => cells.slice(0, 2).map((cell) => cell.textContent));
  await page.click("#why-line");
  await waitFor(page, () => document.querySelector("#why .why-text"), "the why of the lines appears", 30000);
  const shown = await shownWhy(page);
  const before = new Chess();
  for (const san of BlunderSans.slice(0, BlunderPly)) before.move(san);
  const words = (text) => text.split(/\s+/).filter((w) => w && !/^\d+(\.|…)$/.test(w)).map((w) => w.replace(/^\d+(\.|…)/, ""));
  const [first, second] = rows.map(words);
  const sansOf = (uci) => {
    const chess = new Chess(before.fen());
    return uci.map((move) => playUci(chess, move).san);
  };
  const played = sansOf(shown.lines[0]), better = sansOf(shown.lines[1]);
  check(played.slice(0, 8).join(" ") === second.slice(0, 8).join(" ") && better.slice(0, 8).join(" ") === first.slice(0, 8).join(" "),
        `the second line is set against the first, each as shown, neither cut to the other's length (${played.join(" ")} / ${better.join(" ")})`);
  check(shown.text.startsWith(`The second line (18. ${second[0]})`) && !jargonIn(shown.all), `the why of the lines in words ("${shown.text}")`);
  checkWhyTable(shown, "the analysis");
}

// The why as the panel shows it: its first sentence, its details, the
// lines it compared (uci) and their end positions, the table of terms.
function shownWhy(page) {
  return page.evaluate(() => {
    const text = document.querySelector("#why .why-text");
    return {
      text: text.textContent,
      all: document.querySelector("#why").textContent,
      kind: text.dataset.kind,
      fens: text.dataset.fens.split("|"),
      lines: text.dataset.lines.split("|").map((line) => line.split(" ").filter(Boolean)),
      details: [...document.querySelectorAll("#why .why-details li")].map((li) => li.textContent),
      tableOpen: document.querySelector("#why .why-table")?.open ?? null,
      terms: [...document.querySelectorAll("#why .why-terms tbody tr")].map((tr) => ({
        labels: tr.dataset.labels.split("|"), colour: tr.dataset.colour, difference: Number(tr.dataset.difference),
        played: Number(tr.dataset.played), better: Number(tr.dataset.better), tip: tr.querySelector("th").title,
        words: tr.querySelector(".plain").textContent})),
    };
  });
}

// The report's own words, which the why must not show: labels that are not
// English, its command, its percentages and units.
function jargonIn(text) {
  return /\.e\b|\(50%\)|\bkd\b|P_(WHITE|BLACK)|positional table|total (white|black|kingside|queenside|material|position)|line\(s\)/.test(text);
}

// The table behind Details: every term of the native engine's reports of
// the two end positions the page read, its numbers theirs, its label as a
// tooltip and its words beside it.
function checkWhyTable(why, what) {
  const expected = explainDifference(nativeReport(why.fens[0]), nativeReport(why.fens[1]), {limit: Infinity}).terms;
  const same = expected.length === why.terms.length && expected.every((term, i) => {
    const shown = why.terms[i];
    return JSON.stringify(term.labels) === JSON.stringify(shown.labels) && Math.abs(term.played - shown.played) < 0.005 &&
      Math.abs(term.better - shown.better) < 0.005 && Math.abs(term.difference - shown.difference) < 0.005;
  });
  check(same && why.terms.length > 0, `the terms of ${what}'s why are the native reports' of the same two ends (${why.terms.length} terms)`);
  check(why.terms.every((term) => term.tip === term.labels.join(", ") && term.words.length > 8),
        `each term of ${what}'s table in words, its label as a tooltip`);
}

// The PGN written with the review: the whys are asked of the engine first.
async function exportAnnotated(page) {
  await page.$eval("#export-annotations", (box) => {
    if (!box.checked) box.click();
  });
  await page.click("#export-pgn");
  await waitFor(page, () => document.body.dataset.exporting !== "whys" && !document.querySelector("#export").hidden,
                "the annotated export is written", 60000);
  return page.$eval("#export", (area) => area.value);
}

// Games as players bring them from the sites: clock and eval comments, a
// game set up from a position (Black to move at move 57) that one side
// resigned, and a short game that ends in mate, its blunder judged more
// mildly by the game's own glyph.
const FromPosition = `[Event "Casual Rapid game"]
[Site "https://example.org/from-position"]
[White "Ann"]
[Black "Ben"]
[Result "0-1"]
[Variant "From Position"]
[FEN "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 57"]
[SetUp "1"]
[Termination "Ann resigned"]

57... Nf6 { [%clk 0:10:00] } 58. Nc3 { [%clk 0:09:58] } 58... Bb4 { [%clk 0:09:41] } 59. Nd5 Nxd5
60. exd5 Qe7 0-1
`;
const MateInFour = `[Event "Casual Blitz game"]
[Site "https://example.org/mate"]
[White "Hasty"]
[Black "Greedy"]
[Result "1-0"]
[Variant "Standard"]

1. e4 { [%eval 0.2] [%clk 0:03:00] } 1... e5 { [%eval 0.25] [%clk 0:03:00] } 2. Bc4 Nc6 3. Qh5 Nf6?! { [%eval #1] }
4. Qxf7# 1-0
`;

const oracleGame = (text) => {
  const chess = new Chess();
  chess.loadPgn(text);
  return chess;
};
const uciHistory = (chess) => chess.history({verbose: true}).map((m) => m.from + m.to + (m.promotion || ""));

async function gamesFromSites(page) {
  // Set up from a position: its moves are chess.js's, and a copy keeps the headers and the result.
  await importText(page, FromPosition);
  await waitFor(page, () => document.body.dataset.plies === "7", "the game set up from a position is imported");
  const oracle = oracleGame(FromPosition);
  check(JSON.stringify(await shownMoves(page)) === JSON.stringify(uciHistory(oracle)),
        "a game of the site's \"From Position\" is read with chess.js's moves");
  await page.click("#copy-pgn");
  const copied = await page.$eval("#export", (area) => area.value);
  const back = oracleGame(copied);
  const headers = back.getHeaders();
  check(JSON.stringify(back.history()) === JSON.stringify(oracle.history()) && headers.White === "Ann" && headers.Black === "Ben" &&
        headers.Result === "0-1" && headers.FEN === oracle.getHeaders().FEN && /0-1\s*$/.test(copied),
        `Copy PGN of the imported game keeps its players, its start and its result (${JSON.stringify(headers)})`);

  // Of two games, one the page cannot play: the pick list names the game on the board.
  await importText(page, `${FromPosition}\n[Event "Odds"]\n[Variant "Crazyhouse"]\n\n1. e4 *\n`);
  await waitFor(page, () => document.querySelectorAll("#pgn-pick option").length === 2, "the two games are in the pick list");
  await page.select("#pgn-pick", "1");
  await waitFor(page, () => /Crazyhouse/.test(document.querySelector("#import-message").textContent), "the game of another variant is refused");
  const picked = await page.$eval("#pgn-pick", (select) => ({value: select.value, plies: document.body.dataset.plies}));
  check(picked.value === "0" && picked.plies === "7", `the pick list goes back to the game on the board (${JSON.stringify(picked)})`);

  // A file from an older database, in Latin-1: the names read whole.
  const folder = mkdtempSync(join(tmpdir(), "review-pgn-"));
  const file = join(folder, "old.pgn");
  const latin1 = "[Event \"Bundesliga\"]\n[White \"Müller, Jürgen\"]\n[Black \"Þórsson\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 1-0\n";
  writeFileSync(file, Buffer.from(latin1, "latin1"));
  await (await page.$("#pgn-file")).uploadFile(file);
  await waitFor(page, () => document.body.dataset.plies === "3", "the Latin-1 file is imported");
  const players = await page.$eval("#game-info", (element) => element.textContent);
  rmSync(folder, {recursive: true, force: true});
  check(/^Müller, Jürgen – Þórsson/.test(players), `a Latin-1 file's names read whole (${players})`);
  await importText(page, FromPosition);
  await waitFor(page, () => document.body.dataset.plies === "7", "the game set up from a position again");

  // A stopped review goes on after a reload at the time it was begun with.
  await page.select("#review-time", "0.2");
  await page.click("#review");
  await waitFor(page, () => Number(document.querySelector("#review-status").dataset.done) >= 3, "the review searches", 30000);
  await page.click("#review");
  await waitFor(page, () => document.body.dataset.review === "stopped" && !document.body.dataset.search, "Stop ends the review");
  const kept = await page.$eval("#review-status", (element) => Number(element.dataset.done));
  await page.reload();
  await waitFor(page, () => document.body.dataset.engine === "ready", "the page reloads", 30000);
  const since = await page.evaluate(() => window.engineLog.length);
  const time = await page.$eval("#review-time", (select) => select.value);
  check(time === "0.2", `after a reload the time per position is the kept review's (${time})`);
  await page.select("#review-time", time);
  await page.click("#review");
  await waitFor(page, () => document.body.dataset.review === "done", "the review ends", 60000);
  const log = await page.evaluate((from) => window.engineLog.slice(from), since);
  const searched = log.filter((entry) => entry.from === "page" && /^go movetime \d+$/.test(entry.line)).length;
  check(kept >= 3 && searched === 8 - kept, `and Review goes on where it stopped (${kept} kept, ${searched} more searched of 8)`);

  // A short game that ends in mate: the move that allows it is a blunder, and the why says mate.
  await importText(page, MateInFour);
  await waitFor(page, () => document.body.dataset.plies === "7", "the game that ends in mate is imported");
  await page.select("#review-time", "0.2");
  await page.click("#review");
  await waitFor(page, () => document.body.dataset.review === "done", "its review ends", 60000);
  const item = await page.$eval(`#review-marks li[data-ply="5"]`, (li) => ({mark: li.dataset.mark, best: li.querySelector("[data-best]").textContent}))
    .catch(() => null);
  const before = oracleGame(MateInFour);
  for (let i = 0; i < 2; i++) before.undo();
  let legal = false;
  try {
    legal = Boolean(new Chess(before.fen()).move(item.best));
  } catch {}
  check(item && item.mark === "blunder" && legal && item.best !== "Nf6",
        `3… Nf6 is a blunder, the better move ${item && item.best} is legal there`);
  await page.click(`#review-marks li[data-ply="5"] [data-why]`);
  await waitFor(page, () => document.querySelector("#why .why-text"), "the why of the blunder", 20000);
  const why = await page.$eval("#why .why-text", (p) => p.textContent);
  check(why === "3...Nf6 allows mate in 1: 4. Qxf7#.", `the why of a move that allows mate says so first ("${why}")`);
  const annotated = await exportAnnotated(page);
  check(/3\.\.\. Nf6\?\?\s+\{/.test(annotated) && !/\$[46]\b/.test(annotated),
        `its annotated export gives Nf6 the review's ?? in place of the game's own ?! (${annotated.split("\n\n")[1].replace(/\s+/g, " ")})`);
  const known = await page.$$eval("#graph circle.known", (points) => points.length);
  await importText(page, MateInFour);
  await waitFor(page, () => document.body.dataset.view === "0", "the same game imported again");
  await sleep(300);
  const again = await page.$$eval("#graph circle.known", (points) => points.length);
  check(known === 7 && again === known && await page.$eval("#review-summary", (table) => !table.hidden),
        `the same game imported again keeps its review, the graph its scores (${known} points, then ${again})`);
}

// A review begun in a game while the engine thinks on its move: once the
// review has ended, by itself or by Stop, the engine makes its move.
async function reviewInGame(page) {
  await page.click("#new-game");
  await page.select("#mode", "play");
  await page.select("#colour", "w");
  await page.select("#level", "depth:9");
  await page.select("#time", "move:5000");
  await page.select("#review-time", "0.2");
  for (const stop of [false, true]) {
    const plies = await page.evaluate(() => Number(document.body.dataset.plies));
    const [from, to] = stop ? ["d2", "d4"] : ["e2", "e4"];
    await clickSquare(page, from);
    await clickSquare(page, to);
    await waitFor(page, () => document.body.dataset.search === "play", "the engine thinks on its move", 10000);
    await page.click("#review");
    await waitFor(page, () => document.body.dataset.search === "review", "the review runs", 10000);
    if (stop) await page.click("#review");
    await waitFor(page, () => document.body.dataset.review === "done" || document.body.dataset.review === "stopped", "the review ends", 30000);
    const moved = await waitFor(page, (n) => Number(document.body.dataset.plies) === n + 2, "the engine moves", 15000, plies);
    check(moved, `after a review ${stop ? "stopped" : "ended"} in the engine's turn, the engine makes its move`);
  }
  await page.select("#level", "depth:3");
  await page.select("#time", "move:1000");
}

// The review redraws its list of marks as it finds them: a press on a marked
// move while it runs, as long as a player's, still goes to that move.
async function pressesDuringAReview(page) {
  await importText(page, blunderPgn());
  await waitFor(page, () => document.body.dataset.plies === "58", "the blunder game is imported again");
  await page.select("#review-time", "0.2");
  await page.click("#review");
  if (!await waitFor(page, () => document.querySelectorAll("#review-marks li[data-ply] .goto").length >= 2 &&
                                 document.body.dataset.review === "running", "two marks while the review runs", 60000)) return;
  const went = [];
  let duringTheReview = 0;
  for (let i = 0; i < 10; i++) {
    const targets = await page.$$eval("#review-marks li[data-ply] .goto", (buttons) => buttons.map((b) => b.dataset.goto));
    const target = targets[i % 2];
    const running = await page.evaluate(() => document.body.dataset.review === "running");
    await pressAt(page, await centreOf(page, `#review-marks .goto[data-goto="${target}"]`, {scroll: true}));
    await sleep(150);
    // The review's end shows its summary above the list, which moves under
    // a press measured just before: such a press is not judged.
    if (running && await page.evaluate(() => document.body.dataset.review !== "running")) continue;
    if (running) duringTheReview++;
    went.push(`${target}:${await page.evaluate(() => document.body.dataset.view)}`);
  }
  check(duringTheReview >= 4 && went.every((w) => w.split(":")[0] === w.split(":")[1]),
        `every press on a marked move goes to it, ${duringTheReview} of them while the review ran (${went.join(" ")})`);
  if (await page.evaluate(() => document.body.dataset.review === "running")) await page.click("#review");
}

// The same from the keyboard: a marked move that has the focus keeps it
// while the review goes on and finds a later mark (3. Qxe5+ gives the queen
// away before 5... Qg5 does), and Enter goes to it.
async function keyboardDuringAReview(page) {
  await importText(page, "1. e4 e5 2. Qh5 Nc6 3. Qxe5+ Nxe5 4. d4 Nc6 5. Nf3 Qg5 6. Bxg5 *\n");
  await waitFor(page, () => document.body.dataset.plies === "11", "the game of two queens given away is imported");
  await page.select("#review-time", "0.2");
  await page.click("#review");
  if (!await waitFor(page, () => document.querySelector("#review-marks li[data-ply] .goto") && document.body.dataset.review === "running",
                     "a first mark while the review runs", 60000)) return;
  const target = await page.evaluate(() => {
    const button = document.querySelector("#review-marks li[data-ply] .goto");
    button.focus();
    return button.dataset.goto;
  });
  await waitFor(page, () => document.body.dataset.review === "done", "the review ends", 60000);
  const kept = await page.evaluate(() => ({goto: document.activeElement.dataset.goto || document.activeElement.tagName,
                                           connected: document.activeElement.isConnected,
                                           marks: document.querySelectorAll("#review-marks li[data-ply]").length}));
  check(kept.connected && kept.goto === target && kept.marks >= 2,
        `the marked move ${target} keeps the keyboard while the review lists a later mark (${JSON.stringify(kept)})`);
  await page.keyboard.press("Enter");
  await waitFor(page, (ply) => document.body.dataset.view === ply, "Enter on the marked move goes to it", 5000, target);
}

async function main() {
  const address = await startServer(port);
  const browser = await launch();
  const errors = [];
  const page = await openPage(errors);
  await page.evaluateOnNewDocument(recordWorker);
  await page.goto(address, {waitUntil: "load"});
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine is ready", 30000);
  for (const [name, run] of [["PGN in and out", importAndExport], ["the review and the why", review],
                             ["the why in an analysis", analysisWhy], ["games as the sites write them", gamesFromSites],
                             ["a review in a game against the engine", reviewInGame],
                             ["presses on the marks while a review runs", pressesDuringAReview],
                             ["the keyboard on the marks while a review runs", keyboardDuringAReview]]) {
    console.log(`- ${name}`);
    try {
      await run(page, browser, address);
    } catch (error) {
      check(false, `${name} ran through (${error.stack || error.message})`);
    }
  }
  if (process.env.REVIEW_BENCH) await reviewBench(page);
  check(errors.length === 0, `no error in the browser console${errors.length ? ": " + errors.join(" | ") : ""}`);
}

try {
  await main();
} catch (error) {
  check(false, `the test ran through (${error.stack || error})`);
}
clearTimeout(deadline);
console.log(failures.length ? `FAIL review: ${failures.length} check(s) failed` : "PASS review");
await finish(failures.length ? 1 : 0);
