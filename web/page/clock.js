// clock.js - the two clocks of a timed game, or a fixed time per move. Time
// is passed in (milliseconds, any monotonic origin), so that these are pure
// functions: the node tests drive them with numbers.

// Values of the time control setting: "move:1000" (a second a move) or
// "5+3" (five minutes each, three seconds added per move).
export const TimeControls = [
  {value: "move:100", text: "0.1 s a move"}, {value: "move:500", text: "0.5 s a move"},
  {value: "move:1000", text: "1 s a move"}, {value: "move:2000", text: "2 s a move"},
  {value: "move:5000", text: "5 s a move"}, {value: "move:10000", text: "10 s a move"},
  {value: "1+0", text: "1+0 bullet"}, {value: "3+2", text: "3+2 blitz"}, {value: "5+3", text: "5+3 blitz"},
  {value: "10+5", text: "10+5 rapid"}, {value: "15+10", text: "15+10 rapid"},
];

export function parseControl(value) {
  let match = /^move:(\d+)$/.exec(value);
  if (match) return {kind: "move", movetime: Number(match[1])};
  match = /^(\d+(?:\.\d+)?)\+(\d+(?:\.\d+)?)$/.exec(value);
  if (match) return {kind: "clock", base: Number(match[1]) * 60000, increment: Number(match[2]) * 1000};
  return null;
}

// A fresh clock: both sides at the base time, neither running.
export function createClock(control) {
  return {base: control.base, increment: control.increment, w: control.base, b: control.base, running: null, since: 0};
}

export function remaining(clock, side, now) {
  const left = clock[side] - (clock.running === side ? now - clock.since : 0);
  return Math.max(0, left);
}

// Starts the side's clock (the other one stops where it is).
export function run(clock, side, now) {
  pause(clock, now);
  clock.running = side;
  clock.since = now;
}

export function pause(clock, now) {
  if (clock.running) clock[clock.running] = remaining(clock, clock.running, now);
  clock.running = null;
}

// A move by side: its time is taken, its increment added, the other side's
// clock starts.
export function moveMade(clock, side, now) {
  const wasRunning = clock.running === side;
  pause(clock, now);
  if (wasRunning) clock[side] += clock.increment;
  run(clock, side === "w" ? "b" : "w", now);
}

// The side whose time is up, or null.
export function flagged(clock, now) {
  return clock.running && remaining(clock, clock.running, now) <= 0 ? clock.running : null;
}

// The clock as a GUI gives it to a UCI engine.
export function goClock(clock, now) {
  const ms = (side) => Math.max(1, Math.round(remaining(clock, side, now)));
  return `wtime ${ms("w")} btime ${ms("b")} winc ${clock.increment} binc ${clock.increment}`;
}

// "4:59", "1:02:03"; tenths below ten seconds: "0:09.4".
export function formatClock(ms) {
  const total = Math.max(0, ms);
  if (total < 10000) return `0:0${Math.floor(total / 1000)}.${Math.floor((total % 1000) / 100)}`;
  const seconds = Math.ceil(total / 1000);
  const h = Math.floor(seconds / 3600), m = Math.floor((seconds % 3600) / 60), s = seconds % 60;
  const mm = h ? String(m).padStart(2, "0") : String(m);
  return (h ? `${h}:` : "") + `${mm}:${String(s).padStart(2, "0")}`;
}

// The moments a clock is read out to a screen reader: at each whole minute,
// and every ten seconds in the last minute. The bucket changes exactly at
// those moments ({minutes} above a minute, {seconds} from there), and the
// words name the time reached: "4 minutes", "1 minute", "10 seconds".
export function announcedBucket(ms) {
  if (ms > 60000) return {key: `m${Math.ceil(ms / 60000)}`, words: `${Math.ceil(ms / 60000)} minutes`};
  const seconds = Math.ceil(ms / 10000) * 10;
  return {key: `s${seconds}`, words: seconds === 60 ? "1 minute" : `${seconds} seconds`};
}

// A time control the player sets: minutes each and seconds added a move,
// as a setting's value ("2.5+3"), or null for values out of reach.
export function customControl(minutes, increment) {
  const m = Number(minutes), i = Number(increment);
  if (!Number.isFinite(m) || !Number.isFinite(i) || m < 0.25 || m > 180 || i < 0 || i > 60) return null;
  return `${Math.round(m * 100) / 100}+${Math.round(i * 10) / 10}`;
}
