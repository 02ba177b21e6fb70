#!/usr/bin/env node
// A scripted UCI engine for the runner's self-test. The first argument is
// its behaviour:
//   random SEED      a legal move at random, at once
//   script M1 M2 ... the move at the game's ply (M1 for the first move, ...)
//   illegal          always e2e5, which is never legal on the first ply of
//                    either side in these tests
//   crash            exits as soon as it is asked for a move
//   silent           never answers go, nor stop
//   late MS          answers a legal move MS ms after its clock has run out,
//                    deaf to stop
'use strict';

const readline = require('node:readline');
const { Chess } = require('chess.js');

const [mode, ...rest] = process.argv.slice(2);
let seed = mode === 'random' ? Number(rest[0] || 1) >>> 0 : 1;
const random = () => {
  seed = (seed + 0x6d2b79f5) >>> 0;
  let t = Math.imul(seed ^ (seed >>> 15), seed | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
};

let chess = new Chess();
let start = null; // the start of the position set last, and its moves
let played = [];
let ply = 0;
const say = (line) => process.stdout.write(line + '\n');

// Only the moves added since the last position are played: replaying a long
// game at every move would make this engine slow in long games.
function setPosition(words) {
  let i = 1;
  let base = 'startpos';
  if (words[i] === 'startpos') i++;
  else if (words[i] === 'fen') { base = words.slice(i + 1, i + 7).join(' '); i += 7; }
  const moves = words[i] === 'moves' ? words.slice(i + 1) : [];
  const continues = base === start && played.every((m, k) => moves[k] === m) && moves.length >= played.length;
  if (!continues) {
    chess = base === 'startpos' ? new Chess() : new Chess(base);
    start = base;
    played = [];
  }
  for (const m of moves.slice(played.length)) {
    chess.move({ from: m.slice(0, 2), to: m.slice(2, 4), promotion: m[4] });
    played.push(m);
  }
  ply = moves.length;
}

function anyLegalMove() {
  const moves = chess.moves({ verbose: true });
  return moves[Math.floor(random() * moves.length)].lan;
}

function go(words) {
  const clockWord = chess.turn() === 'w' ? 'wtime' : 'btime';
  const clock = Number(words[words.indexOf(clockWord) + 1]);
  switch (mode) {
    case 'random': say(`bestmove ${anyLegalMove()}`); break;
    case 'script': say(`bestmove ${rest[ply] || '0000'}`); break;
    case 'illegal': say('bestmove e2e5'); break;
    case 'crash': process.exit(3); break;
    case 'silent': break;
    case 'late': {
      const move = anyLegalMove();
      setTimeout(() => say(`bestmove ${move}`), clock + Number(rest[0] || 300));
      break;
    }
    default: process.exit(4);
  }
}

say('a console banner the runner must read past');
const input = readline.createInterface({ input: process.stdin });
input.on('line', (line) => {
  const words = line.trim().split(/\s+/);
  switch (words[0]) {
    case 'uci':
      say('id name fake');
      say('option name Hash type spin default 16 min 1 max 64');
      say('uciok');
      break;
    case 'isready': say('readyok'); break;
    case 'position': setPosition(words); break;
    case 'go': go(words); break;
    case 'quit': process.exit(0); break;
    default: break;
  }
});
input.on('close', () => process.exit(0));
