// node-loader.js - loads the program's .wasm file beside it from the file
// system. The loader of this Emscripten version would otherwise take node's
// global fetch for a browser's and fail on a file path. A thread of the
// threaded build instantiates the module its worker was sent instead, and the
// main thread hands the compiled module on for that.
if (!Module["ENVIRONMENT_IS_PTHREAD"]) {
  Module["instantiateWasm"] = function (imports, receive) {
    var file = __filename.replace(/\.js$/, ".wasm");
    var compiled = new WebAssembly.Module(require("fs").readFileSync(file));
    var instance = new WebAssembly.Instance(compiled, imports);
    receive(instance, compiled);
    return instance.exports;
  };
}
