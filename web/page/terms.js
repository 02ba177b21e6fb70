// terms.js - the evaluation report in a player's words: every label the
// engine's ".e" report prints, with the side it belongs to, and "the why":
// the terms that differ most between two reports, with the numbers the
// reports hold and nothing else.
//
// short: after a side's name in the why ("White's bishop pair"); words: the
// longer explanation beside the label in the table. group: labels that name
// one thing in two ways (a king that may still castle is charged half of
// each wing's danger) count as one term in the why. balance: the two sides'
// material counts as one balance, so that an even trade is no difference
// and a piece lost is one term, not two.

export const Sections = {
  "MATERIAL": "Material",
  "P_WHITE KING": "White's king",
  "P_BLACK KING": "Black's king",
  "P_WHITE PAWNS": "White's pawns",
  "P_BLACK PAWNS": "Black's pawns",
  "KNIGHTS": "Knights",
  "BISHOPS": "Bishops",
  "ROOKS": "Rooks",
  "QUEENS": "Queens",
  "CONCLUSION": "Totals",
  "": "The judgement",
};

export const Wings = {KS: "kingside", QS: "queenside"};

export const Units = {score: "pawns", danger: "king-danger points"};

// Score lines: pawns, from White's view in the report.
const kingside = "king safety on the kingside";
const queenside = "king safety on the queenside";
export const Terms = {
  "total white material": {short: "material", group: "material", balance: true,
    words: "material: the pieces and pawns White has, counted in pawns"},
  "total black material": {short: "material", group: "material", balance: true,
    words: "material: the pieces and pawns Black has, counted in pawns"},

  "total kingside danger": {short: kingside, group: kingside,
    words: "danger to the king on the kingside, which can no longer castle: its pawn cover and mating patterns"},
  "total queenside danger": {short: queenside, group: queenside,
    words: "danger to the king on the queenside, which can no longer castle: its pawn cover and mating patterns"},
  "total kingside danger (50%)": {short: kingside, group: kingside,
    words: "half the danger on the kingside, for a king that may still castle either way"},
  "total queenside danger (50%)": {short: queenside, group: queenside,
    words: "half the danger on the queenside, for a king that may still castle either way"},
  "uncastled king and open E line": {short: "uncastled king on an open e-file",
    words: "the king is still on its first square and the e-file has no pawns"},
  "captured queen mitigation": {short: "king danger eased without the enemy queen",
    words: "the enemy queen is gone, so the danger to the king counts half"},
  "castling loss penalty": {short: "castling given up", words: "castling rights given up while the king stays in the centre"},
  "midgame KING positional table": {short: "king placement", words: "where the king stands, judged for the middlegame"},

  "multi-pawn(s)": {short: "doubled pawns", words: "two or more pawns of one side on the same file"},
  "isolated pawn": {short: "isolated pawns", words: "a pawn with no pawn of its own side on the files beside it"},
  "passed pawn": {short: "passed pawns", words: "a pawn that no enemy pawn can stop on its way to promotion"},
  "blocked passed pawn": {short: "blocked passed pawns", words: "a passed pawn with an enemy piece on the square in front of it"},
  "king's support for passed pawn": {short: "king beside its passed pawn",
    words: "the own king on a file beside the passed pawn, level with it or ahead"},
  "covered passed pawn on 7th rank": {short: "protected passed pawn on the seventh rank",
    words: "a passed pawn one step from promotion, protected by a pawn"},
  "covered passed pawn": {short: "protected passed pawns", words: "a passed pawn protected by a pawn"},
  "covered pawn": {short: "pawns protected by pawns", words: "a pawn protected by another pawn"},
  "twin pawn": {short: "pawns side by side", words: "a pawn with a pawn of its own side beside it on the same rank"},
  "PAWN positional table sum": {short: "pawn placement", words: "where the pawns stand, square by square"},

  "knight outpost": {short: "knight outposts", words: "a knight no enemy pawn can chase away, protected by pawns"},
  "KNIGHT positional table sum": {short: "knight placement", words: "where the knights stand, square by square"},

  "bishop outpost": {short: "bishop outposts", words: "a bishop no enemy pawn can chase away, protected by a pawn"},
  "bishop mobility": {short: "bishop mobility", words: "the squares a bishop reaches along its diagonals"},
  "bishop caged on baseline": {short: "bishop shut in", words: "a bishop on its first square, shut in by its own pawns"},
  "bishop pair": {short: "bishop pair", words: "the bishop pair: both bishops still on the board"},
  "fianchettoed bishop": {short: "fianchettoed bishop", words: "a bishop on the long diagonal in front of its castled king"},
  "endgame bishop advantage": {short: "bishops in the endgame", words: "bishops count for more in the endgame"},
  "BISHOP positional table sum": {short: "bishop placement", words: "where the bishops stand, square by square"},

  "rook on open line": {short: "rooks on open files", words: "a rook on a file with no pawns"},
  "rook on half-open line": {short: "rooks on half-open files", words: "a rook on a file with no pawn of its own side"},
  "reinforced rook on 7th/2nd rank": {short: "doubled rooks on the seventh rank",
    words: "a rook on the seventh rank (counted from its own side), backed there by a rook or the queen"},
  "single rook on 7th/2nd rank": {short: "rook on the seventh rank",
    words: "a rook on the seventh rank (counted from its own side), where the enemy king or pawns are"},
  "rook on 7th/2nd rank absolute": {short: "rook commanding the seventh rank",
    words: "a rook on the seventh rank that sweeps it from edge to edge, the enemy king on its back rank"},
  "rook supports passed pawn": {short: "rook behind its passed pawn", words: "a rook on the file of its own passed pawn"},
  "ROOK positional table sum": {short: "rook placement", words: "where the rooks stand, square by square"},

  "queen reinforces rook on 7th/2nd": {short: "queen backing a rook on the seventh rank",
    words: "the queen on the seventh rank beside its own rook"},
  "too early developed queen": {short: "queen out early", words: "the queen has left home while minor pieces are still at home"},
  "QUEEN positional table sum": {short: "queen placement", words: "where the queens stand, square by square"},

  "total material balance": {short: "material", words: "the material, White's minus Black's"},
  "total position balance": {short: "position", words: "every other term, White's minus Black's"},
  "overall balance": {short: "overall", words: "the whole judgement, material and position, from White's side"},
};

// King-danger lines: points per wing, priced in pawns by the danger lines above.
export const DangerTerms = {
  "open line(s)": {short: "open files", words: "files with no pawns at all on this wing"},
  "half-open line(s)": {short: "half-open files", words: "files on this wing where the king's side has no pawn"},
  "advanced sidepawns": {short: "advanced cover pawns", words: "the king's cover pawns on this wing have moved up"},
  "intact refuge": {short: "intact shelter", words: "the pawn shelter of a king in the corner is whole (lowers the danger)"},
  "anti fianchetto mate threat": {short: "mating threat at the fianchetto",
    words: "the pawn in front of the king has moved and an enemy pawn or bishop stands before it, the enemy queen on the board"},
  "trojan horse mate threat": {short: "mating threat on the h-file",
    words: "the h-file is open and the enemy has a rook and the queen"},
};

export function sideName(colour) {
  return colour === "white" ? "White" : colour === "black" ? "Black" : null;
}

// One row of a parsed report (parseReport in report.js) in words:
// {label, words, short, side, text, unit, wing, square}. A label the table
// lacks keeps its own text.
export function describeRow(row) {
  const table = row.kind === "danger" ? DangerTerms : Terms;
  const entry = table[row.label];
  const side = sideName(row.colour);
  const short = entry ? entry.short : row.label;
  const wing = row.kind === "danger" ? Wings[`${row.square}`] || null : null;
  return {
    label: row.label,
    words: entry ? entry.words : row.label,
    short,
    side,
    text: (side ? `${side}'s ${short}` : short) + (wing ? ` (${wing})` : ""),
    unit: Units[row.kind] || "pawns",
    wing,
    square: row.kind === "danger" ? "" : row.square,
  };
}

export function sectionName(title) {
  return title in Sections ? Sections[title] : title;
}

// "−0.45", "+0.25": a minus sign as it is printed.
export function signedPawns(centipawns) {
  const text = (Math.abs(centipawns) / 100).toFixed(2);
  return (centipawns < 0 ? "\u2212" : "+") + text;
}

// The terms of one report: per (term, side), centipawns from the view of the
// side the term belongs to, and the squares of its rows. The totals of the
// conclusion and the king-danger points (not pawns) stay out.
function termsOf(report) {
  const terms = new Map();
  for (const section of report.sections) {
    for (const row of section.rows) {
      if (row.kind !== "score" || (row.colour !== "white" && row.colour !== "black")) continue;
      const entry = Terms[row.label];
      const group = entry && entry.group ? entry.group : row.label;
      const balance = Boolean(entry && entry.balance);
      const key = balance ? group : `${row.colour}\u0000${group}`;
      // A balance is kept from White's view; its side is the one it goes against.
      const own = Math.round(row.value * 100) * (row.colour === "black" && !balance ? -1 : 1) + 0;
      let term = terms.get(key);
      if (!term) {
        term = {group, colour: balance ? null : row.colour, labels: [], centipawns: 0, squares: []};
        terms.set(key, term);
      }
      if (!term.labels.includes(row.label)) term.labels.push(row.label);
      term.centipawns += own;
      if (row.square) term.squares.push(row.square);
    }
  }
  return terms;
}

// The why: the terms that differ most between the report at the end of the
// line played and the one at the end of the better line. Each difference is
// played minus better, in pawns, from the view of the side the term belongs
// to: "Black's king safety on the kingside −0.45" means Black's term is
// worth 0.45 less after the line played. Material is one balance, named
// for the side it goes against ("White's material −3.00": White has three
// pawns' worth less than Black, measured against the better line). Returns
// {terms, text}: terms
// [{labels, side, colour, short, words, played, better, difference,
// whiteDifference, squares: {played, better}, text}], the values and
// differences in pawns (whiteDifference from White's view); text like "after Bxf6 gxf6: Black's
// king safety on the kingside −0.45, White's bishop pair −0.25".
//
// ends: how the two lines end where the game cannot go on, {played, better}
// each null or {kind: "checkmate" | "stalemate", side: the side to move
// there}; betterAfter: the better line in words. A mate or a stalemate is
// the why itself, whatever the terms of the report say of the last position.
export function explainDifference(played, better, {limit = 3, after = "", ends = {}, betterAfter = ""} = {}) {
  const a = termsOf(played);
  const b = termsOf(better);
  const terms = [];
  for (const key of new Set([...a.keys(), ...b.keys()])) {
    const x = a.get(key);
    const y = b.get(key);
    const some = x || y;
    let there = x ? x.centipawns : 0;
    let instead = y ? y.centipawns : 0;
    const whiteDifference = (some.colour === "black" ? -1 : 1) * (there - instead);
    if (!whiteDifference) continue;
    const colour = some.colour || (whiteDifference < 0 ? "white" : "black");
    if (!some.colour && colour === "black") {
      there = 0 - there;
      instead = 0 - instead;
    }
    const difference = there - instead;
    const labels = [...new Set([...(x ? x.labels : []), ...(y ? y.labels : [])])];
    const entry = Terms[labels[0]];
    const side = sideName(colour);
    const short = entry ? entry.short : labels[0];
    terms.push({
      labels,
      side,
      colour,
      short,
      words: labels.map((label) => (Terms[label] ? Terms[label].words : label)).join("; "),
      played: there / 100,
      better: instead / 100,
      difference: difference / 100,
      whiteDifference: whiteDifference / 100,
      squares: {played: x ? x.squares : [], better: y ? y.squares : []},
      text: `${side}'s ${short} ${signedPawns(difference)}`,
      order: terms.length,
    });
  }
  terms.sort((p, q) => Math.abs(q.difference) - Math.abs(p.difference) || p.order - q.order);
  const chosen = terms.slice(0, limit).map(({order: _, ...term}) => term);
  const list = chosen.length ? chosen.map((term) => term.text).join(", ") : "no term differs";
  let text = list;
  if (ends.played) text = endText(ends.played);
  else if (ends.better) text = `${list}; the better line${betterAfter ? `, ${betterAfter},` : ""} ends in ${endText(ends.better)}`;
  return {terms: chosen, text: after ? `after ${after}: ${text}` : text};
}

function endText(end) {
  return end.kind === "checkmate" ? `checkmate, ${sideName(end.side)} is mated` : "stalemate, a draw";
}
