// engine-build.js - which engine the page loads. Where the page is
// cross-origin isolated it may share memory with its workers: it loads the
// threaded engine, whose helpers search in workers of their own, and offers
// Threads up to the cores the browser reports (at most MostThreads), half of
// them to begin with. Elsewhere it loads the one-thread engine, and so it does
// where the threaded one does not start. ?shared=0 asks for the one-thread
// engine on an isolated page too.

export const MostThreads = 8;

export function chooseBuild(scope = self) {
  const shared = typeof SharedArrayBuffer === "function" && scope.crossOriginIsolated === true &&
                 new URLSearchParams(scope.location.search).get("shared") !== "0";
  if (!shared) return oneThreadBuild(shared);
  const cores = Math.max(1, Math.floor(Number(scope.navigator.hardwareConcurrency) || 1));
  const maxThreads = Math.min(cores, MostThreads);
  const defaultThreads = Math.min(maxThreads, Math.max(1, Math.floor(cores / 2)));
  return {threaded: true, shared, script: "engine-threads.js", maxThreads, defaultThreads};
}

export function oneThreadBuild(shared) {
  return {threaded: false, shared, script: "engine.js", maxThreads: 1, defaultThreads: 1};
}

export function threadsText(count) {
  return count === 1 ? "1 thread" : `${count} threads`;
}

// The Threads choice: 1 to the build's most, hidden where there is no choice.
// A change goes to the engine before its next search; onChange follows it.
export function bindThreadsSelect(select, label, engine, onChange = () => {}) {
  const {maxThreads} = engine.build;
  label.hidden = maxThreads < 2;
  select.innerHTML = Array.from({length: maxThreads}, (_, i) => `<option>${i + 1}</option>`).join("");
  select.value = String(engine.threads);
  select.addEventListener("change", () => {
    engine.setThreads(Number(select.value));
    onChange();
  });
}
