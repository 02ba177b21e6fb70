// bench-threads.mjs - time to depth and nodes per second of the threaded
// search: the bench positions searched to a fixed depth with 1, 2, 4 and 8
// threads (a cleared table before each), the speed-ups against one thread.
// A benchmark, not a test: the figures depend on the machine and its load.
//
//   node scripts/bench-threads.mjs [--engine PATH] [--depth D] [--threads 1,2,4,8] [--rounds R]
import { createRequire } from 'node:module';
import { resolve } from 'node:path';

// The match runner's engine driver (it needs no package of its own).
const { startEngine, send, readUntil, quitEngine } = createRequire(import.meta.url)('../tools/match/engine-process.js');

const Positions = [
  'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1',
  'r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1',
  '8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1',
  'r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1',
  'rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8',
  'r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10',
  'r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4',
  'rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5',
  'rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 3 4',
  'rnbqkbnr/pp3ppp/4p3/2ppP3/3P4/8/PPP2PPP/RNBQKBNR w KQkq c6 0 4',
  'rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 1 6',
  'r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9',
  'r2qr1k1/1p1bbppp/p1np1n2/4p3/4P3/1NN1BP2/PPPQ2PP/2KR1B1R w - - 4 12',
  'r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/2KR1B1R b - - 4 9',
  '2r2rk1/pp3ppp/2q5/3p4/3P4/2Q5/PP3PPP/2R2RK1 w - - 0 20',
  'r3k2r/pppq1ppp/2n2n2/3pp3/3PP3/2N2N2/PPPQ1PPP/R3K2R b KQkq - 0 8',
  '2kr3r/ppp2ppp/2n5/8/8/2N5/PPP2PPP/2KR3R w - - 0 15',
  '4k3/pp3ppp/2n1b3/8/8/2N1B3/PP3PPP/4K3 w - - 0 20',
  'rnbqk1nr/pppp1ppp/8/4p3/1b1P4/8/PPP1PPPP/RNBQKBNR w KQkq - 1 3',
  '8/5pk1/6p1/8/8/6P1/r4PK1/1R6 w - - 0 40',
];

function usage(code) {
  console.log('usage: node scripts/bench-threads.mjs [--engine PATH] [--depth D] [--threads 1,2,4,8] [--rounds R] [--hash MB]');
  console.log('Searches the bench positions to depth D (default 8) with each thread count, a');
  console.log('cleared table before each, and prints time to depth, nodes/s and the speed-ups');
  console.log('against one thread. Each round runs every count once; the medians are shown.');
  process.exit(code);
}

const options = { engine: 'build/release/engine', depth: 8, threads: [1, 2, 4, 8], rounds: 1, hash: 32 };
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i++) {
  const value = args[i + 1];
  if (args[i] === '--engine' && value) options.engine = args[++i];
  else if (args[i] === '--depth' && value) options.depth = Number(args[++i]);
  else if (args[i] === '--threads' && value) options.threads = args[++i].split(',').map(Number);
  else if (args[i] === '--rounds' && value) options.rounds = Number(args[++i]);
  else if (args[i] === '--hash' && value) options.hash = Number(args[++i]);
  else usage(args[i] === '--help' ? 0 : 2);
}

// One engine for one thread count: every position in turn, its last
// completed iteration's time and nodes summed.
async function run(threads) {
  const engine = startEngine({ name: 'engine', cmd: resolve(options.engine), args: [] }, false);
  const read = async (pred, what) => {
    const r = await readUntil(engine, pred, 600000);
    if (r.exited || r.timeout) throw new Error(`${options.engine}: ${r.exited ? engine.exitText : 'no answer'} (waiting for ${what})`);
    return r.line;
  };
  send(engine, 'uci');
  await read((line) => line === 'uciok', 'uciok');
  send(engine, `setoption name Threads value ${threads}`);
  send(engine, `setoption name Hash value ${options.hash}`);
  const total = { time: 0, nodes: 0 };
  for (const fen of Positions) {
    send(engine, 'setoption name Clear Hash');
    send(engine, `position fen ${fen}`);
    send(engine, `go depth ${options.depth}`);
    let last = null;
    await read((line) => {
      if (line.startsWith('info depth ')) last = line;
      return line.startsWith('bestmove');
    }, 'bestmove');
    if (last) {
      total.time += Number(/ time (\d+)/.exec(last)[1]);
      total.nodes += Number(/ nodes (\d+)/.exec(last)[1]);
    }
  }
  await quitEngine(engine);
  return total;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = new Map(options.threads.map((t) => [t, []]));
for (let round = 0; round < options.rounds; round++)
  for (const threads of options.threads) results.get(threads).push(await run(threads));

console.log(`depth ${options.depth}, ${Positions.length} positions, hash ${options.hash} MB, ${options.rounds} round(s)`);
console.log('threads  time-ms      nodes        nps   time-to-depth-speedup  nps-ratio');
let base = null;
for (const threads of options.threads) {
  const runs = results.get(threads);
  const time = median(runs.map((r) => r.time));
  const nodes = median(runs.map((r) => r.nodes));
  const nps = median(runs.map((r) => (r.nodes * 1000) / Math.max(1, r.time)));
  if (!base) base = { time, nps };
  console.log(
    `${String(threads).padStart(7)} ${String(time).padStart(8)} ${String(nodes).padStart(10)} ${String(Math.round(nps)).padStart(10)}` +
      `   ${(base.time / time).toFixed(2).padStart(21)}  ${(nps / base.nps).toFixed(2).padStart(9)}`,
  );
}
