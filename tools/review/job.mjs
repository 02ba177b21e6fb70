// job.mjs - one job of a review: a node process of its own with one engine
// process, started by cli.mjs with fork. It reviews the games it is sent,
// one at a time, and sends each back as PGN text, so that the work around
// the searches (reading lines, the rules library, the why) runs on as many
// cores as the searches do.
//
// Messages in: {type: "start", enginePath, setup, cwd, go, annotator},
// {type: "game", index, game, sides, target}, {type: "quit"}. Out:
// {type: "position"} after each search, {type: "done", index, text},
// {type: "failed", index, message} (the engine died twice on a position),
// {type: "closed", restarts}.
import {annotateGame} from "./annotate.mjs";
import {createEngine} from "./engine.mjs";
import {loadChess, loadOpeningTable} from "./libraries.mjs";

let engine = null;
let settings = null;
let Chess = null;
let openings = null;

// Nobody to answer to: the review was stopped.
process.on("disconnect", () => process.exit(0));

// The messages are handled one after another: a game sent while the start
// still loads waits for it.
let queue = Promise.resolve();
process.on("message", (message) => {
  queue = queue.then(() => handle(message));
});

async function handle(message) {
  if (message.type === "start") {
    settings = message;
    Chess = await loadChess();
    openings = loadOpeningTable();
    engine = createEngine(message.enginePath, {setup: message.setup, cwd: message.cwd});
  } else if (message.type === "game") {
    try {
      const text = await reviewWithRetry(message);
      process.send({type: "done", index: message.index, text});
    } catch (error) {
      process.send({type: "failed", index: message.index, message: error.message});
    }
  } else if (message.type === "quit") {
    await engine.close();
    process.send({type: "closed", restarts: engine.restarts}, () => process.exit(0));
  }
}

// One game; a position on which the engine died is tried once more on a
// fresh engine (engine.mjs starts one when the last has died).
async function reviewWithRetry({index, game, sides, target}) {
  await engine.newGame();
  const again = (what) => async (...args) => {
    try {
      return await engine[what](...args);
    } catch (error) {
      process.stderr.write(`review: game ${index}: ${error.message}; the engine is restarted and the ` +
                           `${what === "search" ? "position" : "report"} tried again\n`);
      return engine[what](...args);
    }
  };
  const result = await annotateGame({search: again("search"), evaluate: again("evaluate")}, game, index, {
    Chess, openings, go: settings.go, annotator: settings.annotator, sides, target,
    onPosition: () => process.send({type: "position"}),
  });
  return result.text;
}
