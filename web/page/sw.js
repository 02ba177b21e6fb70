// sw.js - the page's service worker: after one visit everything the page
// needs is in a cache, and the page loads, plays and analyses without the
// network. Online, each file still comes from the server first (so a new
// build is seen at once) and the cache is refreshed with it; the cache
// answers only when the server cannot. The table of opening names is in
// the list although the page fetches it only once a move is made: a first
// visit without a move must still name openings offline.
const Cache = "marolith-qv-page";
const Files = [
  "./", "index.html", "style.css", "manifest.webmanifest", "icon.svg",
  "app.js", "page-state.js", "page-view.js", "play.js", "analysis.js", "review-ctrl.js", "games-io.js",
  "game.js", "engine-session.js", "engine-client.js", "uci-lines.js", "words.js", "clock.js", "fen.js",
  "settings.js", "board.js", "views.js", "thinking-view.js", "sound.js", "report.js",
  "pgn.js", "pgn-worker.js", "tree.js", "link.js", "training.js", "training-ctrl.js", "review-core.js", "review-view.js", "terms.js", "why.js", "openings.js", "openings.json",
  "worker.js", "engine.js", "engine.wasm", "engine-build.js",
  "engine-threads.js", "engine-threads.wasm", "engine-threads.worker.js", "lib/chess.js", "lib/pieces.svg",
];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(Cache).then((cache) => cache.addAll(Files)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(Cache);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request, response.clone());
      return response;
    } catch {
      const url = new URL(request.url);
      const cached = await cache.match(request, {ignoreSearch: true}) ||
        (request.mode === "navigate" ? await cache.match("./") : undefined);
      return cached || Response.error();
    }
  })());
});
