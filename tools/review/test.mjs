// test.mjs - the review tool end to end, through the built engine: the same
// output however the work is split (jobs, shards and merge); the marks where
// the page's review puts them, read back by chess.js; a run killed and
// resumed; an engine that dies; games that cannot be read; the summary.
//   node --test tools/review/test.mjs   (REVIEW_ENGINE: the engine, default build/release/engine)
import test from "node:test";
import assert from "node:assert/strict";
import {spawn, spawnSync} from "node:child_process";
import {existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from "node:fs";
import {tmpdir} from "node:os";
import {dirname, join, resolve} from "node:path";
import {fileURLToPath} from "node:url";
import {createInterface} from "node:readline";
import {createSession} from "../../web/page/engine-session.js";
import {entryFromSearch, newReview, nextPly, planReview, recordEntry} from "../../web/page/review-core.js";
import {parsePgn} from "../../web/page/pgn.js";
import {EngineSeed} from "./engine.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
const {Chess} = await import(join(root, "web/node_modules/chess.js/dist/esm/chess.js"));
const engine = process.env.REVIEW_ENGINE || join(root, "build/release/engine");
const tool = join(here, "review");
const games = join(here, "test-games.pgn");
const bad = join(here, "test-bad.pgn");
const Nodes = 6000;
const work = mkdtempSync(join(tmpdir(), "review-test-"));
const out = (name) => join(work, name);
test.after(() => rmSync(work, {recursive: true, force: true}));

// The tool's engines keep their logs in a temporary folder: the test's own,
// so that what a killed run leaves there goes with it.
const env = {...process.env, TMPDIR: work};
function review(args) {
  const run = spawnSync(process.execPath, [tool, ...args], {encoding: "utf8", env});
  return {status: run.status, stdout: run.stdout, stderr: run.stderr};
}
const base = ["--nodes", String(Nodes), "--engine", engine, "--quiet"];
const blocksOf = (text) => text.split(/\n\n(?=\[Event )/);

let whole = null;
function unsplit() {
  if (whole) return whole;
  const run = review([...base, "--jobs", "1", games, "-o", out("whole.pgn")]);
  assert.equal(run.status, 0, run.stderr);
  whole = readFileSync(out("whole.pgn"), "utf8");
  return whole;
}

test("the output is the same with one job, three jobs, and three shards merged", () => {
  const expected = unsplit();
  assert.equal((expected.match(/^\[ReviewGame /gm) || []).length, 8);
  const jobs = review([...base, "--jobs", "3", games, "-o", out("jobs.pgn")]);
  assert.equal(jobs.status, 0, jobs.stderr);
  assert.equal(readFileSync(out("jobs.pgn"), "utf8"), expected, "three jobs");
  for (let k = 0; k < 3; k++) {
    const shard = review([...base, "--jobs", "2", "--shard", `${k}/3`, games, "-o", out(`shard${k}.pgn`)]);
    assert.equal(shard.status, 0, shard.stderr);
  }
  const merged = review(["merge", out("shard2.pgn"), out("shard0.pgn"), out("shard1.pgn"), "-o", out("merged.pgn")]);
  assert.equal(merged.status, 0, merged.stderr);
  assert.equal(readFileSync(out("merged.pgn"), "utf8"), expected, "merged shards");
  // Standard output without -o holds the same games.
  const plain = review([...base, "--jobs", "2", games]);
  assert.equal(plain.stdout, expected);
});

// The engine driven as the page drives it, with its own pipe: the page's
// session (engine-session.js) reads each search's recorded lines, and the
// review advances as the page's runReview does.
async function pageReview(target) {
  // The same seed of hash keys as the tool gives its engines.
  const child = spawn(engine, [], {stdio: ["pipe", "pipe", "inherit"], cwd: work, env: {...process.env, MAROLITH_QV_SEED: EngineSeed}});
  const lines = createInterface({input: child.stdout});
  let waiting = null;
  let collected = [];
  lines.on("line", (line) => {
    collected.push(line);
    if (waiting && waiting.until(line)) {
      const done = waiting;
      waiting = null;
      done.resolve(collected);
      collected = [];
    }
  });
  const ask = (text, until) => new Promise((resolve) => {
    collected = [];
    waiting = {until, resolve};
    child.stdin.write(text + "\n");
  });
  await ask("uci", (line) => line === "uciok");
  await ask("setoption name Threads value 1\nsetoption name Hash value 16\nsetoption name MultiPV value 1\n" +
            "setoption name UCI_LimitStrength value false\nucinewgame\nisready", (line) => line === "readyok");
  const client = {options: {}, ready: Promise.resolve(), handshake: async () => ({}), stop: async () => {}};
  const session = createSession({createClient: ({onLine}) => {
    client.send = async (line) => {
      if (!/^go\b/.test(line)) {
        child.stdin.write(line + "\n");
        return [];
      }
      const output = await ask(line, (text) => /^bestmove /.test(text));
      for (const text of output) onLine(text);
      return output;
    };
    return client;
  }});
  let page = newReview(target);
  const plan = planReview(target);
  for (let ply = nextPly(page); ply >= 0; ply = nextPly(page)) {
    const [position] = plan.positions[ply].commands;
    const answer = await session.run({kind: "review", fen: "", position, go: `go nodes ${Nodes}`});
    const top = answer.search.lines.get(1);
    const entry = entryFromSearch(top ? [top] : [], answer.best);
    // The page stops a review whose search gave no score.
    if (!entry) break;
    page = recordEntry(page, ply, entry);
  }
  child.stdin.end("quit\n");
  return page;
}

test("chess.js reads the output back, with every mark where the page's review puts it", async () => {
  const input = parsePgn(readFileSync(games, "utf8"), Chess).games;
  const output = parsePgn(unsplit(), Chess).games;
  let marks = 0;
  // Three games from the start position; the last two hold several marks.
  for (const k of [0, 6, 7]) {
    const chess = new Chess();
    chess.loadPgn(blocksOf(unsplit())[k]);
    assert.deepEqual(chess.history(), input[k].moves.map((m) => m.san), `game ${k + 1} read back by chess.js`);
    // How the page's reviewTarget sees the game's end, from the rules library.
    const end = chess.isCheckmate() ? "checkmate" : chess.isStalemate() ? "stalemate" :
      chess.isThreefoldRepetition() || chess.isInsufficientMaterial() || chess.isDrawByFiftyMoves() ? "draw" : null;
    const target = {startFen: input[k].startFen, moves: input[k].moves.map((m) => m.uci), end};
    const page = await pageReview(target);
    const nag = {inaccuracy: 6, mistake: 2, blunder: 4};
    const expected = page.entries.slice(0, -1).map((entry) => (entry && entry.mark ? [nag[entry.mark]] : []));
    const found = output[k].moves.map((move) => move.nags.filter((n) => [2, 4, 6].includes(n)));
    assert.deepEqual(found, expected, `game ${k + 1}: marks`);
    marks += expected.filter((n) => n.length).length;
    // A marked move carries its score, its why, and the better move as a variation.
    output[k].moves.forEach((move, ply) => {
      // The move that mates or stalemates leads to no search, and so to no score.
      const final = ply === output[k].moves.length - 1 && (end === "checkmate" || end === "stalemate");
      if (!final) assert.match(move.comment, /\[%eval (-?\d+\.\d\d|#-?\d+)\]/, `game ${k + 1} ply ${ply}: score`);
      if (expected[ply].length) {
        assert.match(move.comment, /\[%eval [^\]]+\] \S.{20,}/, `game ${k + 1} ply ${ply}: why`);
        // Lines are wrapped anywhere a blank may stand, inside a variation too.
        assert.ok(blocksOf(unsplit())[k].replace(/\s+/g, " ").includes(`(${Math.floor(ply / 2) + 1}.${ply % 2 ? ".." : ""} `),
                  `game ${k + 1} ply ${ply}: variation`);
      }
    });
  }
  assert.ok(marks >= 3, `the three games hold marks to compare (${marks})`);
  // The players' own comments stay, in one comment with the score.
  assert.match(output[1].moves[2].comment, /^the Alapin \[%eval /);
  assert.match(output[1].moves[7].comment, /^book \[%eval /);
});

test("a run killed or interrupted part way goes on where it stopped, and a game cut off is written again", async () => {
  const expected = unsplit();
  const path = out("resume.pgn");
  const child = spawn(process.execPath, [tool, ...base, "--jobs", "1", games, "-o", path], {stdio: "ignore", env});
  // Killed once the first game is in the file.
  await new Promise((resolve) => {
    const poll = setInterval(() => {
      if (existsSync(path) && readFileSync(path, "utf8").includes("[ReviewGame")) {
        clearInterval(poll);
        child.kill("SIGKILL");
        resolve();
      }
    }, 5);
  });
  await new Promise((resolve) => child.on("exit", resolve));
  const part = readFileSync(path, "utf8");
  assert.ok(part.length < expected.length && expected.startsWith(part), "the games written before the kill are whole");
  const again = review([...base, "--jobs", "2", games, "-o", path]);
  assert.equal(again.status, 0, again.stderr);
  assert.match(again.stderr, /already there, going on/);
  assert.equal(readFileSync(path, "utf8"), expected);

  // Ctrl-C: the games written stay, the run says how to go on.
  const stopped = out("interrupted.pgn");
  const run = spawn(process.execPath, [tool, ...base, "--jobs", "1", games, "-o", stopped], {stdio: ["ignore", "ignore", "pipe"], env});
  let said = "";
  run.stderr.on("data", (chunk) => (said += chunk));
  await new Promise((resolve) => {
    const poll = setInterval(() => {
      if (existsSync(stopped) && readFileSync(stopped, "utf8").includes("[ReviewGame")) {
        clearInterval(poll);
        run.kill("SIGINT");
        resolve();
      }
    }, 5);
  });
  const code = await new Promise((resolve) => run.on("exit", (status) => resolve(status)));
  assert.equal(code, 130);
  assert.match(said, /stopped by SIGINT; \d+ games written, run again to go on/);
  assert.ok(expected.startsWith(readFileSync(stopped, "utf8")));
  assert.equal(review([...base, games, "-o", stopped]).status, 0);
  assert.equal(readFileSync(stopped, "utf8"), expected);

  // A game half written (a power cut) is dropped and done again.
  const blocks = blocksOf(expected);
  const cut = out("cut.pgn");
  writeFileSync(cut, blocks.slice(0, 2).join("\n\n") + "\n\n" + blocks[2].slice(0, 300));
  const fixed = review([...base, games, "-o", cut]);
  assert.equal(fixed.status, 0, fixed.stderr);
  assert.match(fixed.stderr, /cut off/);
  assert.equal(readFileSync(cut, "utf8"), expected);

  // Other settings do not go on in the same file.
  const other = review(["--nodes", String(Nodes + 1), "--engine", engine, "--quiet", games, "-o", cut]);
  assert.equal(other.status, 1);
  assert.match(other.stderr, /other settings/);
});

test("an engine that dies is restarted and its position tried again once", () => {
  const dir = mkdtempSync(join(work, "crash-"));
  const wrapper = (mode) => {
    const path = join(dir, `engine-${mode}`);
    // Game 2's position after its fifth move.
    const moves = parsePgn(readFileSync(games, "utf8"), Chess).games[1].moves.slice(0, 5).map((m) => m.uci).join(" ");
    writeFileSync(path, `#!/bin/sh\nexec "${process.execPath}" "${join(here, "crash-engine.mjs")}" "${engine}" "${moves}" ${mode} "${join(dir, "died")}"\n`,
                  {mode: 0o755});
    return path;
  };
  const once = review(["--nodes", String(Nodes), "--quiet", "--jobs", "1", "--engine", wrapper("once"), games, "-o", out("crash.pgn")]);
  assert.equal(once.status, 0, once.stderr);
  assert.match(once.stderr, /game 2: the engine .* ended .*restarted and the position tried again/);
  assert.ok(existsSync(join(dir, "died")), "the engine did die");
  const text = readFileSync(out("crash.pgn"), "utf8");
  assert.doesNotMatch(text, /Not reviewed/);
  // The games before the crash are those of a run without one.
  assert.equal(blocksOf(text)[0], blocksOf(unsplit())[0]);

  const always = review(["--nodes", String(Nodes), "--quiet", "--jobs", "1", "--engine", wrapper("always"), games, "-o", out("crash2.pgn")]);
  assert.equal(always.status, 1);
  assert.match(always.stderr, /Game 2: the engine failed twice on one position/);
  const blocks = blocksOf(readFileSync(out("crash2.pgn"), "utf8"));
  assert.equal(blocks.length, 8);
  assert.match(blocks[1], /\{Not reviewed: Game 2: the engine failed twice/);
  assert.equal(blocks[2], blocksOf(unsplit())[2], "the games after it are reviewed");
});

test("a game that cannot be read is copied through with why, and the others are reviewed", () => {
  const run = review([...base, bad, "-o", out("bad.pgn")]);
  assert.equal(run.status, 0, run.stderr);
  assert.match(run.stderr, /Game 2, move 3 \(White\): Ke3 is not a legal move here/);
  assert.match(run.stderr, /Game 4: the comment opened at move 1 \(line \d+\) is never closed/);
  const blocks = blocksOf(readFileSync(out("bad.pgn"), "utf8"));
  assert.equal(blocks.length, 4);
  assert.match(blocks[1], /\{Not reviewed: Game 2, move 3 \(White\): Ke3 is not a legal move here\.\}\n1\. e4 e5 2\. Nf3 Nc6 3\. Ke3 Nf6 0-1/);
  assert.match(blocks[3], /\{Not reviewed: Game 4: the comment .*\}\n1\. e4 \{an unclosed comment\} \*/);
  for (const k of [0, 2]) {
    const chess = new Chess();
    chess.loadPgn(blocks[k]);
    assert.ok(chess.history().length > 0);
    assert.match(blocks[k], /\[WhiteAccuracy "\d+\.\d"\]/);
  }
  // The first game's Black blunders into mate: marked, with the mate as the why.
  assert.match(blocks[0].replace(/\s+/g, " "), /3\.\.\. Nf6\?\? \{\[%eval #1\] [^}]*\bmate[^}]*\} \(3\.\.\. /);
  const missing = review([...base, out("nothing-here.pgn")]);
  assert.equal(missing.status, 1);
  assert.match(missing.stderr, /cannot be read/);
});

test("the summary per player, as a table, CSV and JSON, and for one player's games", () => {
  unsplit();
  const json = JSON.parse(review(["summary", "--json", out("whole.pgn")]).stdout);
  const counts = Object.fromEntries(json.map((row) => [row.player, row.games]));
  assert.deepEqual(counts, {Ann: 4, Bob: 3, Cleo: 2, Dan: 2, Eve: 1, Fay: 2, Gus: 2});
  for (const row of json) assert.ok(row.accuracy === null || (row.accuracy >= 0 && row.accuracy <= 100));
  const csv = review(["summary", "--csv", out("whole.pgn")]).stdout.trim().split("\n");
  assert.equal(csv[0], "player,games,accuracy,inaccuracies,mistakes,blunders");
  assert.equal(csv.length, 8);
  const table = review(["summary", out("whole.pgn")]).stdout;
  assert.match(table, /^Player +Games +Accuracy/);
  const ann = review([...base, "--player", "ann", games, "-o", out("ann.pgn")]);
  assert.equal(ann.status, 0, ann.stderr);
  assert.match(ann.stdout, /^Ann +4 /m);
  assert.doesNotMatch(ann.stdout, /^Bob/m, "only Ann is judged");
  const text = readFileSync(out("ann.pgn"), "utf8");
  assert.equal((text.match(/^\[ReviewGame /gm) || []).length, 4);
  for (const block of blocksOf(text)) {
    const annWhite = /^\[White "Ann"\]$/m.test(block);
    assert.equal(/^\[WhiteAccuracy /m.test(block), annWhite);
    assert.equal(/^\[BlackAccuracy /m.test(block), !annWhite);
  }
  const range = review([...base, "--games", "5-", games]);
  assert.equal((range.stdout.match(/^\[ReviewGame /gm) || []).length, 4);
});
