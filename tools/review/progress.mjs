// progress.mjs - how far a review is, on standard error: games and positions
// done, positions per second and the time left; one line drawn over itself
// on a terminal, a plain line every few seconds elsewhere (a log, a batch
// job's output).
const PlainEvery = 10000;
const DrawEvery = 250;

function duration(seconds) {
  if (!Number.isFinite(seconds)) return "?";
  const s = Math.round(seconds);
  if (s < 60) return `${s}s`;
  if (s < 3600) return `${Math.floor(s / 60)}m${String(s % 60).padStart(2, "0")}s`;
  return `${Math.floor(s / 3600)}h${String(Math.floor((s % 3600) / 60)).padStart(2, "0")}m`;
}

export function createProgress({games, positions, quiet = false, stream = process.stderr, now = () => Date.now()}) {
  const tty = Boolean(stream.isTTY);
  const started = now();
  const state = {games: 0, positions: 0, last: 0};
  const line = () => {
    const seconds = (now() - started) / 1000;
    const rate = seconds > 0 ? state.positions / seconds : 0;
    const left = rate > 0 ? (positions - state.positions) / rate : Infinity;
    return `review: games ${state.games}/${games}, positions ${state.positions}/${positions}, ` +
           `${rate.toFixed(1)} positions/s, ${duration(left)} left`;
  };
  const draw = (force) => {
    if (quiet) return;
    const t = now();
    if (!force && t - state.last < (tty ? DrawEvery : PlainEvery)) return;
    state.last = t;
    stream.write(tty ? `\r${line()}\x1b[K` : `${line()}\n`);
  };
  return {
    position() {
      state.positions++;
      draw(false);
    },
    game() {
      state.games++;
      draw(false);
    },
    end() {
      if (quiet || state.ended) return;
      state.ended = true;
      const seconds = (now() - started) / 1000;
      stream.write(`${tty ? "\r" : ""}review: games ${state.games}/${games}, positions ${state.positions} in ` +
                   `${duration(seconds)}, ${(seconds > 0 ? state.positions / seconds : 0).toFixed(1)} positions/s` +
                   `${tty ? "\x1b[K" : ""}\n`);
    },
    state,
  };
}
