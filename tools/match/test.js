// Self-test of the match runner: node --test tools/match/test.js
// The statistics on values worked out by hand, the opening file replayed
// with chess.js, and whole matches through the command line against the
// scripted engines of fake_engine.js, whose every game is replayed here.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Chess } = require('chess.js');
const match = require('./match.js');
const chess960 = require('./chess960.js');

const here = __dirname;
const fake = path.join(here, 'fake_engine.js');
const engineBuild = path.join(here, '..', '..', 'build', 'release', 'engine');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'match-test-'));
process.on('exit', () => fs.rmSync(tmp, { recursive: true, force: true }));

const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
const startFile = path.join(tmp, 'start.txt');
fs.writeFileSync(startFile, `# the start position as a FEN\n${START_FEN}\n`);

test('Elo from a score, on values worked out by hand', () => {
  const cases = [
    [0.5, 0], [0.75, 190.849], [0.25, -190.849], [0.9, 381.697], [0.1, -381.697], [0.64, 99.951],
  ];
  for (const [score, elo] of cases) assert.ok(Math.abs(match.eloFromScore(score) - elo) < 0.001, `score ${score}`);
  assert.equal(match.eloFromScore(1), Infinity);
  assert.equal(match.eloFromScore(0), -Infinity);
});

test('Elo and its 95% error bar from wins, draws and losses', () => {
  // [W, D, L, score, Elo, half-width]; 50/0/50: sd 0.05, 0.5 +/- 0.098,
  // 400 log10(0.598/0.402) = 68.99.
  const cases = [
    [50, 0, 50, 0.5, 0, 68.989],
    [30, 40, 30, 0.5, 0, 53.158],
    [60, 20, 20, 0.7, 147.191, 66.013],
    [120, 200, 80, 0.55, 34.86, 24.114],
    [1, 2, 1, 0.5, 0, 296.575],
  ];
  for (const [w, d, l, score, elo, margin] of cases) {
    const s = match.matchStats(w, d, l);
    assert.ok(Math.abs(s.score - score) < 1e-9, `${w}/${d}/${l} score`);
    assert.ok(Math.abs(s.elo - elo) < 0.01, `${w}/${d}/${l} elo ${s.elo}`);
    assert.ok(Math.abs(s.margin - margin) < 0.01, `${w}/${d}/${l} margin ${s.margin}`);
  }
  const allDraws = match.matchStats(0, 10, 0);
  assert.equal(allDraws.elo, 0);
  assert.equal(allDraws.margin, 0);
  assert.equal(match.matchStats(10, 0, 0).elo, Infinity);
  const texts = [
    [[50, 0, 50], '+0.0 +/- 69.0'], [[60, 20, 20], '+147.2 +/- 66.0'], [[20, 60, 120], '-190.8 +/- 43.5'],
    [[19, 0, 1], '+511.5, from +307.5 to +inf'], [[0, 0, 5], '-inf, from -inf to -inf'], [[0, 3, 0], '+0.0 +/- 0.0'],
  ];
  for (const [wdl, text] of texts) assert.equal(match.formatEloRange(match.matchStats(...wdl)), text, wdl.join('/'));
});

test('the opening file: 50 to 100 distinct legal openings, none over', () => {
  const lines = fs.readFileSync(path.join(here, 'openings.txt'), 'utf8').split('\n')
    .map((l) => l.replace(/#.*/, '').trim()).filter((l) => l !== '');
  assert.ok(lines.length >= 50 && lines.length <= 100, `${lines.length} openings`);
  const seen = new Set();
  const finals = [];
  for (const line of lines) {
    const chess = line.includes('/') ? new Chess(line) : new Chess();
    if (!line.includes('/')) {
      for (const san of line.split(/\s+/)) assert.doesNotThrow(() => chess.move(san), `${line}: ${san}`);
    }
    assert.ok(!chess.isGameOver(), line);
    const key = chess.fen().split(' ').slice(0, 4).join(' ');
    assert.ok(!seen.has(key), `${line} repeats another opening`);
    seen.add(key);
    finals.push(chess.fen());
  }
  const loaded = match.loadOpenings(path.join(here, 'openings.txt'));
  assert.equal(loaded.error, undefined);
  assert.deepEqual(loaded.openings.map((o) => {
    const c = new Chess();
    for (const m of o.moves) c.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
    return c.fen();
  }), finals);
});

test('opening lines: FEN, SAN, coordinates and move numbers; bad lines named', () => {
  const ok = [
    ['1. e4 e5 2. Nf3', ['e2e4', 'e7e5', 'g1f3']],
    ['e2e4 c7c5 g1f3', ['e2e4', 'c7c5', 'g1f3']],
    ['d4 Nf6 # a comment', ['d2d4', 'g8f6']],
  ];
  for (const [line, moves] of ok) assert.deepEqual(match.parseOpeningLine(line).opening.moves, moves, line);
  assert.equal(match.parseOpeningLine('8/8/8/8/8/8/4k3/K6R w - -').opening.fen, '8/8/8/8/8/8/4k3/K6R w - - 0 1');
  assert.equal(match.parseOpeningLine('  # only a comment'), null);
  for (const bad of ['e4 e4', 'e4 Ke2 Ke7 Ke3 Qe1', 'f3 e5 g4 Qh4', 'not/a/fen w - - 0 1']) {
    assert.ok(match.parseOpeningLine(bad).error, bad);
  }
});

test('the referee reads UCI moves strictly', () => {
  const promo = '8/4P3/8/8/8/8/k7/7K w - - 0 1';
  const castle = 'r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1';
  const cases = [
    [undefined, 'e2e4', true], [undefined, 'e2e5', false], [undefined, '0000', false],
    [undefined, '(none)', false], [undefined, 'e2e4 ', false], [undefined, 'E2E4', false],
    [promo, 'e7e8q', true], [promo, 'e7e8n', true], [promo, 'e7e8', false], [promo, 'e7e8k', false],
    [castle, 'e1g1', true], [castle, 'e1c1', true], [castle, 'e1h1', false],
    [undefined, 'g1f3q', false],
  ];
  for (const [fen, text, legal] of cases) {
    assert.equal(match.findLegalMove(new Chess(fen), text) !== null, legal, `${fen || 'start'}: ${text}`);
  }
});

test('engine specs and time controls', () => {
  const { desc } = match.parseEngineSpec('cmd=/bin/x,name=A B,args=-v  --uci,option.Hash=64,option.Clear Hash=');
  assert.deepEqual(desc, {
    cmd: '/bin/x', name: 'A B', args: ['-v', '--uci'],
    options: [{ name: 'Hash', value: '64' }, { name: 'Clear Hash', value: '' }],
  });
  assert.equal(match.parseEngineSpec('cmd=stockfish').desc.name, 'stockfish');
  assert.ok(match.parseEngineSpec('name=x').error);
  assert.ok(match.parseEngineSpec('cmd=x,colour=red').error);
  assert.deepEqual(match.parseTimeControl('10+0.1'), { baseMs: 10000, incMs: 100, text: '10+0.1' });
  assert.deepEqual(match.parseTimeControl('2.5'), { baseMs: 2500, incMs: 0, text: '2.5' });
  assert.equal(match.parseTimeControl('10/0.1'), null);
});

// Runs the command line; resolves with its exit code, output and JSON summary.
function runMatch(args) {
  const json = path.join(tmp, `summary-${Math.random().toString(36).slice(2)}.json`);
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [path.join(here, 'match.js'), ...args, '--json', json]);
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    child.on('close', (code) => {
      const summary = fs.existsSync(json) ? JSON.parse(fs.readFileSync(json, 'utf8')) : null;
      resolve({ code, stdout, stderr, summary });
    });
  });
}

const fakeSpec = (name, behaviour) => `cmd=${process.execPath},name=${name},args=${fake} ${behaviour}`;
const none = { illegal: 0, time: 0, hang: 0, crash: 0 };

// Each failure is the offender's loss, counted once, in either seat.
const failureCases = [
  { behaviour: 'illegal', kind: 'illegal', row: 'illegal moves', extra: [] },
  { behaviour: 'crash', kind: 'crash', row: 'crashes', extra: [] },
  { behaviour: 'silent', kind: 'hang', row: 'hangs', extra: ['--hang-ms', '500'] },
  { behaviour: 'late 300', kind: 'time', row: 'time losses', extra: ['--hang-ms', '3000'] },
];

test('failing engines: each failure counted, scored and printed', { concurrency: true }, async (t) => {
  const runs = [];
  for (const c of failureCases) {
    for (const seat of [1, 2]) {
      runs.push(t.test(`${c.behaviour} as engine${seat}`, async () => {
        const bad = fakeSpec('Bad', c.behaviour);
        const good = fakeSpec('Good', 'random 7');
        const r = await runMatch([
          '--engine1', seat === 1 ? bad : good, '--engine2', seat === 1 ? good : bad,
          '--games', '2', '--tc', '1+0.01', '--concurrency', '2', '--openings', startFile, ...c.extra,
        ]);
        assert.equal(r.code, 0, r.stderr);
        const s = r.summary;
        assert.equal(s.games, 2);
        assert.deepEqual(seat === 1 ? [s.wins, s.draws, s.losses] : [s.losses, s.draws, s.wins], [0, 0, 2]);
        assert.deepEqual(s.incidents[`engine${seat}`], { ...none, [c.kind]: 2 });
        assert.deepEqual(s.incidents[`engine${3 - seat}`], none);
        for (const g of s.results) {
          assert.equal(g.incident.kind, c.kind);
          assert.equal(g.result, g.white === 'Bad' ? '0-1' : '1-0');
        }
        const row = r.stdout.split('\n').find((l) => l.startsWith(c.row));
        assert.deepEqual(row.trim().split(/\s+/).slice(-2), seat === 1 ? ['2', '0'] : ['0', '2']);
        assert.equal(r.stderr.split('\n').filter((l) => /^game \d/.test(l)).length, 2);
      }));
    }
  }
  await Promise.all(runs);
});

// Scripted games: both engines play the same move list, so each colour
// swap repeats the game and only the names change seats.
const scripted = [
  { name: "fool's mate", moves: 'f2f3 e7e5 g2g4 d8h4', wdl: [1, 0, 1], reason: 'checkmate', result: '0-1' },
  { name: 'threefold repetition', moves: 'g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8', wdl: [0, 2, 0], reason: 'threefold repetition', result: '1/2-1/2' },
  {
    name: 'stalemate',
    moves: 'e2e3 a7a5 d1h5 a8a6 h5a5 h7h5 h2h4 a6h6 a5c7 f7f6 c7d7 e8f7 d7b7 d8d3 b7b8 d3h7 b8c8 f7g6 c8e6',
    wdl: [0, 2, 0], reason: 'stalemate', result: '1/2-1/2',
  },
];

test('scripted game ends', { concurrency: true }, async (t) => {
  await Promise.all(scripted.map((c) => t.test(c.name, async () => {
    const r = await runMatch([
      '--engine1', fakeSpec('A', `script ${c.moves}`), '--engine2', fakeSpec('B', `script ${c.moves}`),
      '--games', '2', '--tc', '5+0.1', '--openings', startFile,
    ]);
    assert.equal(r.code, 0, r.stderr);
    assert.deepEqual([r.summary.wins, r.summary.draws, r.summary.losses], c.wdl);
    for (const g of r.summary.results) {
      assert.equal(g.reason, c.reason);
      assert.equal(g.result, c.result);
      assert.equal(g.moves.join(' '), c.moves);
      assert.equal(g.incident, null);
    }
    assert.match(r.stdout, new RegExp(`^W/D/L \\(A\\): ${c.wdl.join('/')}$`, 'm'));
  })));
});

// The game stopped at the first position that ends it, and for the reason
// the runner gave.
function checkGameEnd(g, maxPlies, newBoard = (fen) => new Chess(fen || undefined)) {
  const chess = newBoard(g.fen);
  assert.equal(g.plies, g.moves.length);
  const bookPlies = g.fen ? 0 : match.parseOpeningLine(g.opening).opening.moves.length;
  const over = () => chess.isCheckmate() || chess.isStalemate() || chess.isInsufficientMaterial() ||
    chess.isThreefoldRepetition() || chess.isDrawByFiftyMoves();
  for (let i = 0; i < g.moves.length; i++) {
    assert.ok(i < bookPlies || !over(), `round ${g.round}: over before ply ${i + 1}`);
    assert.ok(chess.move({ from: g.moves[i].slice(0, 2), to: g.moves[i].slice(2, 4), promotion: g.moves[i][4] }));
  }
  const expected = {
    checkmate: chess.isCheckmate(), stalemate: chess.isStalemate(),
    'insufficient material': chess.isInsufficientMaterial(),
    'threefold repetition': chess.isThreefoldRepetition(), 'fifty-move rule': chess.isDrawByFiftyMoves(),
  };
  if (g.reason in expected) {
    assert.ok(expected[g.reason], `round ${g.round}: ${g.reason} not so`);
    if (g.reason === 'checkmate') assert.equal(g.result, chess.turn() === 'w' ? '0-1' : '1-0');
    else assert.equal(g.result, '1/2-1/2');
  } else {
    assert.equal(g.reason, `adjudicated draw after ${maxPlies} plies`);
    assert.equal(g.moves.length - bookPlies, maxPlies);
    assert.equal(g.result, '1/2-1/2');
  }
}

test('random games: every end confirmed by replaying it, the PGN readable', { concurrency: true }, async (t) => {
  const pgn = path.join(tmp, 'random.pgn');
  await Promise.all([
    t.test('to the end', async () => {
      const r = await runMatch([
        '--engine1', fakeSpec('R1', 'random 11'), '--engine2', fakeSpec('R2', 'random 12'),
        '--games', '4', '--tc', '60+1', '--concurrency', '4', '--seed', '5', '--pgn', pgn,
      ]);
      assert.equal(r.code, 0, r.stderr);
      assert.equal(r.summary.games, 4);
      assert.deepEqual(r.summary.incidents, { engine1: none, engine2: none });
      assert.equal(r.summary.wins + r.summary.draws + r.summary.losses, 4);
      for (const g of r.summary.results) checkGameEnd(g, 400);
      const games = fs.readFileSync(pgn, 'utf8').split(/\n\n(?=\[Event )/);
      assert.equal(games.length, 4);
      for (const text of games) {
        const chess = new Chess();
        chess.loadPgn(text);
        const round = Number(chess.getHeaders().Round);
        const g = r.summary.results.find((x) => x.round === round);
        assert.deepEqual(chess.history({ verbose: true }).map((m) => m.lan), g.moves);
        assert.equal(chess.getHeaders().Result, g.result);
        assert.equal(chess.getHeaders().Termination, g.termination);
        // The tags, one blank line, the moves.
        const [tags, moves, ...rest] = text.trim().split('\n\n');
        assert.equal(rest.length, 0);
        assert.deepEqual(tags.split('\n').map((l) => /^\[(\w+) ".*"\]$/.exec(l)[1]),
          ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result', 'TimeControl', 'Termination']);
        assert.ok(moves.startsWith('1. ') && moves.endsWith(g.result), moves);
      }
    }),
    t.test('a ply limit', async () => {
      const r = await runMatch([
        '--engine1', fakeSpec('R1', 'random 3'), '--engine2', fakeSpec('R2', 'random 4'),
        '--games', '4', '--tc', '60+1', '--maxplies', '12', '--seed', '9',
      ]);
      assert.equal(r.code, 0, r.stderr);
      for (const g of r.summary.results) checkGameEnd(g, 12);
      assert.equal(r.summary.reasons['adjudicated draw after 12 plies'], 4);
    }),
  ]);
});

test('a missing program or an unknown option stops the match before it starts', { concurrency: true }, async (t) => {
  const cases = [
    ['cmd=/nonexistent/engine', /match: engine \(\/nonexistent\/engine\):/],
    [`${fakeSpec('F', 'random 1')},option.Threads=4`, /the engine has no option "Threads"/],
  ];
  await Promise.all(cases.map(([desc, message]) => t.test(desc, async () => {
    const r = await runMatch(['--engine1', desc, '--engine2', fakeSpec('G', 'random 2'), '--openings', startFile]);
    assert.equal(r.code, 2);
    assert.match(r.stderr, message);
    assert.equal(r.summary, null);
  })));
});

test('the engine of this project against itself', { skip: !fs.existsSync(engineBuild) && 'build/release/engine is not built' }, async () => {
  const r = await runMatch([
    '--engine1', `cmd=${engineBuild},name=E1,option.Hash=16`, '--engine2', `cmd=${engineBuild},name=E2`,
    '--games', '2', '--tc', '2+0.05', '--concurrency', '2', '--maxplies', '40', '--seed', '1',
  ]);
  assert.equal(r.code, 0, r.stderr);
  assert.equal(r.summary.games, 2);
  assert.deepEqual(r.summary.incidents, { engine1: none, engine2: none });
  for (const g of r.summary.results) checkGameEnd(g, 40);
});

test('the Chess960 referee: published perft counts, the start numbering, castling as king takes rook', () => {
  // Counts of the published Chess960 perft list (Shredder-FEN castling).
  const epd = fs.readFileSync(path.join(here, '..', '..', 'tests', 'data', 'perft-chess960.epd'), 'utf8');
  const lines = epd.trim().split('\n').slice(0, 24);
  for (const line of lines) {
    const fen = line.split(';')[0].trim();
    const depth3 = Number(/D3 (\d+)/.exec(line)[1]);
    assert.equal(chess960.perft(chess960.Chess960(fen), 3), depth3, fen);
  }
  // The start positions of the usual numbering; 518 is standard chess.
  assert.equal(chess960.startPosition(0), 'bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1');
  assert.equal(chess960.startPosition(518), 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1');
  assert.equal(chess960.startPosition(959), 'rkrnnqbb/pppppppp/8/8/8/8/PPPPPPPP/RKRNNQBB w CAca - 0 1');
  assert.equal(chess960.perft(chess960.Chess960(chess960.startPosition(959)), 4), 201143);
  // X-FEN reads as Shredder-FEN; castling is the king taking its rook.
  const board = chess960.Chess960('4k3/8/8/8/8/8/8/5KR1 w K - 0 1');
  assert.equal(board.fen(), '4k3/8/8/8/8/8/8/5KR1 w G - 0 1');
  assert.ok(match.findLegalMove(board, 'f1g1'));
  assert.equal(match.findLegalMove(board, 'f1h1'), null);
  board.move(match.findLegalMove(board, 'f1g1'));
  assert.equal(board.fen(), '4k3/8/8/8/8/8/8/5RK1 b - - 1 1');
  // A rook taken at home takes its right along; a rook moved, its own only.
  const rights = chess960.Chess960('4k3/8/8/8/8/8/1b6/RK5R b AH - 0 1');
  rights.move({ from: 'b2', to: 'a1' });
  assert.match(rights.fen(), / w H - /);
  // Game ends as chess.js judges them.
  assert.ok(chess960.Chess960('7k/6Q1/6K1/8/8/8/8/8 b - - 0 1').isCheckmate());
  assert.ok(chess960.Chess960('7k/8/6QK/8/8/8/8/8 b - - 0 1').isStalemate());
  assert.ok(chess960.Chess960('7k/8/6BK/8/8/8/8/8 b - - 0 1').isInsufficientMaterial());
  assert.ok(!chess960.Chess960('7k/8/6NK/8/8/8/8/1N6 b - - 0 1').isInsufficientMaterial());
});

test('a Chess960 match of the engine of this project against itself', { skip: !fs.existsSync(engineBuild) && 'build/release/engine is not built' }, async () => {
  const r = await runMatch([
    '--chess960', '--engine1', `cmd=${engineBuild},name=E1`, '--engine2', `cmd=${engineBuild},name=E2`,
    '--games', '4', '--tc', '2+0.05', '--concurrency', '2', '--maxplies', '80', '--seed', '3',
  ]);
  assert.equal(r.code, 0, r.stderr);
  assert.equal(r.summary.games, 4);
  assert.deepEqual(r.summary.incidents, { engine1: none, engine2: none });
  for (const g of r.summary.results) {
    assert.match(g.opening, /^Chess960 #\d+$/);
    checkGameEnd(g, 80, (fen) => chess960.Chess960(fen));
  }
});
