// pgn.js - games in and out as PGN. Import reads every game of a text: its
// headers, its main line checked move by move with the rules library, the
// comments and annotation glyphs, and the whole game as a tree of moves
// (tree.js) with its variations, their comments and glyphs, and the arrows
// and circles drawn in comments ([%cal Ge2e4] [%csl Rd5]). A game that
// cannot be read says where it stopped, in a player's words, and the games
// after it are still read; a variation that cannot be read is kept up to
// where it stops, and what was left out is said. Export writes the
// seven-tag roster, the other headers, the moves with their comments and
// glyphs (and, from a tree, its variations and shapes), and the result.
//
// The rules library is a parameter (the page passes the Chess class it
// imports), so that this module loads both in the page and under node.
import {attach, makeNode, outline} from "./tree.js";
import {completeFen, positionProblem} from "./fen.js";
import {shortToken} from "./words.js";

import {StartFen} from "./fen.js";

export const Roster = ["Event", "Site", "Date", "Round", "White", "Black", "Result"];
const RosterDefaults = {Event: "?", Site: "?", Date: "????.??.??", Round: "?", White: "?", Black: "?"};
const Results = new Set(["1-0", "0-1", "1/2-1/2", "*"]);
// The six glyphs that stand for the first six NAGs.
export const Glyphs = {"!": 1, "?": 2, "!!": 3, "??": 4, "!?": 5, "?!": 6};
const GlyphOfNag = Object.fromEntries(Object.entries(Glyphs).map(([glyph, nag]) => [nag, glyph]));
const MaxLine = 79;

// Short algebraic or coordinates, as a player writes them; anything else in
// the movetext is not a move at all.
const MoveLike = /^(?:[KQRBNP]?[a-h]?[1-8]?[x:-]?[a-h][1-8](?:=?[QRBNqrbn])?|[Oo0]-[Oo0](?:-[Oo0])?)[+#]?$/;
// The signs printed books and some editors write for a position's
// evaluation, read as the NAGs they stand for.
const EvaluationSigns = {"=": 10, "∞": 13, "+=": 14, "⩲": 14, "=+": 15, "⩱": 15, "±": 16, "+/-": 16, "∓": 17, "-/+": 17,
                         "+-": 18, "-+": 19, "N": 146};
// A result glued to the move before it ("Qxf7#1-0"), and a draw written "1/2".
const GluedResult = /^(.+?)(1-0|0-1|1\/2-1\/2|½-½|1\/2)$/;
const NullMoves = new Set(["--", "Z0", "0000", "@@@@"]);

// ---------------------------------------------------------------------------
// Reading

function lineStart(text, i) {
  let k = i;
  while (k > 0 && text[k - 1] === "\ufeff") k--;
  return k === 0 || text[k - 1] === "\n";
}

// The text as tokens, each with the line it starts on. An unclosed comment
// ends the text with a token of its own.
function tokenize(text) {
  const tokens = [];
  let i = 0;
  let line = 1;
  const n = text.length;
  const push = (type, extra) => tokens.push({type, line, ...extra});
  while (i < n) {
    const c = text[i];
    if (c === "\n") {
      line++;
      i++;
      continue;
    }
    if (c === " " || c === "\t" || c === "\r" || c === "\f" || c === "\v" || c === "\ufeff") {
      i++;
      continue;
    }
    // An escape line (a % in the first column, where a byte-order mark does
    // not count: joined files carry one at each start) and a ; comment run
    // to the end of the line.
    if ((c === "%" && lineStart(text, i)) || c === ";") {
      const end = text.indexOf("\n", i);
      if (c === ";") push("comment", {text: text.slice(i + 1, end < 0 ? n : end).trim()});
      i = end < 0 ? n : end;
      continue;
    }
    if (c === "{") {
      const end = text.indexOf("}", i + 1);
      if (end < 0) {
        push("unclosed-comment");
        break;
      }
      const body = text.slice(i + 1, end);
      push("comment", {text: body.replace(/\s+/g, " ").trim()});
      line += body.split("\n").length - 1;
      i = end + 1;
      continue;
    }
    if (c === "}") {
      push("stray", {text: "}"});
      i++;
      continue;
    }
    if (c === "[") {
      const tag = /\[[ \t]*([A-Za-z0-9_]+)[ \t]*"((?:[^"\\\n]|\\.)*)"[ \t]*\]/y;
      tag.lastIndex = i;
      const match = tag.exec(text);
      if (match) {
        push("tag", {name: match[1], value: match[2].replace(/\\(.)/g, "$1")});
        i = tag.lastIndex;
      } else {
        const end = text.indexOf("\n", i);
        push("bad-tag", {text: text.slice(i, end < 0 ? n : end).trim()});
        i = end < 0 ? n : end;
      }
      continue;
    }
    if (c === "(" || c === ")") {
      push(c);
      i++;
      continue;
    }
    if (c === "$") {
      const match = /\$(\d+)/y;
      match.lastIndex = i;
      const found = match.exec(text);
      if (found) {
        push("nag", {nag: Number(found[1])});
        i = match.lastIndex;
      } else {
        push("stray", {text: "$"});
        i++;
      }
      continue;
    }
    // A run of symbol characters: move numbers, moves, results.
    let j = i;
    while (j < n && !/[\s{}()[\];$"]/.test(text[j])) j++;
    if (j === i) {
      push("stray", {text: c});
      i++;
      continue;
    }
    splitSymbol(text.slice(i, j), push);
    i = j;
  }
  return tokens;
}

function splitSymbol(word, push) {
  let rest = word;
  while (rest) {
    if (Results.has(rest) || rest === "½-½" || rest === "1/2") {
      push("result", {result: Results.has(rest) ? rest : "1/2-1/2"});
      return;
    }
    if (EvaluationSigns[rest]) {
      push("nag", {nag: EvaluationSigns[rest]});
      return;
    }
    const glued = GluedResult.exec(rest);
    if (glued && MoveLike.test(glued[1].replace(/[!?]+$/, ""))) {
      splitSymbol(glued[1], push);
      splitSymbol(glued[2], push);
      return;
    }
    // "12." "12..." "12" and the "..." of "12. ... Nf6"; "1.e4" carries its
    // move. An ellipsis character stands for the three dots, as the page
    // writes its own lines.
    const number = /^(\d*)([.\u2026]+)|^(\d+)$/.exec(rest);
    if (number) {
      if (number[1] || number[3]) push("number", {number: Number(number[1] || number[3])});
      rest = rest.slice(number[0].length);
      continue;
    }
    if (/^e\.p\.$/i.test(rest) || rest === "ep") return;
    const glyph = /^(.*?)([!?]+)$/.exec(rest);
    let san = glyph ? glyph[1] : rest;
    san = san.replace(/e\.p\.$/i, "");
    if (san) push("move", {san});
    if (glyph) push("glyph", {glyph: glyph[2]});
    return;
  }
}

const sideName = (colour) => (colour === "w" ? "White" : "Black");

function newGame(number, line) {
  return {
    number,
    line,               // where the game starts in the text
    headers: {},
    startFen: StartFen,
    comment: "",        // before the first move
    moves: [],          // {san, from, to, promotion, uci, fen, comment, nags}
    tree: null,         // every line read, from the start position (tree.js)
    dropped: [],        // what was read past: {line, text}, each one also a warning
    result: "*",
    error: null,        // in a player's words, with where it stopped
    errorLine: null,
    warnings: [],
    chess: null,
    depth: 0,           // of variations
    variations: [],     // open variations: {line, at, nodes, chess, dead}
    nodes: null,        // the tree's nodes of the line being read, the root first
    pending: "",        // a comment before a variation's first move
    inMoves: false,
    tagLine: line,      // of the last header read
  };
}

// Where the main line stands, for a message: "move 14 (Black)".
function here(game) {
  const [, side, , , , full] = game.chess.fen().split(" ");
  return `move ${full} (${sideName(side)})`;
}

// The move a comment or variation came after, "move 9"; before any move, the start.
function lastMove(game) {
  if (!game.moves.length) return "before the first move";
  const [, side, , , , full] = game.moves[game.moves.length - 1].fen.split(" ");
  // After Black's move the count has gone on to the next one.
  return `at move ${side === "w" ? Number(full) - 1 : Number(full)}`;
}

// The same for the move that led to a node of a variation.
function nodeMoveText(node) {
  const [, side, , , , full] = node.fen.split(" ");
  return `at move ${side === "w" ? Number(full) - 1 : Number(full)}`;
}

function fail(game, text, line) {
  if (game.error) return;
  game.error = `Game ${game.number}${text}`;
  game.errorLine = line;
}

function startMoves(game, Chess, token) {
  game.inMoves = true;
  const variant = game.headers.Variant;
  // "From Position" is how a site names a standard game set up from a FEN.
  if (variant && !/^(standard|chess|normal|from position)$/i.test(variant.trim())) {
    fail(game, ` is a game of ${variant}, which the page cannot play.`, token.line);
    return;
  }
  const fen = game.headers.FEN;
  game.chess = new Chess();
  if (fen !== undefined) {
    // The same checks as a FEN typed on the page: a header's position is
    // refused where the set-up box would refuse it.
    const problem = positionProblem(fen, Chess);
    if (problem) {
      fail(game, `: the starting position in its FEN header cannot be set up. ${problem}`, token.line);
    } else {
      game.chess = new Chess(completeFen(fen));
      game.startFen = game.chess.fen();
    }
  }
  game.nodes = [makeNode(game.chess)];
  game.tree = {startFen: game.startFen, root: game.nodes[0]};
}

function playMove(game, token) {
  const chess = game.chess;
  const raw = shortToken(token.san);
  if (NullMoves.has(raw)) {
    fail(game, `, ${here(game)}: ${raw} is a null move (a pass), which a game here cannot hold.`, token.line);
    return;
  }
  // Castling with zeros or in lower case, a pawn's letter and a colon for a
  // capture are old habits; the rules library reads the rest, lower-case
  // promotions too.
  let move = null;
  if (MoveLike.test(token.san)) {
    try {
      move = chess.move(normalSan(token.san));
    } catch {
      move = null;
    }
  }
  // Why a move was refused is worked out only then: asked before every
  // move, the end of the game would double the time a long file takes.
  if (!move) {
    if (chess.isCheckmate() || chess.isStalemate()) {
      const why = chess.isCheckmate() ? "checkmate" : "stalemate";
      fail(game, `, ${here(game)}: ${raw} comes after the game ended in ${why}.`, token.line);
    } else if (!MoveLike.test(token.san)) {
      fail(game, `, ${here(game)}: "${raw}" is not a move (moves are written like e4, Nf3, exd5, O-O, e8=Q).`,
           token.line);
    } else {
      fail(game, `, ${here(game)}: ${raw} is not a legal move here.`, token.line);
    }
    return;
  }
  game.moves.push({san: move.san, from: move.from, to: move.to, promotion: move.promotion || "",
                   uci: move.from + move.to + (move.promotion || ""), fen: move.after, comment: "", nags: []});
  game.nodes.push(attach(game.nodes[game.nodes.length - 1], makeNode(chess, move, game.moves.length)));
}

// A move of a variation: checked as the main line's are, but a move that
// cannot be played ends the variation there, not the game.
function playVariationMove(game, token) {
  const open = game.variations[game.variations.length - 1];
  if (open.dead) return;
  const raw = shortToken(token.san);
  const stop = (why) => {
    open.dead = true;
    const text = `Game ${game.number}: the variation opened ${open.at} (line ${open.line}) stops at ${why}; ` +
      `its moves from there are left out.`;
    game.dropped.push({line: token.line, text});
    game.warnings.push(text);
  };
  if (NullMoves.has(raw)) return stop(`${raw}, a null move (a pass)`);
  let move = null;
  if (MoveLike.test(token.san)) {
    try {
      move = open.chess.move(normalSan(token.san));
    } catch {
      move = null;
    }
  }
  if (!move) return stop(MoveLike.test(token.san) ? `${raw}, which is not a legal move there` : `"${raw}", which is not a move`);
  const parent = open.nodes[open.nodes.length - 1];
  const node = makeNode(open.chess, move, parent.ply + 1);
  if (game.pending) {
    node.before = game.pending;
    game.pending = "";
  }
  open.nodes.push(attach(parent, node));
}

function normalSan(raw) {
  const san = raw.replace(/^[Oo0]-[Oo0]-[Oo0]/, "O-O-O").replace(/^[Oo0]-[Oo0]/, "O-O").replace(/^P(?=[a-h])/, "").replace(":", "x");
  return san.replace(/([1-8])(=?)([qrbn])([+#]?)$/, (all, rank, eq, piece, check) => rank + eq + piece.toUpperCase() + check);
}

function addComment(game, text) {
  if (!text) return;
  if (game.moves.length) {
    const move = game.moves[game.moves.length - 1];
    move.comment = move.comment ? `${move.comment} ${text}` : text;
  } else {
    game.comment = game.comment ? `${game.comment} ${text}` : text;
  }
  if (game.nodes) nodeComment(game.nodes[game.nodes.length - 1], text);
}

function addNag(game, nag) {
  if (game.moves.length) {
    game.moves[game.moves.length - 1].nags.push(nag);
    const node = game.nodes[game.nodes.length - 1];
    if (!node.nags.includes(nag)) node.nags.push(nag);
  }
}

// A comment of a variation goes after its last move, or before its first.
function addVariationComment(game, text) {
  const open = game.variations[game.variations.length - 1];
  if (!text || open.dead) return;
  if (open.nodes.length > open.base) nodeComment(open.nodes[open.nodes.length - 1], text);
  else game.pending = game.pending ? `${game.pending} ${text}` : text;
}

function addVariationNag(game, nag) {
  const open = game.variations[game.variations.length - 1];
  if (open.dead || open.nodes.length <= open.base) return;
  const node = open.nodes[open.nodes.length - 1];
  if (!node.nags.includes(nag)) node.nags.push(nag);
}

// The shapes drawn in a comment go to the node, the rest of the text to its
// comment; a command with a square that is not one stays in the text.
const ShapeCommand = /\[%(cal|csl)\s+([^\]]*)\]/g;
const BrushOfLetter = {G: "green", R: "red", B: "blue", Y: "yellow"};
const LetterOfBrush = Object.fromEntries(Object.entries(BrushOfLetter).map(([letter, brush]) => [brush, letter]));

export function commentShapes(text) {
  const shapes = [];
  const rest = String(text).replace(ShapeCommand, (all, kind, list) => {
    const items = list.split(",").map((item) => item.trim()).filter(Boolean);
    const pattern = kind === "cal" ? /^([RGBY])([a-h][1-8])([a-h][1-8])$/ : /^([RGBY])([a-h][1-8])$/;
    const found = items.map((item) => pattern.exec(item));
    if (!found.length || found.some((match) => !match)) return all;
    for (const [, letter, orig, dest] of found) shapes.push({brush: BrushOfLetter[letter], orig, ...(dest ? {dest} : {})});
    return " ";
  });
  return {text: rest.replace(/\s+/g, " ").trim(), shapes};
}

export function shapesText(shapes) {
  const circles = shapes.filter((s) => !s.dest && LetterOfBrush[s.brush]).map((s) => LetterOfBrush[s.brush] + s.orig);
  const arrows = shapes.filter((s) => s.dest && LetterOfBrush[s.brush]).map((s) => LetterOfBrush[s.brush] + s.orig + s.dest);
  return [circles.length ? `[%csl ${circles.join(",")}]` : "", arrows.length ? `[%cal ${arrows.join(",")}]` : ""]
    .filter(Boolean).join(" ");
}

function nodeComment(node, text) {
  const {text: rest, shapes} = commentShapes(text);
  if (rest) node.comment = node.comment ? `${node.comment} ${rest}` : rest;
  for (const shape of shapes) {
    if (!node.shapes.some((s) => s.orig === shape.orig && (s.dest || null) === (shape.dest || null))) node.shapes.push(shape);
  }
  // Circles first, as they are written back: a tree read again is the same.
  if (shapes.length) node.shapes.sort((a, b) => Boolean(a.dest) - Boolean(b.dest));
}

// Closes a game: what was left open is an error, a missing result a warning.
function finish(game, games, ending, Chess) {
  // A remark after a game's result, without headers or moves of its own, is
  // that game's last word, not a game.
  if (ending !== "result" && games.length && !game.moves.length && !Object.keys(game.headers).length && !game.error &&
      !game.depth) {
    const before = games[games.length - 1];
    const target = before.moves.length ? before.moves[before.moves.length - 1] : before;
    if (game.comment) {
      target.comment = target.comment ? `${target.comment} ${game.comment}` : game.comment;
      if (before.tree) nodeComment(before.moves.length ? lastMainNode(before.tree) : before.tree.root, game.comment);
    }
    return;
  }
  if (!game.inMoves) startMoves(game, Chess, {line: game.line});
  if (game.depth > 0) {
    const open = game.variations[0];
    fail(game, `: the variation opened ${open.at} (line ${open.line}) is never closed.`, open.line);
  }
  if (ending === "result") {
    const header = game.headers.Result;
    if (header && Results.has(header) && header !== game.result)
      game.warnings.push(`Game ${game.number}: the Result header says ${header}, the moves end with ${game.result}.`);
  } else {
    const header = game.headers.Result;
    game.result = header && Results.has(header) ? header : "*";
    if (!game.error) game.warnings.push(`Game ${game.number} has no result at the end of its moves.`);
  }
  const {chess, depth, variations, inMoves, tagLine, nodes, pending, ...kept} = game;
  games.push(kept);
}

function lastMainNode(tree) {
  let node = tree.root;
  while (node.children.length) node = node.children[0];
  return node;
}

// Every game of the text. Chess is the rules library's class. Returns
// {games, error}: error is set when the text holds no game at all.
// onProgress(fraction), when given, hears how far the reading is, every
// few hundred tokens (a long file is read in a worker, and the page shows it).
export function parsePgn(text, Chess, {onProgress = null} = {}) {
  const tokens = tokenize(String(text ?? ""));
  const games = [];
  let game = null;
  const begin = (token) => {
    game = newGame(games.length + 1, token.line);
    return game;
  };
  let counted = 0;
  for (const token of tokens) {
    if (onProgress && ++counted % 500 === 0) onProgress(counted / tokens.length);
    if (token.type === "tag" || token.type === "bad-tag") {
      // A header after moves begins the next game, even without a result;
      // so does a header the game has already, after a blank line: the game
      // before held headers only.
      const again = game && !game.inMoves && token.type === "tag" && Object.hasOwn(game.headers, token.name) &&
                    token.line > game.tagLine + 1;
      if (game && (game.inMoves || again)) finish(game, games, "headers", Chess);
      if (!game || game.inMoves) begin(token);
      game.tagLine = token.line;
      if (token.type === "bad-tag") {
        fail(game, `: the header on line ${token.line} is not written as [Name "value"]: ${shortToken(token.text, 60)}`, token.line);
      } else if (token.name === "__proto__") {
        game.warnings.push(`Game ${game.number}: the header ${token.name} was left out.`);
      } else {
        game.headers[token.name] = token.value;
      }
      continue;
    }
    if (!game) begin(token);
    if (token.type === "unclosed-comment") {
      if (!game.inMoves) startMoves(game, Chess, token);
      fail(game, `: the comment opened ${lastMove(game)} (line ${token.line}) is never closed.`, token.line);
      finish(game, games, "end", Chess);
      game = null;
      break;
    }
    if (!game.inMoves) {
      startMoves(game, Chess, token);
    }
    switch (token.type) {
      case "comment":
        if (game.depth === 0) addComment(game, token.text);
        else addVariationComment(game, token.text);
        break;
      case "(": {
        if (game.depth === 0 && !game.moves.length && !game.error)
          fail(game, `, ${here(game)}: a variation cannot come before the first move.`, token.line);
        // A variation replaces the last move of the line it is written in:
        // it starts from the position before that move.
        const outer = game.depth ? game.variations[game.variations.length - 1] : null;
        const line = outer ? outer.nodes : game.nodes;
        const base = outer ? outer.base : 1;
        const dead = Boolean(game.error) || !line || line.length <= base || Boolean(outer && outer.dead);
        const nodes = dead ? [] : line.slice(0, -1);
        // Before any move of the variation it is written in, a variation
        // replaces nothing; it is left out, and said.
        if (outer && !outer.dead && !game.error && line.length <= base) {
          const text = `Game ${game.number}: the variation on line ${token.line} comes before any move of the one it is in ` +
            `(opened ${outer.at}, line ${outer.line}); it is left out.`;
          game.dropped.push({line: token.line, text});
          game.warnings.push(text);
        }
        game.depth++;
        game.pending = "";
        game.variations.push({line: token.line, at: outer && !dead ? nodeMoveText(line[line.length - 1]) : lastMove(game),
                              nodes, base: nodes.length, dead,
                              chess: dead ? null : new Chess(nodes[nodes.length - 1].fen)});
        break;
      }
      case ")":
        if (game.depth === 0) {
          fail(game, `, ${here(game)}: ")" closes a variation that was never opened.`, token.line);
        } else {
          game.depth--;
          game.variations.pop();
          game.pending = "";
        }
        break;
      case "nag":
        if (game.depth === 0) addNag(game, token.nag);
        else addVariationNag(game, token.nag);
        break;
      case "glyph": {
        const nag = Glyphs[token.glyph];
        if (!nag) game.warnings.push(`Game ${game.number}: the sign ${token.glyph} on line ${token.line} was left out.`);
        else if (game.depth === 0) addNag(game, nag);
        else addVariationNag(game, nag);
        break;
      }
      case "number":
        break;
      case "move":
        if (game.depth === 0 && !game.error) playMove(game, token);
        else if (game.depth > 0 && !game.error) playVariationMove(game, token);
        break;
      case "stray":
        if (game.depth === 0 || token.text === "}") {
          const what = token.text === "}" ? `"}" closes a comment that was never opened`
                                          : `the sign "${shortToken(token.text)}" cannot stand here`;
          fail(game, `, ${here(game)}: ${what} (line ${token.line}).`, token.line);
        }
        break;
      case "result":
        if (game.depth === 0) {
          game.result = token.result;
          finish(game, games, "result", Chess);
          game = null;
        }
        break;
    }
  }
  if (game && (game.inMoves || Object.keys(game.headers).length)) {
    finish(game, games, "end", Chess);
  }
  if (!games.length) return {games, error: "There is no game in this text: a PGN has headers like [White \"...\"] and moves like 1. e4 e5."};
  return {games, error: null};
}

// A file's bytes as text. PGN was first defined in Latin-1, and older
// databases still write it: bytes that are not UTF-8 are read as that
// (its Windows form, which only adds characters).
export function decodePgnBytes(bytes) {
  try {
    return new TextDecoder("utf-8", {fatal: true}).decode(bytes);
  } catch {
    return new TextDecoder("windows-1252").decode(bytes);
  }
}

// A line for a list of games to pick from.
export function gameLabel(game) {
  const h = game.headers;
  const known = (value) => (value && value !== "?" && !/^\?+(\.\?+)*$/.test(value) ? value : "");
  const players = `${known(h.White) || "?"} – ${known(h.Black) || "?"}`;
  const year = known(h.Date) ? h.Date.replace(/\.\?\?/g, "") : "";
  const where = [known(h.Event), year].filter(Boolean).join(" ");
  return [`${game.number}. ${players}`, where, game.result].filter(Boolean).join(", ") +
         (game.error ? " (cannot be read to the end)" : "");
}

// ---------------------------------------------------------------------------
// Writing

function quote(value) {
  return String(value).replace(/\\/g, "\\\\").replace(/"/g, "\\\"").replace(/[\r\n]+/g, " ");
}

// Comment text cannot hold the brace that would end it.
function commentWords(text) {
  const words = String(text).replace(/}/g, ")").split(/\s+/).filter(Boolean);
  if (!words.length) return [];
  words[0] = "{" + words[0];
  words[words.length - 1] += "}";
  return words;
}

function wrap(words) {
  const lines = [];
  let current = "";
  for (const word of words) {
    if (current && current.length + 1 + word.length > MaxLine) {
      lines.push(current);
      current = word;
    } else {
      current = current ? `${current} ${word}` : word;
    }
  }
  if (current) lines.push(current);
  return lines.join("\n");
}

// A review's score as a comment: "+0.35", "-1.20", "#-3"; and such a score
// at the end of a longer comment.
const Score = String.raw`(?:[+-]\d+\.\d\d|#-?\d+)`;
const ScoreComment = new RegExp(`^${Score}$`);
const TrailingScore = new RegExp(`(?:^|\\s)${Score}$`);

// One game as PGN text. game: {headers, startFen, moves, result} where a move
// is its SAN or {san, comment, nags}, or {headers, tree, result} with the
// game as a tree of moves (tree.js), written with its variations and the
// shapes drawn on its positions; options.annotations: per move of the main
// line {nags: [n...], comment, variations: [[san...]...]} added after the
// move's own (the review's marks, scores and better lines). The result comes from game.result, else the Result header.
export function exportPgn(game, {annotations = []} = {}) {
  const headers = game.headers || {};
  const startFen = (game.tree && game.tree.startFen) || game.startFen || StartFen;
  const result = Results.has(game.result) ? game.result : Results.has(headers.Result) ? headers.Result : "*";
  const out = [];
  for (const name of Roster) {
    const value = name === "Result" ? result : headers[name] !== undefined ? headers[name] : RosterDefaults[name];
    out.push(`[${name} "${quote(value)}"]`);
  }
  const custom = startFen !== StartFen || headers.FEN !== undefined;
  for (const [name, value] of Object.entries(headers)) {
    if (Roster.includes(name) || name === "SetUp" || name === "FEN") continue;
    out.push(`[${name} "${quote(value)}"]`);
  }
  if (custom) out.push(`[SetUp "1"]`, `[FEN "${quote(startFen)}"]`);
  const words = game.tree ? treeWords(game.tree, annotations) : lineWords(game, startFen, annotations);
  words.push(result);
  return `${out.join("\n")}\n\n${wrap(words)}\n`;
}

function lineWords(game, startFen, annotations) {
  const fields = startFen.split(" ");
  let white = fields[1] !== "b";
  let full = Number(fields[5]) || 1;
  const words = [];
  if (game.comment) words.push(...commentWords(game.comment));
  let needNumber = true;
  (game.moves || []).forEach((entry, index) => {
    const move = typeof entry === "string" ? {san: entry} : entry;
    if (white) words.push(`${full}.`);
    else if (needNumber) words.push(`${full}...`);
    needNumber = moveWords(words, move, annotations[index] || {}, {white, full});
    if (!white) full++;
    white = !white;
  });
  return words;
}

// The move's SAN, glyph, NAGs and comments, with extra (the review's
// annotation) merged in; returns whether a comment was written.
function moveWords(words, move, extra, {white, full} = {}) {
  // A move carries one judgement: a mark added replaces the move's own
  // glyph (an earlier review's, read back in), and no NAG goes out twice.
  const added = extra.nags || [];
  const judged = added.some((nag) => GlyphOfNag[nag]);
  const nags = [...(move.nags || []).filter((nag) => !(judged && GlyphOfNag[nag])), ...added]
    .filter((nag, index, all) => all.indexOf(nag) === index);
  const glyph = nags.find((nag) => GlyphOfNag[nag]);
  words.push(move.san + (glyph ? GlyphOfNag[glyph] : ""));
  for (const nag of nags) if (nag !== glyph) words.push(`$${nag}`);
  // Likewise a score added replaces the one an earlier export put last in
  // the move's comments (read back in, they are one text).
  const own = extra.comment && ScoreComment.test(extra.comment) ?
    (move.comment || "").replace(TrailingScore, "").trim() : move.comment;
  // The move's own comment and the one added are one comment: two in a
  // row are more than some readers take (chess.js refuses them).
  const comment = [own, extra.comment].filter(Boolean).join(" ");
  let interrupted = false;
  if (comment) {
    words.push(...commentWords(comment));
    interrupted = true;
  }
  // A variation (SAN words) stands for this move: it starts from the
  // position before it, with the same move number.
  for (const line of extra.variations || []) {
    if (!line.length || full === undefined) continue;
    const inner = [];
    let side = white;
    let number = full;
    line.forEach((san, k) => {
      if (side) inner.push(`${number}.`);
      else if (k === 0) inner.push(`${number}...`);
      inner.push(san);
      if (!side) number++;
      side = !side;
    });
    inner[0] = "(" + inner[0];
    inner[inner.length - 1] += ")";
    words.push(...inner);
    interrupted = true;
  }
  return interrupted;
}

// A node's comment with the shapes drawn on its position, as one text.
const nodeText = (node) => [shapesText(node.shapes || []), node.comment].filter(Boolean).join(" ");

// The tree's moves in reading order (tree.js's outline): each variation in
// brackets after the move it replaces.
function treeWords(tree, annotations) {
  const words = [];
  const start = nodeText(tree.root);
  if (start) words.push(...commentWords(start));
  let needNumber = true, open = 0, ply = 0;
  for (const entry of outline(tree)) {
    if (entry.type === "open") {
      open++;
      continue;
    }
    if (entry.type === "close") {
      words[words.length - 1] += ")";
      needNumber = true;
      continue;
    }
    const at = words.length;
    const node = entry.node;
    if (node.before) {
      words.push(...commentWords(node.before));
      needNumber = true;
    }
    if (entry.colour === "w") words.push(`${entry.number}.`);
    else if (needNumber || entry.label) words.push(`${entry.number}...`);
    const extra = entry.depth === 0 ? annotations[ply++] || {} : {};
    needNumber = moveWords(words, {san: node.san, nags: node.nags, comment: nodeText(node)}, extra,
                           {white: entry.colour === "w", full: entry.number});
    if (open) {
      words[at] = "(".repeat(open) + words[at];
      open = 0;
    }
  }
  return words;
}
