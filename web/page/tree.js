// tree.js - a game as a tree of moves. Each node is a position and the move
// that led to it; its children are the moves tried from there, and the first
// child is the line the game goes on with, so the main line is the first
// child all the way down. Among its siblings a node is named by its move in
// coordinates (there is one child per move), and a path is the list of those
// names from the start: a path stays good when a variation is promoted or
// another one deleted. Nodes are plain records with no link back to their
// parent, so a tree goes through JSON and structuredClone as it is.
//
// A node holds what the page's views read of a position (game.js's records:
// fen, turn, check, move, uci, san, colour, captured) and what a player adds
// to it: the comment after the move, the comment before it (a variation's
// first move can have one), NAGs, and the arrows and circles drawn on the
// position (shapes: {brush, orig, dest}, dest absent for a circle).
//
// The rules library is a parameter where a move is played (the page passes
// its Chess class), so that the module loads under node as in the page.

export const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
export const Brushes = ["green", "red", "blue", "yellow"];

function kingInCheck(chess) {
  for (const row of chess.board()) {
    for (const cell of row) if (cell && cell.type === "k" && cell.color === chess.turn()) return cell.square;
  }
  return null;
}

// The node of the position chess stands in, after played (a move record of
// the rules library), or the root when played is null. The check is looked
// for only after a move whose SAN says check, as a long file reads every
// position.
export function makeNode(chess, played = null, ply = 0) {
  // A move record carries the position after it: asking the library again
  // would cost a long file a tenth of its reading time.
  const fen = played && played.after ? played.after : chess.fen();
  const node = {fen, turn: fen.split(" ")[1], check: null, ply, uci: null, san: null,
                comment: "", before: "", nags: [], shapes: [], children: []};
  if (played) {
    node.move = {from: played.from, to: played.to, ...(played.promotion ? {promotion: played.promotion} : {})};
    node.uci = played.from + played.to + (played.promotion || "");
    node.san = played.san;
    node.colour = played.color;
    node.captured = Boolean(played.captured);
    if (/[+#]$/.test(played.san)) node.check = kingInCheck(chess);
  } else if (chess.inCheck()) {
    node.check = kingInCheck(chess);
  }
  return node;
}

// A tree holding the start position alone; null when Chess cannot set it up.
export function createTree(startFen = StartFen, Chess) {
  let chess;
  try {
    chess = new Chess(startFen);
  } catch {
    return null;
  }
  return {startFen: chess.fen(), root: makeNode(chess)};
}

// A tree whose main line is moves ({from, to, promotion} or coordinates)
// from startFen, as game.js's createGame takes them: the moves after the
// first one that is not legal are dropped. Null when the start is no position.
export function treeOfMoves(startFen, moves, Chess) {
  const tree = createTree(startFen, Chess);
  if (!tree) return null;
  let path = [];
  for (const move of moves) {
    const played = playAt(tree, path, move, Chess);
    if (!played) break;
    path = played.path;
  }
  return tree;
}

// Hangs node under parent, or returns the child that already makes the same
// move (its comments and NAGs joined with the new node's): one child per move.
export function attach(parent, node) {
  const same = parent.children.find((child) => child.uci === node.uci);
  if (!same) {
    parent.children.push(node);
    return node;
  }
  if (node.comment) same.comment = same.comment ? `${same.comment} ${node.comment}` : node.comment;
  if (node.before) same.before = same.before ? `${same.before} ${node.before}` : node.before;
  for (const nag of node.nags) if (!same.nags.includes(nag)) same.nags.push(nag);
  for (const shape of node.shapes) if (!same.shapes.some((s) => sameShape(s, shape))) same.shapes.push(shape);
  for (const child of node.children) attach(same, child);
  return same;
}

// The nodes from the root along path, the root first; null when a step of
// the path is not in the tree.
export function nodesAt(tree, path) {
  const nodes = [tree.root];
  for (const uci of path) {
    const next = nodes[nodes.length - 1].children.find((child) => child.uci === uci);
    if (!next) return null;
    nodes.push(next);
  }
  return nodes;
}

export function nodeAt(tree, path) {
  const nodes = nodesAt(tree, path);
  return nodes ? nodes[nodes.length - 1] : null;
}

// The move (a {from, to, promotion} record, a SAN or coordinates) in the
// position at path: the child that already makes it, or a new one after the
// others (a new variation, or the line's next move at its end). Returns
// {path, node, added}, or null when the path or the move is not good.
export function playAt(tree, path, move, Chess) {
  const parent = nodeAt(tree, path);
  if (!parent) return null;
  const chess = new Chess(parent.fen);
  let played;
  try {
    played = chess.move(typeof move === "string" && /^[a-h][1-8][a-h][1-8][qrbn]?$/.test(move)
      ? {from: move.slice(0, 2), to: move.slice(2, 4), ...(move[4] ? {promotion: move[4]} : {})} : move);
  } catch {
    return null;
  }
  const uci = played.from + played.to + (played.promotion || "");
  const existing = parent.children.find((child) => child.uci === uci);
  if (existing) return {path: [...path, uci], node: existing, added: false};
  const node = makeNode(chess, played, parent.ply + 1);
  parent.children.push(node);
  return {path: [...path, uci], node, added: true};
}

// The path from the root following the first children to the end.
export function lineEnd(tree, path = []) {
  let node = nodeAt(tree, path);
  if (!node) return null;
  const end = [...path];
  while (node.children.length) {
    node = node.children[0];
    end.push(node.uci);
  }
  return end;
}

export function mainLinePath(tree) {
  return lineEnd(tree, []);
}

// The nodes of the line through path: the root, the path, and from there
// the first children to the end.
export function lineNodes(tree, path = []) {
  const end = lineEnd(tree, path);
  return end ? nodesAt(tree, end) : null;
}

export function mainLine(tree) {
  return lineNodes(tree, []);
}

// Every node of path is the first child of its parent.
export function isMainLine(tree, path) {
  const nodes = nodesAt(tree, path);
  return Boolean(nodes) && nodes.every((node, index) => index === 0 || nodes[index - 1].children[0] === node);
}

// A line's positions as game.js keeps them (its positions list), for the
// views that step through a game; the score is the search's, still unknown.
export function positionsOf(nodes) {
  return nodes.map((node) => {
    const record = {fen: node.fen, turn: node.turn, check: node.check, score: null};
    if (node.uci) Object.assign(record, {move: {...node.move}, uci: node.uci, san: node.san, colour: node.colour,
                                         captured: node.captured});
    return record;
  });
}

// A line's moves as game.js's createGame takes them.
export function movesOf(nodes) {
  return nodes.slice(1).map((node) => ({...node.move}));
}

// ---------------------------------------------------------------------------
// Stepping: along a line (next, previous) and between the moves tried in the
// same position (the sibling before or after).

export function nextPath(tree, path) {
  const node = nodeAt(tree, path);
  return node && node.children.length ? [...path, node.children[0].uci] : null;
}

export function previousPath(path) {
  return path.length ? path.slice(0, -1) : null;
}

// step -1: the sibling above (towards the main line), +1 the one below;
// null at either end, or at the root.
export function siblingPath(tree, path, step) {
  if (!path.length) return null;
  const parent = nodeAt(tree, path.slice(0, -1));
  if (!parent) return null;
  const index = parent.children.findIndex((child) => child.uci === path[path.length - 1]);
  const sibling = index < 0 ? null : parent.children[index + step];
  return sibling ? [...path.slice(0, -1), sibling.uci] : null;
}

// ---------------------------------------------------------------------------
// Changing the tree

// The variation that path runs in moves one place up, where it leaves the
// main line last (the deepest node of the path that is not a first child);
// with toMainLine, every such place, so that the path becomes the main line.
// Returns whether anything moved.
export function promote(tree, path, {toMainLine = false} = {}) {
  const nodes = nodesAt(tree, path);
  if (!nodes) return false;
  let moved = false;
  for (let index = nodes.length - 1; index > 0; index--) {
    const parent = nodes[index - 1], at = parent.children.indexOf(nodes[index]);
    if (at <= 0) continue;
    parent.children.splice(at, 1);
    parent.children.splice(toMainLine ? 0 : at - 1, 0, nodes[index]);
    moved = true;
    if (!toMainLine) break;
  }
  return moved;
}

// The node at path goes, with every move after it. Returns the path of the
// position before it (where the view goes), or null for the root or a path
// not in the tree.
export function removeAt(tree, path) {
  if (!path.length) return null;
  const parent = nodeAt(tree, path.slice(0, -1));
  const index = parent ? parent.children.findIndex((child) => child.uci === path[path.length - 1]) : -1;
  if (index < 0) return null;
  parent.children.splice(index, 1);
  return path.slice(0, -1);
}

// The moves after path go (a take-back keeps a variation for nothing).
export function truncateAt(tree, path) {
  const node = nodeAt(tree, path);
  if (!node) return false;
  node.children = [];
  return true;
}

// The colour of a shape from the keys held while drawing it: none green,
// Shift or Ctrl red, Alt or Meta blue, one of each yellow.
export function brushOf(keys = {}) {
  const first = Boolean(keys.shiftKey || keys.ctrlKey), second = Boolean(keys.altKey || keys.metaKey);
  return Brushes[(first ? 1 : 0) + (second ? 2 : 0)];
}

const sameShape = (a, b) => a.orig === b.orig && (a.dest || null) === (b.dest || null) && a.brush === b.brush;

// Draws a shape on the position at path as a drawing board does: the same
// shape again takes it away, the same squares in another colour recolour it.
// Returns the node's shapes, or null for a path not in the tree.
export function toggleShape(tree, path, shape) {
  const node = nodeAt(tree, path);
  if (!node || !Brushes.includes(shape.brush)) return null;
  const dest = shape.dest && shape.dest !== shape.orig ? shape.dest : undefined;
  const wanted = {brush: shape.brush, orig: shape.orig, ...(dest ? {dest} : {})};
  const index = node.shapes.findIndex((s) => s.orig === wanted.orig && (s.dest || null) === (wanted.dest || null));
  if (index < 0) node.shapes.push(wanted);
  else if (node.shapes[index].brush === wanted.brush) node.shapes.splice(index, 1);
  else node.shapes[index] = wanted;
  return node.shapes;
}

// How many variations the tree holds: the children after the first, counted
// wherever they hang.
export function variationCount(tree) {
  let count = 0;
  const stack = [tree.root];
  while (stack.length) {
    const node = stack.pop();
    count += Math.max(0, node.children.length - 1);
    stack.push(...node.children);
  }
  return count;
}

// ---------------------------------------------------------------------------
// The tree in reading order, as a move list and a PGN write it: each move,
// then the variations that replace it, in brackets, then the main line goes
// on. Entries: {type: "move", node, path, depth, number, colour, label} with
// label "12." or "12…" where a move number is written (at White's moves, at
// the start of a line and after a variation), and {type: "open" | "close",
// depth} around each variation (depth: 1 for a variation of the main line).

export function outline(tree) {
  const out = [];
  walk(out, tree.root, [], 0, null);
  return out;
}

function walk(out, parent, parentPath, depth, chosen) {
  let node = parent, path = parentPath, numbered = true, first = chosen;
  for (;;) {
    const main = first || node.children[0];
    if (!main) break;
    const alternatives = first ? [] : node.children.slice(1);
    first = null;
    const mainPath = [...path, main.uci];
    const [, side, , , , full] = node.fen.split(" ");
    const number = Number(full) || 1;
    const white = side === "w";
    out.push({type: "move", node: main, path: mainPath, depth, number, colour: white ? "w" : "b",
              label: white ? `${number}.` : numbered ? `${number}…` : ""});
    numbered = false;
    for (const alternative of alternatives) {
      out.push({type: "open", depth: depth + 1});
      walk(out, node, path, depth + 1, alternative);
      out.push({type: "close", depth: depth + 1});
      numbered = true;
    }
    node = main;
    path = mainPath;
  }
}
