// uci-lines.js - the engine's UCI lines as records: its search reports
// ("info ... pv", "info currmove"), its answer ("bestmove") and the options
// it announces after "uci". Pure functions: the node tests read them too.

const Numbers = ["depth", "seldepth", "multipv", "nodes", "nps", "time", "hashfull", "currmovenumber"];

// One "info" line: {kind: "line", depth, score, scoreKind, bound, pv, ...}
// for a line of the search, {kind: "currmove", move, number, depth} for a new
// best move found inside an iteration, null for anything else.
export function parseInfo(line) {
  if (!line.startsWith("info ")) return null;
  const words = line.trim().split(/\s+/);
  const info = {};
  for (let i = 1; i < words.length; i++) {
    const word = words[i];
    if (Numbers.includes(word)) info[word] = Number(words[++i]);
    else if (word === "currmove") info.currmove = words[++i];
    else if (word === "string") return null;
    else if (word === "score") {
      info.scoreKind = words[++i];
      info.score = Number(words[++i]);
      if (words[i + 1] === "lowerbound" || words[i + 1] === "upperbound") info.bound = words[++i];
    } else if (word === "pv") {
      info.pv = words.slice(i + 1);
      break;
    }
  }
  if (info.pv && info.pv.length && info.scoreKind) return {kind: "line", multipv: 1, ...info};
  if (info.currmove) {
    return {kind: "currmove", move: info.currmove, number: info.currmovenumber, depth: info.depth, nps: info.nps};
  }
  return null;
}

// "bestmove e2e4 ponder e7e5" -> {move, ponder}; "bestmove 0000" -> {move: null}.
export function parseBestMove(line) {
  const match = /^bestmove (\S+)(?: ponder (\S+))?/.exec(line);
  if (!match) return null;
  return {move: match[1] === "0000" || match[1] === "(none)" ? null : match[1], ponder: match[2] || null};
}

// The "option name ... type ..." lines: name -> {type, default, min, max}.
export function parseOptions(lines) {
  const options = {};
  for (const line of lines) {
    const match = /^option name (.+?) type (\w+)(.*)$/.exec(line);
    if (!match) continue;
    const option = {type: match[2]};
    for (const key of ["default", "min", "max"]) {
      const value = new RegExp(`\\b${key} (\\S+)`).exec(match[3]);
      if (value) option[key] = option.type === "spin" ? Number(value[1]) : value[1];
    }
    options[match[1]] = option;
  }
  return options;
}

// A UCI move as chess.js takes it.
export function moveOfUci(text) {
  const move = {from: text.slice(0, 2), to: text.slice(2, 4)};
  if (text.length > 4) move.promotion = text[4];
  return move;
}

export function uciOfMove(move) {
  return move.from + move.to + (move.promotion || "");
}
