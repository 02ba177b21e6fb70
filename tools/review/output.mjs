// output.mjs - the annotated file as whole games: each game is one block of
// text ending in its result and a blank line, appended in one write and
// synced, and tagged with its place in the input (ReviewGame). A stopped run
// finds there what was done; a merge puts shards back in the input's order;
// the summary per player reads the tags.
import {closeSync, existsSync, fsyncSync, openSync, readFileSync, ftruncateSync, writeSync} from "node:fs";

const BlockEnd = /(?:1-0|0-1|1\/2-1\/2|\*)\n\n/g;

// The complete blocks of a text and where the last one ends (what follows it
// is a game cut off while it was written).
export function splitBlocks(text) {
  const blocks = [];
  let start = 0;
  let end = 0;
  BlockEnd.lastIndex = 0;
  for (let match; (match = BlockEnd.exec(text));) {
    const stop = match.index + match[0].length;
    // A block ends where the next begins with a header, or at the end.
    if (stop !== text.length && text[stop] !== "[") continue;
    const block = text.slice(start, stop);
    if (/^\[ReviewGame "\d+"\]$/m.test(block)) {
      blocks.push(block);
      end = stop;
    }
    start = stop;
  }
  return {blocks, end};
}

export function tagsOf(block) {
  const tags = {};
  for (const match of block.matchAll(/^\[([A-Za-z0-9_]+) "((?:[^"\\]|\\.)*)"\]$/gm))
    if (!(match[1] in tags)) tags[match[1]] = match[2].replace(/\\(.)/g, "$1");
  return tags;
}

export const blockIndex = (block) => Number(tagsOf(block).ReviewGame);

// The games already in the output: {done: Map index -> block, kept bytes}.
// A game cut off at the end is cut from the file.
export function resumeOutput(path) {
  if (!existsSync(path)) return {done: new Map(), cut: 0};
  const text = readFileSync(path, "utf8");
  const {blocks, end} = splitBlocks(text);
  const done = new Map(blocks.map((block) => [blockIndex(block), block]));
  const cut = Buffer.byteLength(text.slice(end));
  if (cut) {
    const fd = openSync(path, "r+");
    ftruncateSync(fd, Buffer.byteLength(text.slice(0, end)));
    fsyncSync(fd);
    closeSync(fd);
  }
  return {done, cut};
}

// Appends whole games, each synced before the next is written.
export function openAppender(path) {
  const fd = path ? openSync(path, "a") : 1;
  return {
    write(block) {
      writeSync(fd, block);
      if (path) fsyncSync(fd);
    },
    close() {
      if (path) closeSync(fd);
    },
  };
}

// The blocks of several files in the input's order; a game found twice (a
// shard run twice) is kept once.
export function mergeBlocks(texts) {
  const byIndex = new Map();
  for (const text of texts)
    for (const block of splitBlocks(text).blocks) {
      const index = blockIndex(block);
      if (!byIndex.has(index)) byIndex.set(index, block);
    }
  return [...byIndex.keys()].sort((a, b) => a - b).map((index) => byIndex.get(index));
}

// ---------------------------------------------------------------------------
// The summary per player

const Marks = [["inaccuracy", "Inaccuracies"], ["mistake", "Mistakes"], ["blunder", "Blunders"]];

// Per player over the blocks: games judged, mean accuracy of those games,
// marks per game.
export function summarizePlayers(blocks) {
  const players = new Map();
  for (const block of blocks) {
    const tags = tagsOf(block);
    for (const side of ["White", "Black"]) {
      if (tags[`${side}Accuracy`] === undefined) continue;
      const name = tags[side] || "?";
      let p = players.get(name);
      if (!p) {
        p = {player: name, games: 0, accuracySum: 0, accuracyGames: 0, inaccuracy: 0, mistake: 0, blunder: 0};
        players.set(name, p);
      }
      p.games++;
      const accuracy = Number(tags[`${side}Accuracy`]);
      if (Number.isFinite(accuracy) && tags[`${side}Accuracy`] !== "-") {
        p.accuracySum += accuracy;
        p.accuracyGames++;
      }
      for (const [mark, tag] of Marks) p[mark] += Number(tags[`${side}${tag}`]) || 0;
    }
  }
  const round = (x, digits) => Math.round(x * 10 ** digits) / 10 ** digits;
  return [...players.values()]
    .map((p) => ({
      player: p.player,
      games: p.games,
      accuracy: p.accuracyGames ? round(p.accuracySum / p.accuracyGames, 1) : null,
      inaccuracies: round(p.inaccuracy / p.games, 2),
      mistakes: round(p.mistake / p.games, 2),
      blunders: round(p.blunder / p.games, 2),
    }))
    .sort((a, b) => b.games - a.games || a.player.localeCompare(b.player));
}

const Columns = ["player", "games", "accuracy", "inaccuracies", "mistakes", "blunders"];

export function summaryText(rows, format) {
  if (format === "json") return JSON.stringify(rows, null, 2) + "\n";
  if (format === "csv") {
    const cell = (value) => {
      const text = value === null ? "" : String(value);
      return /[",\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
    };
    return [Columns.join(","), ...rows.map((row) => Columns.map((c) => cell(row[c])).join(","))].join("\n") + "\n";
  }
  const heads = ["Player", "Games", "Accuracy", "Inaccuracies/game", "Mistakes/game", "Blunders/game"];
  const cells = rows.map((row) => [row.player, String(row.games), row.accuracy === null ? "-" : row.accuracy.toFixed(1),
                                   row.inaccuracies.toFixed(2), row.mistakes.toFixed(2), row.blunders.toFixed(2)]);
  const widths = heads.map((head, k) => Math.max(head.length, ...cells.map((row) => row[k].length)));
  const line = (row) => row.map((text, k) => (k === 0 ? text.padEnd(widths[k]) : text.padStart(widths[k]))).join("  ");
  return [line(heads), ...cells.map(line)].join("\n") + "\n";
}
