// review-core.js - the arithmetic of a game review, apart from the page: the
// plan of the searches, the expected score from a search score, the drop of
// each move and its mark, the summary per side, and the record kept in local
// storage.
//
// Positions are numbered by ply: position 0 is the start, position k the one
// after k moves. Entry k of a review holds the search of position k and the
// mark of the move played there (moves[k]), next to the engine's choice.
// Scores are the engine's UCI scores: centipawns or mate, from the side to
// move.

export const ReviewVersion = 1;
export const DefaultSeconds = 0.5;
export const MinSeconds = 0.2;
export const MaxSeconds = 5;

// Drops of expected score, in percentage points, from which a move is marked.
// The curve below already shrinks a pawn's worth where the game is decided,
// so equal steps in expected score suit an even and a won position alike.
// From an even game, 10 points is 1.1 pawns lost, 20 is 2.3 and 30 is 3.8 (a
// piece). A search of half a second moves its score by a few tens of
// centipawns from one position to the next: that noise stays below the first
// mark, and a piece given away is what a player calls a blunder.
export const Thresholds = [
  {mark: "blunder", drop: 30},
  {mark: "mistake", drop: 20},
  {mark: "inaccuracy", drop: 10},
];
export const MarkGlyph = {inaccuracy: "?!", mistake: "?", blunder: "??"};
export const MarkNag = {inaccuracy: 6, mistake: 2, blunder: 4};
const Marks = new Set(["inaccuracy", "mistake", "blunder"]);

// Centipawns count up to this much either way; mates count as this much.
export const ScoreCap = 1000;

// The expected score, 0 to 100, of the side to move from its search score:
// a logistic of centipawns, 50 + 50 * (2 / (1 + exp(-0.00368208 * cp)) - 1).
// Its constant was fitted to the results of a large number of rated games
// and is published with them; it gives a pawn at equality about 9 points and
// a pawn at +6 under 4, as the results of games move. Mate for
// the side to move is 100, mated 0.
export function winPercent(score) {
  if (!score) return null;
  if (score.kind === "mate") return score.value > 0 ? 100 : 0;
  const cp = Math.max(-ScoreCap, Math.min(ScoreCap, score.value));
  return 50 + 50 * (2 / (1 + Math.exp(-0.00368208 * cp)) - 1);
}

// Centipawns from the side to move, mates at the cap.
export function cappedCentipawns(score) {
  if (score.kind === "mate") return score.value > 0 ? ScoreCap : -ScoreCap;
  return Math.max(-ScoreCap, Math.min(ScoreCap, score.value));
}

// A score seen by the other side.
export function negate(score) {
  return {kind: score.kind, value: -score.value};
}

export function markOf(drop) {
  if (drop === null || drop === undefined) return null;
  for (const {mark, drop: limit} of Thresholds) if (drop >= limit) return mark;
  return null;
}

// Accuracy as lichess publishes it (lila, modules/analyse AccuracyPercent
// and its Maths): a move's accuracy from the drop of the mover's win
// percentage, 103.1668100711649 * exp(-0.04354415386753951 * drop)
// - 3.166924740191411, plus 1 for the analysis' own uncertainty, within 0
// and 100; a move that drops nothing is 100.
export function moveAccuracy(drop) {
  if (!(drop > 0)) return 100;
  const raw = 103.1668100711649 * Math.exp(-0.04354415386753951 * drop) - 3.166924740191411 + 1;
  return Math.max(0, Math.min(100, raw));
}

// The win percentage there, from White's view, as lichess counts it: the
// score capped at 10 pawns either way, a mate as the cap.
const whiteWinPercent = (centipawns) => winPercent({kind: "cp", value: centipawns});

const populationDeviation = (values) => {
  const mean = values.reduce((sum, v) => sum + v, 0) / values.length;
  return Math.sqrt(values.reduce((sum, v) => sum + (v - mean) ** 2, 0) / values.length);
};

// A game's accuracy per side, as lichess averages its moves' accuracies:
// the mean of a volatility-weighted mean and a harmonic mean. whiteScores:
// White's view of each position's score in centipawns, capped (position 0
// first, then after each move, in order, with no gap); whiteMoves: whether
// White made the first move. Each move is weighted by the standard
// deviation of the win percentages in a window around it (a window of a
// tenth of the game, 2 to 8 positions, the first windows repeated so that
// every move has one), kept within 0.5 and 12: moves in a quiet game count
// evenly, those where the game swings count more. The harmonic mean counts
// each accuracy as at least 1. Returns {white, black}, null for a side
// without a move.
export function gameAccuracy(whiteScores, whiteMoves = true) {
  const wins = whiteScores.map(whiteWinPercent);
  const moves = wins.length - 1;
  const result = {white: null, black: null};
  if (moves < 1) return result;
  const size = Math.max(2, Math.min(8, Math.floor(moves / 10)));
  const windows = [];
  for (let i = 0; i < Math.min(size, wins.length) - 2; i++) windows.push(wins.slice(0, size));
  for (let i = 0; i + size <= wins.length; i++) windows.push(wins.slice(i, i + size));
  const weights = windows.map((window) => Math.max(0.5, Math.min(12, populationDeviation(window))));
  const sides = {white: [], black: []};
  for (let i = 0; i < moves; i++) {
    const white = (i % 2 === 0) === whiteMoves;
    const drop = white ? wins[i] - wins[i + 1] : wins[i + 1] - wins[i];
    sides[white ? "white" : "black"].push({accuracy: moveAccuracy(drop), weight: weights[i]});
  }
  for (const side of ["white", "black"]) {
    const list = sides[side];
    if (!list.length) continue;
    const weight = list.reduce((sum, m) => sum + m.weight, 0);
    const weighted = list.reduce((sum, m) => sum + m.accuracy * m.weight, 0) / weight;
    const harmonic = list.length / list.reduce((sum, m) => sum + 1 / Math.max(1, m.accuracy), 0);
    result[side] = (weighted + harmonic) / 2;
  }
  return result;
}

export function clampSeconds(seconds) {
  const value = Number(seconds);
  if (!Number.isFinite(value)) return DefaultSeconds;
  return Math.max(MinSeconds, Math.min(MaxSeconds, value));
}

const sideAt = (startFen, ply) => {
  const white = startFen.split(" ")[1] !== "b";
  return (ply % 2 === 0) === white ? "white" : "black";
};

function positionCommand(startFen, moves, ply) {
  const played = moves.slice(0, ply);
  return `position fen ${startFen}` + (played.length ? ` moves ${played.join(" ")}` : "");
}

// The searches of a review. game: {startFen, moves: [uci...], end} where end
// says how the last position ended the game ("checkmate", "stalemate",
// "draw") or is null. Returns {movetime, setup, positions, milliseconds}: the
// commands to send once, then per position its ply and commands (a game's
// final checkmate or stalemate has none to search), and the search time in
// all. The positions run from the start: a stopped review keeps a prefix,
// and every move of it can be marked.
export function planReview(game, {seconds = DefaultSeconds} = {}) {
  const movetime = Math.round(clampSeconds(seconds) * 1000);
  const positions = [];
  for (let ply = 0; ply <= game.moves.length; ply++) {
    const terminal = ply === game.moves.length ? game.end || null : null;
    positions.push({
      ply,
      terminal,
      commands: terminal ? [] : [positionCommand(game.startFen, game.moves, ply), `go movetime ${movetime}`],
    });
  }
  const searched = positions.filter((p) => p.commands.length).length;
  return {
    movetime,
    setup: ["setoption name MultiPV value 1", "setoption name UCI_LimitStrength value false"],
    positions,
    milliseconds: searched * movetime,
  };
}

export function newReview(game, {seconds = DefaultSeconds} = {}) {
  return {
    version: ReviewVersion,
    startFen: game.startFen,
    moves: [...game.moves],
    end: game.end || null,
    movetime: Math.round(clampSeconds(seconds) * 1000),
    stopped: false,
    entries: Array(game.moves.length + 1).fill(null),
  };
}

// The entry of one search from its info lines (uci-lines' parseInfo,
// in order) and the move of its bestmove line. The last line of the first
// line of play counts: it is the deepest the search printed.
export function entryFromSearch(infos, bestmove) {
  const lines = infos.filter((info) => info && (info.multipv || 1) === 1 && info.scoreKind);
  const last = lines[lines.length - 1];
  if (!last) return null;
  const line = (last.pv || []).filter((move) => UciMove.test(move));
  const best = bestmove && UciMove.test(bestmove) ? bestmove : line[0] || null;
  if (best && line[0] !== best) line.splice(0, line.length, best);
  return {
    score: {kind: last.scoreKind === "mate" ? "mate" : "cp", value: last.score},
    bound: last.bound === "lowerbound" ? "lower" : last.bound === "upperbound" ? "upper" : "exact",
    depth: last.depth || 0,
    best,
    line,
    drop: null,
    mark: null,
  };
}

// How the last position scores when the game ended there: the side to move
// is mated, or it is a draw.
function terminalEntry(end) {
  return {score: end === "checkmate" ? {kind: "mate", value: 0} : {kind: "cp", value: 0}, bound: "exact",
          depth: 0, best: null, line: [], drop: null, mark: null, terminal: end};
}

// A checkmate scores 0 for the side mated: the mate 0 is not a win.
function expectedScore(entry) {
  if (entry.terminal === "checkmate") return 0;
  return winPercent(entry.score);
}

// The marks from the entries: a move is judged when the positions before
// and after it were searched. The engine's own choice is never marked.
export function markReview(review) {
  const entries = review.entries.map((entry, ply) => {
    if (!entry && ply === review.moves.length && review.end) return terminalEntry(review.end);
    return entry ? {...entry} : null;
  });
  for (let ply = 0; ply < review.moves.length; ply++) {
    const before = entries[ply];
    const after = entries[ply + 1];
    if (!before) continue;
    if (!after) {
      before.drop = null;
      before.mark = null;
      continue;
    }
    const drop = before.best === review.moves[ply] ? 0 : Math.max(0, expectedScore(before) - (100 - expectedScore(after)));
    before.drop = Math.round(drop * 10) / 10;
    before.mark = before.best === review.moves[ply] ? null : markOf(drop);
  }
  const last = entries[review.moves.length];
  if (last) {
    last.drop = null;
    last.mark = null;
  }
  return {...review, entries};
}

// The review with the search of one position in it; the marks follow.
export function recordEntry(review, ply, entry) {
  const entries = [...review.entries];
  entries[ply] = entry;
  return markReview({...review, entries});
}

// The first position still to search, or -1 when every one was. A stopped
// review goes on from there; the search that the stop cut short is not
// kept, as its time was not the one chosen.
export function nextPly(review) {
  const plan = planReview(review, {seconds: review.movetime / 1000});
  for (const position of plan.positions) {
    if (position.commands.length && !review.entries[position.ply]) return position.ply;
  }
  return -1;
}

export function isComplete(review) {
  return nextPly(review) === -1;
}

export function stopReview(review) {
  return {...review, stopped: true};
}

// Per side: the counts of each mark, the moves judged, the average
// centipawn loss (each position's score capped at 10 pawns, so one lost
// mate does not swamp a game), the average drop of expected score, and the
// accuracy on lichess's scale (gameAccuracy over the positions searched
// from the start on).
export function summarizeReview(review) {
  const sides = {};
  for (const side of ["white", "black"])
    sides[side] = {moves: 0, inaccuracy: 0, mistake: 0, blunder: 0, averageCentipawnLoss: null, averageDrop: null,
                   accuracy: null, loss: 0, drops: 0};
  const marked = markReview(review);
  for (let ply = 0; ply < review.moves.length; ply++) {
    const before = marked.entries[ply];
    const after = marked.entries[ply + 1];
    if (!before || !after || before.drop === null) continue;
    const side = sides[sideAt(review.startFen, ply)];
    side.moves++;
    if (before.mark) side[before.mark]++;
    const afterCp = after.terminal === "checkmate" ? -ScoreCap : cappedCentipawns(after.score);
    const loss = before.best === review.moves[ply] ? 0 : Math.max(0, cappedCentipawns(before.score) + afterCp);
    side.loss += loss;
    side.drops += before.drop;
  }
  const series = scoreSeries(review);
  let known = 0;
  while (known < series.length && series[known].white !== null) known++;
  const accuracy = gameAccuracy(series.slice(0, known).map((point) => point.white), sideAt(review.startFen, 0) === "white");
  for (const [name, side] of Object.entries(sides)) {
    if (side.moves) {
      side.averageCentipawnLoss = Math.round(side.loss / side.moves);
      side.averageDrop = Math.round((side.drops / side.moves) * 10) / 10;
      side.accuracy = accuracy[name] === null ? null : Math.round(accuracy[name] * 10) / 10;
    }
    delete side.loss;
    delete side.drops;
  }
  return sides;
}

// The graph's points: per position, White's view of the score in
// centipawns (mates at the cap), White's expected score, the mate in moves
// from White's view (negative: Black mates) and how the game ended there;
// null where the position was not searched.
export function scoreSeries(review) {
  const marked = markReview(review);
  return marked.entries.map((entry, ply) => {
    if (!entry) return {ply, white: null, whiteWin: null, mate: null, terminal: null};
    const whiteToMove = sideAt(review.startFen, ply) === "white";
    const own = entry.terminal === "checkmate" ? -ScoreCap : cappedCentipawns(entry.score);
    const win = expectedScore(entry);
    const mate = entry.score.kind === "mate" ? (whiteToMove ? entry.score.value : -entry.score.value) : null;
    return {ply, white: whiteToMove ? own : -own, whiteWin: whiteToMove ? win : 100 - win,
            mate: entry.terminal ? null : mate, terminal: entry.terminal || null};
  });
}

// A score for a comment, in pawns from White's view: "+0.35", "-1.20",
// "#3" (White mates), "#-3" (Black mates).
export function whiteScoreText(entry, whiteToMove) {
  if (entry.score.kind === "mate") {
    const value = whiteToMove ? entry.score.value : -entry.score.value;
    return `#${value}`;
  }
  const value = (whiteToMove ? entry.score.value : -entry.score.value) / 100;
  return (value >= 0 ? "+" : "") + value.toFixed(2);
}

// Per move, what the PGN export adds: the mark as a NAG and the score of the
// position it led to as a comment (exportPgn's annotations).
// whys: per ply, the why of a marked move in words, written before the score.
export function reviewAnnotations(review, whys = []) {
  const marked = markReview(review);
  return review.moves.map((move, ply) => {
    const entry = marked.entries[ply];
    const after = marked.entries[ply + 1];
    const annotation = {nags: entry && entry.mark ? [MarkNag[entry.mark]] : []};
    const score = after && !after.terminal ? whiteScoreText(after, sideAt(review.startFen, ply + 1) === "white") : "";
    const why = entry && entry.mark && whys[ply] ? whys[ply] : "";
    if (why || score) annotation.comment = [why, score].filter(Boolean).join(" ");
    return annotation;
  });
}

// The two lines the why sets against each other, for the move at ply: the
// move played and the engine's answer to it, and the engine's better line,
// each whole (the why follows them to a quiet position, so neither is cut
// to the other's length in the middle of an exchange), with their scores
// from the view of the side that moved. Null when the move was not judged.
export function whyLines(review, ply) {
  const before = review.entries[ply];
  const after = review.entries[ply + 1];
  if (!before || !after || !before.line.length) return null;
  const played = [review.moves[ply], ...after.line];
  const better = [...before.line];
  const playedScore = after.terminal === "checkmate" ? {kind: "mate", value: 1} : negate(after.score);
  return {played, better, scores: {played: playedScore, better: before.score}};
}

// ---------------------------------------------------------------------------
// Local storage

const UciMove = /^[a-h][1-8][a-h][1-8][qrbn]?$/;
const Ends = new Set(["checkmate", "stalemate", "draw"]);
const Bounds = new Set(["exact", "lower", "upper"]);
const MaxMate = 500;
const MaxCentipawns = 100000;

export function serializeReview(review) {
  const {version, startFen, moves, end, movetime, stopped, entries} = review;
  const kept = entries.map((entry) => {
    if (!entry || entry.terminal) return null;
    const {score, bound, depth, best, line, mark} = entry;
    return {score, bound, depth, best, line, mark};
  });
  return JSON.stringify({version, startFen, moves, end, movetime, stopped, entries: kept});
}

function validEntry(entry) {
  if (entry === null) return true;
  if (!entry || typeof entry !== "object") return false;
  const {score, bound, depth, best, line, mark} = entry;
  if (!score || (score.kind !== "cp" && score.kind !== "mate") || !Number.isInteger(score.value)) return false;
  if (Math.abs(score.value) > (score.kind === "mate" ? MaxMate : MaxCentipawns)) return false;
  if (!Bounds.has(bound) || !Number.isInteger(depth) || depth < 0 || depth > 255) return false;
  if (best !== null && (typeof best !== "string" || !UciMove.test(best))) return false;
  if (!Array.isArray(line) || line.length > 256 || !line.every((move) => typeof move === "string" && UciMove.test(move)))
    return false;
  if (mark !== null && !Marks.has(mark)) return false;
  return true;
}

// The review kept for a game, or why it cannot be used: {review} or {error}.
// A review of another game, of an older record format or with any field out
// of shape is refused whole; the marks are worked out again from the scores.
export function parseStoredReview(text, game) {
  let data;
  try {
    data = JSON.parse(text);
  } catch {
    return {error: "not JSON"};
  }
  if (!data || typeof data !== "object") return {error: "not a review"};
  if (data.version !== ReviewVersion) return {error: `record version ${data.version}, not ${ReviewVersion}`};
  if (typeof data.startFen !== "string" || !Array.isArray(data.moves) ||
      !data.moves.every((move) => typeof move === "string" && UciMove.test(move)))
    return {error: "no game in it"};
  if (data.startFen !== game.startFen || data.moves.length !== game.moves.length ||
      data.moves.some((move, index) => move !== game.moves[index]))
    return {error: "the review of another game"};
  if ((game.end || null) !== (data.end ?? null) || (data.end !== null && !Ends.has(data.end)))
    return {error: "the game's end differs"};
  if (!Number.isInteger(data.movetime) || data.movetime < MinSeconds * 1000 || data.movetime > MaxSeconds * 1000)
    return {error: "a search time out of range"};
  if (typeof data.stopped !== "boolean") return {error: "malformed"};
  if (!Array.isArray(data.entries) || data.entries.length !== data.moves.length + 1) return {error: "entries missing"};
  if (!data.entries.every(validEntry)) return {error: "a malformed entry"};
  const entries = data.entries.map((entry) => (entry ? {...entry, line: [...entry.line], drop: null} : null));
  const review = {version: ReviewVersion, startFen: data.startFen, moves: [...data.moves], end: data.end,
                  movetime: data.movetime, stopped: data.stopped, entries};
  return {review: markReview(review)};
}
