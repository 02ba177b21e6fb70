// player-test.mjs - the page tried as players try it, in headless Chromium:
// the faults they found (a setting changed while the engine thinks, the
// thinking of an earlier position, a cut move number, no coordinates, a
// promotion that cannot be dismissed, chess.js's words for a bad FEN, a mate
// distance that is not the line's; words about a position no longer on
// view, a game looked back on while the engine thinks, keys and clicks lost
// to a search's redraws, a FEN typed during an analysis), and what players
// expect (keys, typed moves, screen readers, the thinking, the graph, the
// clocks, the themes' contrast, the phone, offline), each judged by chess.js
// where a rule is involved.
//   node web/test/player-test.mjs
// Prints ok / NOT OK lines and PASS or FAIL; exits non-zero on any failure.
import {mkdirSync} from "node:fs";
import {join} from "node:path";
import {Chess, validateFen} from "chess.js";
import {centreOf, check, clickSquare, dragSquare, failures, finish, launch, openPage, playedMoves, playUci, pressAt, screenshots, sleep, squareCentre,
        startServer, stopServer, throttle, typeFen, waitFor} from "./browser-common.mjs";

const port = 20000 + (process.pid % 2000);
// PLAYER_ONLY=regex runs only the parts whose names match (while mending one).
const only = process.env.PLAYER_ONLY ? new RegExp(process.env.PLAYER_ONLY) : null;
// The whole test is bounded: whatever hangs, it ends (later on a page slowed down).
const seconds = 360 * Math.max(1, throttle / 2);
const deadline = setTimeout(() => {
  console.log(`FAIL player: the test ran out of its ${seconds} s`);
  finish(1);
}, seconds * 1000);

const searching = () => Boolean(document.body.dataset.search ||
  /^thinking|^analysing/.test(document.querySelector("#thinking-summary")?.textContent || ""));

// A level that keeps the engine thinking for seconds, or one that answers at once.
async function setLevel(page, slow) {
  await page.select("#level", slow ? "depth:9" : "depth:1");
  if (await page.$("#movetime")) await page.select("#movetime", slow ? "10000" : "100");
  else await page.select("#time", slow ? "move:10000" : "move:100");
}

async function newGame(page, mode, colour) {
  if (await page.$eval("#analyse", (b) => b.textContent === "Stop" && b.offsetParent !== null)) {
    await page.click("#analyse");
    await waitFor(page, () => !document.body.dataset.search, "the analysis stops", 5000);
  }
  await page.select("#mode", mode);
  if (mode === "play") await page.select("#colour", colour);
  await page.click("#new-game");
  await waitFor(page, () => document.body.dataset.plies === "0" && !document.body.dataset.search, "a new game");
}

// The lines in the Thinking panel that are not legal from the board's
// position: a line of another position.
async function foreignLines(page) {
  const {fen, lines} = await page.evaluate(() => ({
    fen: document.querySelector("#fen").value,
    lines: [...document.querySelectorAll("#thinking tbody tr .pv")].map((cell) => cell.textContent),
  }));
  return lines.filter((line) => {
    const game = new Chess(fen);
    for (const word of line.split(/\s+/).filter((w) => w && !/^\d+(\.|…)$/.test(w))) {
      try {
        game.move(word.replace(/^\d+(\.|…)/, ""));
      } catch {
        return true;
      }
    }
    return false;
  });
}

// White's move, picked while Black's reply is still to come, that stays legal
// after the most of Black's replies (a pin, a capture or a check may still
// undo it): the move a piece in the hand over the reply is meant to make.
// Not a king's: a king walked out early gets mated, and the game ends.
function likelyLegal(fen) {
  const counts = new Map();
  const game = new Chess(fen);
  for (const reply of game.moves({verbose: true})) {
    game.move(reply);
    for (const m of game.moves({verbose: true})) {
      if (!m.promotion && m.piece !== "k") counts.set(m.from + m.to, (counts.get(m.from + m.to) || 0) + 1);
    }
    game.undo();
  }
  const [best] = [...counts].sort((x, y) => y[1] - x[1])[0];
  return {from: best.slice(0, 2), to: best.slice(2, 4)};
}

async function firstSquare(page) {
  return page.$eval("#board [data-square]", (square) => square.dataset.square);
}

async function bugSettingsWhileThinking(page, address) {
  await setLevel(page, true);
  await newGame(page, "play", "w");
  await dragSquare(page, "e2", "e4");
  await waitFor(page, searching, "the engine thinks about its reply to 1. e4", 5000);
  await page.select("#colour", "b");
  await sleep(2000);
  const colour = await page.evaluate(() => ({value: document.querySelector("#colour").value,
    plies: document.body.dataset.plies}));
  check(colour.value === "b" && colour.plies === "1", `"I play" changed while the engine thinks stays Black (${JSON.stringify(colour)})`);
  check(await firstSquare(page) === "h1", "the board turns to Black's side");
  check(!await page.evaluate(searching), "the engine does not search when it is the player's turn");

  await page.select("#colour", "w");
  await waitFor(page, searching, "back to White: the engine thinks for Black", 5000);
  await page.select("#mode", "analysis");
  await sleep(2000);
  const mode = await page.evaluate(() => ({value: document.querySelector("#mode").value, plies: document.body.dataset.plies}));
  check(mode.value === "analysis" && mode.plies === "1", `Mode changed while the engine thinks stays Analysis (${JSON.stringify(mode)})`);
  await page.reload();
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts after the reload");
  check(await page.$eval("#mode", (e) => e.value) === "analysis", "after a reload the mode is the one chosen");
  await setLevel(page, false);
  await page.select("#mode", "play");
  await waitFor(page, () => document.body.dataset.plies === "2", "back in Play the engine answers 1. e4", 20000);

  // A change right after a Stop.
  await page.select("#mode", "analysis");
  await page.click("#analyse");
  await waitFor(page, () => document.querySelector("#thinking tbody tr"), "the analysis runs", 20000);
  await page.click("#analyse");
  await page.select("#mode", "play");
  await sleep(1500);
  check(await page.$eval("#mode", (e) => e.value) === "play", "Mode changed right after a Stop stays Play");
  await page.reload();
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts after the reload");
  check(await page.$eval("#mode", (e) => e.value) === "play", "and so it is after a reload");
}

// A Stop at once after Analyse: the search may not have reached the engine
// yet, and must then never start.
async function stopAtOnce(page) {
  await newGame(page, "analysis", "w");
  for (let round = 0; round < 3; round++) {
    // The second click a few milliseconds after the first, as a quick double press.
    await page.evaluate((delay) => {
      const button = document.querySelector("#analyse");
      button.click();
      setTimeout(() => button.click(), delay);
    }, [0, 5, 20][round]);
    await sleep(1500);
    const state = await page.evaluate(() => [document.body.dataset.search, document.querySelector("#analyse").textContent]);
    check(state[0] === "" && state[1] === "Analyse", `a Stop right after Analyse leaves no search running (${JSON.stringify(state)})`);
  }
  // The button turns as it is pressed, not once the engine has stopped: a
  // player who still saw Stop would press it again, and start the analysis anew.
  await page.click("#analyse");
  await waitFor(page, () => document.body.dataset.search === "analysis", "the analysis runs", 20000);
  const pressed = await page.evaluate(() => {
    const button = document.querySelector("#analyse");
    button.click();
    return [button.textContent, button.getAttribute("aria-pressed"), document.body.dataset.search];
  });
  check(pressed[0] === "Analyse" && pressed[1] === "false", `Stop turns the button to Analyse as it is pressed (${JSON.stringify(pressed)})`);
  await waitFor(page, () => !document.body.dataset.search, "and the search ends", 5000);
}

async function bugAnalyseDuringGame(page) {
  await setLevel(page, false);
  await newGame(page, "play", "w");
  const visible = await page.$eval("#analyse", (button) => button.offsetParent !== null);
  if (visible) {
    await page.click("#analyse");
    await sleep(600);
    await page.click("#analyse");
    await sleep(300);
  }
  check(await page.$eval("#mode", (e) => e.value) === "play", `in a game the mode stays Play (Analyse ${visible ? "shown" : "not shown"})`);
  await dragSquare(page, "e2", "e4");
  await waitFor(page, () => document.body.dataset.plies === "2", "the engine answers the player's move", 20000);
}

async function bugStaleThinking(page) {
  await newGame(page, "analysis", "w");
  await page.click("#analyse");
  await waitFor(page, () => document.querySelectorAll("#thinking tbody tr").length > 0, "the analysis of the start position", 20000);
  await sleep(500);
  await typeFen(page, "8/8/4k3/8/4P3/4K3/8/8 w - - 0 1");
  await sleep(400);
  const afterSetup = await foreignLines(page);
  check(afterSetup.length === 0, `after Set up no line of the old position is shown (${afterSetup.join(" | ")})`);
  if (await page.$eval("#analyse", (b) => b.textContent) === "Stop") await page.click("#analyse");
  await sleep(300);
  await page.click("#new-game");
  await sleep(400);
  const afterNew = await foreignLines(page);
  const summary = await page.$eval("#thinking-summary", (e) => e.textContent);
  check(afterNew.length === 0, `after New game no line of the old position is shown (${afterNew.join(" | ")})`);
  check(!/stopped/.test(summary), `after New game nothing says it was stopped ("${summary}")`);

  // The engine's own move: its search was about the position before it.
  await setLevel(page, false);
  await newGame(page, "play", "w");
  await dragSquare(page, "d2", "d4");
  await waitFor(page, () => document.body.dataset.plies === "2" && !document.body.dataset.search, "the engine answers 1. d4", 20000);
  await sleep(100);
  const afterReply = await foreignLines(page);
  check(afterReply.length === 0, `after the engine's move no line of the position before it is shown (${afterReply.join(" | ")})`);
  await page.select("#colour", "b");
  await sleep(300);
  check((await foreignLines(page)).length === 0, "after a colour change no line of another position is shown");
}

async function bugMoveNumbers(page) {
  await newGame(page, "analysis", "w");
  await typeFen(page, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 11");
  await waitFor(page, () => / 0 11$/.test(document.querySelector("#fen").value), "the position at move 11");
  await dragSquare(page, "e2", "e4");
  await waitFor(page, () => document.body.dataset.plies === "1", "1. e4 played");
  await dragSquare(page, "e7", "e5");
  await waitFor(page, () => document.body.dataset.plies === "2", "1... e5 played");
  const shown = await page.evaluate(() => {
    const list = document.querySelector("#moves").getBoundingClientRect();
    return [...document.querySelectorAll("#moves .number")].map((number) => {
      const rect = number.getBoundingClientRect();
      return {text: number.textContent.trim(), inside: rect.left >= list.left && rect.right <= list.right && rect.width > 0,
              whole: number.scrollWidth <= number.clientWidth + 1};
    });
  });
  check(shown.length > 0 && shown[0].text === "11." && shown.every((n) => n.inside && n.whole),
        `move numbers from 10 up are shown whole (${JSON.stringify(shown)})`);
}

async function bugCoordinates(page) {
  for (const flipped of [false, true]) {
    const text = await page.$eval("#board", (board) => board.innerText);
    const words = text.split(/\s+/);
    const missing = [..."abcdefgh12345678"].filter((c) => !words.includes(c));
    check(missing.length === 0, `the board shows its coordinates${flipped ? " when flipped" : ""} (missing: ${missing.join(",")})`);
    await page.click("#flip");
  }
}

async function bugPromotionDismissed(page) {
  await newGame(page, "analysis", "w");
  await typeFen(page, "8/4P1k1/8/8/8/8/5K2/8 w - - 0 1");
  await waitFor(page, () => document.querySelector("#fen").value.startsWith("8/4P1k1/"), "the promotion position");
  const open = () => page.evaluate(() => Boolean(document.querySelector(".promotion:not([hidden]) button")));
  await clickSquare(page, "e7");
  await clickSquare(page, "e8");
  check(await open(), "the promotion chooser opens");
  await page.keyboard.press("Escape");
  await sleep(100);
  check(!await open() && await page.evaluate(() => document.body.dataset.plies) === "0", "Escape closes it and plays nothing");
  await clickSquare(page, "e7");
  await clickSquare(page, "e8");
  await clickSquare(page, "a1");
  await sleep(100);
  check(!await open() && await page.evaluate(() => document.body.dataset.plies) === "0", "a click elsewhere on the board closes it");
  await clickSquare(page, "e7");
  await clickSquare(page, "e8");
  await page.mouse.click(5, 5);
  await sleep(100);
  check(!await open(), "a click outside the board closes it");
  // From the keyboard: the choice takes the keys, and gives them back to the board.
  const focused = () => page.evaluate(() => document.activeElement.dataset.promotion || document.activeElement.dataset.square || document.activeElement.tagName);
  const byKeys = async () => {
    await page.evaluate(() => document.querySelector('[data-square="e7"]').focus());
    await page.keyboard.press("Enter");
    await page.keyboard.press(await firstSquare(page) === "a8" ? "ArrowUp" : "ArrowDown");
    await page.keyboard.press("Enter");
    await sleep(100);
  };
  await byKeys();
  const onChoice = await focused();
  await page.keyboard.press("Escape");
  await sleep(100);
  const afterEscape = await focused();
  check(onChoice === "q" && afterEscape === "e8" && !await open(),
        `opened from the keyboard the choice has the focus (${onChoice}), and Escape gives it back to the board (${afterEscape})`);
  await byKeys();
  await page.keyboard.press("Tab");
  await page.keyboard.press("Enter");
  await waitFor(page, () => document.body.dataset.plies === "1", "the choice made with the keys is played");
  const chosen = await page.evaluate(() => [document.activeElement.dataset.square, document.querySelector("#fen").value]);
  check(chosen[0] === "e8" && chosen[1].startsWith("4R3/"), `a rook chosen with the keys is played, and the keys stay on the board (${chosen})`);
  await page.click("#take-back");
  await waitFor(page, () => document.body.dataset.plies === "0", "the promotion taken back");
  await dragSquare(page, "e7", "e8");
  check(await open(), "a drag opens it again");
  await page.click('.promotion button[data-promotion="q"]');
  await waitFor(page, () => document.body.dataset.plies === "1", "and the choice is played");
}

// A position typed in while the engine analyses: the redraws of the search
// keep the text typed, for Set up or for mending.
async function bugFenWhileAnalysing(page) {
  await newGame(page, "analysis", "w");
  await page.click("#analyse");
  await waitFor(page, () => document.querySelector("#thinking tbody tr"), "the analysis runs", 20000);
  const typeAndSetUp = async (fen) => {
    await page.click("#fen", {clickCount: 3});
    await page.keyboard.press("Backspace");
    await page.type("#fen", fen);
    // A press as long as a player's.
    await page.click("#set-fen", {delay: 150});
    await sleep(300);
    return page.evaluate(() => ({field: document.querySelector("#fen").value, message: document.querySelector("#setup-message").textContent,
                                 pieces: document.querySelectorAll("#board [data-piece]").length}));
  };
  const bad = await typeAndSetUp("8/8/4k3/8/4P3/4K3/8 w - - 0 1");
  check(bad.field === "8/8/4k3/8/4P3/4K3/8 w - - 0 1" && bad.message.length > 0 && bad.pieces === 32,
        `a refused position stays in the field to be mended (${JSON.stringify(bad)})`);
  const good = await typeAndSetUp("8/8/4k3/8/4P3/4K3/8/8 w - - 0 1");
  check(good.field === "8/8/4k3/8/4P3/4K3/8/8 w - - 0 1" && good.pieces === 3, `and once mended it is set up (${JSON.stringify(good)})`);
  if (await page.$eval("#analyse", (b) => b.textContent) === "Stop") await page.click("#analyse");
  // Text typed and left is dropped by a new game, from the same position as before too.
  for (let round = 0; round < 2; round++) {
    await page.type("#fen", " and more");
    await page.click("#new-game");
    await waitFor(page, () => document.body.dataset.plies === "0" && document.querySelectorAll("#board [data-piece]").length === 32, "a new game");
    await sleep(100);
    const field = await page.$eval("#fen", (e) => e.value);
    check(field === new Chess().fen(), `after New game the field holds the new game's position ("${field}")`);
  }
}

async function bugFenMessages(page) {
  await newGame(page, "analysis", "w");
  const pieces = () => page.$$eval("#board [data-piece]", (all) => all.map((p) => p.parentElement.dataset.square + p.dataset.piece).sort().join());
  const before = await pieces();
  for (const fen of ["this is not a fen", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
                     "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "8/8/8/8/8/8/8/8 w - - 0 1",
                     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - -3 1", "4k3/8/8/8/8/8/8/4K2P w - - 0 1"]) {
    await typeFen(page, fen);
    await sleep(100);
    const message = await page.$eval("#setup-message", (e) => e.textContent);
    const library = validateFen(fen).error || "";
    const stayed = await pieces() === before;
    check(message.length > 10 && (!library || !message.includes(library)) && stayed,
          `"${fen}" is refused in a player's words ("${message}"; the rules library says "${library}")`);
  }
}

// The engine's report is rewritten on its way to the page: a line that ends in
// mate after one move, said to be a mate in three. The page must show the
// line's own distance.
async function bugMateDistance(browser, address, errors) {
  const page = await openPage(errors);
  await page.evaluateOnNewDocument(() => {
    const Original = window.Worker;
    window.Worker = class extends Original {
      set onmessage(handler) {
        super.onmessage = (event) => {
          const data = event.data;
          if (data && data.type === "line" && / score mate 1 .* pv h1h8\s*$/.test(data.line)) {
            handler(new MessageEvent("message", {data: {...data, line: data.line.replace("score mate 1", "score mate 3")}}));
          } else handler(event);
        };
      }
    };
  });
  await page.goto(address);
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts");
  await page.select("#mode", "analysis");
  await typeFen(page, "k7/8/1K6/8/8/8/8/7R w - - 0 1");
  await waitFor(page, () => document.querySelector("#fen").value.startsWith("k7/8/1K6/"), "the mate position");
  await page.click("#analyse");
  await waitFor(page, () => /Rh8#/.test(document.querySelector("#thinking tbody tr .pv")?.textContent || ""), "the mating line", 20000);
  const score = await page.$eval("#thinking tbody tr .score", (e) => e.textContent);
  check(/\b1\b/.test(score) && !/\b3\b/.test(score), `beside "Rh8#" the score is a mate in 1 ("${score}")`);
  if (await page.$eval("#analyse", (b) => b.textContent) === "Stop") await page.click("#analyse");
  await page.close();
}


// The move the status line names ("2… Nf6") is the one that led to the
// position on view, by chess.js from the moves listed, or none at the start.
async function statusNamesTheMoveOnView(page, when, startFen = undefined) {
  const shown = await page.evaluate(() => ({status: document.querySelector("#game-status").textContent,
    view: Number(document.body.dataset.view), moves: [...document.querySelectorAll("#moves [data-uci]")].map((s) => s.dataset.uci)}));
  const judge = new Chess(startFen);
  let want = null;
  for (const uci of shown.moves.slice(0, shown.view)) {
    const number = `${judge.moveNumber()}${judge.turn() === "w" ? "." : "…"}`;
    want = `${number} ${playUci(judge, uci).san}`;
  }
  const named = /\d+(?:\.|…) [^\s·]+/.exec(shown.status);
  check((named ? named[0].replace(/\.$/, "") : null) === want, `${when}, the status names ${want || "no move"} ("${shown.status}")`);
}

// Nothing said on screen about a position or a search that is gone.
async function bugStaleWords(page) {
  await setLevel(page, false);
  await newGame(page, "play", "w");
  await dragSquare(page, "e2", "e4");
  await waitFor(page, () => document.body.dataset.plies === "2" && !document.body.dataset.search, "the engine answers 1. e4", 20000);
  await statusNamesTheMoveOnView(page, "after the engine's reply");
  await page.click("#take-back");
  await waitFor(page, () => document.body.dataset.plies === "0", "the take back");
  await statusNamesTheMoveOnView(page, "after a take back");
  await newGame(page, "analysis", "w");
  for (const [from, to] of [["e2", "e4"], ["e7", "e5"], ["g1", "f3"]]) await dragSquare(page, from, to);
  await waitFor(page, () => document.body.dataset.plies === "3", "three moves in the analysis");
  await page.focus("#moves");
  for (const [key, when] of [["ArrowLeft", "a step back"], ["ArrowLeft", "another step back"], ["Home", "Home"], ["ArrowRight", "a step on"],
                             ["End", "End"]]) {
    await page.keyboard.press(key);
    await sleep(150);
    await statusNamesTheMoveOnView(page, `after ${when}`);
  }
  // The move that ends the game is named with the result.
  await newGame(page, "play", "w");
  await typeFen(page, "k7/8/1K6/8/8/8/8/7R w - - 0 1");
  await waitFor(page, () => document.querySelector("#fen").value.startsWith("k7/8/1K6/"), "a mate in one");
  await page.type("#move-input", "Rh8#");
  await page.keyboard.press("Enter");
  await waitFor(page, () => document.querySelector("#game-status").dataset.result === "1-0", "the mate");
  await statusNamesTheMoveOnView(page, "after the mate", "k7/8/1K6/8/8/8/8/7R w - - 0 1");
  check(/Checkmate: White wins/.test(await page.$eval("#game-status", (e) => e.textContent)), "and the result");

  // A search the page gives up is not "done".
  await setLevel(page, true);
  await newGame(page, "play", "w");
  await dragSquare(page, "e2", "e4");
  await waitFor(page, searching, "the engine thinks about 1. e4", 5000);
  await page.select("#colour", "b");
  await waitFor(page, () => !document.body.dataset.search, "the engine stops: it is the player's move");
  await sleep(200);
  const summary = await page.$eval("#thinking-summary", (e) => e.textContent);
  check(!/done/.test(summary), `the search given up for the colour change is not shown as done ("${summary}")`);
  await page.select("#mode", "analysis");
  await sleep(200);
  const idle = await page.evaluate(() => [document.querySelector("#thinking-summary").textContent, document.querySelectorAll("#thinking tbody tr").length]);
  check(/Press Analyse/.test(idle[0]) && idle[1] === 0, `in Analysis nothing of the game's search is shown before Analyse (${JSON.stringify(idle)})`);
}

// In a game the engine plays in the game's last position, whatever the
// player looks at: stepping back neither stops it nor lets the player move
// the engine's pieces.
async function bugLookingBackInAGame(page) {
  await setLevel(page, true);
  await newGame(page, "play", "w");
  await page.select("#time", "move:2000");
  await dragSquare(page, "e2", "e4");
  await waitFor(page, searching, "the engine thinks about 1. e4", 5000);
  await page.focus("#moves");
  await page.keyboard.press("ArrowLeft");
  await sleep(300);
  const back = await page.evaluate(() => ({...document.body.dataset}));
  check(back.view === "0" && back.search === "play" && back.movable === "",
        `a step back while the engine thinks: it goes on, and no piece moves (view ${back.view}, search "${back.search}", movable "${back.movable}")`);
  await waitFor(page, () => document.body.dataset.plies === "2", "the engine moves while the player looks back", 15000);
  check(await page.evaluate(() => document.body.dataset.view) === "0", "the player stays on the position they look at");
  // After 1. e4 it is Black's move: the engine's, not the player's.
  await page.focus("#moves");
  await page.keyboard.press("ArrowRight");
  await sleep(200);
  await dragSquare(page, "d7", "d5");
  await sleep(300);
  await page.type("#move-input", "c5");
  await page.keyboard.press("Enter");
  await sleep(300);
  const after = await page.evaluate(() => ({movable: document.body.dataset.movable, plies: document.body.dataset.plies,
    message: document.querySelector("#move-message").textContent}));
  check(after.movable === "" && after.plies === "2" && after.message.length > 0,
        `looking back, the player cannot play the engine's move, by the board or typed (${JSON.stringify(after)})`);
  await page.$eval("#move-input", (e) => { e.value = ""; });
  // Now the player takes Black while looking at the start: the engine, White, plays on.
  await page.focus("#moves");
  await page.keyboard.press("Home");
  check(await page.$eval("#move-message", (e) => e.textContent) === "", "the message about the typed move goes with its position");
  await page.select("#time", "move:100");
  await page.select("#colour", "b");
  await waitFor(page, () => document.body.dataset.plies === "3", "after a colour change the engine moves, the player looking back", 15000);
  check(await page.evaluate(() => document.body.dataset.view) === "0", "and the player still looks at the start");

  // A take back while looking back takes back the last moves, not all after the view.
  await setLevel(page, false);
  await newGame(page, "play", "w");
  for (const san of ["e4", "d4", "Nc3"]) {
    const fen = await page.$eval("#fen", (e) => e.value);
    const move = new Chess(fen).move(san);
    await dragSquare(page, move.from, move.to);
    await waitFor(page, () => document.body.dataset.view === document.body.dataset.plies && !document.body.dataset.search &&
      document.body.dataset.movable === "w", `the engine answers ${san}`, 20000);
  }
  const whole = await playedMoves(page);
  await page.focus("#moves");
  for (let i = 0; i < 4; i++) await page.keyboard.press("ArrowLeft");
  await sleep(200);
  await page.click("#take-back");
  await waitFor(page, () => !document.body.dataset.search && document.body.dataset.movable === "w", "the take back", 5000);
  const kept = await playedMoves(page);
  check(whole.length === 6 && kept.join(" ") === whole.slice(0, 4).join(" "),
        `a take back while looking back takes back one move pair (${whole.join(" ")} -> ${kept.join(" ")})`);
}

// Follows where an element stands on the page, frame by frame; the function
// returned stops and gives the places seen.
async function followTop(page, selector) {
  await page.evaluate((selector) => {
    const element = document.querySelector(selector);
    const followed = window.followed = {tops: new Set(), on: true};
    const frame = () => {
      if (!followed.on) return;
      followed.tops.add(Math.round(element.getBoundingClientRect().top + window.scrollY));
      requestAnimationFrame(frame);
    };
    frame();
  }, selector);
  return () => page.evaluate(() => {
    window.followed.on = false;
    return [...window.followed.tops];
  });
}

// The buttons under the board stay where they are through a game: the
// status above them names each move and opening, and the score comes and goes.
async function buttonsStayPut(page) {
  await setLevel(page, false);
  await newGame(page, "play", "w");
  const buttonTops = await followTop(page, "#new-game");
  for (const san of ["e4", "d4", "Nf3"]) {
    const move = new Chess(await page.$eval("#fen", (e) => e.value)).move(san);
    await dragSquare(page, move.from, move.to);
    await waitFor(page, () => document.body.dataset.view === document.body.dataset.plies && !document.body.dataset.search &&
      document.body.dataset.movable === "w", `the engine answers ${san}`, 20000);
    await sleep(100);
  }
  await page.focus("#moves");
  for (const key of ["Home", "ArrowRight", "ArrowRight", "End"]) {
    await page.keyboard.press(key);
    await sleep(100);
  }
  const tops = await buttonTops();
  check(tops.length === 1, `the buttons under the board stay where they are through a game (tops ${tops.join(", ")})`);
}

// A level or a time chosen while the engine thinks holds for the move under way.
async function bugLevelWhileThinking(page) {
  for (const [select, value] of [["#level", "depth:1"], ["#time", "move:100"]]) {
    await setLevel(page, true);
    await newGame(page, "play", "w");
    await dragSquare(page, "e2", "e4");
    await waitFor(page, searching, "the engine thinks about 1. e4", 5000);
    await sleep(300);
    const started = Date.now();
    await page.select(select, value);
    const answered = await waitFor(page, () => document.body.dataset.plies === "2", `the engine answers after ${select} ${value}`, 15000);
    const ms = Date.now() - started;
    check(answered && ms < 2500, `${select} ${value} chosen while the engine thinks: it answers at once (${ms} ms)`);
  }
}

// Keys pressed fast while the engine analyses: every step is taken, and the
// analysis follows to the position reached.
async function bugFastSteps(page) {
  await newGame(page, "analysis", "w");
  const judge = new Chess();
  for (const san of ["e4", "e5", "Nf3", "Nc6", "Bb5", "a6", "Ba4", "Nf6"]) {
    const move = judge.move(san);
    await dragSquare(page, move.from, move.to);
  }
  await waitFor(page, () => document.body.dataset.plies === "8", "eight moves");
  await page.click("#analyse");
  await waitFor(page, () => document.querySelector("#thinking tbody tr"), "the analysis runs", 20000);
  await page.focus("#moves");
  for (let i = 0; i < 5; i++) await page.keyboard.press("ArrowLeft");
  await sleep(200);
  await waitFor(page, () => document.querySelector("#thinking tbody tr"), "the analysis of the position reached", 20000);
  const three = new Chess();
  for (const move of judge.history().slice(0, 3)) three.move(move);
  const shown = await page.evaluate(() => ({view: document.body.dataset.view, fen: document.querySelector("#fen").value,
                                          search: document.body.dataset.search}));
  check(shown.view === "3" && shown.fen === three.fen() && shown.search === "analysis" && (await foreignLines(page)).length === 0,
        `five fast steps back while analysing reach move 3 and analyse it (${JSON.stringify(shown)})`);
  // A Stop pressed while the analysis gives way to the next position's
  // search ends that one too.
  for (const delay of [0, 5, 20, 60]) {
    if (await page.$eval("#analyse", (b) => b.textContent === "Analyse")) await page.click("#analyse");
    await waitFor(page, () => document.body.dataset.search === "analysis", "the analysis runs", 20000);
    const label = await page.evaluate((delay) => new Promise((resolve) => {
      document.body.dispatchEvent(new KeyboardEvent("keydown", {key: "ArrowRight", bubbles: true}));
      setTimeout(() => {
        const button = document.querySelector("#analyse");
        const text = button.textContent;
        button.click();
        resolve(text);
      }, delay);
    }), delay);
    await waitFor(page, () => !document.body.dataset.search, `the search ends after a Stop ${delay} ms after a step`, 5000);
    // Nothing starts after it either.
    await sleep(1000);
    const state = await page.evaluate(() => [document.body.dataset.search, document.querySelector("#analyse").textContent]);
    check(label === "Stop" && state[0] === "" && state[1] === "Analyse",
          `a Stop ${delay} ms after a step while analysing ends the analysis (pressed on ${label}; ${JSON.stringify(state)})`);
  }
}

// A checkmate or a stalemate has nothing to analyse: the page says so.
async function bugNothingToAnalyse(page) {
  await newGame(page, "analysis", "w");
  for (const fen of ["4k3/8/8/8/8/8/3qq3/4K3 w - - 0 1", "k7/2Q5/1K6/8/8/8/8/8 b - - 0 1"]) {
    await typeFen(page, fen);
    await waitFor(page, (f) => document.querySelector("#fen").value === f, "the position is set up", 5000, fen);
    await page.click("#analyse");
    await sleep(300);
    const shown = await page.evaluate(() => ({disabled: document.querySelector("#analyse").disabled, search: document.body.dataset.search,
      summary: document.querySelector("#thinking-summary").textContent}));
    check(new Chess(fen).isGameOver() && shown.disabled && !shown.search && !/Press Analyse/.test(shown.summary) && shown.summary.length > 0,
          `with no move to make Analyse is off, and the panel says why (${JSON.stringify(shown)})`);
  }
}


// ---------------------------------------------------------------------------
// What players expect

async function keyboardAndTypedMoves(page) {
  await newGame(page, "analysis", "w");
  // Each typed move is taken (the game has one more) or refused (a message says why).
  const typed = async (text) => {
    const before = await page.evaluate(() => document.body.dataset.plies);
    await page.click("#move-input", {clickCount: 3});
    await page.keyboard.press("Backspace");
    await page.type("#move-input", text);
    await page.keyboard.press("Enter");
    await waitFor(page, (n) => document.body.dataset.plies !== n || document.querySelector("#move-message").textContent,
                  `"${text}" typed is played or refused`, 5000, before);
  };
  for (const text of ["e4", "e7e5", "Nf3", "b8-c6", "Bb5", "a6"]) await typed(text);
  const judge = new Chess();
  for (const san of ["e4", "e5", "Nf3", "Nc6", "Bb5", "a6"]) judge.move(san);
  const played = await playedMoves(page);
  check(played.join(" ") === judge.history({verbose: true}).map((m) => m.from + m.to).join(" "),
        `typed moves in SAN and coordinates are played (${played.join(" ")})`);
  await typed("Ke3");
  const refused = await page.evaluate(() => ({plies: document.body.dataset.plies, message: document.querySelector("#move-message").textContent}));
  check(refused.plies === "6" && /not a legal move/.test(refused.message), `an illegal typed move is refused (${JSON.stringify(refused)})`);
  const status = await page.$eval("#game-status", (e) => [e.getAttribute("aria-live"), e.textContent]);
  check(status[0] === "polite" && /a6/.test(status[1]), `the status is announced and names the last move (${status[1]})`);
  const label = await page.$eval('[data-square="b5"]', (e) => e.getAttribute("aria-label"));
  check(/^b5, white bishop/.test(label), `a square is named for screen readers ("${label}")`);
  // As the browser gives it to a screen reader.
  const names = [];
  const walk = (node) => {
    if (!node) return;
    names.push(`${node.role}:${node.name}`);
    for (const child of node.children || []) walk(child);
  };
  walk(await page.accessibility.snapshot({interestingOnly: false}));
  const squares = names.filter((n) => /^button:[a-h][1-8], /.test(n));
  check(squares.length === 64 && names.includes("button:e1, white king") && names.some((n) => /^group:Chessboard/.test(n)) &&
        names.some((n) => /^status:/.test(n)),
        `the board's 64 squares and the status are in the accessibility tree (${squares.length} squares, e.g. ${squares[60]}; ${names.filter((n) => /^(group|status)/.test(n)).join(", ")})`);

  // The keys, away from any text field.
  await page.$eval("#move-input", (e) => e.blur());
  const viewOf = () => page.evaluate(() => [document.body.dataset.view, document.querySelector("#fen").value]);
  await page.keyboard.press("ArrowLeft");
  await sleep(100);
  const back = await viewOf();
  const five = new Chess();
  for (const san of ["e4", "e5", "Nf3", "Nc6", "Bb5"]) five.move(san);
  check(back[0] === "5" && back[1] === five.fen(), `← steps back one move (view ${back[0]})`);
  await page.keyboard.press("Home");
  await sleep(100);
  check((await viewOf())[0] === "0", "Home goes to the start");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("ArrowRight");
  await sleep(150);
  check((await viewOf())[0] === "2", "→ steps forward");
  await page.keyboard.press("End");
  await sleep(100);
  check((await viewOf())[0] === "6", "End goes to the last move");
  const corner = await firstSquare(page);
  await page.keyboard.press("f");
  await sleep(100);
  check(await firstSquare(page) !== corner, "f flips the board");
  await page.keyboard.press("f");

  // Tab reaches the board, the move list and every control.
  await page.$eval("#about-button", (e) => e.focus());
  const reached = new Set();
  for (let i = 0; i < 60; i++) {
    await page.keyboard.press("Tab");
    const id = await page.evaluate(() => {
      const e = document.activeElement;
      return e.dataset.square ? "square" : e.id || e.className;
    });
    reached.add(id);
  }
  const wanted = ["square", "moves", "new-game", "take-back", "analyse", "flip", "move-input", "mode", "multipv", "fen", "set-fen",
                  "copy-fen", "copy-pgn", "sound", "theme"];
  const missed = wanted.filter((id) => !reached.has(id));
  check(missed.length === 0, `Tab reaches the board, the moves and the controls (missed: ${missed.join(", ")})`);

  // A piece picked up is put down again by a second click, or a second Enter.
  const targets = () => page.$$eval("#board .target, #board .capture-target", (t) => t.length);
  await clickSquare(page, "b1");
  const picked = await targets();
  await clickSquare(page, "b1");
  const putDown = await targets();
  await page.evaluate(() => document.querySelector('[data-square="b1"]').focus());
  await page.keyboard.press("Enter");
  const pickedByKey = await targets();
  await page.keyboard.press("Enter");
  const putDownByKey = await targets();
  check(picked > 0 && putDown === 0 && pickedByKey > 0 && putDownByKey === 0,
        `a second click or Enter on the piece picked up puts it down (targets ${picked} ${putDown} ${pickedByKey} ${putDownByKey})`);

  // On the board: the arrow keys walk, Enter picks up and puts down.
  await page.focus('[data-square="e2"]').catch(() => {});
  await page.evaluate(() => document.querySelector('#board [tabindex="0"]').focus());
  await page.evaluate(() => document.querySelector('[data-square="d2"]').focus());
  await page.keyboard.press("Enter");
  // Up as the board is seen: towards rank 1 when it is flipped.
  await page.keyboard.press(await firstSquare(page) === "a8" ? "ArrowUp" : "ArrowDown");
  await page.keyboard.press("Enter");
  await waitFor(page, () => document.body.dataset.plies === "7", "the move made with the keys", 5000);
  const byKeys = await playedMoves(page);
  check(byKeys.length === 7 && byKeys[6] === "d2d3", `a move made with the keys on the board (${byKeys.slice(-1)})`);
  await page.screenshot({path: join(screenshots, "keyboard.png")});

  // The keys of the game work on the board too, but for the arrows it walks
  // with; a flip leaves the keyboard on the square it was on.
  await page.evaluate(() => document.querySelector('[data-square="d3"]').focus());
  const cornerBefore = await firstSquare(page);
  await page.keyboard.press("f");
  const flipped = await waitFor(page, (corner) => document.querySelector("#board [data-square]").dataset.square !== corner,
                                "f on the board flips it", 5000, cornerBefore);
  const focused = await page.evaluate(() => document.activeElement.dataset.square || document.activeElement.id);
  check(flipped && focused === "d3", `after f on the board the keyboard is still on d3 (${focused})`);
  await page.keyboard.press("f");
  await page.keyboard.press("Home");
  await waitFor(page, () => document.body.dataset.view === "0", "Home on the board goes to the start", 5000);
  await page.keyboard.press("End");
  await waitFor(page, () => document.body.dataset.view === "7", "End on the board goes to the last move", 5000);

  // Promotions typed as players type them: without a piece, a queen.
  const promoting = "3r4/4P1k1/8/8/8/8/5K2/8 w - - 0 1";
  for (const [text, want] of [["e7e8", "e7e8q"], ["e8", "e7e8q"], ["e8q", "e7e8q"], ["e8=Q", "e7e8q"], ["e8Q", "e7e8q"],
                              ["exd8n", "e7d8n"], ["e7d8=R", "e7d8r"], ["e7e8k", null]]) {
    await typeFen(page, promoting);
    await waitFor(page, (f) => document.querySelector("#fen").value === f, "the promotion position", 5000, promoting);
    await typed(text);
    const judge = new Chess(promoting);
    if (want) playUci(judge, want);
    const shown = await page.evaluate(() => [document.querySelector("#fen").value, [...document.querySelectorAll("#moves [data-uci]")].map((m) => m.dataset.uci)]);
    check(shown[0] === judge.fen() && shown[1].join() === (want || ""), `"${text}" typed plays ${want || "nothing"} (${shown[1].join() || "nothing"})`);
  }
}

async function readableThinking(page) {
  await newGame(page, "analysis", "w");
  await page.click("#analyse");
  await waitFor(page, () => document.querySelectorAll("#thinking tbody tr").length > 0 &&
    /depth ([6-9]|\d\d)/.test(document.querySelector("#thinking-summary").textContent), "the analysis reaches depth 6", 30000);
  const shown = await page.evaluate(() => {
    const summary = document.querySelector("#thinking-summary");
    const line = parseFloat(getComputedStyle(summary).lineHeight) || 20;
    return {summary: summary.textContent, oneLine: summary.getBoundingClientRect().height < line * 1.6,
            scores: [...document.querySelectorAll("#thinking .score")].map((e) => e.textContent),
            arrows: [...document.querySelectorAll("#board .arrow.best")].map((a) => a.dataset.from + a.dataset.to),
            pv: document.querySelector("#thinking tbody tr .pv-move")?.textContent, bar: document.querySelector("#eval-bar").dataset.share,
            score: document.querySelector("#score").textContent};
  });
  check(shown.oneLine && /^analysing · depth \d+ · .*nodes\/s · \d+(\.\d)? s$/.test(shown.summary) && !/\d+\/\d+|≤|≥/.test(shown.summary),
        `depth, nodes and speed on one line ("${shown.summary}")`);
  check(shown.scores.every((t) => /^([+−]?\d+\.\d\d \((Equal|(White|Black) is (slightly better|better|winning))\)|(White|Black) mates in \d+)$/.test(t)),
        `scores in words from White's side (${shown.scores.join(" | ")})`);
  const best = new Chess().move(shown.pv);
  check(shown.arrows.length === 1 && shown.arrows[0] === best.from + best.to, `the best move's arrow (${shown.arrows}, line ${shown.pv})`);
  check(Number(shown.bar) > 0.3 && Number(shown.bar) < 0.7 && shown.score.length > 0, `the bar and the score beside the board (${shown.bar}, ${shown.score})`);
  // Updates inside an iteration: the summary changes while the lines wait for the depth's end.
  const seen = new Set();
  for (let i = 0; i < 30; i++) {
    seen.add(await page.$eval("#thinking-summary", (e) => e.textContent));
    await sleep(100);
  }
  check(seen.size >= 3, `the figures change while it thinks (${seen.size} different in 3 s)`);
  // A click on the third move of the line plays the line up to it.
  await waitFor(page, () => document.querySelectorAll("#thinking tbody tr:first-child .pv-move").length >= 3, "a line of three moves", 20000);
  const clicked = await clickLineMove(page, "#thinking tbody tr:first-child .pv-move[data-index='2']", 0, 3);
  await waitFor(page, () => document.body.dataset.plies === "3", "a click on an engine line plays it", 5000);
  check(clicked && await page.$eval("#fen", (e) => e.value) === lineEnd(clicked), `the line is played up to the move clicked (${clicked && clicked.line.join(" ")})`);
  await page.screenshot({path: join(screenshots, "analysis.png")});
  if (await page.$eval("#analyse", (b) => b.textContent) === "Stop") await page.click("#analyse");
  await sleep(200);

  // Analysed again after a Stop: a click plays the line on screen, not the stopped search's.
  for (let round = 0; round < 3; round++) {
    await newGame(page, "analysis", "w");
    await page.click("#analyse");
    await waitFor(page, () => /depth ([8-9]|\d\d)/.test(document.querySelector("#thinking-summary").textContent), "the analysis reaches depth 8", 30000);
    await page.click("#analyse");
    await waitFor(page, () => !document.body.dataset.search, "its stop", 5000);
    await page.click("#analyse");
    await waitFor(page, () => document.body.dataset.search === "analysis" && document.querySelector("#thinking tbody tr .pv-move"), "analysed again", 10000);
    const again = await clickLineMove(page, "#thinking tbody tr:first-child .pv-move", 0, 3);
    await waitFor(page, () => Number(document.body.dataset.plies) > 0, "the click plays the line", 5000);
    await sleep(100);
    check(again && await page.$eval("#fen", (e) => e.value) === lineEnd(again), `after a Stop and Analyse the line clicked is played (${again && again.line.join(" ")})`);
  }
  if (await page.$eval("#analyse", (b) => b.textContent) === "Stop") await page.click("#analyse");
  await sleep(200);

  // A press as long as a player's, while the lines are redrawn under it: each click counts.
  const missed = [];
  let landed = 0;
  for (let round = 0; round < 10; round++) {
    await newGame(page, "analysis", "w");
    await page.click("#analyse");
    await waitFor(page, () => document.querySelectorAll("#thinking tbody tr:first-child .pv-move").length >= 2, "a line", 20000);
    await sleep(60 * round);
    const pressed = await clickLineMove(page, "#thinking tbody tr:first-child .pv-move[data-index='0']", 120);
    await sleep(300);
    const fen = await page.$eval("#fen", (e) => e.value);
    if (pressed) {
      landed++;
      if (fen !== lineEnd(pressed)) missed.push(pressed.line.join(" "));
    }
    if (await page.$eval("#analyse", (b) => b.textContent) === "Stop") await page.click("#analyse");
  }
  check(landed >= 4 && missed.length === 0,
        `every press on a line's move during the analysis plays it (${landed} presses on a move; missed: ${missed.join(" | ")})`);

  // The keyboard on a move of a line stays there while the search goes on
  // deeper (each new depth would redraw the lines), and Enter plays the line
  // up to that move.
  await newGame(page, "analysis", "w");
  await page.click("#analyse");
  await waitFor(page, () => document.querySelectorAll("#thinking tbody tr:first-child .pv-move").length >= 2, "a line for the keyboard", 20000);
  const focused = await page.evaluate(() => {
    const button = document.querySelectorAll("#thinking tbody tr:first-child .pv-move")[1];
    button.focus();
    const buttons = [...button.closest("tr").querySelectorAll(".pv-move")];
    return {fen: document.querySelector("#fen").value, line: buttons.slice(0, 2).map((b) => b.textContent),
            depth: Number(/depth (\d+)/.exec(document.querySelector("#thinking-summary").textContent)?.[1] || 0)};
  });
  await waitFor(page, (depth) => Number(/depth (\d+)/.exec(document.querySelector("#thinking-summary").textContent)?.[1] || 0) >= depth + 2,
                "the search goes two depths deeper", 30000, focused.depth);
  const still = await page.evaluate(() => ({connected: document.activeElement.isConnected && document.activeElement.classList.contains("pv-move"),
                                           text: document.activeElement.closest("#thinking") ? document.activeElement.textContent
                                             : document.activeElement.tagName}));
  check(still.connected && still.text === focused.line[1], `the keyboard stays on the line's move while the search goes on (${JSON.stringify(still)})`);
  await page.keyboard.press("Enter");
  await waitFor(page, () => document.body.dataset.plies === "2", "Enter on a line's move plays the line", 5000);
  check(await page.$eval("#fen", (e) => e.value) === lineEnd(focused), `Enter plays the line up to the move with the keyboard (${focused.line.join(" ")})`);
  if (await page.$eval("#analyse", (b) => b.textContent) === "Stop") await page.click("#analyse");
}

// A real click on a move of an engine line (the last of those the selector
// finds that shows whole in its cell); what the line showed up to the
// button pressed is read as it is pressed, or null when the press missed
// every button (the line moved under the mouse).
async function clickLineMove(page, selector, press = 0, tries = 1) {
  for (let attempt = 0; attempt < tries; attempt++) {
    const pressed = await pressLineMove(page, selector, press);
    if (pressed) return pressed;
  }
  return null;
}

async function pressLineMove(page, selector, press) {
  await page.evaluate(() => {
    window.lineClicked = null;
    const record = (event) => {
      const button = event.target.closest(".pv-move");
      document.removeEventListener("pointerdown", record, true);
      if (!button) return;
      const buttons = [...button.closest("tr").querySelectorAll(".pv-move")];
      window.lineClicked = {fen: document.querySelector("#fen").value,
                            line: buttons.slice(0, buttons.indexOf(button) + 1).map((b) => b.textContent)};
    };
    document.addEventListener("pointerdown", record, true);
  });
  // The lines are redrawn as the search goes: the mouse presses where the
  // button was, and whatever is there then is what was clicked.
  // Found and measured in one step: a query and a measure made apart may
  // meet a button already replaced.
  const box = await page.evaluate((selector) => {
    const buttons = [...document.querySelectorAll(selector)];
    const whole = buttons.filter((b) => b.getBoundingClientRect().right <= b.closest("td").getBoundingClientRect().right);
    const rect = whole[whole.length - 1].getBoundingClientRect();
    return {x: rect.left + rect.width / 2, y: rect.top + rect.height / 2};
  }, selector);
  await pressAt(page, box, press);
  return page.evaluate(() => window.lineClicked);
}

function lineEnd({fen, line}) {
  const judge = new Chess(fen);
  for (const san of line) judge.move(san);
  return judge.fen();
}

async function playFeatures(page) {
  await setLevel(page, false);
  await newGame(page, "play", "w");
  const hidden = await page.evaluate(() => ["analyse", "multipv-label"].map((id) => document.getElementById(id).offsetParent === null));
  check(hidden.every(Boolean), "in Play the analysis controls are not shown");
  await page.select("#mode", "analysis");
  await sleep(200);
  const hiddenInAnalysis = await page.evaluate(() => ["hint", "colour", "level", "time"].map((id) => document.getElementById(id).offsetParent === null));
  check(hiddenInAnalysis.every(Boolean), "in Analysis the game's controls are not shown");
  check(!/shared memory|worker/.test(await page.$eval("header", (e) => e.textContent)), "no developer text in the header");
  await page.click("#about-button");
  const about = await page.$eval("#about", (e) => e.open && e.textContent);
  check(/shared/.test(about || ""), "the about box says how the engine stops");
  await page.click("#about-close");
  await page.select("#mode", "play");

  // The hint: the engine's move for the player, as an arrow and in words.
  await waitFor(page, () => !document.querySelector("#hint").disabled, "the hint is offered", 5000);
  await page.click("#hint");
  await waitFor(page, () => /Hint: \S+/.test(document.querySelector("#thinking-summary").textContent), "a hint is given", 10000);
  const hint = await page.evaluate(() => ({text: document.querySelector("#thinking-summary").textContent,
    arrow: [...document.querySelectorAll("#board .arrow.hint")].map((a) => a.dataset.from + a.dataset.to),
    rows: document.querySelectorAll("#thinking tbody tr").length}));
  check(hint.rows === 0, `with the engine's thinking hidden, the hint gives its move and not its line (${hint.rows} lines shown)`);
  const san = /Hint: (\S+)/.exec(hint.text)[1];
  let legal = null;
  try {
    legal = new Chess().move(san);
  } catch {}
  check(legal && hint.arrow[0] === legal.from + legal.to, `the hint is a legal move with its arrow (${san}, ${hint.arrow})`);
  // Its line, once shown, has the score given under the board.
  await page.click("#show-line");
  await waitFor(page, () => document.querySelectorAll("#thinking tbody tr").length > 0, "the hint's line is shown when asked", 5000);
  const scores = await page.evaluate(() => [document.querySelector("#thinking tbody tr .score").textContent,
                                            document.querySelector("#score").textContent]);
  check(scores[1].split(" · ")[0] === scores[0], `the score under the board is the hint's (${scores[1]}; the hint's line: ${scores[0]})`);
  await page.click("#show-line");

  // While the engine thinks its line is hidden; a premove waits for its reply.
  // Ten seconds of thinking: the checks below are made while it thinks.
  await setLevel(page, true);
  await dragSquare(page, "e2", "e4");
  await waitFor(page, searching, "the engine thinks", 5000);
  // At once, while it surely still thinks (a slow machine takes long over the checks below).
  await dragSquare(page, "g1", "f3");
  check(await page.evaluate(() => document.body.dataset.premove) === "g1f3", "a move during the engine's thinking is kept as a premove");
  // Lines have come once the summary has a depth: none of them is shown.
  await waitFor(page, () => /depth \d/.test(document.querySelector("#thinking-summary").textContent), "the engine's first lines", 10000);
  check(await page.$$eval("#thinking tbody tr", (r) => r.length) === 0, "in Play the engine's line is hidden");
  // Nor does the summary name a move it considers.
  const named = new Set();
  const replies = new Chess(await page.$eval("#fen", (e) => e.value)).moves();
  for (let i = 0; i < 25 && await page.evaluate(searching); i++) {
    const summary = await page.$eval("#thinking-summary", (e) => e.textContent);
    for (const san of replies) if (summary.split(/[\s·]+/).includes(san)) named.add(`${san} in "${summary}"`);
    await sleep(50);
  }
  check(named.size === 0, `while its line is hidden no move of the engine's is named (${[...named].slice(0, 2).join("; ")})`);
  const stillThinking = await page.evaluate(() => document.body.dataset.search === "play");
  await page.click("#show-line");
  await waitFor(page, () => document.querySelectorAll("#thinking tbody tr").length > 0, `asked, it is shown (${stillThinking ? "" : "not "}while it thinks)`, 5000);
  await page.click("#show-line");
  await waitFor(page, () => Number(document.body.dataset.plies) >= 3, "the premove is played after the engine's reply", 30000);
  const afterPremove = await playedMoves(page);
  check(afterPremove[0] === "e2e4" && afterPremove[2] === "g1f3", `the premove is played (${afterPremove.join(" ")})`);
  await waitFor(page, () => Number(document.body.dataset.plies) >= 4 && !document.body.dataset.search, "and the engine answers it", 30000);
  await page.select("#time", "move:5000");

  // A piece taken in the hand while the engine thinks, and put down after
  // its reply, makes its move; so does one picked up by a click before the
  // reply and sent by a click after it. The reply may pin the piece, take it
  // or give check: the move is then no longer legal and the piece goes back
  // where it stood, the game as the reply left it. Never is the drop lost.
  for (const way of ["dragged", "clicked"]) {
    await waitFor(page, () => !document.body.dataset.search, "the player's turn", 15000);
    const before = Number(await page.evaluate(() => document.body.dataset.plies));
    const start = new Chess(await page.$eval("#fen", (e) => e.value)).moves({verbose: true})
      .find((m) => !["d", "b"].includes(m.from[0]) && !["d", "c"].includes(m.to[0]) && !m.captured);
    await dragSquare(page, start.from, start.to);
    await waitFor(page, searching, "the engine thinks on its move", 5000);
    const {from, to} = likelyLegal(await page.$eval("#fen", (e) => e.value));
    const a = await squareCentre(page, from), b = await squareCentre(page, to);
    if (way === "dragged") {
      await page.mouse.move(a.x, a.y);
      await page.mouse.down();
      await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, {steps: 4});
    } else await page.mouse.click(a.x, a.y);
    await waitFor(page, (n) => Number(document.body.dataset.plies) === n + 2, `the engine replies while a piece is ${way}`, 15000, before);
    const replied = await page.$eval("#fen", (e) => e.value);
    const piece = (p) => (p ? p.color + p.type : undefined);
    const legal = new Chess(replied).moves({verbose: true}).some((m) => m.from === from && m.to === to);
    if (way === "dragged") {
      await page.mouse.move(b.x, b.y, {steps: 4});
      await page.mouse.up();
    } else await page.mouse.click(b.x, b.y);
    if (legal) {
      const made = await waitFor(page, (n) => Number(document.body.dataset.plies) === n + 3, `the ${way} piece's move is made`, 5000, before);
      // The game's moves in the message: a failure then says what the reply was.
      const played = await playedMoves(page);
      check(made && played[before + 2] === from + to, `a piece ${way} over the engine's reply makes its move (${from}${to}; ${played.join(" ")})`);
      await waitFor(page, (n) => Number(document.body.dataset.plies) === n + 4 && !document.body.dataset.search, "and the engine answers it", 15000, before);
    } else {
      // The board has let go of the piece once nothing is picked up or dragged.
      await waitFor(page, () => !document.querySelector("#board .selected, #board .dragging"), `the ${way} piece is let go`, 5000);
      const state = await page.evaluate((square) => ({plies: document.body.dataset.plies, fen: document.querySelector("#fen").value,
        premove: document.body.dataset.premove || "", movable: document.body.dataset.movable,
        piece: document.querySelector(`[data-square="${square}"] [data-piece]`)?.dataset.piece}), from);
      check(state.plies === String(before + 2) && state.fen === replied && !state.premove && state.movable === "w" && state.piece === piece(new Chess(replied).get(from)),
            `a piece ${way} over a reply that made its move illegal goes back (${from}${to}; ${JSON.stringify(state)})`);
    }
  }

  // Sounds: on by default, switched off, and off after a reload; the threads chosen are kept too.
  check(await page.evaluate(() => Boolean(document.body.dataset.lastSound)), "the moves sounded");
  await page.click("#sound");
  const threadsBefore = await page.$eval("#threads", (e) => e.value);
  const threads = await page.$eval("#threads", (e) => (e.closest("label").hidden ? null : e.options[e.options.length - 1].value));
  if (threads) await page.select("#threads", threads);
  await page.reload();
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts after the reload");
  check(await page.$eval("#sound", (e) => e.getAttribute("aria-pressed")) === "false", "the sound switch is remembered");
  if (threads) {
    const kept = await page.evaluate(() => [document.querySelector("#threads").value, document.querySelector("#engine-status").textContent]);
    check(kept[0] === threads && kept[1].includes(`on ${threads} threads`), `the threads chosen are kept across a reload (${kept[0]}: "${kept[1]}")`);
    await page.select("#threads", threadsBefore);
  } else console.log("  (one thread only here: no threads choice to keep)");
  await setLevel(page, false);
  const before = Number(await page.evaluate(() => document.body.dataset.plies));
  const move = new Chess(await page.$eval("#fen", (e) => e.value)).moves({verbose: true})[0];
  await dragSquare(page, move.from, move.to);
  await waitFor(page, (n) => Number(document.body.dataset.plies) >= n + 2, "a move without sound", 15000, before);
  check(!await page.evaluate(() => document.body.dataset.lastSound), "with the sound off nothing sounds");
  await page.click("#sound");
}

// A timed game: the page's time runs thirty times as fast (the engine's own
// clock does not), and the player lets the flag fall.
async function flagFall(address, errors) {
  const page = await openPage(errors);
  await page.evaluateOnNewDocument(() => {
    const real = performance.now.bind(performance);
    const origin = real();
    performance.now = () => origin + (real() - origin) * 30;
  });
  await page.goto(address);
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts");
  await page.select("#mode", "play");
  await page.select("#colour", "w");
  await page.select("#level", "depth:1");
  await page.select("#time", "1+0");
  await page.click("#new-game");
  await waitFor(page, () => document.body.dataset.plies === "0", "a new timed game");
  const faces = () => page.$$eval(".clock", (c) => c.map((e) => (e.hidden ? "" : e.textContent)));
  check((await faces()).join(" | ") === "Black 1:00 | White 1:00", `both clocks are shown (${(await faces()).join(" | ")})`);
  await dragSquare(page, "e2", "e4");
  await waitFor(page, () => document.body.dataset.plies === "2", "the engine answers on the clock", 10000);
  await page.screenshot({path: join(screenshots, "clock.png")});
  await waitFor(page, () => document.querySelector("#game-status").dataset.result, "the flag falls", 10000);
  const end = await page.evaluate(() => ({result: document.querySelector("#game-status").dataset.result,
    status: document.querySelector("#game-status").textContent, search: document.body.dataset.search,
    white: document.querySelector('.clock[data-side="w"]').textContent}));
  check(end.result === "0-1" && /White's time is up: Black wins/.test(end.status) && !end.search && end.white === "White 0:00.0",
        `a flag fall ends the game (${JSON.stringify(end)})`);
  await dragSquare(page, "d2", "d4");
  await sleep(300);
  check(await page.evaluate(() => document.body.dataset.plies) === "2", "after the flag fall no move is taken");
  // A take back would go on with a clock at nought.
  await page.click("#take-back");
  await sleep(300);
  const after = await page.evaluate(() => ({plies: document.body.dataset.plies, disabled: document.querySelector("#take-back").disabled,
    result: document.querySelector("#game-status").dataset.result}));
  check(after.plies === "2" && after.disabled && after.result === "0-1", `after the flag fall there is no take back (${JSON.stringify(after)})`);
  await page.screenshot({path: join(screenshots, "flag-fall.png")});
  await page.close();
}

// Every text on the page against what lies behind it, by the WCAG formula:
// at least 4.5:1, or 3:1 for large text; controls that are off are exempt.
// The board's coordinates are left out: they take the other square's
// colour, as on the boards players know.
async function lowContrast(page) {
  return page.evaluate(() => {
    const parse = (text) => {
      const m = text.match(/[\d.]+/g);
      if (!m) return null;
      const [r, g, b, a = 1] = m.map(Number);
      return {r, g, b, a};
    };
    const over = (top, below) => ({r: top.r * top.a + below.r * (1 - top.a), g: top.g * top.a + below.g * (1 - top.a),
                                  b: top.b * top.a + below.b * (1 - top.a), a: 1});
    const luminance = ({r, g, b}) => {
      const f = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
      return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
    };
    const behind = (element) => {
      const layers = [];
      for (let e = element; e; e = e.parentElement) {
        const colour = parse(getComputedStyle(e).backgroundColor);
        if (colour && colour.a > 0) {
          layers.push(colour);
          if (colour.a >= 1) break;
        }
      }
      return layers.reverse().reduce((below, top) => over(top, below), {r: 255, g: 255, b: 255, a: 1});
    };
    const low = [];
    for (const element of document.querySelectorAll("body *")) {
      if (!element.getClientRects().length || element.closest("[hidden], .coord, .visually-hidden") || element.disabled) continue;
      const svgText = element instanceof SVGTextElement;
      const ownText = [...element.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
      if (!svgText && !ownText && !/^(INPUT|SELECT|TEXTAREA)$/.test(element.tagName)) continue;
      const style = getComputedStyle(element);
      if (style.visibility === "hidden") continue;
      const back = behind(element);
      const fore = over(parse(svgText ? style.fill : style.color), back);
      const [a, b] = [luminance(fore), luminance(back)].sort((x, y) => y - x);
      const ratio = (a + 0.05) / (b + 0.05);
      const size = parseFloat(style.fontSize), large = size >= 24 || (Number(style.fontWeight) >= 700 && size >= 18.66);
      if (ratio < (large ? 3 : 4.5)) {
        low.push(`${element.tagName.toLowerCase()}${element.id ? "#" + element.id : ""}.${element.getAttribute("class") || ""} ` +
                 `"${(element.textContent || element.value || "").trim().slice(0, 20)}" ${ratio.toFixed(2)}`);
      }
    }
    return [...new Set(low)];
  });
}

// The texts that come and go: a refused move, a refused position, the
// review's marks (as review-view.js and views.js draw them), the engine's lines.
async function showEveryKindOfText(page) {
  await page.select("#mode", "analysis");
  // The game played before may have ended in a mate: a move back has moves to analyse.
  if (await page.$eval("#analyse", (b) => b.disabled)) {
    await page.evaluate(() => document.body.dispatchEvent(new KeyboardEvent("keydown", {key: "ArrowLeft", bubbles: true})));
    await waitFor(page, () => !document.querySelector("#analyse").disabled, "a position to analyse", 5000);
  }
  await page.click("#analyse");
  await waitFor(page, () => document.querySelector("#thinking tbody tr"), "the analysis shows its lines", 20000);
  await page.click("#analyse");
  await page.type("#move-input", "Ke5");
  await page.keyboard.press("Enter");
  await page.$eval("#fen", (e) => { e.value = "not a position"; });
  await page.click("#set-fen");
  await page.evaluate(() => {
    const marks = ["inaccuracy", "mistake", "blunder"];
    document.querySelector("#review-marks").insertAdjacentHTML("beforeend", marks.map((mark) =>
      `<li class="${mark} sample"><button type="button" class="goto">e4</button> <span class="what">a ${mark}</span></li>`).join(""));
    document.querySelector("#moves").insertAdjacentHTML("beforeend", marks.map((mark) =>
      `<li class="sample"><span class="number">9.</span><span class="move">e4<span class="glyph ${mark}">?</span></span>` +
      `<span class="move current">e5<span class="glyph ${mark}">?</span></span></li>`).join(""));
  });
  await sleep(100);
}

async function darkTheme(page) {
  await showEveryKindOfText(page);
  for (const theme of ["dark", "light"]) {
    await page.select("#theme", theme);
    await sleep(100);
    const low = await lowContrast(page);
    check(low.length === 0, `in the ${theme} theme every text stands out from what is behind it (${low.join("; ")})`);
  }
  await page.evaluate(() => document.querySelectorAll(".sample").forEach((e) => e.remove()));
  const background = () => page.evaluate(() => {
    const [r, g, b] = getComputedStyle(document.body).backgroundColor.match(/\d+/g).map(Number);
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
  });
  await page.select("#theme", "auto");
  await page.emulateMediaFeatures([{name: "prefers-color-scheme", value: "dark"}]);
  await sleep(100);
  check(await background() < 0.2, "the page follows the system's dark setting");
  await page.screenshot({path: join(screenshots, "dark.png")});
  await page.select("#theme", "light");
  await sleep(100);
  check(await background() > 0.8, "the switch makes it light");
  await page.emulateMediaFeatures([{name: "prefers-color-scheme", value: "light"}]);
  await page.select("#theme", "dark");
  await page.reload();
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts after the reload");
  check(await background() < 0.2, "a dark choice is kept across a reload on a light system");
  await page.select("#theme", "auto");
}

async function phoneLayout(address, errors) {
  const page = await openPage(errors);
  await page.setViewport({width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true});
  await page.goto(address);
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts on the phone");
  await page.select("#mode", "analysis");
  await page.click("#analyse");
  await waitFor(page, () => document.querySelector("#score").textContent.length > 0, "the phone shows a score", 20000);
  await sleep(500);
  await page.evaluate(() => window.scrollTo(0, 0));
  const fit = await page.evaluate(() => {
    const inView = (selector) => {
      const rect = document.querySelector(selector).getBoundingClientRect();
      return rect.top >= 0 && rect.bottom <= window.innerHeight && rect.left >= 0 && rect.right <= window.innerWidth && rect.width > 0;
    };
    return {board: inView("#board"), bar: inView("#eval-bar"), score: inView("#score"),
            width: document.documentElement.scrollWidth <= window.innerWidth,
            boardWidth: Math.round(document.querySelector("#board").getBoundingClientRect().width)};
  });
  check(fit.board && fit.bar && fit.score && fit.width && fit.boardWidth >= 330,
        `on a phone the board, the bar and the score are on the first screen (${JSON.stringify(fit)})`);
  // A tap on a graph column goes there.
  await page.screenshot({path: join(screenshots, "phone.png")});
  await page.click("#analyse");
  await page.screenshot({path: join(screenshots, "phone-full.png"), fullPage: true});

  // A clear lead has the longest words ("+9.10 (White is winning)"): on the
  // phone the line's moves still get the row, the words stay for screen readers.
  await waitFor(page, () => !document.body.dataset.search, "the phone's analysis stops", 5000);
  await typeFen(page, "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  await waitFor(page, () => document.body.dataset.plies === "0" && !document.body.dataset.search, "the phone sets up a queen up", 5000);
  await page.click("#analyse");
  if (await waitFor(page, () => /winning/.test(document.querySelector("#thinking tbody tr .score")?.textContent || ""),
                    "the phone's line reads White is winning", 20000)) {
    // Queried and measured in one go: the search redraws its rows many times a second.
    const row = await page.evaluate(() => {
      const tr = document.querySelector("#thinking tbody tr");
      return {score: tr.querySelector(".score").getBoundingClientRect().width, row: tr.getBoundingClientRect().width,
              text: tr.querySelector(".score").textContent};
    });
    check(row.row > 200 && row.score <= row.row * 0.3 && /^\+\d+\.\d\d \(White is winning\)$/.test(row.text),
          `on a phone a line's score leaves its moves the row, its words read out (${Math.round(row.score)} of ${Math.round(row.row)} px, "${row.text}")`);
  }
  await page.click("#analyse");
  await page.close();
}

async function graphScale(page) {
  await newGame(page, "analysis", "w");
  await page.click("#analyse");
  await waitFor(page, () => document.querySelectorAll("#thinking tbody tr").length > 0, "analysis", 20000);
  for (const [from, to] of [["e2", "e4"], ["d7", "d5"], ["e4", "d5"], ["d8", "d5"]]) {
    const n = Number(await page.evaluate(() => document.body.dataset.plies));
    await dragSquare(page, from, to);
    if (!await waitFor(page, (n) => Number(document.body.dataset.plies) === n + 1, `the move ${from}${to}`, 5000, n)) {
      console.log(await page.evaluate(() => JSON.stringify([document.body.dataset, document.querySelector("#fen").value, window.scrollY])));
    }
    await waitFor(page, () => /depth ([6-9]|\d\d)/.test(document.querySelector("#thinking-summary").textContent), "some depth", 20000);
  }
  const graph = await page.evaluate(() => ({
    labels: [...document.querySelectorAll("#graph text")].map((t) => t.textContent),
    points: [...document.querySelectorAll("#graph circle")].map((c) => ({ply: c.dataset.ply, score: c.dataset.score || "",
      cy: Number(c.getAttribute("cy"))})),
    hits: [...document.querySelectorAll("#graph rect.hit")].map((r) => Number(r.getAttribute("width"))),
    height: document.querySelector("#graph").getBoundingClientRect().height,
  }));
  check(["+2", "0", "−2", "White", "Black", "1", "2"].every((l) => graph.labels.includes(l)), `the graph's axes are labelled (${graph.labels.join(" ")})`);
  check(graph.points.length === 4 && graph.points.every((p) => p.score), `every analysed position has its point (${JSON.stringify(graph.points)})`);
  check(graph.hits.every((w) => w >= 24), `the graph's tap targets are wide (${graph.hits.join(",")})`);
  await pressAt(page, await centreOf(page, '#graph rect.hit[data-ply="2"]'), 0);
  await waitFor(page, () => document.body.dataset.view === "2", "a tap on the graph goes to its move", 5000);
  // Presses as long as a player's while the analysis redraws the graph: each one goes.
  const went = [];
  // Where the graph stands, frame by frame, while the presses go on.
  const graphTops = await followTop(page, "#graph");
  for (const ply of [4, 1, 3, 2, 4, 1, 3, 2]) {
    await pressAt(page, await centreOf(page, `#graph rect.hit[data-ply="${ply}"]`));
    await sleep(250);
    went.push(`${ply}:${await page.evaluate(() => document.body.dataset.view)}`);
  }
  check(went.every((w) => w.split(":")[0] === w.split(":")[1]), `every press on the graph during the analysis goes to its move (${went.join(" ")})`);
  // Each press starts a new search of its position: the panels above the
  // graph keep their height, so the graph stays under the pointer.
  const tops = await graphTops();
  check(tops.length === 1, `the graph stays where it is while each press starts a new search (tops ${tops.join(", ")})`);
  if (await page.$eval("#analyse", (b) => b.textContent) === "Stop") await page.click("#analyse");
}

// After one visit the page comes from its service worker: the server is
// stopped, and the page loads, analyses and plays.
async function offline(address, errors) {
  const page = await openPage(errors);
  await page.goto(address);
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts");
  await waitFor(page, async () => Boolean((await navigator.serviceWorker.ready) && navigator.serviceWorker.controller) ||
    (await navigator.serviceWorker.ready, false), "the service worker is installed", 20000).catch(() => {});
  if (!await page.evaluate(() => Boolean(navigator.serviceWorker.controller))) {
    await page.reload();
    await waitFor(page, () => Boolean(navigator.serviceWorker.controller), "the page is in the service worker's hands", 10000);
  }
  stopServer();
  await sleep(500);
  const down = await page.evaluate(() => fetch("index.html?probe", {cache: "no-store"}).then((r) => r.ok).catch(() => false));
  await page.reload();
  const loaded = await waitFor(page, () => document.body.dataset.engine === "ready", "offline, the page and its engine load", 20000);
  check(loaded, `with the server gone (a fetch ${down ? "still answered from the cache" : "failed"}) the page loads`);
  check(await page.evaluate(() => self.crossOriginIsolated), "offline the page is still cross-origin isolated");
  await page.select("#mode", "analysis");
  await page.click("#analyse");
  await waitFor(page, () => document.querySelectorAll("#thinking tbody tr").length > 0, "offline, the analysis runs", 20000);
  await page.click("#analyse");
  await page.select("#mode", "play");
  await page.select("#level", "depth:1");
  await page.select("#time", "move:100");
  await page.click("#new-game");
  await waitFor(page, () => document.body.dataset.plies === "0" && !document.body.dataset.search, "offline, a new game");
  await dragSquare(page, "e2", "e4");
  await waitFor(page, () => document.body.dataset.plies === "2", "offline, the engine answers", 10000);
  await page.screenshot({path: join(screenshots, "offline.png")});
  await page.close();
}

// Seconds since the start, on each part's line: where a slow run spends its time.
const began = Date.now();
const elapsed = () => Math.round((Date.now() - began) / 1000);

async function main() {
  mkdirSync(screenshots, {recursive: true});
  const address = await startServer(port);
  const browser = await launch();
  const errors = [];
  const page = await openPage(errors);
  await page.goto(address);
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts");

  for (const [name, run] of [["settings changed while the engine thinks", bugSettingsWhileThinking],
                             ["Analyse during a game", bugAnalyseDuringGame],
                             ["a Stop at once after Analyse", stopAtOnce],
                             ["the thinking of another position", bugStaleThinking],
                             ["move numbers from 10", bugMoveNumbers],
                             ["coordinates", bugCoordinates],
                             ["the promotion chooser", bugPromotionDismissed],
                             ["a bad FEN", bugFenMessages],
                             ["a FEN typed while the engine analyses", bugFenWhileAnalysing],
                             ["words about a position no longer on view", bugStaleWords],
                             ["looking back in a game", bugLookingBackInAGame],
                             ["level and time while the engine thinks", bugLevelWhileThinking],
                             ["the buttons under the board", buttonsStayPut],
                             ["fast steps while analysing", bugFastSteps],
                             ["nothing to analyse", bugNothingToAnalyse]]) {
    if (only && !only.test(name)) continue;
    console.log(`- ${name} (at ${elapsed()} s)`);
    try {
      await run(page, address);
    } catch (error) {
      check(false, `${name} ran through (${error.message})`);
    }
  }
  if (!only || only.test("mate distance")) {
    console.log(`- the mate distance of the line (at ${elapsed()} s)`);
    await bugMateDistance(browser, address, errors);
  }
  await page.screenshot({path: join(screenshots, "player-bugs.png")});

  for (const [name, run] of [["keyboard, typed moves, screen readers", keyboardAndTypedMoves],
                             ["readable thinking, arrow, bar, engine lines", readableThinking],
                             ["the graph", graphScale],
                             ["play: controls per mode, hint, hidden line, premove, sounds", playFeatures],
                             ["the dark theme", darkTheme]]) {
    if (only && !only.test(name)) continue;
    console.log(`- ${name} (at ${elapsed()} s)`);
    try {
      await run(page, address);
    } catch (error) {
      check(false, `${name} ran through (${error.message})`);
    }
  }
  const ready = await page.evaluate(() => Number(document.body.dataset.readyMilliseconds));
  console.log(`  navigation to engine ready: ${ready} ms`);
  for (const [name, run] of [["a timed game and its flag fall", flagFall], ["the phone", phoneLayout],
                             ["offline", offline]]) {
    if (only && !only.test(name)) continue;
    console.log(`- ${name} (at ${elapsed()} s)`);
    try {
      await run(address, errors);
    } catch (error) {
      check(false, `${name} ran through (${error.message})`);
    }
  }
  check(errors.length === 0, `no error in the browser console${errors.length ? ": " + errors.join(" | ") : ""}`);
}

try {
  await main();
} catch (error) {
  check(false, `the test ran through (${error.stack || error})`);
}
clearTimeout(deadline);
console.log(failures.length ? `FAIL player: ${failures.length} check(s) failed` : "PASS player");
await finish(failures.length ? 1 : 0);
