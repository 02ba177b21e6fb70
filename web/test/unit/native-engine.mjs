// native-engine.mjs - the native engine as why.js wants an engine: one
// process driven through its pipes, its commands one at a time, a search's
// info lines and bestmove, and the console's ".e" report read back.
import {spawn} from "node:child_process";
import {mkdtempSync, rmSync} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {parseBestMove, parseInfo} from "../../page/uci-lines.js";
import {parseReport} from "../../page/report.js";

export function startNativeEngine(path) {
  // The engine writes its log where it runs.
  const folder = mkdtempSync(join(tmpdir(), "why-native-"));
  // One seed for the hash keys: a node-limited search then gives the same
  // answer on every run, however busy the machine.
  const child = spawn(path, [], {cwd: folder, stdio: ["pipe", "pipe", "inherit"],
                                 env: {...process.env, MAROLITH_QV_SEED: "1"}});
  let buffer = "";
  let waiting = null;  // {done: line -> bool, lines, resolve}
  const queue = [];
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk) => {
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf("\n")) >= 0) {
      const line = buffer.slice(0, end).replace(/\r$/, "");
      buffer = buffer.slice(end + 1);
      if (!waiting) continue;
      waiting.lines.push(line);
      if (waiting.done(line)) {
        const {resolve, lines} = waiting;
        waiting = null;
        resolve(lines);
        next();
      }
    }
  });
  function next() {
    if (waiting || !queue.length) return;
    waiting = queue.shift();
    child.stdin.write(waiting.commands.map((c) => c + "\n").join(""));
  }
  const ask = (commands, done) => new Promise((resolve) => {
    queue.push({commands, done, lines: [], resolve});
    next();
  });
  const ready = ask(["uci"], (line) => line === "uciok");
  const go = (limit) => ("nodes" in limit ? `go nodes ${limit.nodes}` : "movetime" in limit ? `go movetime ${limit.movetime}` : `go depth ${limit.depth}`);
  return {
    searches: 0,
    evaluations: 0,
    ready,
    async search(position, limit) {
      this.searches++;
      const lines = await ask([position, go(limit)], (line) => line.startsWith("bestmove"));
      const answer = lines.map(parseBestMove).find(Boolean);
      return {infos: lines.map(parseInfo).filter((info) => info && info.kind !== "currmove"), bestmove: answer ? answer.move : null};
    },
    async evaluate(position) {
      this.evaluations++;
      const lines = await ask([position, "tavi", ".e", "uci"], (line) => line === "uciok");
      return parseReport(lines);
    },
    async setoption(name, value) {
      await ask([`setoption name ${name}${value === undefined ? "" : ` value ${value}`}`, "isready"], (line) => line === "readyok");
    },
    close() {
      child.stdin.end("quit\n");
      return new Promise((resolve) => child.on("close", () => {
        rmSync(folder, {recursive: true, force: true});
        resolve();
      }));
    },
  };
}
