// The service worker's list of files against the page as built: every file
// the page's modules and index.html name is cached on the first visit
// (whether or not the visit used it), and every file listed exists, as one
// missing file fails the whole cache.
import {test} from "node:test";
import assert from "node:assert/strict";
import {existsSync, readFileSync, readdirSync} from "node:fs";
import {join} from "node:path";
import {folder} from "./page-modules.mjs";

const read = (name) => readFileSync(join(folder, name), "utf8");

function cachedFiles() {
  const list = /const Files = \[([^\]]*)\]/.exec(read("sw.js"));
  assert.ok(list, "sw.js lists its files in Files");
  return [...list[1].matchAll(/"([^"]*)"/g)].map((match) => match[1]);
}

// The names of the page's own files that a text quotes ("./tree.js",
// "openings.json", "lib/pieces.svg"), kept when the build holds them.
function named(text) {
  const names = new Set();
  for (const [, name] of text.matchAll(/["'`](?:\.\/)?([\w./-]+\.(?:js|json|wasm|svg|css|webmanifest|html))["'`]/g)) {
    if (!name.startsWith("../") && existsSync(join(folder, name))) names.add(name);
  }
  return names;
}

test("every file the page names is cached by the service worker, and every cached file is built", () => {
  const cached = cachedFiles();
  for (const name of cached) assert.ok(name === "./" || existsSync(join(folder, name)), `${name} is listed but not built`);
  const modules = readdirSync(folder).filter((name) => name.endsWith(".js") && name !== "sw.js");
  const wanted = new Set(named(read("index.html")));
  // What index.html loads, and what those modules name, to the end.
  const queue = [...wanted];
  while (queue.length) {
    const name = queue.pop();
    if (!name.endsWith(".js") || !modules.includes(name)) continue;
    for (const other of named(read(name))) {
      if (!wanted.has(other)) {
        wanted.add(other);
        queue.push(other);
      }
    }
  }
  wanted.delete("sw.js");  // the browser fetches the worker itself, never from its cache
  assert.ok(wanted.has("app.js") && wanted.has("game.js") && wanted.has("openings.json"), [...wanted].join(" "));
  const missing = [...wanted].filter((name) => !cached.includes(name));
  assert.deepEqual(missing, [], `named by the page but not cached: ${missing.join(", ")}`);
});
