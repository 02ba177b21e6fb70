#!/usr/bin/env node
// Plays games between two UCI engines and referees them with chess.js, so
// that no result depends on what either engine believes about the rules.
// Usage and flags: README.md beside this file, or `node match.js --help`.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { performance } = require('node:perf_hooks');
const { Chess } = require('chess.js');
const chess960 = require('./chess960.js');

const USAGE = `usage: node tools/match/match.js --engine1 ENGINE --engine2 ENGINE [options]

ENGINE is a comma-separated list of key=value pairs:
  cmd=PATH          the engine's program (required; a bare name is looked up in PATH)
  name=NAME         its name in the output and the PGN (default: the program's file name)
  args=A B ...      arguments for the program, separated by spaces
  option.NAME=VALUE a UCI option sent with setoption (repeatable; a button takes no value)
  Values cannot contain commas.

options:
  --games N         games to play (default: two per opening)
  --tc BASE+INC     seconds on the clock and increment per move (default 10+0.1)
  --concurrency K   games played at once (default 1)
  --openings FILE   one FEN or one move list from the start position per line
                    (default: openings.txt beside this script)
  --seed N          seed of the order of the openings (default: random, printed)
  --pgn FILE        append every game to FILE
  --json FILE       write the summary and every game's result as JSON
  --maxplies N      a game still going after N plies played by the engines is a
                    draw (default 400; 0: no limit)
  --tolerance-ms T  the clock may run T ms past zero before it counts (default 50)
  --hang-ms H       after the flag falls, stop is sent; an engine with no bestmove
                    H ms later is killed as hung (default 5000)
  --ready-ms R      time allowed for uciok and readyok (default 10000)
  --progress P      print the standing to stderr every P games (default 10)
  --chess960        Chess960 games: UCI_Chess960 is set on both engines and the
                    referee is chess960.js; without --openings each pair of
                    games starts from one of the 960 start positions at random
  --restart         start fresh engine processes for every game
  --debug           echo every line sent and received to stderr
`;

// ---------------------------------------------------------------------------
// Statistics

// The rating difference that the logistic model gives for an expected score.
function eloFromScore(score) {
  if (score <= 0) return -Infinity;
  if (score >= 1) return Infinity;
  return -400 * Math.log10(1 / score - 1) + 0; // + 0: no -0 at an even score
}

// Score, Elo and the half-width of its 95% interval, from the per-game
// variance of the score (a draw is half a point, so draws narrow it).
function matchStats(wins, draws, losses) {
  const n = wins + draws + losses;
  if (n === 0) return { games: 0, score: NaN, elo: NaN, margin: NaN, low: NaN, high: NaN };
  const score = (wins + draws / 2) / n;
  const variance =
    (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / n;
  const deviation = Math.sqrt(variance / n);
  const low = eloFromScore(Math.max(0, score - 1.959964 * deviation));
  const high = eloFromScore(Math.min(1, score + 1.959964 * deviation));
  return { games: n, score, elo: eloFromScore(score), margin: (high - low) / 2, low, high };
}

function formatElo(value) {
  if (Number.isNaN(value)) return 'n/a';
  if (!Number.isFinite(value)) return value > 0 ? '+inf' : '-inf';
  return (value >= 0 ? '+' : '') + value.toFixed(1);
}

// "+X +/- Y"; where one end of the interval is at a score of 0 or 1 the
// error bar has no width, and the two ends are given instead.
function formatEloRange(s) {
  if (Number.isNaN(s.elo)) return 'n/a';
  if (Number.isFinite(s.margin)) return `${formatElo(s.elo)} +/- ${s.margin.toFixed(1)}`;
  return `${formatElo(s.elo)}, from ${formatElo(s.low)} to ${formatElo(s.high)}`;
}

// ---------------------------------------------------------------------------
// Command line

function parseEngineSpec(text) {
  const desc = { cmd: '', name: '', args: [], options: [] };
  for (const part of text.split(',')) {
    if (part.trim() === '') continue;
    const eq = part.indexOf('=');
    if (eq < 0) return { error: `engine description: "${part}" is not key=value` };
    const key = part.slice(0, eq).trim();
    const value = part.slice(eq + 1).trim();
    if (key === 'cmd') desc.cmd = value;
    else if (key === 'name') desc.name = value;
    else if (key === 'args') desc.args = value === '' ? [] : value.split(/\s+/);
    else if (key.startsWith('option.') && key.length > 7) desc.options.push({ name: key.slice(7), value });
    else return { error: `engine description: unknown key "${key}"` };
  }
  if (desc.cmd === '') return { error: 'engine description: cmd= is missing' };
  if (desc.cmd.includes('/')) desc.cmd = path.resolve(desc.cmd);
  if (desc.name === '') desc.name = path.basename(desc.cmd);
  return { desc };
}

function parseTimeControl(text) {
  const m = /^(\d+(?:\.\d+)?)(?:\+(\d+(?:\.\d+)?))?$/.exec(text);
  if (!m) return null;
  return { baseMs: Math.round(parseFloat(m[1]) * 1000), incMs: Math.round(parseFloat(m[2] || '0') * 1000), text };
}

function parseArgs(argv) {
  const o = {
    engines: [null, null], games: 0, tc: parseTimeControl('10+0.1'), concurrency: 1,
    openings: path.join(__dirname, 'openings.txt'), seed: null, pgn: null, json: null,
    maxPlies: 400, toleranceMs: 50, hangMs: 5000, readyMs: 10000, progress: 10,
    restart: false, debug: false, chess960: false, openingsGiven: false,
  };
  const integer = (name, value, min) => {
    if (!/^\d+$/.test(value || '') || Number(value) < min) return { error: `${name} needs a whole number of at least ${min}` };
    return { value: Number(value) };
  };
  for (let i = 0; i < argv.length; i++) {
    let flag = argv[i];
    let value;
    const eq = flag.indexOf('=');
    if (flag.startsWith('--') && eq > 0) { value = flag.slice(eq + 1); flag = flag.slice(0, eq); }
    const needsValue = !['--restart', '--debug', '--chess960', '--help', '-h'].includes(flag);
    if (needsValue && value === undefined) {
      if (i + 1 >= argv.length) return { error: `${flag} needs a value` };
      value = argv[++i];
    }
    let r;
    switch (flag) {
      case '--engine1': case '--engine2': {
        const e = parseEngineSpec(value);
        if (e.error) return e;
        o.engines[flag === '--engine1' ? 0 : 1] = e.desc;
        break;
      }
      case '--games': if ((r = integer(flag, value, 1)).error) return r; o.games = r.value; break;
      case '--tc': if (!(o.tc = parseTimeControl(value))) return { error: '--tc needs BASE or BASE+INC in seconds, e.g. 10+0.1' }; break;
      case '--concurrency': if ((r = integer(flag, value, 1)).error) return r; o.concurrency = r.value; break;
      case '--openings': o.openings = value; o.openingsGiven = true; break;
      case '--chess960': o.chess960 = true; break;
      case '--seed': if ((r = integer(flag, value, 0)).error) return r; o.seed = r.value; break;
      case '--pgn': o.pgn = value; break;
      case '--json': o.json = value; break;
      case '--maxplies': if ((r = integer(flag, value, 0)).error) return r; o.maxPlies = r.value; break;
      case '--tolerance-ms': if ((r = integer(flag, value, 0)).error) return r; o.toleranceMs = r.value; break;
      case '--hang-ms': if ((r = integer(flag, value, 1)).error) return r; o.hangMs = r.value; break;
      case '--ready-ms': if ((r = integer(flag, value, 1)).error) return r; o.readyMs = r.value; break;
      case '--progress': if ((r = integer(flag, value, 1)).error) return r; o.progress = r.value; break;
      case '--restart': o.restart = true; break;
      case '--debug': o.debug = true; break;
      case '--help': case '-h': return { help: true };
      default: return { error: `unknown flag ${flag}` };
    }
  }
  if (!o.engines[0] || !o.engines[1]) return { error: '--engine1 and --engine2 are both needed' };
  if (o.engines[0].name === o.engines[1].name) {
    o.engines[0].name += ' (1)';
    o.engines[1].name += ' (2)';
  }
  return { options: o };
}

// ---------------------------------------------------------------------------
// Openings

const COORDINATE_MOVE = /^([a-h][1-8])([a-h][1-8])([qrbn])?$/;

// The referee of a game: chess.js, or for Chess960 the runner's own.
function newBoard(isChess960, fen) {
  if (isChess960) return chess960.Chess960(fen || undefined);
  return new Chess(fen || undefined);
}

// A line is a FEN (it has a slash) or moves from the start position, in SAN
// or coordinates, with move numbers allowed. '#' starts a comment.
function parseOpeningLine(line, isChess960 = false) {
  const text = line.replace(/#.*/, '').trim();
  if (text === '') return null;
  let chess;
  let fen = null;
  const moves = [];
  if (text.includes('/')) {
    const fields = text.split(/\s+/);
    fen = (fields.length === 4 ? fields.concat(['0', '1']) : fields).join(' ');
    try { chess = newBoard(isChess960, fen); } catch (err) { return { error: `bad FEN: ${err.message}` }; }
    fen = chess.fen();
  } else {
    chess = newBoard(isChess960);
    for (const token of text.split(/\s+/)) {
      if (/^\d+\.+$/.test(token)) continue;
      const word = token.replace(/^\d+\.+/, '');
      const m = COORDINATE_MOVE.exec(word);
      let move = null;
      try { move = chess.move(m ? { from: m[1], to: m[2], promotion: m[3] } : word); } catch { move = null; }
      if (!move) return { error: `illegal move "${word}"` };
      moves.push(move.lan);
    }
  }
  if (chess.isGameOver()) return { error: 'the game is already over in this position' };
  return { opening: { fen, moves, text } };
}

function loadOpenings(file, isChess960 = false) {
  let text;
  try { text = fs.readFileSync(file, 'utf8'); } catch (err) { return { error: `${file}: ${err.message}` }; }
  const openings = [];
  const lines = text.split(/\r?\n/);
  for (let i = 0; i < lines.length; i++) {
    const r = parseOpeningLine(lines[i], isChess960);
    if (r === null) continue;
    if (r.error) return { error: `${file}:${i + 1}: ${r.error}` };
    openings.push(r.opening);
  }
  if (openings.length === 0) return { error: `${file}: no openings` };
  return { openings };
}

// mulberry32: small, seedable, good enough to shuffle an opening list.
function seededRandom(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function shuffled(list, seed) {
  const out = list.slice();
  const random = seededRandom(seed);
  for (let i = out.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

// ---------------------------------------------------------------------------
// Refereeing

// The legal move that a UCI move text names, or null. A promotion must name
// its piece, and a move that promotes nothing must not.
function findLegalMove(chess, text) {
  const m = COORDINATE_MOVE.exec(text || '');
  if (!m) return null;
  for (const move of chess.moves({ square: m[1], verbose: true })) {
    if (move.from === m[1] && move.to === m[2] && (move.promotion || undefined) === (m[3] || undefined)) return move;
  }
  return null;
}

// Replays a move known to be legal, given in coordinates.
function playCoordinate(chess, lan) {
  return chess.move({ from: lan.slice(0, 2), to: lan.slice(2, 4), promotion: lan[4] });
}

// How the game stands after a move: null while it goes on.
function gameEnd(chess, enginePlies, maxPlies) {
  if (chess.isCheckmate()) {
    return { result: chess.turn() === 'w' ? '0-1' : '1-0', reason: 'checkmate', termination: 'normal' };
  }
  if (chess.isStalemate()) return { result: '1/2-1/2', reason: 'stalemate', termination: 'normal' };
  if (chess.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'insufficient material', termination: 'normal' };
  if (chess.isThreefoldRepetition()) return { result: '1/2-1/2', reason: 'threefold repetition', termination: 'normal' };
  if (chess.isDrawByFiftyMoves()) return { result: '1/2-1/2', reason: 'fifty-move rule', termination: 'normal' };
  if (maxPlies > 0 && enginePlies >= maxPlies) {
    return { result: '1/2-1/2', reason: `adjudicated draw after ${maxPlies} plies`, termination: 'adjudication' };
  }
  return null;
}

// ---------------------------------------------------------------------------
// Engine processes

const { liveEngines, startEngine, send, readUntil, killEngine, quitEngine } = require('./engine-process.js');

const tokens = (line) => line.trim().split(/\s+/);

// uci, then the options, then isready. The engine starts in its own console
// dialect; everything before uciok is read past.
async function handshake(eng, readyMs) {
  const announced = new Map();
  eng.onLine = (text) => {
    const m = /^\s*option\s+name\s+(.+?)\s+type\s/.exec(text);
    if (m) announced.set(m[1].toLowerCase(), m[1]);
  };
  send(eng, 'uci');
  let r = await readUntil(eng, (t) => t.trim() === 'uciok', readyMs);
  eng.onLine = null;
  if (r.exited) return { kind: 'crash', detail: `exited before uciok (${eng.exitText})` };
  if (r.timeout) return { kind: 'hang', detail: `no uciok within ${readyMs} ms` };
  const options = eng.desc.options.slice();
  if (eng.chess960) options.unshift({ name: 'UCI_Chess960', value: 'true' });
  for (const { name, value } of options) {
    const known = announced.get(name.toLowerCase());
    if (!known) return { kind: 'option', detail: `the engine has no option "${name}"` };
    send(eng, value === '' ? `setoption name ${known}` : `setoption name ${known} value ${value}`);
  }
  return isReady(eng, readyMs);
}

async function isReady(eng, readyMs) {
  eng.queue.length = 0;
  send(eng, 'isready');
  const r = await readUntil(eng, (t) => t.trim() === 'readyok', readyMs);
  if (r.exited) return { kind: 'crash', detail: `exited before readyok (${eng.exitText})` };
  if (r.timeout) return { kind: 'hang', detail: `no readyok within ${readyMs} ms` };
  return null;
}

// ---------------------------------------------------------------------------
// One game

function positionCommand(opening, moves) {
  const base = opening.fen ? `position fen ${opening.fen}` : 'position startpos';
  return moves.length > 0 ? `${base} moves ${moves.join(' ')}` : base;
}

function infoComment(info, elapsedMs) {
  const seconds = (elapsedMs / 1000).toFixed(3) + 's';
  if (!info) return seconds;
  let score = '';
  if (info.mate !== undefined) score = (info.mate > 0 ? '+M' : '-M') + Math.abs(info.mate);
  else if (info.cp !== undefined) score = (info.cp >= 0 ? '+' : '') + (info.cp / 100).toFixed(2);
  return score ? `${score}/${info.depth || 0} ${seconds}` : seconds;
}

function readInfo(text, info) {
  const t = tokens(text);
  if (t[0] !== 'info') return;
  const depth = t.indexOf('depth');
  const score = t.indexOf('score');
  if (score < 0 || t.includes('lowerbound') || t.includes('upperbound')) return;
  if (depth >= 0) info.depth = Number(t[depth + 1]);
  if (t[score + 1] === 'cp') { info.cp = Number(t[score + 2]); delete info.mate; }
  if (t[score + 1] === 'mate') { info.mate = Number(t[score + 2]); delete info.cp; }
}

// Plays one game with engines[white] as white. Returns the result record;
// an engine that broke a rule or failed is marked for a restart.
async function playGame(o, engines, job) {
  const whiteIdx = job.engine1White ? 0 : 1;
  const names = [o.engines[0].name, o.engines[1].name];
  const chess = newBoard(o.chess960, job.opening.fen);
  for (const m of job.opening.moves) playCoordinate(chess, m);
  const bookPlies = job.opening.moves.length;
  const moves = job.opening.moves.slice();
  const comments = [];
  const clock = { w: o.tc.baseMs, b: o.tc.baseMs };
  let enginePlies = 0;

  const lose = (engIdx, kind, detail) => {
    engines[engIdx].broken = true;
    const colour = engIdx === whiteIdx ? 'w' : 'b';
    const termination = kind === 'illegal' ? 'rules infraction' : kind === 'time' ? 'time forfeit' : 'abandoned';
    const what = { illegal: 'illegal move', time: 'loses on time', hang: 'hangs', crash: 'crashes' }[kind];
    return {
      result: colour === 'w' ? '0-1' : '1-0',
      reason: `${names[engIdx]} ${what}${detail ? ': ' + detail : ''}`,
      termination, incident: { engine: engIdx, kind, detail },
    };
  };

  let end = null;
  for (const engIdx of [whiteIdx, 1 - whiteIdx]) {
    const eng = engines[engIdx];
    send(eng, 'ucinewgame');
    const failure = await isReady(eng, o.readyMs);
    if (failure) { end = lose(engIdx, failure.kind, failure.detail); break; }
  }

  while (!end) {
    const side = chess.turn();
    const engIdx = side === 'w' ? whiteIdx : 1 - whiteIdx;
    const eng = engines[engIdx];
    const info = {};
    eng.queue.length = 0;
    eng.onLine = (text) => readInfo(text, info);
    send(eng, positionCommand(job.opening, moves));
    const start = performance.now();
    send(eng, `go wtime ${clock.w} btime ${clock.b} winc ${o.tc.incMs} binc ${o.tc.incMs}`);
    const isBest = (t) => tokens(t)[0] === 'bestmove';
    const allowed = clock[side] + o.toleranceMs;
    let r = await readUntil(eng, isBest, allowed);
    if (r.timeout) {
      send(eng, 'stop');
      r = await readUntil(eng, isBest, o.hangMs);
      eng.onLine = null;
      if (r.timeout) {
        end = lose(engIdx, 'hang', `no bestmove ${o.hangMs} ms after its clock ran out and stop was sent`);
      } else if (r.exited) {
        end = lose(engIdx, 'time', `clock ran out, then it exited (${eng.exitText})`);
      } else {
        end = lose(engIdx, 'time', `answered after ${Math.round(r.t - start)} ms with ${clock[side]} ms left`);
      }
      break;
    }
    eng.onLine = null;
    if (r.exited) { end = lose(engIdx, 'crash', `exited (${eng.exitText})`); break; }
    const elapsed = r.t - start;
    if (elapsed > allowed) {
      end = lose(engIdx, 'time', `answered after ${Math.round(elapsed)} ms with ${clock[side]} ms left`);
      break;
    }
    const text = tokens(r.line)[1];
    const move = findLegalMove(chess, text);
    if (!move) {
      end = lose(engIdx, 'illegal', `"${text || ''}" in ${chess.fen()}`);
      break;
    }
    clock[side] = Math.max(0, Math.round(clock[side] - elapsed)) + o.tc.incMs;
    chess.move(move);
    moves.push(move.lan);
    comments.push(infoComment(info, elapsed));
    enginePlies++;
    end = gameEnd(chess, enginePlies, o.maxPlies);
  }

  return {
    index: job.index, engine1White: job.engine1White, white: names[whiteIdx], black: names[1 - whiteIdx],
    opening: job.opening, moves, bookPlies, comments, enginePlies, ...end,
  };
}

// ---------------------------------------------------------------------------
// PGN

function gamePgn(o, game) {
  const chess = newBoard(o.chess960, game.opening.fen);
  const date = new Date().toISOString().slice(0, 10).replace(/-/g, '.');
  chess.setHeader('Event', 'engine match');
  chess.setHeader('Site', os.hostname());
  chess.setHeader('Date', date);
  chess.setHeader('Round', String(game.index + 1));
  chess.setHeader('White', game.white);
  chess.setHeader('Black', game.black);
  chess.setHeader('Result', game.result);
  chess.setHeader('TimeControl', `${o.tc.baseMs / 1000}+${o.tc.incMs / 1000}`);
  chess.setHeader('Termination', game.termination);
  if (o.chess960) {
    chess.setHeader('Variant', 'Chess960');
    chess.setHeader('SetUp', '1');
    chess.setHeader('FEN', game.opening.fen);
  }
  for (let i = 0; i < game.moves.length; i++) {
    playCoordinate(chess, game.moves[i]);
    if (i === game.bookPlies - 1) chess.setComment('book');
    if (i >= game.bookPlies) chess.setComment(game.comments[i - game.bookPlies]);
  }
  const last = chess.getComment();
  chess.setComment(last ? `${last}, ${game.reason}` : game.reason);
  // A game without moves gets no blank line after its tags from chess.js.
  return chess.pgn().replace(/^((?:\[.*\]\n)+)(?![[\n])/, '$1\n') + '\n\n';
}

// ---------------------------------------------------------------------------
// The match

function emptyIncidents() { return { illegal: 0, time: 0, hang: 0, crash: 0 }; }

function summaryLines(o, state) {
  const [n1, n2] = [o.engines[0].name, o.engines[1].name];
  const s = matchStats(state.wins, state.draws, state.losses);
  const lines = [];
  lines.push(`${n1} vs ${n2}: ${state.done} games at ${o.tc.text}, concurrency ${o.concurrency}, seed ${o.seed}`);
  lines.push(`W/D/L (${n1}): ${state.wins}/${state.draws}/${state.losses}`);
  lines.push(`Score: ${(100 * s.score).toFixed(1)}% (${state.wins + state.draws / 2}/${state.done})`);
  lines.push(`Elo difference: ${formatEloRange(s)} (95%)`);
  const w = Math.max(n1.length, n2.length, 6);
  lines.push(`${''.padEnd(15)}${n1.padStart(w)}  ${n2.padStart(w)}`);
  for (const [key, label] of [['illegal', 'illegal moves'], ['time', 'time losses'], ['hang', 'hangs'], ['crash', 'crashes']]) {
    lines.push(`${label.padEnd(15)}${String(state.incidents[0][key]).padStart(w)}  ${String(state.incidents[1][key]).padStart(w)}`);
  }
  const reasons = Object.entries(state.reasons).sort((a, b) => b[1] - a[1]).map(([k, v]) => `${k} ${v}`);
  lines.push(`Game ends: ${reasons.join(', ') || 'none'}`);
  for (const line of state.incidentLog) lines.push(`  ${line}`);
  return lines;
}

function progressLine(o, state) {
  const s = matchStats(state.wins, state.draws, state.losses);
  return `[${state.done}/${state.total}] ${o.engines[0].name} vs ${o.engines[1].name}: ` +
    `+${state.wins} =${state.draws} -${state.losses}  ${(100 * s.score).toFixed(1)}%  ` +
    `Elo ${formatEloRange(s)}`;
}

function recordGame(o, state, game) {
  state.done++;
  state.results.push(game);
  const engine1Colour = game.engine1White ? 'w' : 'b';
  if (game.result === '1/2-1/2') state.draws++;
  else if ((game.result === '1-0') === (engine1Colour === 'w')) state.wins++;
  else state.losses++;
  const reasonKey = game.incident ? { illegal: 'illegal move', time: 'time loss', hang: 'hang', crash: 'crash' }[game.incident.kind] : game.reason;
  state.reasons[reasonKey] = (state.reasons[reasonKey] || 0) + 1;
  if (game.incident) {
    state.incidents[game.incident.engine][game.incident.kind]++;
    const line = `game ${game.index + 1} (${game.white} - ${game.black}): ${game.reason}`;
    state.incidentLog.push(line);
    process.stderr.write(`${line}\n`);
  }
  if (o.pgn) fs.appendFileSync(o.pgn, gamePgn(o, game));
  if (state.done % o.progress === 0 || state.done === state.total) process.stderr.write(progressLine(o, state) + '\n');
}

async function freshEngine(o, desc) {
  const eng = startEngine(desc, o.debug);
  eng.chess960 = o.chess960;
  const failure = await handshake(eng, o.readyMs);
  return { eng, failure };
}

async function worker(o, state, jobs) {
  const engines = [null, null];
  for (;;) {
    const job = jobs.shift();
    if (!job) break;
    let startFailure = null;
    for (const idx of [0, 1]) {
      if (engines[idx] && (engines[idx].broken || engines[idx].exited || o.restart)) {
        await killEngine(engines[idx]);
        engines[idx] = null;
      }
      if (!engines[idx] && !startFailure) {
        const { eng, failure } = await freshEngine(o, o.engines[idx]);
        engines[idx] = eng;
        if (failure) startFailure = { idx, failure };
      }
    }
    let game;
    if (startFailure) {
      // Counted like a failure during the game: the engine could not start it.
      const { idx, failure } = startFailure;
      engines[idx].broken = true;
      const whiteIdx = job.engine1White ? 0 : 1;
      const kind = failure.kind === 'option' ? 'crash' : failure.kind;
      const names = [o.engines[0].name, o.engines[1].name];
      const what = kind === 'hang' ? 'hangs' : 'crashes';
      game = {
        index: job.index, engine1White: job.engine1White, white: names[whiteIdx], black: names[1 - whiteIdx],
        opening: job.opening, moves: job.opening.moves.slice(), bookPlies: job.opening.moves.length, comments: [],
        enginePlies: 0, result: idx === whiteIdx ? '0-1' : '1-0', reason: `${names[idx]} ${what} at start: ${failure.detail}`,
        termination: 'abandoned', incident: { engine: idx, kind, detail: failure.detail },
      };
    } else {
      game = await playGame(o, engines, job);
    }
    recordGame(o, state, game);
  }
  for (const eng of engines) if (eng) await (eng.broken ? killEngine(eng) : quitEngine(eng));
}

async function runMatch(o) {
  if (o.seed === null) o.seed = Math.floor(Math.random() * 1e9);
  let openings;
  if (o.chess960 && !o.openingsGiven) {
    // One start position of the 960 for each pair of games, drawn from the seed.
    const random = seededRandom(o.seed);
    const pairs = Math.ceil((o.games || 2) / 2);
    openings = [];
    for (let i = 0; i < pairs; i++) {
      const number = Math.floor(random() * 960);
      openings.push({ fen: chess960.startPosition(number), moves: [], text: `Chess960 #${number}` });
    }
    o.openings = 'Chess960 start positions';
  } else {
    const loaded = loadOpenings(o.openings, o.chess960);
    if (loaded.error) return { error: loaded.error };
    openings = shuffled(loaded.openings, o.seed);
  }
  const total = o.games || 2 * openings.length;

  // One start of each engine before the match: a wrong command or option
  // name stops everything here instead of losing every game.
  for (const desc of o.engines) {
    const { eng, failure } = await freshEngine(o, desc);
    if (failure) {
      await killEngine(eng);
      return { error: `${desc.name} (${desc.cmd}): ${failure.detail}` };
    }
    await quitEngine(eng);
  }

  const jobs = [];
  for (let i = 0; i < total; i++) {
    jobs.push({ index: i, opening: openings[Math.floor(i / 2) % openings.length], engine1White: i % 2 === 0 });
  }
  const state = {
    total, done: 0, wins: 0, draws: 0, losses: 0, reasons: {}, results: [],
    incidents: [emptyIncidents(), emptyIncidents()], incidentLog: [],
  };
  process.stderr.write(`${o.engines[0].name} vs ${o.engines[1].name}: ${total} games at ${o.tc.text}, ` +
    `${openings.length} openings from ${o.openings}, seed ${o.seed}\n`);
  const workers = [];
  for (let k = 0; k < Math.min(o.concurrency, total); k++) workers.push(worker(o, state, jobs));
  await Promise.all(workers);
  state.results.sort((a, b) => a.index - b.index);
  return { state };
}

function summaryJson(o, state) {
  const s = matchStats(state.wins, state.draws, state.losses);
  const num = (x) => (Number.isFinite(x) ? x : String(x));
  return {
    engine1: o.engines[0].name, engine2: o.engines[1].name, tc: o.tc.text, seed: o.seed,
    games: state.done, wins: state.wins, draws: state.draws, losses: state.losses,
    score: num(s.score), elo: num(s.elo), margin: num(s.margin),
    incidents: { engine1: state.incidents[0], engine2: state.incidents[1] },
    reasons: state.reasons,
    results: state.results.map((g) => ({
      round: g.index + 1, white: g.white, black: g.black, result: g.result, reason: g.reason,
      termination: g.termination, plies: g.moves.length, opening: g.opening.text,
      fen: g.opening.fen, moves: g.moves, incident: g.incident || null,
    })),
  };
}

async function main() {
  const parsed = parseArgs(process.argv.slice(2));
  if (parsed.help) { process.stdout.write(USAGE); return 0; }
  if (parsed.error) { process.stderr.write(`match: ${parsed.error}\n\n${USAGE}`); return 2; }
  const o = parsed.options;
  process.on('SIGINT', () => {
    for (const eng of liveEngines) { if (eng.proc) eng.proc.kill('SIGKILL'); fs.rmSync(eng.dir, { recursive: true, force: true }); }
    process.stderr.write('match: interrupted\n');
    process.exit(130);
  });
  const r = await runMatch(o);
  if (r.error) { process.stderr.write(`match: ${r.error}\n`); return 2; }
  process.stdout.write(summaryLines(o, r.state).join('\n') + '\n');
  if (o.json) fs.writeFileSync(o.json, JSON.stringify(summaryJson(o, r.state), null, 2) + '\n');
  return 0;
}

module.exports = {
  eloFromScore, matchStats, formatEloRange, parseEngineSpec, parseTimeControl, parseArgs, parseOpeningLine, loadOpenings,
  findLegalMove, gameEnd, shuffled,
};

if (require.main === module) {
  main().then((code) => { process.exitCode = code; });
}
