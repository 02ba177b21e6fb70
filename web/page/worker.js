// worker.js - the engine in a Web Worker. Each command line the page posts
// goes through the engine's one-line command pass (WebCommand); everything
// the engine prints comes back as one message per line, also while a search
// runs (the messages leave at once, the worker stays busy). Lines the page
// must get to a running search ("stop") go through the shared input queue
// instead, which the engine's poll reads. The start message names the
// engine's script: the threaded one's helpers load that script again, each in
// a worker of its own, from a pool of helperWorkers started with the engine.

let engine = null;
let queue = null;
const pending = [];

// The engine's memory now: a search should never have to grow it.
function memoryBytes() {
  return engine.wasmMemory ? engine.wasmMemory.buffer.byteLength : engine.HEAP8.length;
}

function run({line, skipTo}) {
  // Bytes written before the page sent this line were meant for an earlier
  // search: the engine never reads them.
  if (queue) Atomics.store(new Int32Array(queue, 0, 4), 1, skipTo | 0);
  const keepRunning = engine.ccall("WebCommand", "number", ["string"], [line]);
  postMessage({type: "done", line, keepRunning, memoryBytes: memoryBytes()});
}

onmessage = async (event) => {
  const message = event.data;
  if (message.type === "start") {
    const started = performance.now();
    queue = message.queue || null;
    try {
      importScripts(message.script);
      engine = await createEngine({
        mainScriptUrlOrBlob: message.script,
        helperWorkers: message.helperWorkers | 0,
        inputQueue: message.queue || undefined,
        print: (line) => postMessage({type: "line", line}),
        printErr: (line) => postMessage({type: "line", line}),
      });
    } catch (error) {
      // The page may start the other engine instead.
      postMessage({type: "failed", error: String(error)});
      return;
    }
    engine.ccall("WebStart", "number", ["number"], [message.seed >>> 0]);
    postMessage({type: "ready", milliseconds: performance.now() - started});
    while (pending.length) run(pending.shift());
  } else if (message.type === "command") {
    if (engine) run(message);
    else pending.push(message);
  }
};
