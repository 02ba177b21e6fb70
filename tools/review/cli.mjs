// cli.mjs - review: a PGN file of any number of games reviewed on every core
// and written back annotated; review merge puts shards back together; review
// summary prints the table per player of an annotated file.
import {fork} from "node:child_process";
import {existsSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync} from "node:fs";
import {availableParallelism, tmpdir} from "node:os";
import {dirname, join, resolve} from "node:path";
import {fileURLToPath} from "node:url";
import {decodePgnBytes, parsePgn} from "../../web/page/pgn.js";
import {planReview} from "../../web/page/review-core.js";
import {copyThrough, goCommand, judgedSides, reviewTarget} from "./annotate.mjs";
import {loadChess} from "./libraries.mjs";
import {mergeBlocks, openAppender, resumeOutput, splitBlocks, summarizePlayers, summaryText, tagsOf} from "./output.mjs";
import {createProgress} from "./progress.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "../..");
export const DefaultNodes = 100000;

const Usage = `Usage:
  review [OPTION...] IN.pgn [-o OUT.pgn]     review every game of IN.pgn
  review merge PART.pgn... [-o OUT.pgn]      the shards' outputs in the input's order
  review summary OUT.pgn... [--csv|--json]   the table per player of annotated files

Each move of each game gets its mark as a NAG ($6 inaccuracy, $2 mistake,
$4 blunder), the score after it as [%eval], and for a marked move the
engine's better line as a variation and the why in words as a comment. Each
game gets its accuracy and marks per side as tags (WhiteAccuracy,
WhiteInaccuracies, WhiteMistakes, WhiteBlunders, the same for Black), a
leading comment that says the same, and its opening's name where it is
known. The table per player goes to standard output (to standard error when
the games do).

Options:
  -o, --output FILE   write the games there (default: standard output). A run
                      stopped by Ctrl-C or killed goes on where it stopped
                      when started again with the same FILE.
  --nodes N           nodes searched per position (default ${DefaultNodes}): the
                      same input gives the same output, however it is split
  --movetime MS       milliseconds per position instead (not repeatable)
  --jobs N            engine processes, one thread each (default: the cores, ${availableParallelism()} here)
  --hash MB           the hash table of each engine (default 16)
  --engine PATH       the UCI engine (default: the one beside this program)
  --games RANGE       only these games, counted from 1: 5, 10-20, 30-, 1-5,9
  --player NAME       only the games of NAME, and only NAME's moves judged
  --side white|black  only that side's moves judged (default: both)
  --shard K/N         only the games whose number minus 1 is K modulo N (K from 0)
  --csv, --json       the summary as CSV or JSON instead of a table
  --quiet             no progress on standard error
  -h, --help          this text`;

function fail(message, status = 2) {
  process.stderr.write(`review: ${message}\n`);
  process.exit(status);
}

function parseRange(text) {
  const parts = String(text).split(",").map((part) => {
    const match = /^\s*(\d+)?\s*(-)?\s*(\d+)?\s*$/.exec(part);
    if (!match || (!match[1] && !match[3])) fail(`--games ${text}: a range is written like 5, 10-20, 30- or 1-5,9`);
    const first = match[1] ? Number(match[1]) : 1;
    const last = match[2] ? (match[3] ? Number(match[3]) : Infinity) : first;
    return [first, last];
  });
  return (index) => parts.some(([first, last]) => index >= first && index <= last);
}

function positiveInteger(name, value) {
  const number = Number(value);
  if (!Number.isInteger(number) || number < 1) fail(`${name} ${value}: a whole number from 1 is wanted`);
  return number;
}

export function parseArguments(argv) {
  const options = {inputs: [], output: null, nodes: null, movetime: null, jobs: availableParallelism(), hash: 16,
                   engine: null, games: null, player: null, side: null, shard: null, format: "table", quiet: false};
  const value = (k) => {
    if (k + 1 >= argv.length) fail(`${argv[k]} needs a value`);
    return argv[k + 1];
  };
  for (let k = 0; k < argv.length; k++) {
    const arg = argv[k];
    const [flag, inline] = arg.startsWith("--") && arg.includes("=") ? [arg.slice(0, arg.indexOf("=")), arg.slice(arg.indexOf("=") + 1)] : [arg, null];
    const take = () => (inline !== null ? inline : value(k++));
    switch (flag) {
      case "-h": case "--help": process.stdout.write(Usage + "\n"); process.exit(0); break;
      case "-o": case "--output": options.output = take(); break;
      case "--nodes": options.nodes = positiveInteger("--nodes", take()); break;
      case "--movetime": options.movetime = positiveInteger("--movetime", take()); break;
      case "--jobs": options.jobs = positiveInteger("--jobs", take()); break;
      case "--hash": options.hash = positiveInteger("--hash", take()); break;
      case "--engine": options.engine = take(); break;
      case "--games": options.games = take(); break;
      case "--player": options.player = take(); break;
      case "--side": {
        const side = take().toLowerCase();
        if (side !== "white" && side !== "black" && side !== "both") fail(`--side ${side}: white, black or both`);
        options.side = side === "both" ? null : side;
        break;
      }
      case "--shard": {
        const text = take();
        const match = /^(\d+)\/(\d+)$/.exec(text);
        if (!match || Number(match[2]) < 1 || Number(match[1]) >= Number(match[2]))
          fail(`--shard ${text}: written K/N with K from 0 to N-1`);
        options.shard = {k: Number(match[1]), n: Number(match[2])};
        break;
      }
      case "--csv": options.format = "csv"; break;
      case "--json": options.format = "json"; break;
      case "--quiet": options.quiet = true; break;
      default:
        if (arg.startsWith("-") && arg !== "-") fail(`unknown option ${arg} (see review --help)`);
        options.inputs.push(arg);
    }
  }
  if (options.nodes && options.movetime) fail("--nodes and --movetime exclude each other");
  if (!options.movetime && !options.nodes) options.nodes = DefaultNodes;
  if (options.player && options.side) fail("--player and --side exclude each other");
  return options;
}

// The engine beside this program: the build's in the source tree, the
// package's when installed.
export function defaultEngine() {
  // The source tree's build; the Debian package's /usr/games beside
  // /usr/share/marolith-qv; the archive's folder above review/.
  const candidates = [join(root, "build/release/engine"), join(root, "../../games/marolith-qv"),
                      join(root, "../marolith-qv"), "/usr/games/marolith-qv"];
  return candidates.find((path) => existsSync(path)) || candidates[0];
}

// A path with a slash as given (made absolute: the engines run in folders
// of their own), a bare name looked up in PATH; null when there is none.
function findEngine(name) {
  if (name.includes("/")) return existsSync(name) ? resolve(name) : null;
  for (const folder of (process.env.PATH || "").split(":").concat("/usr/games"))
    if (folder && existsSync(join(folder, name))) return join(folder, name);
  return null;
}

function annotatorOf(options) {
  const limit = options.movetime ? `${options.movetime} ms` : `${options.nodes} nodes`;
  const who = options.player ? `, ${options.player}'s moves` : options.side ? `, ${options.side}'s moves` : "";
  return `marolith-qv review, ${limit} per position${who}`;
}

// The raw text of each game, from the line it starts on to the next one's.
function rawGames(text, games) {
  const lines = text.split("\n");
  return games.map((game, k) => {
    const end = k + 1 < games.length ? games[k + 1].line - 1 : lines.length;
    return lines.slice(game.line - 1, end).join("\n");
  });
}

async function reviewFile(options) {
  if (options.inputs.length !== 1) fail("one input file is wanted (see review --help)");
  const [input] = options.inputs;
  let text;
  try {
    text = decodePgnBytes(readFileSync(input === "-" ? 0 : input));
  } catch (error) {
    fail(`${input} cannot be read: ${error.message}`, 1);
  }
  const Chess = await loadChess();
  if (!Chess) fail("the rules library chess.js is missing: run npm ci in web/ (or install the package)", 1);
  const {games, error} = parsePgn(text, Chess);
  if (error) fail(`${input}: ${error}`, 1);
  const raws = rawGames(text, games);
  const annotator = annotatorOf(options);
  const inRange = options.games ? parseRange(options.games) : () => true;
  const enginePath = findEngine(options.engine || defaultEngine());
  if (!enginePath) fail(`no engine at ${options.engine || defaultEngine()} (build it, or give --engine PATH)`, 1);

  // What a run before this one wrote is kept.
  let done = new Map();
  if (options.output) {
    const resumed = resumeOutput(options.output);
    done = resumed.done;
    for (const block of done.values()) {
      const tags = tagsOf(block);
      if (tags.Annotator !== annotator)
        fail(`${options.output} holds games reviewed with other settings ("${tags.Annotator}", not "${annotator}"): ` +
             "give the same settings to go on, or another output file", 1);
    }
    if (resumed.cut) process.stderr.write(`review: ${options.output}: a game cut off at its end was removed\n`);
    if (done.size) process.stderr.write(`review: ${options.output}: ${done.size} games already there, going on\n`);
  }

  const chosen = [];
  games.forEach((game, k) => {
    const index = k + 1;
    if (!inRange(index)) return;
    if (options.shard && k % options.shard.n !== options.shard.k) return;
    const sides = options.player ? judgedSides(game.headers, options.player) : options.side ? [options.side] : undefined;
    if (sides && !sides.length) return;
    chosen.push({index, game, raw: raws[k], sides});
  });
  for (const game of games) for (const warning of game.warnings) process.stderr.write(`review: ${input}: ${warning}\n`);

  const work = chosen.filter((item) => !done.has(item.index));
  const go = goCommand(options);
  // The positions to search: a game's last one is not when it ended there.
  for (const item of work) if (!item.game.error) item.target = reviewTarget(item.game, Chess);
  const searches = (target) => planReview(target).positions.filter((p) => p.commands.length).length;
  const progress = createProgress({
    quiet: options.quiet, games: work.length, positions: work.reduce((n, item) => n + (item.target ? searches(item.target) : 0), 0),
  });
  const out = openAppender(options.output);
  const blocks = new Map();  // finished, waiting for the games before them
  let nextToWrite = 0;
  const written = [];
  const flush = () => {
    while (nextToWrite < work.length && blocks.has(work[nextToWrite].index)) {
      const block = blocks.get(work[nextToWrite].index);
      blocks.delete(work[nextToWrite].index);
      out.write(block);
      written.push(block);
      nextToWrite++;
    }
  };

  const jobs = Math.max(1, Math.min(options.jobs, work.length));
  const setup = ["setoption name Threads value 1", `setoption name Hash value ${options.hash}`,
                 "setoption name MultiPV value 1", "setoption name UCI_LimitStrength value false"];
  // The engines' logs go to a folder of their own, removed at the end.
  const folder = mkdtempSync(join(tmpdir(), "review-"));
  process.on("exit", () => rmSync(folder, {recursive: true, force: true}));
  const team = Array.from({length: jobs}, (_, k) => {
    const cwd = join(folder, String(k));
    mkdirSync(cwd);
    return startJob({enginePath, setup, cwd, go, annotator}, progress);
  });
  let stopping = false;
  const stop = (signal) => {
    if (stopping) process.exit(130);
    stopping = true;
    progress.end();
    process.stderr.write(`review: stopped by ${signal}; ${written.length} games written, run again to go on\n`);
    process.exit(130);
  };
  process.on("SIGINT", () => stop("SIGINT"));
  process.on("SIGTERM", () => stop("SIGTERM"));

  let taken = 0;
  let failures = 0;
  async function worker(job) {
    while (taken < work.length) {
      const item = work[taken++];
      let block;
      if (item.game.error) {
        process.stderr.write(`review: ${input}: ${item.game.error} It is copied through unreviewed.\n`);
        block = copyThrough(item.raw, item.index, item.game.error, annotator, item.game.result) + "\n";
      } else {
        const answer = await job.review(item);
        if (answer.type === "done") {
          block = answer.text + "\n";
        } else {
          failures++;
          const why = `Game ${item.index}: the engine failed twice on one position (${answer.message})`;
          process.stderr.write(`review: ${why}; the game is copied through unreviewed.\n`);
          block = copyThrough(item.raw, item.index, why, annotator, item.game.result) + "\n";
        }
      }
      progress.game();
      blocks.set(item.index, block);
      flush();
    }
  }
  await Promise.all(team.map(worker));
  const restarts = (await Promise.all(team.map((job) => job.close()))).reduce((n, count) => n + count, 0);
  out.close();
  progress.end();
  if (restarts) process.stderr.write(`review: the engine was restarted ${restarts} times\n`);

  const all = options.output ? splitBlocks(readFileSync(options.output, "utf8")).blocks : written;
  const summary = summaryText(summarizePlayers(all), options.format);
  (options.output ? process.stdout : process.stderr).write(summary);
  return failures ? 1 : 0;
}

// A job process (job.mjs) with its engine: review(item) gives the promise
// of its answer ({type: "done", text} or {type: "failed", message});
// close() of the engine's restarts. A job that dies stops the review: what
// was written stays, and a second run goes on from there.
function startJob(settings, progress) {
  const child = fork(join(here, "job.mjs"), [], {stdio: ["ignore", "inherit", "inherit", "ipc"]});
  let waiting = null;
  let closing = null;
  child.on("message", (message) => {
    if (message.type === "position") progress.position();
    else if (message.type === "closed" && closing) closing(message.restarts);
    else if (waiting) {
      const resolve = waiting;
      waiting = null;
      resolve(message);
    }
  });
  child.on("exit", (code, signal) => {
    if (closing) return closing(0);
    fail(`a job process ended (${signal ? `signal ${signal}` : `exit status ${code}`}); run again to go on`, 1);
  });
  child.send({type: "start", ...settings});
  return {
    review(item) {
      return new Promise((resolve) => {
        waiting = resolve;
        child.send({type: "game", index: item.index, game: item.game, sides: item.sides, target: item.target});
      });
    },
    close() {
      return new Promise((resolve) => {
        closing = resolve;
        child.send({type: "quit"});
      });
    },
  };
}

function mergeFiles(options) {
  if (!options.inputs.length) fail("merge: name the shards' files (see review --help)");
  const texts = options.inputs.map((path) => {
    try {
      return readFileSync(path, "utf8");
    } catch (error) {
      fail(`merge: ${path} cannot be read: ${error.message}`, 1);
    }
  });
  const blocks = mergeBlocks(texts);
  const text = blocks.join("");
  if (options.output) {
    const temporary = `${options.output}.merging`;
    writeFileSync(temporary, text);
    renameSync(temporary, options.output);
  } else {
    process.stdout.write(text);
  }
  process.stderr.write(`review merge: ${blocks.length} games from ${texts.length} files\n`);
  return 0;
}

function summarizeFiles(options) {
  if (!options.inputs.length) fail("summary: name the annotated files (see review --help)");
  const blocks = options.inputs.flatMap((path) => splitBlocks(readFileSync(path, "utf8")).blocks);
  process.stdout.write(summaryText(summarizePlayers(blocks), options.format));
  return 0;
}

export async function main(argv) {
  const [command, ...rest] = argv;
  if (command === "merge") return mergeFiles(parseArguments(rest));
  if (command === "summary") return summarizeFiles(parseArguments(rest));
  return reviewFile(parseArguments(argv));
}
