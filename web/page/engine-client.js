// engine-client.js - the page's side of the engine worker. Commands go to
// the worker one at a time, in order; each returns a promise of the lines the
// engine printed for it. A running search is stopped through the shared
// input queue where the page is cross-origin isolated; elsewhere the worker
// is replaced by a fresh one (the page keeps the info lines it had). Which
// engine the worker loads is chooseBuild's choice (engine-build.js); a
// threaded engine that does not start gives way to the one-thread engine.
import {chooseBuild, oneThreadBuild} from "./engine-build.js";

import {parseOptions} from "./uci-lines.js";

const RingBytes = 1 << 16;

export function createEngineClient({onLine = () => {}, onRestart = () => {}, build = chooseBuild()} = {}) {
  const client = {
    build,                // {threaded, shared, script, maxThreads, defaultThreads}
    threads: build.defaultThreads,
    worker: null,
    queue: null,          // SharedArrayBuffer, when isolated
    waiting: [],          // commands not yet handed to the worker
    current: null,        // {line, output, resolve}
    stopping: null,       // the promise of the stop under way
    ready: null,          // promise of the worker's start
    loadMilliseconds: 0,
    memoryBytes: 0,       // the engine's memory after the last command
    options: {},          // name -> {type, default, min, max}
    replay: new Map(),    // setoption lines, sent again to a fresh worker
    shared: build.shared,
  };

  function writeQueue(text) {
    const head = new Int32Array(client.queue, 0, 4);
    const ring = new Uint8Array(client.queue, 16);
    const bytes = new TextEncoder().encode(text);
    const written = Atomics.load(head, 0);
    for (let i = 0; i < bytes.length; i++) ring[(written + i) & (RingBytes - 1)] = bytes[i];
    Atomics.store(head, 0, (written + bytes.length) | 0);
    Atomics.notify(head, 0);
  }

  function next() {
    if (client.current || !client.waiting.length) return;
    client.current = client.waiting.shift();
    // What the queue holds now was written for an earlier command (a stop
    // that crossed the search's own end): the worker skips it.
    const skipTo = client.queue ? Atomics.load(new Int32Array(client.queue, 0, 4), 0) : 0;
    client.worker.postMessage({type: "command", line: client.current.line, skipTo});
  }

  function start() {
    client.queue = client.shared ? new SharedArrayBuffer(16 + RingBytes) : null;
    const worker = new Worker("worker.js");
    client.worker = worker;
    client.ready = new Promise((resolve) => {
      worker.onmessage = (event) => {
        if (worker !== client.worker) return;  // a replaced worker's last words
        const message = event.data;
        if (message.type === "ready") {
          client.loadMilliseconds = message.milliseconds;
          resolve();
        } else if (message.type === "line") {
          if (client.current) client.current.output.push(message.line);
          // A command sent aside (a short search of the why's) keeps its lines to itself.
          if (!(client.current && client.current.aside)) onLine(message.line, client.current && client.current.line);
        } else if (message.type === "failed") {
          worker.terminate();
          if (!client.build.threaded) {
            console.error("engine worker:", message.error);
            return;
          }
          // Shared memory may be refused (too little address space for it):
          // the one-thread engine plays instead.
          console.warn(`engine: the threaded engine did not start (${message.error}); one thread instead`);
          client.build = oneThreadBuild(client.shared);
          client.threads = 1;
          start();
          client.ready.then(resolve);
        } else if (message.type === "done") {
          client.memoryBytes = message.memoryBytes;
          const done = client.current;
          client.current = null;
          if (done) done.resolve(done.output);
          next();
        }
      };
    });
    worker.onerror = (event) => console.error("engine worker:", event.message);
    // The threaded engine loads the workers of its helpers while it starts.
    worker.postMessage({type: "start", queue: client.queue, seed: Date.now() % 4294967296,
                        script: client.build.script, helperWorkers: client.build.maxThreads - 1});
  }

  // aside: the lines it prints go to its own promise only, not to onLine.
  client.send = function (line, {aside = false} = {}) {
    if (line.startsWith("setoption ")) {
      const name = /^setoption name (.*?)(?: value |$)/.exec(line);
      if (name) client.replay.set(name[1], line);
    }
    return new Promise((resolve) => {
      client.waiting.push({line, output: [], resolve, aside});
      next();
    });
  };

  // Takes effect from the next search on (it waits behind a running one).
  client.setThreads = function (count) {
    client.threads = Math.min(Math.max(1, count | 0), client.build.maxThreads);
    return client.send(`setoption name Threads value ${client.threads}`);
  };

  client.searching = function () {
    return Boolean(client.current && /^go\b/.test(client.current.line));
  };

  // Ends the running search; resolves when the engine is free again. With the
  // queue, the engine reads "stop" and answers with its bestmove; without, the
  // worker is ended and a new one is started with the options of the old.
  client.stop = function () {
    // One stop at a time: a second "stop" would be left for the next search.
    if (!client.stopping) {
      client.stopping = stopSearch().finally(() => {
        client.stopping = null;
      });
    }
    return client.stopping;
  };

  async function stopSearch() {
    // A search still waiting behind other commands is dropped: once started
    // it would run with nobody left to stop it.
    const queued = client.waiting.filter((command) => /^go\b/.test(command.line));
    if (queued.length) {
      client.waiting = client.waiting.filter((command) => !queued.includes(command));
      for (const command of queued) command.resolve([]);
    }
    if (!client.searching()) return;
    if (client.queue) {
      const current = client.current;
      writeQueue("stop\n");
      await new Promise((resolve) => {
        const original = current.resolve;
        current.resolve = (output) => {
          original(output);
          resolve();
        };
      });
      return;
    }
    const stopped = client.current;
    client.worker.terminate();
    client.current = null;
    const later = client.waiting;
    client.waiting = [];
    start();
    stopped.resolve(stopped.output);
    client.send("uci");
    for (const line of client.replay.values()) client.send(line);
    client.waiting.push(...later);
    onRestart();
    next();
    await client.ready;
  }

  client.handshake = async function () {
    client.options = parseOptions(await client.send("uci"));
    if (client.threads > 1) client.setThreads(client.threads);
    return client.options;
  };

  start();
  return client;
}

