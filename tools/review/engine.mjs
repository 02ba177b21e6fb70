// engine.mjs - a native engine process over pipes, shaped as the page's
// engine client (engine-client.js): send(line) gives the promise of the lines
// the engine printed for that command, in order. The page's session
// (engine-session.js) runs on top of it, so that a search is read here as it
// is read in the page. A process that dies fails the command it was on; the
// caller starts a new one.
import {spawn} from "node:child_process";
import {createInterface} from "node:readline";
import {createSession} from "../../web/page/engine-session.js";
import {parseInfo, parseOptions} from "../../web/page/uci-lines.js";

// When a command's answer is complete: a search ends with its bestmove, the
// handshake with uciok; another command is followed by isready, whose
// readyok closes it.
function doneWhen(line) {
  if (/^go\b/.test(line)) return (out) => /^bestmove\b/.test(out);
  if (line === "uci") return (out) => out === "uciok";
  return null;
}

// Commands that print nothing: written and done at once. The engine reads
// its input in order, so the search that follows meets what they set; a
// wait for each would cost a round trip per position.
const Silent = /^(position|setoption|ucinewgame)\b/;

// The seed of the engine's hash keys: the same in every process, so that a
// position searched to a count of nodes gives the same answer in any of
// them (the engine draws its keys from the clock otherwise).
export const EngineSeed = "1";

// cwd: where the engine keeps its log (main.out), away from the user's files.
export function createProcessClient(path, {onLine = () => {}, onExit = () => {}, cwd} = {}) {
  const child = spawn(path, [], {stdio: ["pipe", "pipe", "pipe"], cwd,
                                 env: {...process.env, MAROLITH_QV_SEED: EngineSeed}});
  const client = {
    child,
    options: {},
    waiting: [],   // {line, output, resolve, reject, done}
    current: null,
    tavi: false,   // the console dialect is on
    dead: null,    // why the process ended, once it has
    ready: null,
  };
  let stderr = "";
  child.stderr.on("data", (chunk) => {
    stderr = (stderr + chunk).slice(-2000);
  });
  child.stdin.on("error", () => {});  // a closed pipe shows as the exit below

  function next() {
    if (client.current || !client.waiting.length) return;
    if (client.dead) {
      for (const command of client.waiting.splice(0)) command.reject(new Error(client.dead));
      return;
    }
    const command = client.waiting.shift();
    if (!client.tavi && Silent.test(command.line)) {
      child.stdin.write(command.line + "\n");
      command.resolve([]);
      next();
      return;
    }
    if (command.line === "tavi") {
      // The console dialect answers with a prompt only; what is asked of it
      // next is closed by the switch back (below).
      client.tavi = true;
      child.stdin.write("tavi\n");
      command.resolve([]);
      next();
      return;
    }
    client.current = command;
    const finished = doneWhen(command.line);
    if (client.tavi) {
      // A console command, then "uci" to come back: its uciok ends the answer.
      client.tavi = false;
      command.done = (out) => out === "uciok";
      child.stdin.write(command.line + "\nuci\n");
    } else if (finished) {
      command.done = finished;
      child.stdin.write(command.line + "\n");
    } else {
      command.done = (out) => out === "readyok";
      child.stdin.write(command.line + "\nisready\n");
    }
  }

  const lines = createInterface({input: child.stdout});
  lines.on("line", (line) => {
    const command = client.current;
    if (command) command.output.push(line);
    onLine(line, command && command.line);
    if (command && command.done(line)) {
      client.current = null;
      command.resolve(command.output);
      next();
    }
  });

  child.on("error", (error) => fail(`the engine ${path} could not be started: ${error.message}`));
  child.on("exit", (code, signal) => {
    fail(`the engine ${path} ended (${signal ? `signal ${signal}` : `exit status ${code}`})` +
         (stderr.trim() ? `: ${stderr.trim().split("\n").pop()}` : ""));
  });

  function fail(why) {
    if (client.dead) return;
    client.dead = why;
    const pending = [client.current, ...client.waiting.splice(0)].filter(Boolean);
    client.current = null;
    // A process asked to quit ends what it still had to do quietly (the
    // switch back from the console dialect that nobody waits for).
    for (const command of pending) {
      if (client.closing) command.resolve(command.output);
      else command.reject(new Error(why));
    }
    onExit(why);
  }

  client.send = (line) =>
    new Promise((resolve, reject) => {
      client.waiting.push({line, output: [], resolve, reject});
      next();
    });

  client.ready = Promise.resolve();
  client.handshake = async () => {
    client.options = parseOptions(await client.send("uci"));
    return client.options;
  };
  // A review's searches end by themselves (nodes or time); nothing is stopped.
  client.stop = async () => {};
  client.close = () =>
    new Promise((resolve) => {
      if (client.dead) return resolve();
      client.closing = true;
      child.once("exit", () => resolve());
      child.stdin.end("quit\n");
      setTimeout(() => child.kill("SIGKILL"), 2000).unref();
    });
  return client;
}

// The engine as the review and the why use it:
//   search(position, go) -> {infos, bestmove, top}: every info line read
//     (uci-lines' parseInfo), the move, and the line the page keeps as the
//     search's first (the last exact one, as engine-session.js keeps it);
//   evaluate(position, fen) -> the report of ".e" (report.js), as the page
//     gets it.
// setup: the commands sent once after the handshake (options). The process
// is started on first use and again after it died.
export function createEngine(path, {setup = [], cwd} = {}) {
  const engine = {path, session: null, client: null, infos: null, restarts: 0, searches: 0};

  async function start() {
    engine.infos = null;
    const session = createSession({
      createClient: ({onLine}) => {
        const both = (line, command) => {
          onLine(line, command);
          if (engine.infos && command && /^go\b/.test(command)) {
            const info = parseInfo(line);
            if (info && info.kind !== "currmove") engine.infos.push(info);
          }
        };
        engine.client = createProcessClient(path, {onLine: both, cwd});
        return engine.client;
      },
    });
    await session.start();
    for (const command of setup) {
      const name = /^setoption name (.*?)(?: value |$)/.exec(command);
      if (!name || engine.client.options[name[1]]) await engine.client.send(command);
    }
    engine.session = session;
  }

  async function live() {
    if (!engine.session || !engine.client || engine.client.dead) {
      if (engine.session) engine.restarts++;
      engine.session = null;
      await start();
    }
    return engine.session;
  }

  // One thing at a time, in the order asked: a caller may ask for two
  // searches at once (the why settles its two lines together), and the
  // page's session would cancel the first for the second.
  let turn = Promise.resolve();
  const inTurn = (work) => {
    const run = turn.then(work, work);
    turn = run.catch(() => {});
    return run;
  };

  engine.search = (position, go) => inTurn(() => searchNow(position, go));
  const searchNow = async (position, go) => {
    const session = await live();
    const infos = [];
    engine.infos = infos;
    try {
      const answer = await session.run({kind: "review", position, go});
      engine.searches++;
      if (answer.cancelled) throw new Error("the search was cancelled");
      return {infos, top: answer.search.lines.get(1) || null, bestmove: answer.best};
    } finally {
      engine.infos = null;
    }
  };

  // Each game starts as from a fresh engine: ucinewgame empties the table,
  // the pawn tables, the killers and the root scores, and the seed is the
  // same in every process, so a game's searches do not depend on the games
  // a process had before, and a split file gives the same output.
  engine.newGame = () => inTurn(async () => {
    const session = await live();
    session.evaluations.clear();
    await engine.client.send("ucinewgame");
  });

  engine.evaluate = (position, fen) => inTurn(async () => (await live()).evaluate(position, fen));

  engine.close = async () => {
    if (engine.client) await engine.client.close();
  };
  return engine;
}
