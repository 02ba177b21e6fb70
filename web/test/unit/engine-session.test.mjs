import {test} from "node:test";
import assert from "node:assert/strict";
import {load} from "./page-modules.mjs";

const {createSession} = await load("engine-session.js");

// A transport that records what it is sent; a "go" runs until stop(), which
// prints a line and the answer.
function fakeClient() {
  const client = {options: {}, sent: [], running: null, onLine: () => {}};
  client.send = (line) => {
    client.sent.push(line);
    if (!/^go\b/.test(line)) return Promise.resolve([]);
    return new Promise((resolve) => {
      client.running = resolve;
    });
  };
  client.stop = async () => {
    const finish = client.running;
    client.running = null;
    if (!finish) return;
    const output = ["info depth 1 seldepth 1 score cp 10 time 1 nodes 20 nps 20000 pv e2e4", "bestmove e2e4"];
    for (const line of output) client.onLine(line);
    finish(output);
  };
  return client;
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 30));
// A run that does not end by itself is "still running".
const within = (promise) => Promise.race([promise, new Promise((resolve) => setTimeout(() => resolve("still running"), 200))]);
const goes = (client) => client.sent.filter((line) => /^go\b/.test(line));

test("a stop cancels the search still waiting to start, with or without one running", async () => {
  for (const runningFirst of [true, false]) {
    const client = fakeClient();
    const session = createSession({createClient: ({onLine}) => Object.assign(client, {onLine})});
    let first = null;
    if (runningFirst) {
      first = session.run({kind: "analysis", fen: "a", position: "position startpos", go: "go infinite"});
      await settle();
      assert.equal(goes(client).length, 1);
    }
    // Asked for (a line played during an analysis), then Stop at once.
    const waiting = session.run({kind: "analysis", fen: "b", position: "position startpos moves e2e4", go: "go infinite"});
    const stopped = session.stop();
    assert.deepEqual(await within(waiting), {cancelled: true}, `running first: ${runningFirst}`);
    await stopped;
    if (first) assert.equal((await first).search.stopped, true);
    await settle();
    assert.equal(goes(client).length, runningFirst ? 1 : 0, "the cancelled search never reaches the engine");
    assert.equal(session.search, null, "nothing runs after the stop");
    // What is asked for after the stop runs.
    const after = session.run({kind: "play", fen: "c", position: "position startpos", go: "go movetime 100"});
    await settle();
    assert.equal(session.search && session.search.kind, "play");
    await client.stop();
    const answer = await after;
    assert.equal(answer.best, "e2e4");
    assert.equal(answer.search.lines.get(1).pv[0], "e2e4");
  }
});

test("a later search replaces the running one: it is stopped, and the later one runs", async () => {
  const client = fakeClient();
  const session = createSession({createClient: ({onLine}) => Object.assign(client, {onLine})});
  const first = session.run({kind: "analysis", fen: "a", position: "position startpos", go: "go infinite"});
  await settle();
  const second = session.run({kind: "hint", fen: "a", position: "position startpos", go: "go movetime 1000"});
  const third = session.run({kind: "play", fen: "a", position: "position startpos", go: "go movetime 100"});
  assert.equal((await first).search.stopped, true);
  assert.deepEqual(await within(second), {cancelled: true});
  await settle();
  assert.deepEqual(goes(client), ["go infinite", "go movetime 100"]);
  await client.stop();
  assert.equal((await third).best, "e2e4");
});
