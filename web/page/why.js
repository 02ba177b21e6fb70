// why.js - why one line of play is worse than another, told as a coach
// would: the page's review and analysis and any other caller (a tool that
// drives native engine processes) share it. It touches no page and knows no
// transport: the engine and the rules library are handed in.
//
//   explainLines(engine, request) -> Promise<why>
//
// engine: {
//   search(positionCommand, limit) -> Promise<{infos, bestmove}>
//       positionCommand a UCI "position ..." line; limit {depth: N} or
//       {nodes: N}; infos the search's info lines as uci-lines.js's
//       parseInfo reads them ({score, scoreKind, pv, multipv, ...}), in the
//       order printed; bestmove a UCI move or null.
//   evaluate(positionCommand, fen) -> Promise<report>
//       the evaluation report of that position, as report.js's parseReport
//       reads the console's ".e".
// }
// request: {
//   Chess      chess.js's Chess class (the rules);
//   fen        the start position of the game;
//   moves      UCI moves from fen to the position the two lines start from;
//   played     UCI moves from there: the move judged and what follows it;
//   better     UCI moves from there: the line it is set against;
//   scores     optional {played, better}: each line's search score, UCI
//              {kind: "cp" | "mate", value}, from the view of the side to
//              move where the lines start. A missing one is searched;
//   subject    optional: what the first sentence is about ("8. Qh5");
//              the played line's first move by default;
//   maxPlies   optional: how far each line is followed before it is
//              settled (8);
//   limit      optional: the search that settles a line ({nodes: 50000});
//   scoreLimit optional: the search that scores a line without a score
//              ({nodes: 1000000}).
// }
// why: {
//   headline   the first sentence, what decides: "8. Qh5 loses the queen:
//              8...gxh5 takes it on h5.";
//   kind       "mate" | "material" | "position" | "small" | "end";
//   mate       null or {moves, by: "played" | "better", line: SAN text};
//   material   {lost: [{piece, count}], won: [...] (what the sentence
//              names), value (pawns, from the mover's view, the played
//              line's end minus the better one's), square and capture (SAN)
//              of the capture that decides it} or null when the two ends
//              are within a pawn;
//   details    at most three sentences, [{text, figure}], figure in pawns
//              from the mover's view (negative: worse for the mover);
//   terms      every term that differs, for the details table: terms.js's
//              explainDifference terms with `figure` (the mover's view);
//   side       "white" | "black": the side that moves first in the lines;
//   lines      {played, better}: each line as followed and settled,
//              {uci: [...], san: "8. Qh5 gxh5 ...", fen, settled (plies
//              added past the given line to reach a quiet position)};
//   reports    {played, better}: the two reports read;
//   scores     {played, better}: the scores used, from the mover's view;
//   subject    the subject of the first sentence.
// }
// whyText(why) gives the same why as one plain paragraph, for a comment.
//
// Both lines are read where the position is quiet: a line is followed to
// its end (at most maxPlies), then the engine's own best moves are added
// while the side to move is in check or its best move captures, checks or
// promotes. A trade half made is then never read as material lost, and the
// two lines need not be of one length.
import {Terms, explainDifference, sideName, signedPawns} from "./terms.js";

export const MaxPlies = 8;
export const MaxSettle = 10;
export const SettleLimit = {nodes: 50000};
// The search that scores a line the caller gave no score for.
export const ScoreLimit = {nodes: 1000000};
// Terms smaller than this, in pawns, are noise of the static judgement.
export const TermThreshold = 0.15;
// Two lines whose search scores differ by less than this, in centipawns,
// are as good as each other.
export const SmallScore = 35;

const Values = {p: 1, n: 3, b: 3, r: 5, q: 9};
const Names = {p: "pawn", n: "knight", b: "bishop", r: "rook", q: "queen"};
const Plural = {p: "pawns", n: "knights", b: "bishops", r: "rooks", q: "queens"};
const Numbers = ["no", "a", "two", "three", "four", "five", "six", "seven", "eight"];
const UciMove = /^[a-h][1-8][a-h][1-8][qrbn]?$/;

const moveOf = (uci) => ({from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4]});
const uciOf = (move) => move.from + move.to + (move.promotion || "");
const colourOf = (turn) => (turn === "w" ? "white" : "black");
const other = (colour) => (colour === "white" ? "black" : "white");

export function positionCommand(fen, moves) {
  return `position fen ${fen}` + (moves.length ? ` moves ${moves.join(" ")}` : "");
}

// A line played out by the rules: the moves that are legal, in order, with
// their SAN and a number where one is written.
function playLine(Chess, fen, line) {
  const chess = new Chess(fen);
  const moves = [];
  for (const uci of line) {
    if (!UciMove.test(uci)) break;
    const number = Number(chess.fen().split(" ")[5]) || 1;
    const white = chess.turn() === "w";
    let move;
    try {
      move = chess.move(moveOf(uci));
    } catch {
      break;
    }
    moves.push({uci, san: move.san, number, white, captured: move.captured || null, piece: move.piece,
                to: move.to, promotion: move.promotion || null, colour: white ? "white" : "black"});
  }
  return {chess, moves};
}

// "8. Qh5 gxh5 9. Nf3", "8...gxh5 9. Nf3": a number before White's moves and
// before a first move of Black's.
export function sanText(moves) {
  return moves.map((m, i) => (m.white ? `${m.number}. ${m.san}` : i === 0 ? `${m.number}...${m.san}` : m.san)).join(" ");
}

// A line in a sentence: its first moves, the rest left to the details.
const ShownPlies = 8;
const lineWords = (moves) => sanText(moves.slice(0, ShownPlies)) + (moves.length > ShownPlies ? " …" : "");

// Something is still to be taken, given or made: the side to move is in
// check, or has a capture, a check or a promotion among its moves.
function pending(chess) {
  if (chess.inCheck()) return true;
  return chess.moves({verbose: true}).some((m) => m.captured || m.promotion || /[+#]$/.test(m.san));
}

// Follows a line to its end and on while the engine's own best move there
// captures, checks or promotes, or the side to move is in check.
async function settle(engine, Chess, request, line, limit) {
  const base = new Chess(request.fen);
  for (const uci of request.moves) base.move(moveOf(uci));
  const played = playLine(Chess, base.fen(), line);
  const uci = played.moves.map((m) => m.uci);
  const chess = played.chess;
  let added = 0;
  while (added < MaxSettle && !chess.isGameOver() && pending(chess)) {
    const answer = await engine.search(positionCommand(request.fen, [...request.moves, ...uci]), limit);
    const best = answer && answer.bestmove;
    if (!best || !UciMove.test(best)) break;
    let move;
    try {
      move = new Chess(chess.fen()).move(moveOf(best));
    } catch {
      break;
    }
    if (!chess.inCheck() && !move.captured && !move.promotion && !/[+#]$/.test(move.san)) break;
    uci.push(best);
    chess.move(moveOf(best));
    added++;
  }
  const moves = playLine(Chess, base.fen(), uci).moves;
  return {uci, moves, san: sanText(moves), fen: chess.fen(), settled: added,
          end: chess.isCheckmate() ? "checkmate" : chess.isStalemate() ? "stalemate" : chess.isDraw() ? "draw" : null};
}

// The last line of the first line of play that has a score.
function scoreOfSearch(infos) {
  const lines = (infos || []).filter((info) => info && (info.multipv || 1) === 1 && info.scoreKind && info.bound !== "lowerbound" &&
                                               info.bound !== "upperbound");
  const last = lines[lines.length - 1] || (infos || []).filter((info) => info && info.scoreKind).pop();
  if (!last) return null;
  return {score: {kind: last.scoreKind === "mate" ? "mate" : "cp", value: last.score}, pv: (last.pv || []).filter((m) => UciMove.test(m))};
}

// A line's score from the side to move at its start, searched after its
// first move when the caller has none; a line of one move gets the
// search's continuation.
async function scoreLine(engine, Chess, request, line, given, limit) {
  if (given && line.length > 1) return {score: given, line};
  if (!line.length) return {score: given || null, line};
  const after = new Chess(request.fen);
  for (const uci of [...request.moves, line[0]]) after.move(moveOf(uci));
  if (after.isCheckmate()) return {score: {kind: "mate", value: 1}, line: [line[0]]};
  if (after.isGameOver()) return {score: {kind: "cp", value: 0}, line: [line[0]]};
  const answer = await engine.search(positionCommand(request.fen, [...request.moves, line[0]]), limit);
  const found = scoreOfSearch(answer && answer.infos);
  const score = given || (found ? {kind: found.score.kind, value: -found.score.value} : null);
  return {score, line: line.length > 1 ? line : [line[0], ...(found ? found.pv : [])]};
}

// Pieces of each kind per colour.
function census(fen) {
  const counts = {white: {p: 0, n: 0, b: 0, r: 0, q: 0}, black: {p: 0, n: 0, b: 0, r: 0, q: 0}};
  for (const c of fen.split(" ")[0]) {
    const kind = c.toLowerCase();
    if (kind in Values) counts[c === kind ? "black" : "white"][kind]++;
  }
  return counts;
}

const balance = (counts, side) => Object.fromEntries(Object.keys(Values).map((k) => [k, counts[side][k] - counts[other(side)][k]]));
const worth = (net) => Object.entries(net).reduce((sum, [k, n]) => sum + n * Values[k], 0);
const material = (counts, side) => Object.keys(Values).reduce((sum, k) => sum + counts[side][k] * Values[k], 0);

// "the queen", "a knight", "two pawns": the kinds in order of worth.
function pieceWords(list, had) {
  return list.map(({piece, count}) => {
    if (count === 1 && piece === "q" && had && had.q === 1) return "the queen";
    return count === 1 ? `a ${Names[piece]}` : `${Numbers[count] || count} ${Plural[piece]}`;
  });
}

const joinWords = (words) => (words.length <= 1 ? words.join("") : `${words.slice(0, -1).join(", ")} and ${words[words.length - 1]}`);

// A knight for a bishop is no material won or lost: the two cancel.
function minorsNetted(net) {
  const both = net.n * net.b < 0 ? Math.min(Math.abs(net.n), Math.abs(net.b)) : 0;
  return {...net, n: net.n - Math.sign(net.n) * both, b: net.b - Math.sign(net.b) * both};
}

function kinds(counts, sign) {
  const net = minorsNetted(counts);
  return Object.keys(Values).filter((k) => sign * net[k] > 0).sort((a, b) => Values[b] - Values[a])
    .map((k) => ({piece: k, count: Math.abs(net[k])}));
}

// The capture that decides a kind's count along a line: the last capture of
// a piece of that kind by the side that gains it, that is neither a
// recapture nor answered by one on the same square (a trade on the way is
// not the loss).
function decidingCapture(moves, side, piece, sign) {
  const gainer = (m) => (sign > 0 ? m.colour === side : m.colour !== side);
  let found = null;
  moves.forEach((m, i) => {
    if (m.captured !== piece || !gainer(m)) return;
    const before = moves[i - 1];
    const next = moves[i + 1];
    if (before && before.captured && before.to === m.to) return;
    if (next && next.captured && next.to === m.to) return;
    found = {move: m, index: i};
  });
  return found;
}

// The material of the two settled lines against each other and against the
// start: what the played line loses, or what the better line wins.
function materialStory(baseFen, side, played, better) {
  const base = census(baseFen);
  const ends = {played: census(played.fen), better: census(better.fen)};
  const net = {base: balance(base, side), played: balance(ends.played, side), better: balance(ends.better, side)};
  const diff = Object.fromEntries(Object.keys(Values).map((k) => [k, net.played[k] - net.better[k]]));
  const value = worth(diff);
  const after = {played: {[side]: material(ends.played, side), [other(side)]: material(ends.played, other(side))},
                 better: {[side]: material(ends.better, side), [other(side)]: material(ends.better, other(side))}};
  if (value > -1) return {value, after, lost: [], won: [], words: null};
  const lostNet = Object.fromEntries(Object.keys(Values).map((k) => [k, net.played[k] - net.base[k]]));
  const wonNet = Object.fromEntries(Object.keys(Values).map((k) => [k, net.better[k] - net.base[k]]));
  // What the played line gives up, where it gives something up; else what
  // the better line wins; else what one ends short of against the other. A
  // minor piece for a minor piece is not counted.
  const named = worth(lostNet) <= -1 ? lostNet : worth(wonNet) >= 1 ? Object.fromEntries(Object.entries(wonNet).map(([k, n]) => [k, -n])) : diff;
  const story = {value, after, lost: kinds(named, -1), won: kinds(named, 1), worth: worth(named)};
  if (!story.lost.length) story.lost = [{piece: "p", count: Math.round(-value)}];
  const piece = story.lost[0].piece;
  if (worth(lostNet) <= -1) {
    // Where it goes: the opponent's capture that leaves the count where it ends.
    const found = decidingCapture(played.moves, side, piece, -1);
    story.capture = found ? found.move : null;
    story.kind = "loses";
  } else if (worth(wonNet) >= 1) {
    const found = decidingCapture(better.moves, side, piece, 1);
    story.winning = found ? better.moves.slice(0, found.index + 1) : better.moves;
    story.kind = "misses";
  } else {
    story.kind = "down";
  }
  return story;
}

function materialHeadline(story, had, played) {
  const lost = story.lost;
  const won = story.won;
  const value = Math.round(-story.worth);
  // A rook for a bishop or a knight is the exchange.
  const exchange = lost.length === 1 && lost[0].piece === "r" && lost[0].count === 1 && won.length === 1 &&
    (won[0].piece === "n" || won[0].piece === "b") && won[0].count === 1;
  // Pieces traded for pieces on the way: the balance is what counts.
  const tangled = !exchange && won.some((w) => w.piece !== "p");
  const what = exchange ? "the exchange" : tangled ? (value === 1 ? "a pawn" : value === 2 ? "two pawns" : `material worth ${value} pawns`)
    : joinWords(pieceWords(lost, had)) + (won.length ? ` for ${joinWords(pieceWords(won))}` : "");
  if (story.kind === "loses") {
    if (tangled) return `loses ${what} in the exchanges that follow: ${lineWords(played.moves)}`;
    const capture = story.capture;
    const single = lost.length === 1 && lost[0].count === 1 && !won.length;
    const where = capture ? `: ${sanText([capture])} takes ${single || exchange ? "it" : `the ${Names[capture.captured]}`} on ${capture.to}` : "";
    return `loses ${what}${where}`;
  }
  if (story.kind === "misses") return `misses winning ${what}: ${lineWords(story.winning)}`;
  return `ends ${what} down against the better line`;
}

// The phrases of a term, from its side: [worse, better] for that side after
// the line played than after the other; n is how many squares it counts more
// or fewer.
function termPhrase(term, worse) {
  const side = term.side;
  const label = term.labels[0];
  const wing = /queenside/.test(term.short) ? "queenside" : "kingside";
  const n = Math.abs(term.squares.played.length - term.squares.better.length);
  const count = (one, many) => (n > 1 ? `${Numbers[n] || n} ${many}` : `${one}`);
  if (/danger/.test(label)) return worse ? `${side}'s king loses its pawn cover on the ${wing}` : `${side}'s king is safer on the ${wing}`;
  const table = {
    "uncastled king and open E line": ["'s king is stuck in the centre on an open e-file", "'s king is out of the open e-file"],
    "captured queen mitigation": ["'s king no longer has the queens off to ease its danger", "'s king is safer with the queens off"],
    "castling loss penalty": ["'s king gives up castling", "'s king keeps its castling"],
    "midgame KING positional table": ["'s king stands worse", "'s king stands better"],
    "multi-pawn(s)": [` gets doubled pawns`, ` gets rid of doubled pawns`],
    "isolated pawn": [` gets ${count("an isolated pawn", "isolated pawns")}`, ` avoids ${count("an isolated pawn", "isolated pawns")}`],
    "passed pawn": [` loses ${count("a passed pawn", "passed pawns")}`, ` gets ${count("a passed pawn", "passed pawns")}`],
    "blocked passed pawn": [`'s passed pawn is blocked`, `'s passed pawn is free to run`],
    "covered pawn": [`'s pawns lose their pawn protection`, `'s pawns protect each other better`],
    "twin pawn": [`'s pawns are split`, `'s pawns stand side by side`],
    "PAWN positional table sum": [`'s pawns stand worse`, `'s pawns stand better`],
    "knight outpost": [` loses a knight outpost`, ` gets a knight outpost`],
    "KNIGHT positional table sum": [`'s knights stand worse`, `'s knights stand better`],
    "bishop outpost": [` loses a bishop outpost`, ` gets a bishop outpost`],
    "bishop mobility": [`'s bishops have less room`, `'s bishops have more room`],
    "bishop caged on baseline": [`'s bishop is shut in by its own pawns`, `'s bishop gets out`],
    "bishop pair": [` gives up the bishop pair`, ` keeps the bishop pair`],
    "fianchettoed bishop": [` loses its fianchettoed bishop`, ` keeps its fianchettoed bishop`],
    "BISHOP positional table sum": [`'s bishops stand worse`, `'s bishops stand better`],
    "rook on open line": [`'s rooks lose an open file`, `'s rooks get an open file`],
    "rook on half-open line": [`'s rooks lose a half-open file`, `'s rooks get a half-open file`],
    "ROOK positional table sum": [`'s rooks stand worse`, `'s rooks stand better`],
    "too early developed queen": [`'s queen comes out too early`, `'s queen is no longer out early`],
    "QUEEN positional table sum": [`'s queen stands worse`, `'s queen stands better`],
  };
  const pair = table[label] || (/covered passed pawn|king's support|rook supports|7th/.test(label) ?
    [`'s ${term.short}: worth less`, `'s ${term.short}: worth more`] : [`'s ${term.short} is worse`, `'s ${term.short} is better`]);
  return side + pair[worse ? 0 : 1];
}

// A term's sentence as a player reads it: what happens, and the figure from
// the mover's view.
function termSentence(term) {
  if (Terms[term.labels[0]] && Terms[term.labels[0]].balance) return null;
  return termPhrase(term, term.difference < 0);
}

function mateStory(side, scores, played, better) {
  const moves = (score) => (score && score.kind === "mate" ? score.value : null);
  const p = moves(scores.played);
  const b = moves(scores.better);
  // The opponent's mate: its line from the move after the one judged.
  if (p !== null && p < 0) {
    const line = played.moves.slice(1, 2 * -p);
    return {moves: -p, by: "played", text: `allows mate in ${-p}${line.length ? `: ${sanText(line)}` : ""}`, line: sanText(line)};
  }
  if (b !== null && b > 0 && (p === null || p > b)) {
    const line = better.moves.slice(0, 2 * b - 1);
    const text = p === null ? `misses mate in ${b}` : `mates more slowly than mate in ${b}`;
    return {moves: b, by: "better", text: `${text}: ${sanText(line)}`, line: sanText(line)};
  }
  return null;
}

const centipawns = (score) => (!score ? null : score.kind === "mate" ? (score.value > 0 ? 100000 : -100000) : score.value);

export async function explainLines(engine, request) {
  const {Chess} = request;
  const limit = request.limit || SettleLimit;
  const maxPlies = request.maxPlies || MaxPlies;
  const base = new Chess(request.fen);
  for (const uci of request.moves || []) base.move(moveOf(uci));
  const req = {...request, moves: request.moves || []};
  const side = colourOf(base.turn());
  const scores = request.scores || {};
  const [played, better] = await Promise.all([
    scoreLine(engine, Chess, req, request.played, scores.played, request.scoreLimit || ScoreLimit),
    scoreLine(engine, Chess, req, request.better, scores.better, request.scoreLimit || ScoreLimit),
  ]);
  const lines = {
    played: await settle(engine, Chess, req, played.line.slice(0, maxPlies), limit),
    better: await settle(engine, Chess, req, better.line.slice(0, maxPlies), limit),
  };
  const [a, b] = await Promise.all([
    engine.evaluate(positionCommand(req.fen, [...req.moves, ...lines.played.uci]), lines.played.fen),
    engine.evaluate(positionCommand(req.fen, [...req.moves, ...lines.better.uci]), lines.better.fen),
  ]);
  const first = lines.played.moves[0];
  const subject = request.subject || (first ? sanText([first]) : "The line");
  // Mates the search found, or that a line reaches on the board.
  const score = {played: played.score, better: better.score};
  for (const name of ["played", "better"]) {
    const line = lines[name];
    if (line.end === "checkmate" && (!score[name] || score[name].kind !== "mate")) {
      const mover = line.moves.length % 2 === 1;  // the side that moved first gave the mate
      const count = Math.ceil(line.moves.length / 2);
      score[name] = {kind: "mate", value: mover ? count : -(line.moves.length / 2)};
    }
  }
  const all = explainDifference(a, b, {limit: Infinity});
  const terms = all.terms.map((term) => ({...term, figure: (term.colour === side ? 1 : -1) * term.difference}));
  const story = materialStory(base.fen(), side, lines.played, lines.better);
  const mate = mateStory(side, score, lines.played, lines.better);
  const had = census(base.fen())[side];
  const gap = centipawns(score.played) !== null && centipawns(score.better) !== null ?
    centipawns(score.better) - centipawns(score.played) : null;
  const betterWords = lines.better.moves.length ? sanText(lines.better.moves.slice(0, 1)) : "the other line";
  let kind;
  let said;
  if (mate) {
    kind = "mate";
    said = mate.text;
  } else if (lines.played.end === "stalemate" && centipawns(score.better) > 0) {
    kind = "end";
    said = "lets the game end in stalemate, a draw";
  } else if (gap !== null && gap < SmallScore) {
    kind = "small";
    said = `is about as good as ${betterWords}: the difference is small`;
  } else if (story.value <= -1) {
    kind = "material";
    said = materialHeadline(story, had, lines.played);
  } else {
    const reasons = terms.filter((t) => t.figure <= -TermThreshold && termSentence(t)).sort((x, y) => x.figure - y.figure);
    if (gap === null && !reasons.length) {
      kind = "small";
      said = `is about as good as ${betterWords}: the difference is small`;
    } else if (reasons.length) {
      kind = "position";
      said = `is worse than ${betterWords} for the position: ${joinWords(reasons.slice(0, 2).map(termSentence))}`;
    } else {
      kind = "position";
      said = `is worse than ${betterWords}, for what the engine sees further ahead rather than the position at the end of the lines`;
    }
  }
  const headline = `${subject} ${said}${said.endsWith("…") ? "" : "."}`;
  const details = [];
  if (story.value !== 0 && kind !== "mate" && kind !== "small") {
    const mine = story.after.played;
    const theirs = story.after.better;
    const name = sideName(side);
    const them = sideName(other(side));
    details.push({text: `Material after the exchanges: ${name} ${mine[side]}, ${them} ${mine[other(side)]}; ` +
                        `after the better line ${name} ${theirs[side]}, ${them} ${theirs[other(side)]}`, figure: story.value});
  }
  for (const term of terms.filter((t) => Math.abs(t.figure) >= TermThreshold && termSentence(t)).sort((x, y) => Math.abs(y.figure) - Math.abs(x.figure))) {
    if (details.length >= 3) break;
    details.push({text: termSentence(term), figure: term.figure});
  }
  return {headline, kind, side, subject, mate: mate ? {moves: mate.moves, by: mate.by, line: mate.line} : null,
          material: story.value <= -1 ? {lost: story.lost, won: story.won, value: story.value,
                                           square: story.capture ? story.capture.to : null,
                                           capture: story.capture ? sanText([story.capture]) : null} : null,
          details, terms, scores: score, lines, reports: {played: a, better: b}};
}

// "(−9.00)": a figure in pawns as the details print it.
export function figureText(figure) {
  return signedPawns(Math.round(figure * 100));
}

// The why as one paragraph: the headline, then its details with their
// figures, from the mover's side.
export function whyText(why) {
  if (!why) return "";
  const details = why.details.map((d) => `${d.text} (${figureText(d.figure)})`);
  const whose = sideName(why.side);
  return why.headline + (details.length ? ` ${details.join("; ")}; figures in pawns for ${whose}.` : "");
}
