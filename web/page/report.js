// report.js - reads the evaluation report the engine's console prints for
// ".e": section headers, score lines in pawns from White's view, and
// king-danger lines.

const Header = /(.{20}) -----------\+-COLOR-\+--SCORE-\+---/;
const Score = /^(.{34}) (\([a-h][1-8]\)|\.\.\.\.) \| *(white|black|both) \| *([+-]\d+\.\d\d) \|/;
const Danger = /^(.{34}) \[(KS|QS)\] \| *(white|black|both) \| *(-?\d+) kd \|/;

export function parseReport(lines) {
  const sections = [];
  let section = null;
  for (const raw of lines) {
    const header = Header.exec(raw);
    if (header) {
      section = {title: header[1].trim(), rows: []};
      sections.push(section);
      continue;
    }
    // The line starts two blanks in, before the 34 characters of its label.
    const line = raw.startsWith("  ") ? raw.slice(2) : raw;
    let match = Score.exec(line);
    if (match && section) {
      section.rows.push({label: match[1].trim(), square: match[2] === "...." ? "" : match[2].slice(1, 3),
                         colour: match[3], value: Number(match[4]), kind: "score", text: match[4]});
      continue;
    }
    match = Danger.exec(line);
    if (match && section) {
      section.rows.push({label: match[1].trim(), square: match[2], colour: match[3], value: Number(match[4]),
                         kind: "danger", text: match[4] + " kd"});
    }
  }
  const find = (label) => {
    for (const s of sections) for (const row of s.rows) if (row.label === label) return row.value;
    return null;
  };
  return {
    sections,
    material: find("total material balance"),
    position: find("total position balance"),
    overall: find("overall balance"),
  };
}
