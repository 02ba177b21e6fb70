// engine-process.js - one engine process driven through its pipes, line by
// line: started in a working folder of its own, written to, read with
// time-outs, quit or killed. The match runner and scripts/bench-threads.mjs
// drive their engines with it.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { performance } = require('node:perf_hooks');

const liveEngines = new Set();

function resolveCommand(cmd) {
  if (cmd.includes('/')) return cmd;
  for (const dir of (process.env.PATH || '').split(path.delimiter).concat(['/usr/games'])) {
    const full = path.join(dir, cmd);
    try { fs.accessSync(full, fs.constants.X_OK); return full; } catch { /* next */ }
  }
  return cmd;
}

// Each process gets a working folder of its own: the engine writes its log
// there, and engines playing at once must not share one.
function startEngine(desc, debug) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'match-engine-'));
  const eng = {
    desc, dir, debug, queue: [], waiter: null, partial: '', exited: false, exitText: '',
    onLine: null, proc: null, closed: null,
  };
  eng.closed = new Promise((resolve) => { eng.markClosed = resolve; });
  const finishExit = (text) => {
    if (eng.exited) return;
    eng.exited = true;
    eng.exitText = text;
    liveEngines.delete(eng);
    eng.markClosed();
    pump(eng);
  };
  try {
    eng.proc = spawn(resolveCommand(desc.cmd), desc.args, { cwd: dir, stdio: ['pipe', 'pipe', 'ignore'] });
  } catch (err) {
    finishExit(err.message);
    return eng;
  }
  liveEngines.add(eng);
  eng.proc.stdin.on('error', () => { /* a closed pipe shows as the process's exit */ });
  eng.proc.stdout.setEncoding('utf8');
  eng.proc.stdout.on('data', (chunk) => {
    const t = performance.now();
    const parts = (eng.partial + chunk).split('\n');
    eng.partial = parts.pop();
    for (const raw of parts) {
      const text = raw.replace(/\r$/, '');
      if (eng.debug) process.stderr.write(`${desc.name} > ${text}\n`);
      eng.queue.push({ text, t });
    }
    pump(eng);
  });
  eng.proc.on('error', (err) => finishExit(err.message));
  eng.proc.on('close', (code, signal) => finishExit(signal ? `killed by signal ${signal}` : `exit code ${code}`));
  return eng;
}

function send(eng, line) {
  if (eng.debug) process.stderr.write(`${eng.desc.name} < ${line}\n`);
  if (!eng.exited && eng.proc) eng.proc.stdin.write(line + '\n');
}

function settle(eng, outcome) {
  const w = eng.waiter;
  if (!w) return;
  eng.waiter = null;
  if (w.timer) clearTimeout(w.timer);
  w.resolve(outcome);
}

function pump(eng) {
  const w = eng.waiter;
  if (!w) return;
  while (eng.queue.length > 0) {
    const item = eng.queue.shift();
    if (eng.onLine) eng.onLine(item.text);
    if (w.pred(item.text)) { settle(eng, { line: item.text, t: item.t }); return; }
  }
  if (eng.exited) settle(eng, { exited: true });
}

// Resolves with {line, t} for the first line that pred accepts, {timeout}
// after ms, or {exited} when the process is gone.
function readUntil(eng, pred, ms) {
  return new Promise((resolve) => {
    eng.waiter = { pred, resolve, timer: null };
    eng.waiter.timer = setTimeout(() => settle(eng, { timeout: true }), ms);
    pump(eng);
  });
}

async function killEngine(eng) {
  if (!eng.exited && eng.proc) eng.proc.kill('SIGKILL');
  await eng.closed;
  fs.rmSync(eng.dir, { recursive: true, force: true });
}

async function quitEngine(eng) {
  send(eng, 'quit');
  const timer = setTimeout(() => { if (!eng.exited && eng.proc) eng.proc.kill('SIGKILL'); }, 1000);
  await eng.closed;
  clearTimeout(timer);
  fs.rmSync(eng.dir, { recursive: true, force: true });
}

module.exports = { liveEngines, startEngine, send, readUntil, killEngine, quitEngine };
