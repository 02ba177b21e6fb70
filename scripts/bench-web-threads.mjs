// bench-web-threads.mjs - the page's threaded engine in headless Chromium
// beside the native engine: a fixed analysis of five positions, ten seconds
// each, on 1, 2 and 4 threads, with a cleared table before each. Prints the
// nodes per second, the depth reached in each position and each count's
// speed against one thread, for both engines from the same run (one search
// in the browser, then the same natively, in turn), and whether any search
// grew the engine's memory. A benchmark, not a test: the figures depend on
// the machine and its load.
//
//   node scripts/bench-web-threads.mjs [--seconds S] [--threads 1,2,4] [--positions N] [--native PATH]
// Needs build/wasm/web (cmake --workflow --preset wasm), the native engine
// (build/release/engine) and web/node_modules (npm ci in web/).
import {spawn} from "node:child_process";
import {existsSync, mkdtempSync, rmSync} from "node:fs";
import {createRequire} from "node:module";
import {tmpdir} from "node:os";
import {dirname, join, resolve} from "node:path";
import {fileURLToPath} from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(join(root, "web/package.json"));

// An opening, a middlegame with both castlings, a rook ending, promotions on
// both sides and a quiet middlegame: some of the bench positions.
const Positions = [
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
  "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
  "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9",
];

function usage(code) {
  console.log("usage: node scripts/bench-web-threads.mjs [--seconds S] [--threads 1,2,4] [--positions N] [--native PATH]");
  console.log("Analyses N (default 5) positions for S (default 10) seconds each with every thread count, in");
  console.log("headless Chromium (the page's threaded engine) and natively, and prints nodes/s, depths and");
  console.log("the speed-ups against one thread.");
  process.exit(code);
}

const options = {seconds: 10, threads: [1, 2, 4], positions: Positions.length,
                 native: join(root, "build/release/engine"), chromium: process.env.CHROMIUM || "/usr/bin/chromium"};
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i++) {
  const value = args[i + 1];
  if (args[i] === "--seconds" && value) options.seconds = Number(args[++i]);
  else if (args[i] === "--threads" && value) options.threads = args[++i].split(",").map(Number);
  else if (args[i] === "--positions" && value) options.positions = Math.min(Positions.length, Number(args[++i]));
  else if (args[i] === "--native" && value) options.native = resolve(args[++i]);
  else usage(args[i] === "--help" ? 0 : 2);
}
const positions = Positions.slice(0, options.positions);
const movetime = Math.round(options.seconds * 1000);
for (const [path, what] of [[join(root, "build/wasm/web/engine-threads.wasm"), "the page (cmake --workflow --preset wasm)"],
                            [options.native, "the native engine (cmake --workflow --preset release)"],
                            [join(root, "web/node_modules/puppeteer-core"), "puppeteer-core (npm ci in web/)"]]) {
  if (!existsSync(path)) {
    console.error(`bench-web-threads: ${path} is missing: build ${what} first`);
    process.exit(2);
  }
}

// What a search printed: the nodes and time of its last report, and the
// deepest iteration it completed (a line with an exact score).
function summarise(lines) {
  let nodes = 0, time = 0, depth = 0;
  for (const line of lines) {
    const n = / nodes (\d+)/.exec(line), t = / time (\d+)/.exec(line);
    if (n && t) {
      nodes = Number(n[1]);
      time = Number(t[1]);
    }
    const d = /^info depth (\d+) .* pv /.exec(line);
    if (d && !/ (lower|upper)bound /.test(line)) depth = Math.max(depth, Number(d[1]));
  }
  return {nodes, time, depth};
}

// The native engine, one process for the whole run, fed a line at a time.
function startNative() {
  const folder = mkdtempSync(join(tmpdir(), "bench-web-threads-"));
  const child = spawn(options.native, [], {cwd: folder, stdio: ["pipe", "pipe", "inherit"]});
  let buffer = "", lines = [], waiting = null;
  child.stdout.on("data", (chunk) => {
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf("\n")) >= 0) {
      const line = buffer.slice(0, end);
      buffer = buffer.slice(end + 1);
      lines.push(line);
      if (waiting && waiting.test(line)) {
        const done = waiting;
        waiting = null;
        done.resolve(lines);
        lines = [];
      }
    }
  });
  const until = (text, pattern) => new Promise((resolveLines) => {
    lines = [];
    waiting = {test: (line) => pattern.test(line), resolve: resolveLines};
    child.stdin.write(text);
  });
  return {
    until,
    search: async (threads, fen) => {
      await until(`setoption name Threads value ${threads}\nsetoption name Clear Hash\nposition fen ${fen}\nisready\n`, /^readyok$/);
      return summarise(await until(`go movetime ${movetime}\n`, /^bestmove /));
    },
    quit: () => {
      child.stdin.end("quit\n");
      rmSync(folder, {recursive: true, force: true});
    },
  };
}

// The page's own engine client, a second one beside the page's, on the
// threaded build; the page itself stays idle.
async function startBrowser() {
  const puppeteer = require("puppeteer-core");
  const port = 19000 + (process.pid % 1000);
  const server = spawn(process.execPath, [join(root, "web/serve.mjs"), join(root, "build/wasm/web"), String(port)],
                       {stdio: ["ignore", "pipe", "inherit"]});
  await new Promise((ready) => server.stdout.on("data", (chunk) => /serving /.test(String(chunk)) && ready()));
  const browser = await puppeteer.launch({executablePath: options.chromium, headless: true,
                                          args: ["--no-sandbox", "--disable-gpu", "--no-first-run"]});
  const page = await browser.newPage();
  const errors = [];
  page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
  page.on("pageerror", (error) => errors.push(error.message));
  // The page offers no more threads than the browser reports cores: a
  // smaller machine is told of enough for the counts measured.
  const most = Math.max(...options.threads);
  await page.evaluateOnNewDocument((most) => {
    if (navigator.hardwareConcurrency < most) Object.defineProperty(navigator, "hardwareConcurrency", {get: () => most});
  }, most);
  await page.goto(`http://127.0.0.1:${port}/`);
  await page.waitForFunction(() => document.body.dataset.engine === "ready", {timeout: 60000});
  const started = await page.evaluate(async () => {
    const {createEngineClient} = await import("./engine-client.js");
    const begun = performance.now();
    const client = createEngineClient();
    await client.ready;
    await client.handshake();
    window.benchEngine = client;
    return {threaded: client.build.threaded, maxThreads: client.build.maxThreads, cores: navigator.hardwareConcurrency,
            readyMilliseconds: Math.round(performance.now() - begun), loadMilliseconds: Math.round(client.loadMilliseconds)};
  });
  return {
    started,
    errors,
    search: (threads, fen, movetime) => page.evaluate(async (threads, fen, movetime) => {
      const client = window.benchEngine;
      client.setThreads(threads);
      client.send("setoption name Clear Hash");
      await client.send(`position fen ${fen}`);
      const before = client.memoryBytes;
      const lines = await client.send(`go movetime ${movetime}`);
      return {lines, before, after: client.memoryBytes, threads: client.threads};
    }, threads, fen, movetime),
    close: async () => {
      await browser.close();
      server.kill("SIGTERM");
    },
  };
}

const browser = await startBrowser();
const native = startNative();
await native.until("uci\n", /^uciok$/);
console.log(`fixed analysis: ${positions.length} positions, ${options.seconds} s each, a cleared 32 MB table before each`);
console.log(`browser: threaded build ${browser.started.threaded ? "loaded" : "NOT loaded"}, ` +
            `${browser.started.cores} cores reported, Threads up to ${browser.started.maxThreads}, ` +
            `engine ready in ${browser.started.readyMilliseconds} ms (${browser.started.loadMilliseconds} ms to load)`);
const results = [];
const grown = [];
let memoryBytes = 0;
for (const threads of options.threads) {
  const row = {threads, browser: {nodes: 0, time: 0, depths: []}, native: {nodes: 0, time: 0, depths: []}};
  for (const fen of positions) {
    const page = await browser.search(threads, fen, movetime);
    if (page.threads !== threads) console.log(`  (the page ran ${page.threads} threads, not ${threads})`);
    memoryBytes = page.after;
    if (page.after !== page.before) grown.push(`${threads} threads, ${fen}: ${page.before} -> ${page.after} bytes`);
    const b = summarise(page.lines);
    const n = await native.search(threads, fen);
    for (const [side, s] of [["browser", b], ["native", n]]) {
      row[side].nodes += s.nodes;
      row[side].time += s.time;
      row[side].depths.push(s.depth);
    }
  }
  results.push(row);
  const nps = (s) => Math.round((s.nodes * 1000) / Math.max(1, s.time));
  const base = results[0];
  const line = (side) => `${String(nps(row[side])).padStart(10)} ${(nps(row[side]) / nps(base[side])).toFixed(2).padStart(6)}` +
                         `  ${row[side].depths.join(" ").padEnd(16)}`;
  if (results.length === 1) console.log("threads   browser nodes/s  ratio  depths         native nodes/s  ratio  depths");
  console.log(`${String(threads).padStart(7)} ${line("browser")} ${line("native")}`);
}
console.log(grown.length ? `memory grew during ${grown.length} search(es): ${grown.join("; ")}`
                         : `memory: ${(memoryBytes / 1048576).toFixed(0)} MB, grown by no search`);
if (browser.errors.length) console.log(`browser console errors: ${browser.errors.join(" | ")}`);
native.quit();
await browser.close();
