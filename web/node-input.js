// node-input.js - standard input of the engine under node. The engine reads
// its input from a byte queue in a SharedArrayBuffer (see platform_wasm.cpp);
// here a helper thread copies the process's standard input into it, so that
// the search's poll sees a waiting "stop" without ever blocking, as poll()
// tells it on POSIX. The helper sets the end flag when the input ends. The
// threads of the threaded build read no input: only the main thread starts it.
(function () {
  if (Module["ENVIRONMENT_IS_PTHREAD"]) return;
  var RingBytes = 1 << 16;
  var queue = new SharedArrayBuffer(16 + RingBytes);
  Module["inputQueue"] = queue;
  var pump = function (queue) {
    var fs = require("fs");
    var head = new Int32Array(queue, 0, 4);
    var ring = new Uint8Array(queue, 16);
    var mask = ring.length - 1;
    var chunk = Buffer.alloc(4096);
    for (;;) {
      var got;
      try {
        got = fs.readSync(0, chunk, 0, chunk.length, null);
      } catch (error) {
        if (error.code === "EAGAIN") {
          Atomics.wait(head, 3, 0, 5);
          continue;
        }
        if (error.code === "EOF") got = 0;
        else got = -1;
      }
      if (got <= 0) break;
      for (var done = 0; done < got;) {
        var written = Atomics.load(head, 0);
        var free = ring.length - ((written - Atomics.load(head, 1)) | 0);
        if (free === 0) {
          Atomics.wait(head, 1, Atomics.load(head, 1), 100);
          continue;
        }
        var count = Math.min(free, got - done);
        for (var i = 0; i < count; i++) ring[(written + i) & mask] = chunk[done + i];
        Atomics.store(head, 0, (written + count) | 0);
        Atomics.notify(head, 0);
        done += count;
      }
    }
    Atomics.store(head, 2, 1);
    Atomics.notify(head, 0);
  };
  var Worker = require("worker_threads").Worker;
  var helper = new Worker("require('worker_threads').parentPort; (" + pump.toString() +
                          ")(require('worker_threads').workerData);",
                          {eval: true, workerData: queue});
  // The helper never keeps the process alive: the engine's own end does.
  helper.unref();
})();
