// crash-engine.mjs - for the tests: the real engine behind a pipe that dies
// on a chosen position, as an engine that crashes would. Arguments: the real
// engine, the moves of the position to die on (the end of its position
// command), and "once" (a marker file remembers that it died) or "always".
import {spawn} from "node:child_process";
import {existsSync, writeFileSync} from "node:fs";
import {createInterface} from "node:readline";

const [real, moves, mode, marker] = process.argv.slice(2);
const child = spawn(real, [], {stdio: ["pipe", "inherit", "inherit"]});
let position = "";
createInterface({input: process.stdin}).on("line", (line) => {
  if (line.startsWith("position ")) position = line;
  if (line.startsWith("go") && position.endsWith(moves) && (mode === "always" || !existsSync(marker))) {
    if (mode !== "always") writeFileSync(marker, "died\n");
    child.kill("SIGKILL");
    process.exit(1);
  }
  child.stdin.write(line + "\n");
}).on("close", () => child.stdin.end());
child.on("exit", (code) => process.exit(code ?? 1));
