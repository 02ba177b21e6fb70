import {test} from "node:test";
import assert from "node:assert/strict";
import {load} from "./page-modules.mjs";

const clocks = await load("clock.js");

test("time controls read", () => {
  assert.deepEqual(clocks.parseControl("move:1000"), {kind: "move", movetime: 1000});
  assert.deepEqual(clocks.parseControl("3+2"), {kind: "clock", base: 180000, increment: 2000});
  assert.deepEqual(clocks.parseControl("15+10"), {kind: "clock", base: 900000, increment: 10000});
  assert.equal(clocks.parseControl("fast"), null);
  for (const control of clocks.TimeControls) assert.ok(clocks.parseControl(control.value), control.value);
});

test("a game on the clock: time taken, increments added, the engine told", () => {
  const clock = clocks.createClock(clocks.parseControl("1+2"));
  // White's first move is free; Black's clock starts.
  clocks.moveMade(clock, "w", 1000);
  assert.equal(clock.running, "b");
  assert.equal(clocks.remaining(clock, "w", 1000), 60000);
  assert.equal(clocks.remaining(clock, "b", 6000), 55000);
  clocks.moveMade(clock, "b", 6000);   // 5 s used, 2 s back
  assert.equal(clocks.remaining(clock, "b", 9999), 57000);
  assert.equal(clocks.goClock(clock, 9000), "wtime 57000 btime 57000 winc 2000 binc 2000");
  clocks.pause(clock, 10000);
  assert.equal(clocks.remaining(clock, "w", 99999), 56000);
  clocks.run(clock, "w", 20000);
  assert.equal(clocks.flagged(clock, 20000 + 55999), null);
  assert.equal(clocks.flagged(clock, 20000 + 56000), "w");
  assert.equal(clocks.remaining(clock, "w", 1e9), 0);
  assert.match(clocks.goClock(clock, 1e9), /^wtime 1 btime 57000 /);
});

test("clock faces", () => {
  for (const [ms, text] of [[180000, "3:00"], [179001, "2:60".replace("2:60", "3:00")], [178999, "2:59"], [65000, "1:05"],
                            [10000, "0:10"], [9999, "0:09.9"], [420, "0:00.4"], [0, "0:00.0"], [-5, "0:00.0"],
                            [3723000, "1:02:03"]]) {
    assert.equal(clocks.formatClock(ms), text, String(ms));
  }
});

test("a clock is read out at its whole minutes and every ten seconds in its last minute, and an own time control is read", () => {
  const {announcedBucket, customControl} = clocks;
  // [ms, key, words]: the bucket changes exactly at each moment read out.
  for (const [ms, key, words] of [[300000, "m5", "5 minutes"], [299999, "m5", "5 minutes"], [240001, "m5", "5 minutes"],
                                  [240000, "m4", "4 minutes"], [60001, "m2", "2 minutes"], [60000, "s60", "1 minute"],
                                  [50001, "s60", "1 minute"], [50000, "s50", "50 seconds"], [10000, "s10", "10 seconds"],
                                  [9999, "s10", "10 seconds"], [1, "s10", "10 seconds"]]) {
    assert.deepEqual(announcedBucket(ms), {key, words}, `${ms} ms`);
  }
  for (const [minutes, increment, value] of [["5", "3", "5+3"], ["0.25", "0", "0.25+0"], ["2.5", "1.5", "2.5+1.5"], ["0.1", "0", null],
                                             ["181", "0", null], ["5", "-1", null], ["5", "61", null], ["x", "2", null], ["", "", null]]) {
    assert.equal(customControl(minutes, increment), value, `${minutes} + ${increment}`);
    if (value) assert.equal(clocks.parseControl(value).kind, "clock");
  }
});
