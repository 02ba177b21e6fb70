'use strict';
// chess960.js - the match runner's referee for Chess960 games, where chess.js
// has no rules: the legal moves (castling as the king taking its own rook,
// e1h1), the game ends and the FEN (Shredder-FEN castling letters), over a
// plain 64-square array. It offers the part of chess.js's interface that the
// runner uses. Slow and simple: a move is legal when the mover's king is not
// attacked after it.

const FILES = 'abcdefgh';
const KNIGHT = [[1, 2], [2, 1], [2, -1], [1, -2], [-1, -2], [-2, -1], [-2, 1], [-1, 2]];
const KING = [[1, 0], [1, 1], [0, 1], [-1, 1], [-1, 0], [-1, -1], [0, -1], [1, -1]];
const STRAIGHT = [[1, 0], [-1, 0], [0, 1], [0, -1]];
const DIAGONAL = [[1, 1], [1, -1], [-1, 1], [-1, -1]];

const fileOf = (sq) => sq & 7;
const rankOf = (sq) => sq >> 3;
const at = (f, r) => (f >= 0 && f < 8 && r >= 0 && r < 8 ? r * 8 + f : -1);
const name = (sq) => FILES[fileOf(sq)] + String(rankOf(sq) + 1);
const parseSquare = (text) => at(FILES.indexOf(text[0]), Number(text[1]) - 1);
const colourOf = (piece) => (piece === piece.toUpperCase() ? 'w' : 'b');
const other = (colour) => (colour === 'w' ? 'b' : 'w');
const owned = (piece, colour) => piece !== '.' && colourOf(piece) === colour;
const pieceOf = (colour, kind) => (colour === 'w' ? kind.toUpperCase() : kind);

// The Chess960 start position of a number from 0 to 959, in the usual
// numbering: bishops, then queen, then knights, and rook, king, rook in the
// squares left.
function startPosition(n) {
  const rank = new Array(8).fill(null);
  rank[2 * (n % 4) + 1] = 'b';
  n = Math.floor(n / 4);
  rank[2 * (n % 4)] = 'b';
  n = Math.floor(n / 4);
  const free = () => rank.map((p, i) => (p ? -1 : i)).filter((i) => i >= 0);
  rank[free()[n % 6]] = 'q';
  n = Math.floor(n / 6);
  const knights = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]][n];
  const left = free();
  rank[left[knights[0]]] = 'n';
  rank[left[knights[1]]] = 'n';
  const last = free();
  rank[last[0]] = 'r';
  rank[last[1]] = 'k';
  rank[last[2]] = 'r';
  const black = rank.join('');
  const rooks = [last[2], last[0]].map((f) => FILES[f]).join('');
  return `${black}/pppppppp/8/8/8/8/PPPPPPPP/${black.toUpperCase()} w ${rooks.toUpperCase()}${rooks} - 0 1`;
}

class Chess960 {
  constructor(fen) {
    this.load(fen || startPosition(518));
    this.history = [];
    this.keys = [this.positionKey()];
    this.comments = {};
    this.headers = {};
  }

  // Reads a FEN whose castling field is Shredder-FEN (HAha) or X-FEN (KQkq
  // for the outermost rook). Throws on what is no position.
  load(fen) {
    const fields = fen.trim().split(/\s+/);
    if (fields.length < 4) throw new Error('a FEN needs at least four fields');
    const board = [];
    const rows = fields[0].split('/');
    if (rows.length !== 8) throw new Error('eight ranks are needed');
    for (let r = 0; r < 8; r++) {
      const row = [];
      for (const c of rows[7 - r]) {
        if (/[1-8]/.test(c)) for (let i = 0; i < Number(c); i++) row.push('.');
        else if (/[pnbrqkPNBRQK]/.test(c)) row.push(c);
        else throw new Error(`unknown piece ${c}`);
      }
      if (row.length !== 8) throw new Error('a rank of other than eight squares');
      board.push(...row);
    }
    this.board = board;
    for (const c of ['w', 'b'])
      if (board.filter((p) => p === pieceOf(c, 'k')).length !== 1) throw new Error('one king a side is needed');
    if (fields[1] !== 'w' && fields[1] !== 'b') throw new Error('side to move must be w or b');
    this.side = fields[1];
    // rights[colour] = the rook squares that may still castle.
    this.rights = { w: [], b: [] };
    this.kingHome = { w: board.indexOf('K'), b: board.indexOf('k') };
    if (fields[2] !== '-') {
      for (const c of fields[2]) {
        const colour = c === c.toUpperCase() ? 'w' : 'b';
        const base = colour === 'w' ? 0 : 56;
        const king = this.kingHome[colour];
        if (rankOf(king) !== rankOf(base)) continue;
        const rook = pieceOf(colour, 'r');
        let square = -1;
        const letter = c.toLowerCase();
        if (letter === 'k') { for (let f = 7; f > fileOf(king) && square < 0; f--) if (board[base + f] === rook) square = base + f; }
        else if (letter === 'q') { for (let f = 0; f < fileOf(king) && square < 0; f++) if (board[base + f] === rook) square = base + f; }
        else if (FILES.includes(letter) && board[base + FILES.indexOf(letter)] === rook) square = base + FILES.indexOf(letter);
        else if (!FILES.includes(letter)) throw new Error(`castling letter ${c}`);
        if (square >= 0 && square !== king && !this.rights[colour].includes(square)) this.rights[colour].push(square);
      }
    }
    this.ep = fields[3] === '-' ? -1 : parseSquare(fields[3]);
    this.halfMoves = fields.length > 4 ? Number(fields[4]) : 0;
    this.moveNumber = fields.length > 5 ? Number(fields[5]) : 1;
  }

  turn() { return this.side; }

  attacked(square, by) {
    const f = fileOf(square), r = rankOf(square), b = this.board;
    const back = by === 'w' ? -1 : 1;
    for (const df of [-1, 1]) { const s = at(f + df, r + back); if (s >= 0 && b[s] === pieceOf(by, 'p')) return true; }
    for (const [df, dr] of KNIGHT) { const s = at(f + df, r + dr); if (s >= 0 && b[s] === pieceOf(by, 'n')) return true; }
    for (const [df, dr] of KING) { const s = at(f + df, r + dr); if (s >= 0 && b[s] === pieceOf(by, 'k')) return true; }
    for (const [lines, slider] of [[STRAIGHT, 'r'], [DIAGONAL, 'b']]) {
      for (const [df, dr] of lines) {
        for (let s = at(f + df, r + dr), k = 2; s >= 0; s = at(f + k * df, r + k * dr), k++) {
          if (b[s] === '.') continue;
          if (b[s] === pieceOf(by, slider) || b[s] === pieceOf(by, 'q')) return true;
          break;
        }
      }
    }
    return false;
  }

  inCheck(colour = this.side) { return this.attacked(this.board.indexOf(pieceOf(colour, 'k')), other(colour)); }

  pseudoMoves() {
    const moves = [], b = this.board, us = this.side;
    const add = (from, to, extra = {}) => {
      if ((rankOf(to) === 0 || rankOf(to) === 7) && b[from].toLowerCase() === 'p') {
        for (const promotion of ['q', 'r', 'b', 'n']) moves.push({ from, to, promotion });
      } else {
        moves.push({ from, to, ...extra });
      }
    };
    const enterable = (s) => b[s] === '.' || (!owned(b[s], us) && b[s].toLowerCase() !== 'k');
    for (let from = 0; from < 64; from++) {
      if (!owned(b[from], us)) continue;
      const kind = b[from].toLowerCase(), f = fileOf(from), r = rankOf(from);
      if (kind === 'p') {
        const dir = us === 'w' ? 1 : -1;
        const one = at(f, r + dir);
        if (one >= 0 && b[one] === '.') {
          add(from, one);
          const two = at(f, r + 2 * dir);
          if (r === (us === 'w' ? 1 : 6) && b[two] === '.') add(from, two);
        }
        for (const df of [-1, 1]) {
          const to = at(f + df, r + dir);
          if (to < 0) continue;
          if (b[to] !== '.' && enterable(to)) add(from, to);
          else if (to === this.ep && b[to] === '.' && b[at(f + df, r)] === pieceOf(other(us), 'p')) add(from, to, { enPassant: true });
        }
      } else if (kind === 'n' || kind === 'k') {
        for (const [df, dr] of kind === 'n' ? KNIGHT : KING) {
          const to = at(f + df, r + dr);
          if (to >= 0 && enterable(to)) add(from, to);
        }
      } else {
        const lines = kind === 'r' ? STRAIGHT : kind === 'b' ? DIAGONAL : STRAIGHT.concat(DIAGONAL);
        for (const [df, dr] of lines) {
          for (let to = at(f + df, r + dr), k = 2; to >= 0; to = at(f + k * df, r + k * dr), k++) {
            if (enterable(to)) add(from, to);
            if (b[to] !== '.') break;
          }
        }
      }
    }
    // Castling: king to g or c, rook to f or d; between the four squares
    // only the king and the rook themselves; the king's way not attacked.
    const king = this.kingHome[us];
    if (b[king] === pieceOf(us, 'k')) {
      for (const rook of this.rights[us]) {
        if (b[rook] !== pieceOf(us, 'r')) continue;
        const base = us === 'w' ? 0 : 56, short = rook > king;
        const kingTo = base + (short ? 6 : 2), rookTo = base + (short ? 5 : 3);
        const low = Math.min(king, rook, kingTo, rookTo), high = Math.max(king, rook, kingTo, rookTo);
        let clear = true;
        for (let s = low; s <= high; s++) if (s !== king && s !== rook && b[s] !== '.') clear = false;
        for (let s = Math.min(king, kingTo); s <= Math.max(king, kingTo); s++) if (this.attacked(s, other(us))) clear = false;
        if (clear) moves.push({ from: king, to: rook, castle: { kingTo, rookTo } });
      }
    }
    return moves;
  }

  // Plays a pseudo-legal move; returns what undo needs.
  apply(m) {
    const b = this.board, us = this.side;
    const saved = { board: b.slice(), side: us, rights: { w: this.rights.w.slice(), b: this.rights.b.slice() },
      ep: this.ep, halfMoves: this.halfMoves, moveNumber: this.moveNumber };
    const piece = b[m.from];
    const capture = b[m.to] !== '.' && !m.castle;
    if (m.castle) {
      b[m.from] = '.';
      b[m.to] = '.';
      b[m.castle.kingTo] = pieceOf(us, 'k');
      b[m.castle.rookTo] = pieceOf(us, 'r');
    } else {
      if (m.enPassant) b[at(fileOf(m.to), rankOf(m.from))] = '.';
      b[m.to] = m.promotion ? pieceOf(us, m.promotion) : piece;
      b[m.from] = '.';
    }
    for (const c of ['w', 'b']) {
      if (m.from === this.kingHome[c]) this.rights[c] = [];
      this.rights[c] = this.rights[c].filter((s) => s !== m.from && s !== m.to);
    }
    const pawn = piece.toLowerCase() === 'p';
    this.ep = pawn && Math.abs(m.to - m.from) === 16 ? (m.from + m.to) / 2 : -1;
    this.halfMoves = pawn || capture || m.enPassant ? 0 : this.halfMoves + 1;
    if (us === 'b') this.moveNumber++;
    this.side = other(us);
    return saved;
  }

  undo(saved) { Object.assign(this, saved); }

  legalMoves() {
    const legal = [];
    for (const m of this.pseudoMoves()) {
      const saved = this.apply(m);
      if (!this.inCheck(saved.side)) legal.push(m);
      this.undo(saved);
    }
    return legal;
  }

  describe(m, legal) {
    const lan = name(m.from) + name(m.to) + (m.promotion || '');
    return { from: name(m.from), to: name(m.to), promotion: m.promotion, lan, san: this.san(m, legal), raw: m };
  }

  // chess.js's moves({ square, verbose: true }), enough for the runner.
  moves(options = {}) {
    const legal = this.legalMoves();
    const list = legal.map((m) => this.describe(m, legal));
    const chosen = options.square ? list.filter((m) => m.from === options.square) : list;
    return options.verbose ? chosen : chosen.map((m) => m.san);
  }

  // Plays a legal move given as {from, to, promotion} or as one returned by
  // moves(); throws on an illegal one, as chess.js does.
  move(given) {
    const legal = this.legalMoves();
    const found = legal.find((m) => name(m.from) === given.from && name(m.to) === given.to &&
      (m.promotion || undefined) === (given.promotion || undefined));
    if (!found) throw new Error(`illegal move ${JSON.stringify(given)}`);
    const described = this.describe(found, legal);
    this.apply(found);
    if (this.inCheck()) described.san += this.legalMoves().length === 0 ? '#' : '+';
    this.history.push(described);
    this.keys.push(this.positionKey());
    return described;
  }

  san(m, legal) {
    if (m.castle) return fileOf(m.castle.kingTo) === 6 ? 'O-O' : 'O-O-O';
    const piece = this.board[m.from].toUpperCase();
    const capture = this.board[m.to] !== '.' || m.enPassant;
    if (piece === 'P') return (capture ? FILES[fileOf(m.from)] + 'x' : '') + name(m.to) + (m.promotion ? '=' + m.promotion.toUpperCase() : '');
    const rivals = legal.filter((o) => !o.castle && o.to === m.to && o.from !== m.from && this.board[o.from] === this.board[m.from]);
    let from = '';
    if (rivals.length > 0) {
      if (!rivals.some((o) => fileOf(o.from) === fileOf(m.from))) from = FILES[fileOf(m.from)];
      else if (!rivals.some((o) => rankOf(o.from) === rankOf(m.from))) from = String(rankOf(m.from) + 1);
      else from = name(m.from);
    }
    return piece + from + (capture ? 'x' : '') + name(m.to);
  }

  castlingField() {
    let text = '';
    for (const c of ['w', 'b']) {
      const letters = this.rights[c].slice().sort((a, b) => b - a).map((s) => FILES[fileOf(s)]);
      text += c === 'w' ? letters.join('').toUpperCase() : letters.join('');
    }
    return text || '-';
  }

  placement() {
    const rows = [];
    for (let r = 7; r >= 0; r--) {
      let row = '', gap = 0;
      for (let f = 0; f < 8; f++) {
        const p = this.board[r * 8 + f];
        if (p === '.') { gap++; continue; }
        if (gap) row += gap;
        gap = 0;
        row += p;
      }
      rows.push(row + (gap || ''));
    }
    return rows.join('/');
  }

  // The en-passant square counts only where a capture there is legal.
  epField() {
    if (this.ep < 0) return '-';
    return this.legalMoves().some((m) => m.enPassant) ? name(this.ep) : '-';
  }

  positionKey() { return `${this.placement()} ${this.side} ${this.castlingField()} ${this.epField()}`; }

  fen() { return `${this.positionKey()} ${this.halfMoves} ${this.moveNumber}`; }

  isCheck() { return this.inCheck(); }
  isCheckmate() { return this.inCheck() && this.legalMoves().length === 0; }
  isStalemate() { return !this.inCheck() && this.legalMoves().length === 0; }
  isDrawByFiftyMoves() { return this.halfMoves >= 100; }
  isThreefoldRepetition() {
    const now = this.keys[this.keys.length - 1];
    return this.keys.filter((k) => k === now).length >= 3;
  }
  // No pawn, rook or queen, and at most one minor piece, or bishops only,
  // all on squares of one colour.
  isInsufficientMaterial() {
    const pieces = [];
    for (let s = 0; s < 64; s++) if (this.board[s] !== '.' && this.board[s].toLowerCase() !== 'k') pieces.push(s);
    if (pieces.some((s) => 'pqr'.includes(this.board[s].toLowerCase()))) return false;
    if (pieces.length <= 1) return true;
    if (pieces.some((s) => this.board[s].toLowerCase() !== 'b')) return false;
    const colours = new Set(pieces.map((s) => (fileOf(s) + rankOf(s)) % 2));
    return colours.size === 1;
  }
  isDraw() { return this.isStalemate() || this.isInsufficientMaterial() || this.isThreefoldRepetition() || this.isDrawByFiftyMoves(); }
  isGameOver() { return this.isCheckmate() || this.isDraw(); }

  // The PGN parts the runner writes.
  setHeader(key, value) { this.headers[key] = value; }
  setComment(text) { this.comments[this.history.length] = text; }
  getComment() { return this.comments[this.history.length]; }
  pgn() {
    const lines = Object.entries(this.headers).map(([k, v]) => `[${k} "${v}"]`);
    let text = '';
    let number = this.startNumber, side = this.startSide;
    if (side === 'b') text += `${number}... `;
    for (let i = 0; i < this.history.length; i++) {
      if (side === 'w') text += `${number}. `;
      text += this.history[i].san + ' ';
      if (this.comments[i + 1]) text += `{${this.comments[i + 1]}} `;
      if (side === 'b') number++;
      side = other(side);
    }
    return lines.join('\n') + '\n\n' + text + (this.headers.Result || '*');
  }
}

// Where the game started, for the PGN's move numbers.
function createChess960(fen) {
  const chess = new Chess960(fen);
  chess.startNumber = chess.moveNumber;
  chess.startSide = chess.side;
  return chess;
}

function perft(chess, depth) {
  if (depth === 0) return 1;
  let count = 0;
  for (const m of chess.legalMoves()) {
    const saved = chess.apply(m);
    count += depth === 1 ? 1 : perft(chess, depth - 1);
    chess.undo(saved);
  }
  return count;
}

module.exports = { Chess960: createChess960, startPosition, perft };
