// settings.js - what the page keeps across a reload: the player's settings,
// and the game (start position, moves, the ply on view, a flag fall, the
// clocks, the headers and comments of an imported game) as the game module
// rebuilds it; and the review of the game, in its own record.
const Key = "marolith-qv-page";

export const Defaults = {mode: "play", colour: "w", level: "depth:3", time: "move:1000", multipv: "3", flipped: false,
                         showLine: false, sound: true, theme: "auto", threads: 0};  // threads 0: the build's own choice

export function loadSaved() {
  try {
    const saved = JSON.parse(localStorage.getItem(Key) || "null");
    if (saved && typeof saved === "object") {
      const settings = {...Defaults};
      for (const key of Object.keys(Defaults)) {
        if (typeof saved[key] === typeof Defaults[key]) settings[key] = saved[key];
      }
      // A record of the page before the time controls: its time per move.
      if (typeof saved.movetime === "string" && !saved.time) settings.time = `move:${saved.movetime}`;
      const game = {startFen: saved.startFen, moves: Array.isArray(saved.moves) ? saved.moves : [], view: saved.view,
                    ended: saved.ended || null, clock: saved.clock || null,
                    info: saved.info && typeof saved.info === "object" ? saved.info : null,
                    tree: saved.tree && typeof saved.tree === "object" ? saved.tree : null};
      return {settings, game};
    }
  } catch {
    // An unreadable record: start afresh.
  }
  return {settings: {...Defaults}, game: null};
}

export function save(settings, game, clock, tree = null) {
  const record = {...settings, startFen: game.startFen, moves: game.positions.slice(1).map((p) => p.move),
                  view: game.view, ended: game.ended, clock, info: game.info || null, tree};
  try {
    localStorage.setItem(Key, JSON.stringify(record));
  } catch {
    // Private windows may refuse: the page works on without.
  }
}

const ReviewKey = "marolith-qv-review";

export function loadReviewText() {
  try {
    return localStorage.getItem(ReviewKey);
  } catch {
    return null;
  }
}

export function saveReviewText(text) {
  try {
    if (text === null) localStorage.removeItem(ReviewKey);
    else localStorage.setItem(ReviewKey, text);
  } catch {
    // As above: the review is kept for this visit only.
  }
}
