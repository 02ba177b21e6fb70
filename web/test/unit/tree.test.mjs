// The game as a tree of moves. chess.js replays every path as the oracle of
// the positions; game.js's records are the oracle of what the views read.
import {test} from "node:test";
import assert from "node:assert/strict";
import {Chess} from "chess.js";
import {load} from "./page-modules.mjs";

const tree = await load("tree.js");
const games = await load("game.js");

// A tree from lines of SAN, each played from the start (later lines become
// variations where they leave the earlier ones).
function treeOf(lines, startFen = tree.StartFen) {
  const t = tree.createTree(startFen, Chess);
  for (const line of lines) {
    let path = [];
    for (const san of line.split(" ").filter(Boolean)) {
      const played = tree.playAt(t, path, san, Chess);
      assert.ok(played, `${san} after ${path.join(" ")}`);
      path = played.path;
    }
  }
  return t;
}

const sans = (nodes) => nodes.slice(1).map((node) => node.san).join(" ");
const text = (t) => tree.outline(t).map((entry) => entry.type === "open" ? "(" : entry.type === "close" ? ")"
  : `${entry.label ? entry.label + " " : ""}${entry.node.san}`).join(" ").replace(/\( /g, "(").replace(/ \)/g, ")");

// Each node's position is the one chess.js reaches playing the path's moves.
function checkPositions(t) {
  const stack = [{node: t.root, chess: new Chess(t.startFen), path: []}];
  let count = 0;
  while (stack.length) {
    const {node, chess, path} = stack.pop();
    assert.equal(node.fen, chess.fen(), path.join(" "));
    assert.equal(node.ply, path.length);
    assert.deepEqual(tree.nodeAt(t, path), node);
    count++;
    for (const child of node.children) {
      const next = new Chess(chess.fen());
      const move = next.move({from: child.uci.slice(0, 2), to: child.uci.slice(2, 4), promotion: child.uci[4]});
      assert.equal(child.san, move.san);
      stack.push({node: child, chess: next, path: [...path, child.uci]});
    }
  }
  return count;
}

test("a move away from the end starts a variation, the same move again is the line's own", () => {
  const t = treeOf(["e4 e5 Nf3 Nc6"]);
  const afterE4 = ["e2e4"];
  const same = tree.playAt(t, afterE4, {from: "e7", to: "e5"}, Chess);
  assert.equal(same.added, false);
  assert.deepEqual(same.path, ["e2e4", "e7e5"]);
  const other = tree.playAt(t, afterE4, "c5", Chess);
  assert.equal(other.added, true);
  assert.deepEqual(other.path, ["e2e4", "c7c5"]);
  assert.equal(sans(tree.mainLine(t)), "e4 e5 Nf3 Nc6", "the main line stays");
  assert.equal(sans(tree.lineNodes(t, other.path)), "e4 c5");
  assert.equal(tree.playAt(t, afterE4, "e4", Chess), null, "an illegal move");
  assert.equal(tree.playAt(t, ["e2e4", "a7a6"], "Nf3", Chess), null, "a path not in the tree");
  assert.equal(tree.variationCount(t), 1);
  assert.equal(text(t), "1. e4 e5 (1… c5) 2. Nf3 Nc6");
  assert.ok(tree.isMainLine(t, ["e2e4", "e7e5", "g1f3"]));
  assert.ok(!tree.isMainLine(t, other.path));
  assert.equal(checkPositions(t), 6);
});

test("the main line's positions and moves are what game.js keeps for the same moves", () => {
  const lines = ["e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7 Re1 b5 Bb3 d6 c3 O-O h3",
                 "f3 e5 g4 Qh4#", "d4 d5 c4 dxc4 e4 b5 a4 c6 axb5 cxb5 Qf3 Nc6 Qxf7+"];
  for (const line of lines) {
    const t = treeOf([line, "Nf3 d5"]);
    const nodes = tree.mainLine(t);
    const game = games.createGame(games.StartFen, tree.movesOf(nodes));
    assert.deepEqual(tree.positionsOf(nodes), game.positions, line);
  }
  const promotion = treeOf(["e8=Q Kf6"], "8/4P1k1/8/8/8/8/8/4K3 w - - 0 1");
  const game = games.createGame("8/4P1k1/8/8/8/8/8/4K3 w - - 0 1", tree.movesOf(tree.mainLine(promotion)));
  assert.deepEqual(tree.positionsOf(tree.mainLine(promotion)), game.positions);
  // A game of the page's as a tree, and back: the same positions.
  const game2 = games.createGame(games.StartFen, [{from: "e2", to: "e4"}, {from: "e7", to: "e5"}, {from: "g1", to: "f3"}]);
  const back = tree.treeOfMoves(game2.startFen, games.moves(game2), Chess);
  assert.deepEqual(tree.positionsOf(tree.mainLine(back)), game2.positions);
  assert.equal(sans(tree.mainLine(tree.treeOfMoves(games.StartFen, ["e2e4", "e7e5", "e1e3", "g1f3"], Chess))), "e4 e5",
               "the moves after an illegal one are dropped, as createGame drops them");
  assert.equal(tree.treeOfMoves("8/8/8 w", [], Chess), null);
  const checked = tree.createTree("4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", Chess);
  assert.equal(checked.root.check, "e1", "a start in check shows it");
  assert.equal(tree.createTree("not a fen", Chess), null);
});

test("stepping along a line and between the moves tried in one position", () => {
  const t = treeOf(["e4 e5 Nf3", "e4 c5 Nf3", "e4 e6", "d4"]);
  const cases = [
    // [what, got, expected]
    ["next from the start", tree.nextPath(t, []), ["e2e4"]],
    ["next along the main line", tree.nextPath(t, ["e2e4"]), ["e2e4", "e7e5"]],
    ["next along a variation", tree.nextPath(t, ["e2e4", "c7c5"]), ["e2e4", "c7c5", "g1f3"]],
    ["next at a line's end", tree.nextPath(t, ["e2e4", "e7e6"]), null],
    ["previous", tree.previousPath(["e2e4", "c7c5"]), ["e2e4"]],
    ["previous at the start", tree.previousPath([]), null],
    ["down to the first variation", tree.siblingPath(t, ["e2e4", "e7e5"], 1), ["e2e4", "c7c5"]],
    ["down to the second", tree.siblingPath(t, ["e2e4", "c7c5"], 1), ["e2e4", "e7e6"]],
    ["down at the last", tree.siblingPath(t, ["e2e4", "e7e6"], 1), null],
    ["up to the main line", tree.siblingPath(t, ["e2e4", "c7c5"], -1), ["e2e4", "e7e5"]],
    ["up at the main line", tree.siblingPath(t, ["e2e4", "e7e5"], -1), null],
    ["up at the first move", tree.siblingPath(t, ["d2d4"], -1), ["e2e4"]],
    ["no sibling at the root", tree.siblingPath(t, [], 1), null],
    ["the end of a variation's line", tree.lineEnd(t, ["e2e4", "c7c5"]), ["e2e4", "c7c5", "g1f3"]],
    ["the main line", tree.mainLinePath(t), ["e2e4", "e7e5", "g1f3"]],
    ["a path not in the tree", tree.lineEnd(t, ["h2h4"]), null],
  ];
  for (const [what, got, expected] of cases) assert.deepEqual(got, expected, what);
  assert.equal(text(t), "1. e4 (1. d4) 1… e5 (1… c5 2. Nf3) (1… e6) 2. Nf3");
});

test("promoting and deleting variations", () => {
  const start = () => treeOf(["e4 e5 Nf3 Nc6 Bb5", "e4 e5 Nf3 Nf6", "e4 e5 Nf3 d6", "e4 c5"]);
  const cases = [
    // [what, change, main line after, outline after, result]
    ["one place up", (t) => tree.promote(t, ["e2e4", "e7e5", "g1f3", "d7d6"]), "e4 e5 Nf3 Nc6 Bb5",
     "1. e4 e5 (1… c5) 2. Nf3 Nc6 (2… d6) (2… Nf6) 3. Bb5", true],
    ["to the main line", (t) => tree.promote(t, ["e2e4", "e7e5", "g1f3", "d7d6"], {toMainLine: true}), "e4 e5 Nf3 d6",
     "1. e4 e5 (1… c5) 2. Nf3 d6 (2… Nc6 3. Bb5) (2… Nf6)", true],
    ["a variation's deepest branch first", (t) => tree.promote(t, ["e2e4", "c7c5"]), "e4 c5",
     "1. e4 c5 (1… e5 2. Nf3 Nc6 (2… Nf6) (2… d6) 3. Bb5)", true],
    ["the main line stays", (t) => tree.promote(t, ["e2e4", "e7e5"]), "e4 e5 Nf3 Nc6 Bb5",
     "1. e4 e5 (1… c5) 2. Nf3 Nc6 (2… Nf6) (2… d6) 3. Bb5", false],
    ["deleting a variation", (t) => tree.removeAt(t, ["e2e4", "e7e5", "g1f3", "g8f6"]), "e4 e5 Nf3 Nc6 Bb5",
     "1. e4 e5 (1… c5) 2. Nf3 Nc6 (2… d6) 3. Bb5", ["e2e4", "e7e5", "g1f3"]],
    ["deleting the main line's move: the first variation takes its place",
     (t) => tree.removeAt(t, ["e2e4", "e7e5"]), "e4 c5", "1. e4 c5", ["e2e4"]],
    ["the root cannot go", (t) => tree.removeAt(t, []), "e4 e5 Nf3 Nc6 Bb5",
     "1. e4 e5 (1… c5) 2. Nf3 Nc6 (2… Nf6) (2… d6) 3. Bb5", null],
    ["nor a path not in the tree", (t) => tree.removeAt(t, ["d2d4"]), "e4 e5 Nf3 Nc6 Bb5",
     "1. e4 e5 (1… c5) 2. Nf3 Nc6 (2… Nf6) (2… d6) 3. Bb5", null],
    ["cutting a line after a position", (t) => tree.truncateAt(t, ["e2e4", "e7e5", "g1f3"]), "e4 e5 Nf3",
     "1. e4 e5 (1… c5) 2. Nf3", true],
  ];
  for (const [what, change, main, written, expected] of cases) {
    const t = start();
    assert.deepEqual(change(t), expected, what);
    assert.equal(sans(tree.mainLine(t)), main, what);
    assert.equal(text(t), written, what);
    checkPositions(t);
  }
});

test("arrows and circles drawn on a position: the same again takes it away, another colour recolours it", () => {
  const t = treeOf(["e4 e5"]);
  const path = ["e2e4"];
  const steps = [
    [{brush: "green", orig: "g1", dest: "f3"}, [{brush: "green", orig: "g1", dest: "f3"}]],
    [{brush: "red", orig: "e5"}, [{brush: "green", orig: "g1", dest: "f3"}, {brush: "red", orig: "e5"}]],
    [{brush: "blue", orig: "g1", dest: "f3"}, [{brush: "blue", orig: "g1", dest: "f3"}, {brush: "red", orig: "e5"}]],
    [{brush: "red", orig: "e5", dest: "e5"}, [{brush: "blue", orig: "g1", dest: "f3"}]],
    [{brush: "yellow", orig: "f3", dest: "g1"}, [{brush: "blue", orig: "g1", dest: "f3"}, {brush: "yellow", orig: "f3", dest: "g1"}]],
    [{brush: "blue", orig: "g1", dest: "f3"}, [{brush: "yellow", orig: "f3", dest: "g1"}]],
  ];
  for (const [shape, expected] of steps) assert.deepEqual(tree.toggleShape(t, path, shape), expected, JSON.stringify(shape));
  assert.equal(tree.toggleShape(t, path, {brush: "purple", orig: "e4"}), null, "no such brush");
  assert.equal(tree.toggleShape(t, ["d2d4"], {brush: "red", orig: "e4"}), null, "no such position");
  assert.deepEqual(tree.nodeAt(t, ["e2e4", "e7e5"]).shapes, [], "each position has its own");
  const keys = [[{}, "green"], [{shiftKey: true}, "red"], [{ctrlKey: true}, "red"], [{altKey: true}, "blue"],
                [{metaKey: true}, "blue"], [{shiftKey: true, altKey: true}, "yellow"], [{ctrlKey: true, metaKey: true}, "yellow"],
                [{shiftKey: true, ctrlKey: true}, "red"], [undefined, "green"]];
  for (const [held, brush] of keys) assert.equal(tree.brushOf(held), brush, JSON.stringify(held));
});

test("random trees: every position is chess.js's, a tree goes through JSON whole", () => {
  let seed = 11;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  for (let round = 0; round < 20; round++) {
    const t = tree.createTree(tree.StartFen, Chess);
    for (let line = 0; line < 6; line++) {
      // From a random position of the tree so far, a random line.
      let path = [];
      while (random(3) && tree.nextPath(t, path)) path = random(2) ? tree.nextPath(t, path) : tree.siblingPath(t, tree.nextPath(t, path), 1) || tree.nextPath(t, path);
      for (let ply = 0; ply < 12; ply++) {
        const moves = new Chess(tree.nodeAt(t, path).fen).moves({verbose: true});
        if (!moves.length) break;
        const move = moves[random(moves.length)];
        path = tree.playAt(t, path, {from: move.from, to: move.to, promotion: move.promotion}, Chess).path;
      }
    }
    checkPositions(t);
    assert.deepEqual(JSON.parse(JSON.stringify(t)), t);
    // The outline names every node once, in a variation as deep as it is off the main line.
    const moves = tree.outline(t).filter((entry) => entry.type === "move");
    const all = [];
    const stack = [[t.root, []]];
    while (stack.length) {
      const [node, path] = stack.pop();
      if (path.length) all.push(path.join(" "));
      for (const child of node.children) stack.push([child, [...path, child.uci]]);
    }
    assert.deepEqual(moves.map((entry) => entry.path.join(" ")).sort(), all.sort());
    for (const entry of moves) assert.equal(entry.depth === 0, tree.isMainLine(t, entry.path));
  }
});
