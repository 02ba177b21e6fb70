// play.js - a game against the engine: the engine's move and the player's,
// premoves, hints, take-backs, steps through the game, a line played from
// the engine's thinking, the clocks, and the settings of a game. ctx is what
// app.js hands every controller: {state, session, redraw, changed (the hook
// after the game changed), announce (words for the status line)}.
import * as clocks from "./clock.js";
import {searchSetup} from "./engine-session.js";
import * as games from "./game.js";
import {Chess} from "./lib/chess.js";
import {atEnd, engineSide, keepScore, lastPosition, lineGame, linePath, newClock, persist, searching, shownGame, shownPath, stopAll,
        takeBackAllowed, view} from "./page-state.js";
import * as trees from "./tree.js";
import {playSound} from "./sound.js";
import {moveOfUci} from "./uci-lines.js";

// The sound of the move that led to a position.
export const moveSound = (position) => (position.check ? "check" : position.captured ? "capture" : "move");

// The engine takes a draw from this move on, with its score within this of equal.
const DrawFromMove = 20;
const DrawMarginCentipawns = 30;

export function createPlay(ctx) {
  const {state, session} = ctx;

  function levelCommands() {
    const [kind, value] = state.settings.level.split(":");
    const commands = searchSetup(session, {lines: 1, elo: kind === "elo" ? value : null});
    const control = clocks.parseControl(state.settings.time);
    const limit = state.clock ? clocks.goClock(state.clock, performance.now()) : `movetime ${control ? control.movetime : 1000}`;
    return {commands, go: kind === "depth" ? `go depth ${value} ${limit}` : `go ${limit}`};
  }

  function engineToMove() {
    return state.settings.mode === "play" && state.ready && !games.result(state.game) && lastPosition(state).turn === engineSide(state);
  }

  async function engineMove() {
    if (!engineToMove()) return;
    const game = state.game;
    const position = lastPosition(state);
    // Already thinking about it: a step through the game does not start it again.
    const running = session.search;
    if (running && running.kind === "play" && running.fen === position.fen && !running.stopped) return;
    const {commands, go} = levelCommands();
    const answer = await session.run({kind: "play", fen: position.fen, commands, position: games.positionCommand(game, games.plies(game)), go});
    if (answer.cancelled) return;
    // A search the page gave up (a take back, another colour or mode) has nothing to show.
    if (answer.search.stopped || lastPosition(state) !== position || !engineToMove()) {
      ctx.scheduleRedraw();
      return;
    }
    state.last = answer.search;
    keepScore(position, answer.search);
    if (!answer.best) {
      ctx.redraw();
      return;
    }
    const shown = game.view;
    const made = games.play(game, moveOfUci(answer.best), games.plies(game));
    if (!made) {
      console.error(`the engine's move ${answer.best} is not legal here`);
      return;
    }
    // A player looking back through the game stays where they are.
    if (shown < games.plies(game) - 1) games.setView(game, shown);
    // The reply to the best move keeps its score: the search saw it.
    if (answer.search.lines.get(1) && answer.search.lines.get(1).pv[0] === answer.best) made.score = position.score;
    moved(made, engineSide(state));
    if (state.premove) {
      const premove = state.premove;
      state.premove = null;
      if (games.movesFrom(game, premove.from).some((m) => m.to === premove.to)) {
        personMove(premove);
        return;
      }
    }
    ctx.changed();
  }

  async function askHint() {
    const {game, settings} = state;
    if (settings.mode !== "play" || session.search || view(state).turn !== settings.colour || games.result(game) && atEnd(state)) return;
    const position = view(state);
    const answer = await session.run({kind: "hint", fen: position.fen, commands: searchSetup(session, {lines: 1}),
                                      position: games.positionCommand(game, game.view), go: "go movetime 1000"});
    if (answer.cancelled || answer.search.stopped || view(state) !== position || !answer.best) return;
    state.last = answer.search;
    // Its score is the position's, as the engine's own search's is: the score
    // under the board and the hint's line say the same.
    keepScore(position, answer.search);
    const word = games.sanLine(position.fen, [answer.best])[0];
    state.hint = {fen: position.fen, uci: answer.best, san: word ? word.san : answer.best};
    ctx.redraw();
    ctx.announce(`Hint: ${state.hint.san}`, position);
  }

  // Bookkeeping after any move: the clock, the sound, the words for screen readers.
  function moved(position, mover) {
    const {game, clock, settings} = state;
    if (clock && settings.mode === "play") clocks.moveMade(clock, mover, performance.now());
    const ended = games.result(game);
    // The last position's score is the result's.
    if (ended) position.score = game.chess.isCheckmate() ? {mate: 0, side: ended.score === "1-0" ? 1 : -1} : {cp: 0};
    if (settings.sound) playSound(ended ? "end" : moveSound(position));
    ctx.announce(`${games.moveName(game, game.positions.indexOf(position))}${ended ? `. ${ended.text}` : ""}`, position);
    if (ended && clock) clocks.pause(clock, performance.now());
  }

  async function personMove(move) {
    const {game, settings} = state;
    if (settings.mode === "play" && !atEnd(state)) {
      // Looking back never changes a game: the board goes back to the game
      // as it stands, where the move can be made.
      await goToPly(games.plies(game));
      return false;
    }
    if (settings.mode === "play" && searching(session, "play")) {
      // The engine is thinking: the move waits for its reply.
      state.premove = {from: move.from, to: move.to, ...(move.promotion ? {promotion: move.promotion} : {})};
      ctx.redraw();
      return true;
    }
    if (!games.movesFrom(shownGame(state), move.from).some((m) => m.to === move.to && (!m.promotion || move.promotion))) return false;
    const mover = view(state).turn;
    // In a game the player moves their own pieces only.
    if (settings.mode === "play" && mover !== settings.colour) return false;
    // In an analysis a move away from the end of the main line is a
    // variation (or the step along one the tree already has): the main line
    // and its review stay whole.
    if (settings.mode !== "play" && (state.line || !atEnd(state))) {
      const played = trees.playAt(state.tree, shownPath(state), move, Chess);
      if (!played) return false;
      if (settings.sound) playSound(moveSound(played.node));
      await showPath(played.path);
      return true;
    }
    await stopAll(state, session);
    const made = games.play(state.game, move);
    if (!made) return false;
    moved(made, mover);
    ctx.changed();
    return true;
  }

  // The position at path in the tree on view: along the main line, or the
  // line of a variation (its game record made once for the line).
  async function showPath(path) {
    const tree = state.tree;
    if (!trees.nodeAt(tree, path)) return;
    if (trees.isMainLine(tree, path)) {
      if (state.line) {
        state.line = null;
        state.game.view = -1;  // a step, also to the ply the main line was left at
      }
      await goToPly(path.length);
      return;
    }
    const line = state.line;
    const same = line && path.length <= games.plies(line) && linePath(line, path.length).every((uci, i) => uci === path[i]);
    if (!same) {
      state.line = lineGame(tree, path);
      state.line.view = -1;
    }
    await goToPly(path.length);
  }

  // Between the moves tried in the same position (step -1 up, +1 down); at a
  // move without others, into the first variation of the next move.
  async function stepVariation(step) {
    const path = shownPath(state);
    let target = trees.siblingPath(state.tree, path, step);
    if (!target && step > 0) {
      const node = trees.nodeAt(state.tree, path);
      if (node && node.children.length > 1) target = [...path, node.children[1].uci];
    }
    if (target) await showPath(target);
  }

  // The variation on view moves one place up (into the main line when it
  // was the first variation), or goes with all its moves.
  async function promoteVariation() {
    const path = shownPath(state);
    if (!state.line || !trees.promote(state.tree, path)) return;
    await rebuildFromTree(path);
  }

  async function deleteVariation() {
    const path = shownPath(state);
    if (!state.line) return;
    const nodes = trees.nodesAt(state.tree, path);
    // From the move where the line leaves the one above it.
    let cut = path.length;
    while (cut > 0 && nodes[cut - 1].children[0] === nodes[cut]) cut--;
    const back = trees.removeAt(state.tree, path.slice(0, cut));
    if (!back) return;
    await rebuildFromTree(back);
  }

  // After the tree changed: the game is its main line again (its review and
  // scores kept while its moves are the same), and path is on view.
  async function rebuildFromTree(path) {
    await stopAll(state, session);
    const main = trees.mainLine(state.tree).slice(1).map((node) => node.uci);
    const moves = state.game.positions.slice(1).map((p) => p.uci);
    if (main.length !== moves.length || main.some((uci, i) => uci !== moves[i])) {
      const info = state.game.info;
      state.game = games.createGame(state.tree.startFen, trees.movesOf(trees.mainLine(state.tree)), 0);
      state.game.info = info;
    }
    state.line = null;
    if (!trees.isMainLine(state.tree, path)) {
      state.line = lineGame(state.tree, path);
    } else {
      state.game.view = path.length;
    }
    ctx.changed();
  }

  // A move typed in: {move}, or {problem} in words when it cannot be made.
  function readTypedMove(text) {
    const {game, settings} = state;
    const position = view(state);
    if (settings.mode === "play" ? games.result(game) && atEnd(state) : games.noMoves(position)) return {problem: "The game is over."};
    const move = games.typedMove(position.fen, text);
    if (!move) return {problem: `"${text}" is not a legal move here.`};
    if (settings.mode === "play" && (position.turn !== settings.colour || (!atEnd(state) && searching(session, "play")))) {
      return {problem: atEnd(state) || position.turn === settings.colour ? "Wait for the engine's move."
        : `Here it is the engine's move: you play ${settings.colour === "w" ? "White" : "Black"}.`};
    }
    return {move};
  }

  // said: the words for the status line ("Position set up" for a FEN).
  async function newGame(startFen = games.StartFen, said = "New game") {
    await stopAll(state, session);
    state.game = games.createGame(startFen);
    state.line = null;
    state.premove = null;
    state.last = null;
    state.clock = newClock(state.settings);
    session.engine.send("ucinewgame");
    ctx.announce(said);
    ctx.changed();
  }

  async function takeBack() {
    const {settings} = state;
    if (!takeBackAllowed(state)) return;
    await stopAll(state, session);
    const game = state.game;
    state.premove = null;
    state.line = null;
    // The game's last move goes, whichever position is on view: a player
    // looking back loses one move, not all the moves after the one they see.
    let ply = games.plies(game);
    if (ply > 0) ply--;
    if (settings.mode === "play") {
      // Back to a position where it is the player's turn.
      while (ply > 0 && game.positions[ply].turn !== settings.colour) ply--;
    }
    games.truncate(game, ply);
    games.setView(game, ply);
    ctx.changed();
  }

  // A step along the line on view (a variation's, or the main line).
  async function goToPly(ply) {
    const game = shownGame(state);
    ply = Math.min(Math.max(0, ply), games.plies(game));
    if (ply === game.view) return;
    state.premove = null;
    // The step is taken at once: the next key press steps on from here, even
    // while the search of the position left is still stopping.
    games.setView(game, ply);
    // A message about a typed move was about the position left.
    state.messages.move = "";
    ctx.announce(ply ? games.moveName(game, ply) : "The start position");
    persist(state);
    ctx.redraw();
    // The review, or the engine's thinking about its move, goes on while the
    // player steps through the game.
    if (state.reviewing || (state.settings.mode === "play" && searching(session, "play"))) return;
    await stopAll(state, session);
    if (shownGame(state) === game && game.view === ply) ctx.changed();
  }

  // A move of the main line (the move list's, the graph's, a review's mark).
  async function goToMain(ply) {
    if (state.line) {
      state.line = null;
      state.game.view = -1;
    }
    await goToPly(ply);
  }

  // A click on a move of an engine line: the line shown is played up to it
  // (uci moves from the position on view).
  async function playLine(line) {
    if (!line.length || games.sanLine(view(state).fen, line).length !== line.length) return;
    if (state.settings.mode === "play") {
      // In a game only the first move, and only on the player's turn.
      if (view(state).turn === state.settings.colour) await personMove(moveOfUci(line[0]));
      return;
    }
    // In an analysis the line goes into the tree from the position on view:
    // along moves it has, else as a variation (or the main line's next moves
    // at its end).
    let path = shownPath(state);
    if (!state.line && atEnd(state)) {
      await stopAll(state, session);
      const game = state.game;
      for (const text of line) {
        const mover = view(state).turn;
        const made = games.play(game, moveOfUci(text));
        if (!made) break;
        moved(made, mover);
      }
      ctx.changed();
      return;
    }
    for (const text of line) {
      const played = trees.playAt(state.tree, path, text, Chess);
      if (!played) break;
      path = played.path;
    }
    await showPath(path);
  }

  // The player gives the game up: the engine wins.
  async function resign() {
    const {game, settings} = state;
    if (settings.mode !== "play" || games.result(game)) return;
    await stopAll(state, session);
    state.premove = null;
    const loser = settings.colour === "w" ? "White" : "Black", winner = settings.colour === "w" ? "Black" : "White";
    game.ended = {score: settings.colour === "w" ? "0-1" : "1-0", text: `${loser} resigns: ${winner} wins`};
    if (state.clock) clocks.pause(state.clock, performance.now());
    if (settings.sound) playSound("end");
    games.setView(game, games.plies(game));
    ctx.announce(game.ended.text, lastPosition(state));
    persist(state);
    ctx.redraw();
  }

  // A draw offered: the engine takes it when its own score of the game's
  // last position is near equal and the game is past the opening.
  async function offerDraw() {
    const {game, settings} = state;
    if (settings.mode !== "play" || games.result(game)) return;
    const last = lastPosition(state);
    const moveNumber = games.moveNumberAt(game, games.plies(game));
    const score = last.score || (games.plies(game) > 0 ? game.positions[games.plies(game) - 1].score : null);
    let answer;
    if (moveNumber < DrawFromMove) answer = `The engine declines the draw: the game is still in its opening (move ${moveNumber}).`;
    else if (!score || typeof score.cp !== "number" || Math.abs(score.cp) > DrawMarginCentipawns) {
      answer = "The engine declines the draw: it plays on.";
    }
    if (answer) {
      ctx.announce(answer, view(state));
      ctx.redraw();
      return;
    }
    await stopAll(state, session);
    state.premove = null;
    game.ended = {score: "1/2-1/2", text: "Draw agreed"};
    if (state.clock) clocks.pause(state.clock, performance.now());
    if (settings.sound) playSound("end");
    games.setView(game, games.plies(game));
    ctx.announce("The engine accepts the draw. Draw agreed", lastPosition(state));
    persist(state);
    ctx.redraw();
  }

  function checkFlag() {
    const {clock, game, settings} = state;
    if (!clock || settings.mode !== "play" || games.result(game)) return;
    const side = clocks.flagged(clock, performance.now());
    if (!side) return;
    clocks.pause(clock, performance.now());
    clock[side] = 0;
    const ended = games.flagFall(game, side);
    state.premove = null;
    session.stop();
    if (settings.sound) playSound("end");
    ctx.announce(ended.text);
    persist(state);
    ctx.redraw();
  }

  // The side to move's clock runs in a game from the first move on.
  function runClock() {
    const {clock, game, settings} = state;
    if (!clock) return;
    const now = performance.now();
    if (settings.mode !== "play" || games.result(game) || games.plies(game) === 0) {
      clocks.pause(clock, now);
    } else {
      // The side to move at the end of the game, also while the player looks back.
      const side = games.position(game, games.plies(game)).turn;
      if (clock.running !== side) clocks.run(clock, side, now);
    }
  }

  // The engine's move under way is searched again with the level or time
  // chosen: they hold from the moment they are chosen.
  async function searchMoveAgain() {
    if (searching(session, "play")) await session.stop();
    ctx.changed();
  }

  // A setting is the player's from the moment it is chosen: it is kept first,
  // and whatever the engine was doing is stopped after.
  async function chooseMode(mode) {
    state.settings.mode = mode;
    state.analysing = false;
    state.premove = null;
    persist(state);
    await stopAll(state, session);
    ctx.changed();
  }

  async function chooseColour(colour) {
    state.settings.colour = colour;
    state.settings.flipped = colour === "b";
    state.premove = null;
    persist(state);
    await stopAll(state, session);
    ctx.changed();
  }

  async function chooseTime(time) {
    // "Custom…" opens the player's own minutes and increment.
    if (time === "custom") {
      state.customTime = true;
      ctx.redraw();
      return;
    }
    if (!clocks.parseControl(time)) return;
    state.customTime = false;
    state.settings.time = time;
    // New clocks from this move on.
    state.clock = newClock(state.settings);
    persist(state);
    await searchMoveAgain();
  }

  async function chooseLevel(level) {
    state.settings.level = level;
    persist(state);
    if (searching(session, "play")) await searchMoveAgain();
  }

  // The levels on offer: depths, and strengths in Elo where the engine can
  // hold its play to one.
  function offerLevels() {
    const levels = [];
    for (let depth = 1; depth <= 9; depth++) levels.push({value: `depth:${depth}`, text: `Depth ${depth}`});
    const elo = session.engine.options.UCI_Elo;
    if (elo && session.has("UCI_LimitStrength") && elo.max > elo.min) {
      const steps = 6;
      for (let i = 0; i <= steps; i++) {
        const value = Math.round(elo.min + ((elo.max - elo.min) * i) / steps);
        levels.push({value: `elo:${value}`, text: `Elo ${value}`});
      }
    }
    state.levels = levels;
    if (!levels.some((level) => level.value === state.settings.level)) state.settings.level = "depth:3";
  }

  return {engineMove, askHint, personMove, readTypedMove, newGame, takeBack, goToPly, goToMain, showPath, stepVariation,
          promoteVariation, deleteVariation, playLine, resign, offerDraw, checkFlag, runClock,
          chooseMode, chooseColour, chooseTime, chooseLevel, offerLevels};
}
