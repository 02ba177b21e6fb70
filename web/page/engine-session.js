// engine-session.js - the engine as the page uses it: one search at a time
// (a play move, an analysis, a hint), its lines as they come, its answer;
// and the evaluation report of a position. The transport is engine-client.js.
import {createEngineClient} from "./engine-client.js";
import {parseBestMove, parseInfo} from "./uci-lines.js";
import {parseReport} from "./report.js";

// onUpdate(search) after every line of the running search; onRestart() when
// the worker was replaced. createClient is the transport (a fake in tests).
export function createSession({onUpdate = () => {}, onRestart = () => {}, createClient = createEngineClient} = {}) {
  const session = {
    search: null,          // {kind, fen, lines: Map multipv -> info, latest, currmove, stopped}
    evaluations: new Map(),  // fen -> report, or the promise of it
    ticket: 0,
    engine: null,
  };
  session.engine = createClient({
    onLine: (line) => {
      const search = session.search;
      if (!search) return;
      const info = parseInfo(line);
      if (!info) return;
      if (info.kind === "currmove") search.currmove = info;
      else {
        search.latest = info;
        search.currmove = null;
        // A bound is no score yet: the line keeps its last exact one.
        if (!info.bound || !search.lines.has(info.multipv)) search.lines.set(info.multipv, info);
      }
      onUpdate(search);
    },
    onRestart,
  });

  session.has = (name) => Boolean(session.engine.options[name]);

  session.start = async () => {
    await session.engine.ready;
    await session.engine.handshake();
  };

  // Ends the running search; resolves with the milliseconds it took, or
  // null when nothing ran.
  async function halt() {
    const search = session.search;
    if (!search) return null;
    search.stopped = true;
    const started = performance.now();
    await session.engine.stop();
    return performance.now() - started;
  }

  // What the page asked for before a stop never runs: a search still waiting
  // for the one before it to end (a line played, then Stop at once) is
  // cancelled with the running one, or it would start after the stop.
  session.stop = () => {
    session.ticket++;
    return halt();
  };

  // Runs a search: commands (setoption lines), the position command, go.
  // Resolves with {best, ponder, search}, or {cancelled} when a later
  // search, or a stop, was asked for before this one could start.
  session.run = async ({kind, fen, commands = [], position, go}) => {
    const ticket = ++session.ticket;
    await halt();
    // A search that ended by itself may still be on its way out.
    while (session.search) await new Promise((resolve) => setTimeout(resolve, 5));
    if (ticket !== session.ticket) return {cancelled: true};
    const search = {kind, fen, lines: new Map(), latest: null, currmove: null, stopped: false,
                    started: performance.now()};
    session.search = search;
    onUpdate(search);
    for (const command of commands) session.engine.send(command);
    session.engine.send(position);
    const output = await session.engine.send(go);
    session.search = null;
    const answer = output.map(parseBestMove).find(Boolean) || {move: null, ponder: null};
    search.done = true;
    return {best: answer.move, ponder: answer.ponder, search};
  };

  // A short search beside the page's own (the why settles its lines with
  // them): queued behind whatever runs, its lines kept out of the running
  // search's. Resolves with {infos, bestmove}; a search dropped by a stop
  // has no bestmove.
  session.probe = async (position, go) => {
    session.engine.send(position, {aside: true});
    const output = await session.engine.send(go, {aside: true});
    const answer = output.map(parseBestMove).find(Boolean);
    return {infos: output.map(parseInfo).filter((info) => info && info.kind !== "currmove"), bestmove: answer ? answer.move : null};
  };

  // The report of ".e" for a position: the console dialect prints it, so the
  // engine is switched there and back.
  session.evaluate = (position, fen) => {
    if (session.evaluations.has(fen)) return Promise.resolve(session.evaluations.get(fen));
    const pending = (async () => {
      session.engine.send(position);
      session.engine.send("tavi");
      const output = session.engine.send(".e");
      session.engine.send("uci");
      const report = parseReport(await output);
      session.evaluations.set(fen, report);
      return report;
    })();
    session.evaluations.set(fen, pending);
    return pending;
  };

  return session;
}

// The setoption lines before a search: the engine at its full strength, or
// held to an Elo, and the number of lines it reports (where it can).
export function searchSetup(session, {lines = 1, elo = null} = {}) {
  const commands = [];
  if (elo) commands.push("setoption name UCI_LimitStrength value true", `setoption name UCI_Elo value ${elo}`);
  else if (session.has("UCI_LimitStrength")) commands.push("setoption name UCI_LimitStrength value false");
  if (session.has("MultiPV")) commands.push(`setoption name MultiPV value ${lines}`);
  return commands;
}
