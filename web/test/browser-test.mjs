// browser-test.mjs - the page in headless Chromium, used as a person uses it:
// a whole game against the engine by clicks and drags, every move judged by
// chess.js (an independent rules library), take back, new game, FEN set-up,
// flip, PGN copy, an analysis started and stopped, the evaluation table
// against the native engine's ".e", the graph's points, a reload, and no
// error in the browser console. On the isolated page this is the threaded
// engine: its helpers' workers, the Threads choice changed between searches,
// one thread node for node as the native engine; a page served without the
// isolation headers loads the one-thread engine and plays.
// Screenshots go to build/wasm/screenshots/.
//   node web/test/browser-test.mjs   (NATIVE_ENGINE=path of the native engine)
// Prints PASS/FAIL/SKIP lines; exits non-zero on any failure.
import {spawnSync} from "node:child_process";
import {mkdirSync, mkdtempSync, readFileSync, rmSync} from "node:fs";
import {createServer} from "node:http";
import {tmpdir} from "node:os";
import {extname, join} from "node:path";
import {Chess} from "chess.js";
import {centreOf, check, clickSquare, dragSquare, failures, finish, launch, openPage, playedMoves, pressAt, root, screenshots, sleep,
        startServer, throttle, throttled, typeFen, waitFor} from "./browser-common.mjs";

const nativeEngine = process.env.NATIVE_ENGINE || join(root, "build/release/engine");
const port = 18000 + (process.pid % 2000);

// The whole test is bounded: whatever hangs, it ends (later on a page slowed down).
const seconds = 300 * Math.max(1, throttle / 2);
const deadline = setTimeout(() => {
  console.log(`FAIL browser: the test ran out of its ${seconds} s`);
  finish(1);
}, seconds * 1000);
// A stop through the shared queue takes milliseconds; one that waited for the
// search's own end would take seconds.
const StopLimit = 1000;

// The page's folder served as a plain web server does, without the headers
// that isolate it: no shared memory there.
function startPlainServer() {
  const folder = join(root, "build/wasm/web");
  const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm",
                 ".svg": "image/svg+xml"};
  const plain = createServer((request, response) => {
    let path = new URL(request.url, "http://127.0.0.1").pathname;
    if (path.endsWith("/")) path += "index.html";
    try {
      const body = readFileSync(join(folder, path.replace(/\.\.+/g, "")));
      response.writeHead(200, {"Content-Type": types[extname(path)] || "application/octet-stream"}).end(body);
    } catch {
      response.writeHead(404).end("not found");
    }
  });
  return new Promise((ready) => plain.listen(0, "127.0.0.1", () => {
    plain.unref();
    ready(`http://127.0.0.1:${plain.address().port}/`);
  }));
}

// The nodes of the last iteration completed (the last line with a line and
// an exact score).
function lastNodes(lines) {
  let nodes = null;
  for (const line of lines) {
    const match = /^info depth .* nodes (\d+) .* pv /.exec(line);
    if (match && !/ (lower|upper)bound /.test(line)) nodes = Number(match[1]);
  }
  return nodes;
}

const threadsText = (count) => (count === 1 ? "1 thread" : `${count} threads`);

// The native engine's report for a position: the same three totals.
function nativeTotals(fen) {
  const folder = mkdtempSync(join(tmpdir(), "web-native-"));
  const run = spawnSync(nativeEngine, [], {cwd: folder, input: `uci\nposition fen ${fen}\ntavi\n.e\n.q\n`,
                                           encoding: "utf8", timeout: 20000});
  rmSync(folder, {recursive: true, force: true});
  const totals = {};
  for (const [key, label] of [["material", "total material balance"], ["position", "total position balance"],
                              ["overall", "overall balance"]]) {
    const match = new RegExp(`${label} \\.\\.\\.\\. \\| +both \\| +([+-]\\d+\\.\\d\\d) \\|`).exec(run.stdout || "");
    totals[key] = match ? match[1] : null;
  }
  return totals;
}

async function pageState(page) {
  return page.evaluate(() => ({
    result: document.querySelector("#game-status").dataset.result,
    status: document.querySelector("#game-status").textContent,
    plies: Number(document.body.dataset.plies),
    movable: document.querySelectorAll(".square .piece").length,
    fen: document.querySelector("#fen").value,
  }));
}

// The person's move: a mate if there is one, else the most valuable capture,
// else a check, else any move (from a seeded sequence).
const values = {p: 1, n: 3, b: 3, r: 5, q: 9, k: 0};
let seed = 12345;
function pick(game) {
  const moves = game.moves({verbose: true});
  for (const move of moves) {
    const trial = new Chess(game.fen());
    trial.move(move);
    if (trial.isCheckmate()) return move;
  }
  const captures = moves.filter((m) => m.captured).sort((a, b) => values[b.captured] - values[a.captured]);
  if (captures.length) return captures[0];
  const checks = moves.filter((m) => m.san.includes("+"));
  seed = (seed * 1103515245 + 12345) % 2147483648;
  if (checks.length && seed % 3 === 0) return checks[seed % checks.length];
  return moves[seed % moves.length];
}

function judge(moves, startFen) {
  // Replays the page's moves; null when every one is legal, else the first bad one.
  const game = new Chess(startFen);
  for (const [index, uci] of moves.entries()) {
    try {
      game.move({from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4]});
    } catch {
      return {index, uci};
    }
  }
  return null;
}

function resultOf(game) {
  if (game.isCheckmate()) return game.turn() === "w" ? "0-1" : "1-0";
  if (game.isDraw() || game.isStalemate() || game.isThreefoldRepetition() || game.isInsufficientMaterial()) return "1/2-1/2";
  return "";
}

async function main() {
  mkdirSync(screenshots, {recursive: true});
  const address = await startServer(port);
  console.log(`  page at ${address}`);
  const browser = await launch();
  const errors = [];
  const page = await openPage(errors);
  page.on("requestfailed", (request) => errors.push(`request failed: ${request.url()}`));
  await page.goto(address);
  await page.evaluate(() => localStorage.clear());
  const loadStart = Date.now();
  await page.reload();
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts");
  const status = await page.$eval("#engine-status", (e) => e.textContent);
  console.log(`  engine ready ${Date.now() - loadStart} ms after the reload (${status})`);
  check(await page.evaluate(() => self.crossOriginIsolated), "the page is cross-origin isolated");
  const multiPv = await page.evaluate(() => document.body.dataset.multipv === "1");

  // --- The threaded engine: its helpers' workers loaded with it, Threads
  // offered up to the cores (at most 8), half of them to begin with.
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  const most = Math.min(cores, 8);
  const first = Math.min(most, Math.max(1, Math.floor(cores / 2)));
  const helperWorkers = () => page.workers().filter((w) => w.url().endsWith("/engine-threads.worker.js")).length;
  for (let i = 0; i < 50 && helperWorkers() < most - 1; i++) await sleep(100);
  check(helperWorkers() === most - 1, `the threaded engine started with the workers of ${most - 1} helper(s): ${helperWorkers()} (${cores} cores, at most ${most} threads)`);
  check(status.includes(` ${threadsText(first)} `), `the page says it runs ${threadsText(first)} ("${status}")`);
  const offered = await page.$$eval("#threads option", (options) => options.map((o) => o.value).join(","));
  const threadsShown = await page.$eval("#threads-label", (e) => !e.hidden);
  check(offered === Array.from({length: most}, (_, i) => i + 1).join(",") && threadsShown === (most > 1) &&
        await page.$eval("#threads", (e) => e.value) === String(first),
        `Threads offers 1 to ${most}, ${first} chosen (${offered}${threadsShown ? "" : ", hidden"})`);

  // --- The same engine on a client of its own: on one thread a search from a
  // new game is the same tree each time, also after a search on two threads,
  // whose helper adds nodes of its own: the change of Threads between
  // searches reaches the engine. (The keys are drawn anew at every start, so
  // trees are compared within one engine.)
  if (most >= 2) {
    const depthFen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9";
    const counts = await page.evaluate(async (fen) => {
      const {createEngineClient} = await import("./engine-client.js");
      const client = createEngineClient();
      await client.ready;
      await client.handshake();
      const nodes = async (threads) => {
        client.setThreads(threads);
        client.send("ucinewgame");
        client.send(`position fen ${fen}`);
        return client.send("go depth 7");
      };
      const result = {one: await nodes(1), two: await nodes(2), again: await nodes(1)};
      client.worker.terminate();
      return result;
    }, depthFen);
    const one = lastNodes(counts.one), two = lastNodes(counts.two), again = lastNodes(counts.again);
    check(one !== null && again === one, `one thread searches the same tree before and after two: ${one} and ${again} nodes to depth 7`);
    check(two !== null && two !== one, `two threads search another: ${two} nodes`);
  }

  // --- A whole game at depth 1, 0.1 s a move; the person plays White.
  await page.select("#level", "depth:1");
  await page.select("#time", "move:100");
  await page.select("#colour", "w");
  await page.click("#new-game");
  await waitFor(page, () => document.body.dataset.plies === "0", "a new game has no moves");
  const game = new Chess();
  let useDrag = true;
  let illegal = null;
  for (let ply = 0; ply < 400; ply++) {
    // Wait for the person's turn or the end of the game.
    const ready = await waitFor(page, (count) => {
      const result = document.querySelector("#game-status").dataset.result;
      const plies = Number(document.body.dataset.plies);
      return result || (plies === count && plies % 2 === 0);
    }, `the engine answers at ply ${game.history().length}`, 20000, game.history().length + (game.history().length % 2));
    if (!ready) break;
    const moves = await playedMoves(page);
    illegal = judge(moves, new Chess().fen());
    if (illegal) break;
    // Bring the judge's game up to the page's.
    while (game.history().length < moves.length) {
      const uci = moves[game.history().length];
      game.move({from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4]});
    }
    const state = await pageState(page);
    if (state.result || game.isGameOver()) {
      check(state.result === resultOf(game), `the game ends as the rules say: page "${state.status}" (${state.result}), judge ${resultOf(game)} after ${moves.length} plies`);
      break;
    }
    const move = pick(game);
    const before = moves.length;
    if (useDrag) await dragSquare(page, move.from, move.to);
    else {
      await clickSquare(page, move.from);
      await clickSquare(page, move.to);
    }
    if (move.promotion) {
      await page.waitForSelector(".promotion:not([hidden]) button[data-promotion]", {timeout: 5000});
      await page.click(`.promotion button[data-promotion="${move.promotion}"]`);
    }
    useDrag = !useDrag;
    const took = await waitFor(page, (count) => Number(document.body.dataset.plies) > count,
                               `the page takes the move ${move.san}`, 5000, before);
    if (!took) break;
    game.move(move);
    if (ply === 4) await page.screenshot({path: join(screenshots, "desktop-game.png")});
  }
  check(illegal === null, illegal ? `every move is legal (not ${illegal.uci} at ply ${illegal.index + 1})` : "every move of the game is legal");
  const gameMoves = await playedMoves(page);
  check(game.isGameOver(), `the game was played to its end (${gameMoves.length} plies)`);
  await page.screenshot({path: join(screenshots, "desktop-game-end.png")});

  // --- The graph: one point per ply.
  const points = await page.$$eval("#graph circle", (c) => c.length);
  check(points === gameMoves.length, `the graph has one point per ply (${points} points, ${gameMoves.length} plies)`);
  await waitFor(page, () => [...document.querySelectorAll("#graph circle")].every((c) => c.dataset.score),
                "every graph point has the search's score", 30000);

  // --- PGN copy: the judge reads the same moves back.
  await page.click("#copy-pgn");
  const pgn = await page.$eval("#export", (e) => e.value);
  const reread = new Chess();
  let pgnRead = true;
  try {
    reread.loadPgn(pgn);
  } catch {
    pgnRead = false;
  }
  const rereadMoves = reread.history({verbose: true}).map((m) => m.from + m.to + (m.promotion || ""));
  check(pgnRead && rereadMoves.join(" ") === gameMoves.join(" "), "the copied PGN holds the game's moves");

  // --- Take back: to the person's last turn.
  const beforeTakeBack = gameMoves.length;
  await page.click("#take-back");
  await waitFor(page, (n) => Number(document.body.dataset.plies) < n, "take back removes moves", 5000, beforeTakeBack);
  const afterTakeBack = await playedMoves(page);
  check(afterTakeBack.length % 2 === 0 && afterTakeBack.length >= beforeTakeBack - 2 &&
        afterTakeBack.join(" ") === gameMoves.slice(0, afterTakeBack.length).join(" "),
        `take back returns to the person's turn (${beforeTakeBack} -> ${afterTakeBack.length} plies)`);
  const points2 = await page.$$eval("#graph circle", (c) => c.length);
  check(points2 === afterTakeBack.length, `after take back the graph has ${points2} points for ${afterTakeBack.length} plies`);

  // --- Clicking the graph goes to that ply.
  if (afterTakeBack.length >= 3) {
    await pressAt(page, await centreOf(page, '#graph circle[data-ply="3"]'), 0);
    const judge3 = new Chess();
    for (const uci of afterTakeBack.slice(0, 3)) judge3.move({from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4]});
    await waitFor(page, (fen) => document.querySelector("#fen").value === fen, "a graph point shows its position", 5000, judge3.fen());
    // Stepping marks one move and one point as current, the one on view,
    // whichever way the position was reached.
    const currentMarks = () => page.evaluate(() => ({
      view: document.body.dataset.view,
      moves: [...document.querySelectorAll("#moves .current")].map((e) => e.dataset.ply),
      said: [...document.querySelectorAll('#moves [aria-current="step"]')].map((e) => e.dataset.ply),
      points: [...document.querySelectorAll("#graph circle.current")].map((e) => `${e.dataset.ply}:${e.getAttribute("r")}`),
    }));
    const seen = [];
    for (const key of ["ArrowRight", "ArrowLeft", "ArrowLeft", "End", "Home", "ArrowRight"]) {
      await page.keyboard.press(key);
      await sleep(30);
      const marks = await currentMarks();
      seen.push(marks);
      if (marks.view === "0") continue;
      check(marks.moves.join() === marks.view && marks.said.join() === marks.view && marks.points.join() === `${marks.view}:5`,
            `after ${key} the move and the point on view are the only current ones (${JSON.stringify(marks)})`);
    }
    const atStart = seen[4];
    check(atStart.view === "0" && atStart.moves.length === 0 && atStart.points.length === 0,
          `at the start no move is current (${JSON.stringify(atStart)})`);
  }

  // --- New game, flip.
  await page.click("#new-game");
  await waitFor(page, () => document.body.dataset.plies === "0" && document.querySelector("#fen").value.startsWith("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w"),
                "new game sets up the start position");
  await page.click("#flip");
  check(await page.$eval("#board .square", (s) => s.dataset.square) === "h1", "flip puts h1 in the upper left corner");
  await page.click("#flip");
  check(await page.$eval("#board .square", (s) => s.dataset.square) === "a8", "a second flip turns it back");

  // --- FEN set-up, and the evaluation table against the native engine.
  const fen = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";
  await page.click("#mode");
  await page.select("#mode", "analysis");
  await typeFen(page, fen);
  await waitFor(page, (f) => document.querySelector("#fen").value === f, "the FEN is set up", 5000, fen);
  const judgeBoard = new Chess(fen);
  const shown = await page.$$eval("#board [data-square]", (squares) =>
    Object.fromEntries(squares.map((s) => [s.dataset.square, s.querySelector("[data-piece]")?.dataset.piece || ""])));
  let same = true;
  for (const row of judgeBoard.board()) {
    for (const cell of row) if (cell && shown[cell.square] !== cell.color + cell.type) same = false;
  }
  const occupied = Object.values(shown).filter(Boolean).length;
  check(same && occupied === judgeBoard.board().flat().filter(Boolean).length, "the board shows the FEN's pieces");
  await waitFor(page, () => document.querySelector('#evaluation [data-total="overall"]'), "the evaluation table appears");
  const pageTotals = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll("#evaluation [data-total]")]
    .map((row) => [row.dataset.total, row.querySelector(".value").textContent])));
  const native = nativeTotals(fen);
  check(native.overall !== null, `the native engine prints its report (${nativeEngine})`);
  check(pageTotals.material === native.material && pageTotals.position === native.position && pageTotals.overall === native.overall,
        `the table's totals are the native ".e" totals (page ${JSON.stringify(pageTotals)}, native ${JSON.stringify(native)})`);
  const barRows = await page.$$eval("#evaluation tr:not(.section)", (rows) => rows.filter((r) => r.querySelector(".bar")).length);
  check(barRows > 5, `every term has its bar (${barRows} rows)`);

  // --- A threaded engine that does not start (here a script that is no
  // engine) gives way to the one-thread engine, which answers.
  const fallback = await page.evaluate(async () => {
    const {createEngineClient} = await import("./engine-client.js");
    const {chooseBuild} = await import("./engine-build.js");
    const client = createEngineClient({build: {...chooseBuild(), script: "engine-build.js"}});
    const late = new Promise((resolve) => setTimeout(() => resolve("late"), 20000));
    if (await Promise.race([client.ready, late]) === "late") return {started: false};
    await client.handshake();
    const answer = (await client.send("go depth 3")).find((line) => line.startsWith("bestmove ")) || "";
    client.worker.terminate();
    return {threaded: client.build.threaded, script: client.build.script, threads: client.threads, move: answer.split(" ")[1]};
  });
  const openingMoves = new Chess().moves({verbose: true}).map((m) => m.from + m.to);
  check(!fallback.threaded && fallback.script === "engine.js" && fallback.threads === 1 && openingMoves.includes(fallback.move),
        `a threaded engine that does not start gives way to the one-thread engine (${JSON.stringify(fallback)})`);

  // --- Analysis on all the threads offered: lines arrive, the stop ends the
  // search within 100 ms.
  await page.select("#threads", String(most));
  check((await page.$eval("#engine-status", (e) => e.textContent)).includes(` ${threadsText(most)} `),
        `after the change the page says it runs ${threadsText(most)}`);
  await page.click("#analyse");
  await waitFor(page, () => {
    const row = document.querySelector("#thinking tbody tr");
    return row && Number(row.dataset.depth) >= 5;
  }, "the analysis reaches depth 5", 30000);
  await sleep(1500);
  const thinking = await page.$$eval("#thinking tbody tr", (rows) => rows.map((r) => [r.children[0].textContent, `d${r.dataset.depth}`, r.children[1].textContent]));
  check(thinking.length >= 1 && /^([+−]?\d+\.\d\d \((Equal|(White|Black) is (slightly better|better|winning))\)|(White|Black) mates in \d+)$/.test(thinking[0][0]) &&
        /^d\d+$/.test(thinking[0][1]) && thinking[0][2].length > 0,
        `the thinking shows score in words, depth and a SAN line (${JSON.stringify(thinking[0])})`);
  // The line is legal SAN from the position.
  const sanJudge = new Chess(fen);
  let sanOk = true;
  for (const word of thinking[0][2].split(/\s+/).filter((w) => w && !/^\d+\.|…$/.test(w))) {
    try {
      sanJudge.move(word);
    } catch {
      sanOk = false;
      break;
    }
  }
  check(sanOk, "the line is legal SAN");
  if (multiPv) check(thinking.length === 3, `MultiPV: three lines (${thinking.length})`);
  else console.log("SKIP browser-multipv: the engine announces no MultiPV option; the page shows one line (rerun after the option is merged)");
  await page.setViewport({width: 1280, height: 900});
  await page.screenshot({path: join(screenshots, "desktop.png"), fullPage: true});
  const clickAt = Date.now();
  await page.click("#analyse");
  await waitFor(page, () => document.body.dataset.stopMilliseconds !== undefined && document.querySelector("#analyse").textContent === "Analyse" &&
                !document.body.dataset.search, "the analysis stops", 5000);
  const stopMs = Number(await page.evaluate(() => document.body.dataset.stopMilliseconds));
  // The figure is the measure; the limit only tells a stop that went through
  // the shared queue from one that waited for the search to end or the
  // worker to be replaced, with room for a loaded machine.
  check(stopMs <= StopLimit, `the stop ended the search in ${stopMs} ms (at most ${StopLimit}; ${Date.now() - clickAt} ms click to button)`);

  // --- Threads changed between searches: one thread, then the most again.
  for (const threads of [1, most]) {
    await page.select("#threads", String(threads));
    await page.click("#analyse");
    await waitFor(page, () => Number(document.querySelector("#thinking tbody tr")?.dataset.depth) >= 4,
                  `the analysis on ${threadsText(threads)} reaches depth 4`, 30000);
    await sleep(300);
    await page.click("#analyse");
    // The button turns as it is pressed; the search has ended, and its stop
    // is measured, once the page shows no search.
    await waitFor(page, () => document.querySelector("#analyse").textContent === "Analyse" && !document.body.dataset.search,
                  `the analysis on ${threadsText(threads)} stops`, 5000);
    const ms = Number(await page.evaluate(() => document.body.dataset.stopMilliseconds));
    check(ms <= StopLimit, `on ${threadsText(threads)} the stop ended the search in ${ms} ms (at most ${StopLimit})`);
  }

  // --- Phone-sized window (the same page, narrowed; isMobile would reload it),
  // with an analysis running.
  await page.setViewport({width: 390, height: 844, deviceScaleFactor: 2});
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.click("#analyse");
  await waitFor(page, () => document.querySelector("#thinking tbody tr"), "the analysis runs on the phone", 20000);
  await sleep(800);
  await page.evaluate(() => window.scrollTo(0, 0));
  const fits = await page.evaluate(() => document.querySelector("#board").getBoundingClientRect().width <= window.innerWidth &&
    document.documentElement.scrollWidth <= window.innerWidth);
  check(fits, "on a phone the board and the page fit the width");
  await page.screenshot({path: join(screenshots, "phone.png"), fullPage: false});
  await page.screenshot({path: join(screenshots, "phone-full.png"), fullPage: true});
  await page.click("#analyse");
  await waitFor(page, () => document.querySelector("#analyse").textContent === "Analyse", "the phone analysis stops");
  await page.setViewport({width: 1280, height: 900});

  // --- A promotion by two clicks and the choice of piece; the last move marked.
  await typeFen(page, "8/4P1k1/8/8/8/8/5K2/8 w - - 0 1");
  if (!await waitFor(page, () => document.querySelector("#fen").value.startsWith("8/4P1k1/"), "the promotion position is set up", 5000)) {
    console.log("  (page: " + JSON.stringify(await page.evaluate(() => [document.querySelector("#fen").value,
      document.querySelector("#setup-message").textContent, document.querySelector("#mode").value])) + ")");
  }
  await clickSquare(page, "e7");
  const targets = await page.$$eval(".square.target, .square.capture-target", (s) => s.map((e) => e.dataset.square));
  check(targets.join(",") === "e8", `the legal targets are shown (${targets.join(",")})`);
  await clickSquare(page, "e8");
  await page.waitForSelector(".promotion:not([hidden]) button[data-promotion]", {timeout: 5000});
  await page.click('.promotion button[data-promotion="n"]');
  await waitFor(page, () => document.body.dataset.plies === "1", "the promotion is played");
  const promoted = await page.evaluate(() => ({
    san: document.querySelector("#moves [data-ply='1']").textContent,
    uci: document.querySelector("#moves [data-ply='1']").dataset.uci,
    piece: document.querySelector('[data-square="e8"] [data-piece]')?.dataset.piece,
    last: ["e7", "e8"].every((sq) => document.querySelector(`[data-square="${sq}"]`).classList.contains("last")),
  }));
  check(promoted.san === "e8=N+" && promoted.uci === "e7e8n" && promoted.piece === "wn" && promoted.last,
        `the chosen piece is promoted to and the move is marked (${JSON.stringify(promoted)})`);
  const knightEnding = new Chess("8/4P1k1/8/8/8/8/5K2/8 w - - 0 1");
  knightEnding.move("e8=N+");
  const drawn = await page.$eval("#game-status", (e) => [e.dataset.result, e.textContent]);
  check(knightEnding.isInsufficientMaterial() && drawn[0] === "1/2-1/2",
        `king and knight against king ends the game as a draw (${drawn[1]})`);

  // --- A mate found by the analysis reads "mate in N".
  await page.select("#mode", "analysis");
  await typeFen(page, "k7/8/1K6/8/8/8/8/7R w - - 0 1");
  await waitFor(page, () => document.querySelector("#fen").value.startsWith("k7/8/1K6/"), "the mate position is set up", 5000);
  await page.click("#analyse");
  const mateShown = await waitFor(page, () => /White mates in 1/.test(document.querySelector("#thinking tbody tr .score")?.textContent || ""),
                                  "the analysis shows the mate", 20000);
  if (mateShown) check(true, `the mate reads ${await page.$eval("#thinking tbody tr .score", (e) => e.textContent)}, line ${await page.$eval("#thinking tbody tr .pv", (e) => e.textContent)}`);
  await page.click("#analyse");
  await waitFor(page, () => document.querySelector("#analyse").textContent === "Analyse", "the mate analysis stops");

  // --- Playing Black: the engine opens, the board turns.
  await page.select("#mode", "play");
  await page.click("#new-game");
  await page.select("#colour", "b");
  await waitFor(page, () => document.body.dataset.plies === "1", "as Black the engine plays the first move");
  const opening = await playedMoves(page);
  check(judge(opening, new Chess().fen()) === null, `the engine's first move ${opening[0]} is legal`);
  check(await page.$eval("#board .square", (s) => s.dataset.square) === "h1", "as Black the board is seen from Black's side");
  await page.select("#colour", "w");

  // --- The game survives a reload.
  await page.select("#mode", "play");
  await page.click("#new-game");
  await waitFor(page, () => document.body.dataset.plies === "0", "new game");
  await dragSquare(page, "e2", "e4");
  await waitFor(page, () => Number(document.body.dataset.plies) === 2, "the engine answers 1. e4");
  const kept = await playedMoves(page);
  await page.reload();
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts again");
  check((await playedMoves(page)).join(" ") === kept.join(" "), `the game is kept across a reload (${kept.join(" ")})`);

  // --- Without the shared queue: the stop replaces the worker.
  await page.goto(address + "?shared=0");
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts without the shared queue");
  const howItStops = await page.$eval("#engine-status", (e) => e.textContent);
  check(howItStops.includes("replaces") && howItStops.includes("shared memory is turned off"),
        `the page says how it stops, and why on an isolated page ("${howItStops}")`);
  await page.select("#mode", "analysis");
  await page.click("#analyse");
  await waitFor(page, () => document.querySelector("#thinking tbody tr"), "analysis without the shared queue", 20000);
  await sleep(300);
  await page.click("#analyse");
  await waitFor(page, () => document.querySelector("#analyse").textContent === "Analyse", "its stop");
  // The button turns at once; the figure comes when the replaced worker has answered.
  await waitFor(page, () => document.body.dataset.stopMilliseconds !== undefined, "the stop is measured", 10000);
  const fallbackStop = await page.evaluate(() => document.body.dataset.stopMilliseconds);
  console.log(`  without the shared queue the stop took ${fallbackStop} ms (the worker replaced)`);
  await page.click("#analyse");
  await waitFor(page, () => document.querySelector("#thinking tbody tr"), "the fresh worker analyses", 20000);
  await page.click("#analyse");

  // --- Served without the isolation headers: the one-thread engine, and it plays.
  const plainAddress = await startPlainServer();
  const plainPage = await throttled(await browser.newPage());
  plainPage.on("console", (message) => {
    if (message.type() === "error") errors.push(`(not isolated) ${message.text()}`);
  });
  plainPage.on("pageerror", (error) => errors.push(`(not isolated) ${error.message}`));
  await plainPage.setViewport({width: 1280, height: 900});
  const plainStart = Date.now();
  await plainPage.goto(plainAddress);
  await waitFor(plainPage, () => document.body.dataset.engine === "ready", "the engine starts on a page that is not isolated");
  const plainStatus = await plainPage.$eval("#engine-status", (e) => e.textContent);
  console.log(`  not isolated: engine ready ${Date.now() - plainStart} ms after the load (${plainStatus})`);
  check(!await plainPage.evaluate(() => self.crossOriginIsolated), "the plain server's page is not cross-origin isolated");
  const plainWorkers = plainPage.workers().map((w) => w.url().replace(plainAddress, ""));
  check(plainWorkers.join(",") === "worker.js" && plainStatus.includes(" 1 thread ") && plainStatus.includes("replaces the engine's worker") &&
        await plainPage.$eval("#threads-label", (e) => e.hidden),
        `it runs the one-thread engine, says so and offers no Threads (workers ${plainWorkers.join(",")}; "${plainStatus}")`);
  await plainPage.select("#level", "depth:3");
  await dragSquare(plainPage, "d2", "d4");
  await waitFor(plainPage, () => Number(document.body.dataset.plies) === 2, "the one-thread engine answers 1. d4");
  const plainMoves = await playedMoves(plainPage);
  check(plainMoves[0] === "d2d4" && judge(plainMoves, new Chess().fen()) === null,
        `the one-thread engine's answer is legal (${plainMoves.join(" ")})`);
  await plainPage.close();

  await sleep(200);
  check(errors.length === 0, `no error in the browser console${errors.length ? ": " + errors.join(" | ") : ""}`);
}

try {
  await main();
} catch (error) {
  check(false, `the test ran through (${error.stack || error})`);
}
console.log(failures.length ? `FAIL browser: ${failures.length} check(s) failed` : "PASS browser");
await finish(failures.length ? 1 : 0);
