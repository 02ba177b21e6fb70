// board-test.mjs - the analysis board as players of the big free sites know
// it, in headless Chromium at the desktop and phone sizes: variations in the
// move tree (made, stepped through, promoted, deleted, read and written as
// PGN), a game that looking back never changes, the link to share, the
// arrows and circles drawn, training on one's own mistakes, and the play
// page's resign, draw offer, own time control and clocks read out.
//   node web/test/board-test.mjs      (SHOTS=folder: screenshots go there too)
// Prints ok / NOT OK lines and PASS or FAIL; exits non-zero on any failure.
import {mkdirSync} from "node:fs";
import {join} from "node:path";
import {Chess} from "chess.js";
import {check, clickSquare, dragSquare, failures, squareCentre, finish, launch, openPage, playedMoves, screenshots, startServer, throttle,
        waitFor} from "./browser-common.mjs";

const port = 24000 + (process.pid % 2000);
const only = process.env.BOARD_ONLY ? new RegExp(process.env.BOARD_ONLY) : null;
const seconds = 300 * Math.max(1, throttle / 2);
const deadline = setTimeout(() => {
  console.log(`FAIL board: the test ran out of its ${seconds} s`);
  finish(1);
}, seconds * 1000);
const shotFolders = [screenshots, ...(process.env.SHOTS ? [process.env.SHOTS] : [])];
for (const folder of shotFolders) mkdirSync(folder, {recursive: true});
// name-desktop.png or name-phone.png, as the page is laid out.
async function shoot(page, name) {
  const size = page.viewport().width < 600 ? "phone" : "desktop";
  for (const folder of shotFolders) await page.screenshot({path: join(folder, `${name}-${size}.png`)});
}

const Phone = {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
const body = (page) => page.evaluate(() => ({...document.body.dataset}));
const variationText = (page) => page.$$eval("#moves li.variations", (rows) => rows.map((row) => row.textContent.replace(/(\d[.…])(?=\S)/g, "$1 ").replace(/\s+/g, " ").trim()));

async function newGame(page, mode, colour = "w") {
  if (await page.$eval("#analyse", (b) => b.textContent === "Stop" && b.offsetParent !== null)) await page.click("#analyse");
  await page.select("#mode", mode);
  if (mode === "play") await page.select("#colour", colour);
  await page.click("#new-game");
  await waitFor(page, () => document.body.dataset.plies === "0" && !document.body.dataset.search, "a new game");
}

// A move typed in, waited for on the page: the path on view ends with it.
async function typeMove(page, san, uci) {
  await page.type("#move-input", san);
  await page.keyboard.press("Enter");
  return waitFor(page, (uci) => document.body.dataset.path.endsWith(uci), `${san} is played`, 5000, uci);
}

async function key(page, name, wanted) {
  await page.focus("#moves");
  await page.keyboard.press(name);
  return waitFor(page, (wanted) => document.body.dataset.path === wanted, `${name} goes to ${wanted || "the start"}`, 5000, wanted);
}

const Italian = ["e2e4", "e7e5", "g1f3", "b8c6", "f1c4"];

// ---------------------------------------------------------------------------

async function moveTree(page) {
  await newGame(page, "analysis");
  for (const [san, uci] of [["e4", "e2e4"], ["e5", "e7e5"], ["Nf3", "g1f3"], ["Nc6", "b8c6"], ["Bc4", "f1c4"]]) await typeMove(page, san, uci);
  check(JSON.stringify(await playedMoves(page)) === JSON.stringify(Italian), "five moves make the main line");
  // Back one move and another move there: a variation, the main line whole.
  await key(page, "ArrowLeft", Italian.slice(0, 4).join(" "));
  await dragSquare(page, "d2", "d4");
  await waitFor(page, () => document.body.dataset.line === "variation", "a move made away from the end starts a variation", 5000);
  let seen = await body(page);
  check(seen.path === [...Italian.slice(0, 4), "d2d4"].join(" ") && seen.plies === "5",
        `the variation is on view and the main line keeps its five moves (path "${seen.path}", plies ${seen.plies})`);
  check(JSON.stringify(await playedMoves(page)) === JSON.stringify(Italian), "the move list's main line is unchanged");
  await typeMove(page, "exd4", "e5d4");
  let rows = await variationText(page);
  check(rows.length === 1 && /^\(3\. d4 exd4\)$/.test(rows[0]), `the variation stands in brackets after the move it replaces (${JSON.stringify(rows)})`);
  const indent = await page.$eval("#moves li.variations", (row) => parseFloat(getComputedStyle(row).paddingLeft) + parseFloat(getComputedStyle(row).marginLeft));
  check(indent > 10, `and indented (${indent} px)`);
  // A variation inside the variation, one further in.
  await key(page, "ArrowLeft", [...Italian.slice(0, 4), "d2d4"].join(" "));
  await typeMove(page, "Nxd4", "c6d4");
  rows = await variationText(page);
  check(rows.length === 1 && /3\. d4 exd4 \(3… Nxd4\)/.test(rows[0]), `a variation in a variation is bracketed inside it (${JSON.stringify(rows)})`);
  // ← → along the line, ↑ ↓ between the moves tried in one position.
  await key(page, "ArrowLeft", [...Italian.slice(0, 4), "d2d4"].join(" "));
  await key(page, "ArrowRight", [...Italian.slice(0, 4), "d2d4", "e5d4"].join(" "));
  await key(page, "ArrowDown", [...Italian.slice(0, 4), "d2d4", "c6d4"].join(" "));
  await key(page, "ArrowUp", [...Italian.slice(0, 4), "d2d4", "e5d4"].join(" "));
  await key(page, "ArrowLeft", [...Italian.slice(0, 4), "d2d4"].join(" "));
  await key(page, "ArrowUp", Italian.join(" "));
  check((await body(page)).line === "main", "up from the variation's first move is the main line's move");
  await key(page, "ArrowDown", [...Italian.slice(0, 4), "d2d4"].join(" "));
  // A click on a variation's move goes there.
  await page.evaluate(() => [...document.querySelectorAll("#moves .move.var")].find((m) => m.textContent === "exd4").click());
  await waitFor(page, () => document.body.dataset.path.endsWith("d2d4 e5d4"), "a click on a variation's move goes there", 5000);
  await page.$eval("#moves", (list) => list.scrollIntoView({block: "center"}));
  await shoot(page, "tree");

  // Promoted, the variation is the main line, the old one its variation.
  check(!await page.$eval("#variation-buttons", (b) => b.hidden), "in a variation the promote and delete buttons show");
  await page.click("#promote-variation");
  await waitFor(page, () => document.body.dataset.line === "main", "the promoted variation is the main line", 5000);
  const promoted = await playedMoves(page);
  check(JSON.stringify(promoted) === JSON.stringify([...Italian.slice(0, 4), "d2d4", "e5d4"]),
        `the main line now goes 3. d4 exd4 (${promoted.join(" ")})`);
  rows = await variationText(page);
  check(rows.length === 2 && rows.some((row) => /^\(3\. Bc4\)$/.test(row)), `and 3. Bc4 is a variation (${JSON.stringify(rows)})`);
  // Deleted, a variation goes with its moves, and the view goes to the move before it.
  await page.evaluate(() => [...document.querySelectorAll("#moves .move.var")].find((m) => m.textContent === "Bc4").click());
  await waitFor(page, () => document.body.dataset.line === "variation", "the click goes into the variation", 5000);
  await page.click("#delete-variation");
  await waitFor(page, () => document.querySelectorAll("#moves li.variations").length === 1, "the variation is deleted", 5000);
  seen = await body(page);
  check(seen.path === Italian.slice(0, 4).join(" ") && seen.line === "main", `the view goes to the move before it (${seen.path})`);
  check(await page.$eval("#variation-buttons", (b) => b.hidden), "on the main line the buttons hide");

  // Export: the variations in brackets, the main line first.
  await page.click("#copy-pgn");
  const pgn = await page.$eval("#export", (box) => box.value);
  check(/3\. d4 exd4 \(3\.\.\. Nxd4\) \*/.test(pgn.replace(/\s+/g, " ")), `the PGN written keeps the variation (${pgn.replace(/\s+/g, " ").slice(-60)})`);
  const replayed = new Chess();
  replayed.loadPgn(pgn);
  check(replayed.history().join(" ") === "e4 e5 Nf3 Nc6 d4 exd4", `chess.js reads the main line of it (${replayed.history().join(" ")})`);
}

// PGN in and out keeps variations, comments and NAGs; the review and the
// graph follow the main line.
async function pgnVariations(page) {
  await newGame(page, "analysis");
  const text = '[Event "Tree"]\n\n1. e4 {King\'s pawn} e5 (1... c5 $1 2. Nf3 {Sicilian} (2. c3)) 2. Nf3 $14 Nc6 3. Bb5 a6 *';
  await page.$eval("#import-panel", (panel) => { panel.open = true; });
  await page.$eval("#pgn-input", (area, text) => { area.value = text; }, text);
  await page.click("#import-pgn");
  await waitFor(page, () => document.body.dataset.plies === "6", "the game with variations is imported", 5000);
  const rows = await variationText(page);
  check(rows.length === 1 && /1… c5! 2\. Nf3 \(2\. c3\)/.test(rows[0]), `the imported variations show in the list (${JSON.stringify(rows)})`);
  await page.click("#copy-pgn");
  const out = (await page.$eval("#export", (box) => box.value)).replace(/\s+/g, " ");
  for (const part of ["{King's pawn}", "(1... c5! 2. Nf3 {Sicilian} (2. c3))", "2. Nf3 $14"]) {
    check(out.includes(part), `the PGN written keeps ${part}`);
  }
  // The tree is kept with the game: a reload shows its variations again.
  await page.reload();
  await waitFor(page, () => document.body.dataset.engine === "ready" && document.querySelector("#moves li.variations"), "the page reloads with the tree", 20000);
  check(JSON.stringify(await variationText(page)) === JSON.stringify(rows), `after a reload the variations are there (${JSON.stringify(await variationText(page))})`);
  const graph = await page.$$eval("#graph circle[data-ply]", (points) => points.length);
  check(graph === 6, `the graph follows the main line's six moves (${graph} points)`);
  // Into the variation, then Review: it reviews the main line.
  await page.evaluate(() => [...document.querySelectorAll("#moves .move.var")].find((m) => m.textContent.startsWith("c5")).click());
  await waitFor(page, () => document.body.dataset.line === "variation", "into the imported variation", 5000);
  await page.select("#review-time", "0.2");
  await page.click("#review");
  await waitFor(page, () => document.body.dataset.review === "done" || /done|found|reviewed/i.test(document.querySelector("#review-status").textContent),
                "the review ends", 30000);
  const reviewed = await page.evaluate(() => ({marks: document.querySelectorAll("#graph circle.known").length, line: document.body.dataset.line}));
  check(reviewed.marks === 6, `the review scores the main line's positions, shown on the graph (${reviewed.marks} of 6)`);
}

// In a game, looking back never changes it: a move made there is not
// played, and the board goes back to the game as it stands.
async function lookingBackInPlay(page) {
  await page.select("#level", "depth:1");
  await page.select("#time", "move:100");
  await newGame(page, "play", "w");
  await dragSquare(page, "e2", "e4");
  await waitFor(page, () => document.body.dataset.plies === "2" && !document.body.dataset.search, "the engine answers 1. e4", 15000);
  const before = await playedMoves(page);
  await key(page, "ArrowLeft", "e2e4");
  await key(page, "ArrowLeft", "");
  await dragSquare(page, "d2", "d4");
  await waitFor(page, () => document.body.dataset.view === "2", "the board goes back to the game as it stands", 5000);
  const after = await playedMoves(page);
  check(JSON.stringify(after) === JSON.stringify(before) && (await body(page)).plies === "2",
        `a move made while looking back is not played (${before.join(" ")} -> ${after.join(" ")})`);
  await dragSquare(page, "d2", "d4");
  await waitFor(page, () => document.body.dataset.plies === "4" || (document.body.dataset.plies === "3" && document.body.dataset.search === "play"),
                "at the end the move is played", 15000);
  check((await playedMoves(page))[2] === "d2d4", "at the game's end the same move is played");
}

// A fresh profile at a size, its console errors collected.
async function freshPage(browser, viewport, errors) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(error.message));
  await page.setViewport(viewport);
  return page;
}

const shownGame = (page) => page.evaluate(() => ({
  moves: [...document.querySelectorAll("#moves [data-uci]")].map((m) => m.dataset.uci),
  marks: [...document.querySelectorAll("#moves [data-mark]")].map((m) => `${m.dataset.ply}:${m.dataset.mark}`),
  view: document.body.dataset.view, fen: document.querySelector("#fen").value, mode: document.body.dataset.mode,
  review: document.body.dataset.review || ""}));

// The link to share, opened in a fresh profile on the desktop and on the
// phone: the same position, the same game and move on view, the review's marks.
async function shareLink(page, address, browser, errors) {
  await newGame(page, "analysis");
  const fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  await page.click("#fen", {clickCount: 3});
  await page.type("#fen", fen);
  await page.click("#set-fen");
  await waitFor(page, (fen) => document.querySelector("#fen").value === fen, "the position is set up", 5000, fen);
  await page.click("#copy-link");
  await waitFor(page, () => /#fen=/.test(document.querySelector("#export").value), "Copy link gives the position's link", 5000);
  const positionAddress = await page.$eval("#export", (box) => box.value);
  check(positionAddress === `${address}#fen=${fen.split(" ").join("_")}` && (await page.evaluate(() => location.hash)).startsWith("#fen="),
        `the position's link is in the address bar and shown (${positionAddress})`);

  // A game with a blunder, reviewed, the view on its fourth move.
  const text = '[White "A"]\n[Black "B"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0';
  await page.$eval("#import-panel", (panel) => { panel.open = true; });
  await page.$eval("#pgn-input", (area, text) => { area.value = text; }, text);
  await page.click("#import-pgn");
  await waitFor(page, () => document.body.dataset.plies === "7", "the game is imported", 5000);
  await page.select("#review-time", "0.2");
  await page.click("#review");
  await waitFor(page, () => document.body.dataset.review === "done", "the review ends", 30000);
  await page.click('#moves [data-ply="4"]');
  await waitFor(page, () => document.body.dataset.view === "4", "the view on 2… Nc6", 5000);
  const shared = await shownGame(page);
  await page.click("#copy-link");
  await waitFor(page, () => /#game=/.test(document.querySelector("#export").value), "Copy link gives the game's link", 5000);
  const gameAddress = await page.$eval("#export", (box) => box.value);
  check(gameAddress.length < 2000, `the game's link is short enough for a chat message (${gameAddress.length} characters)`);
  check(shared.marks.length > 0, `the game shared has review marks (${shared.marks.join(" ")})`);
  for (const [size, viewport] of [["desktop", {width: 1280, height: 900}], ["phone", Phone]]) {
    for (const [what, link, wanted] of [["position", positionAddress, {fen}], ["game", gameAddress, shared]]) {
      const fresh = await freshPage(browser, viewport, errors);
      await fresh.goto(link);
      await waitFor(fresh, () => document.body.dataset.engine === "ready" && document.body.dataset.linkOpened, `the ${what} link opens (${size})`);
      const seen = await shownGame(fresh);
      if (what === "position") check(seen.fen === fen && seen.mode === "analysis" && seen.moves.length === 0,
                                     `${size}, fresh profile: the link opens the position in an analysis (${seen.fen})`);
      else {
        check(JSON.stringify(seen.moves) === JSON.stringify(wanted.moves) && seen.view === wanted.view,
              `${size}, fresh profile: the link opens the game on the move shared (view ${seen.view}, ${seen.moves.length} moves)`);
        check(JSON.stringify(seen.marks) === JSON.stringify(wanted.marks) && seen.review === "done",
              `${size}, fresh profile: with the review's marks (${seen.marks.join(" ")}; review "${seen.review}")`);
      }
      check(await fresh.evaluate(() => location.hash) === "", `${size}: once opened, the address loses its fragment (a reload keeps what follows)`);
      await fresh.browserContext().close();
    }
  }
  // A link cut short says so.
  const broken = await freshPage(browser, {width: 1280, height: 900}, errors);
  await broken.goto(gameAddress.slice(0, gameAddress.length - 40));
  await waitFor(broken, () => document.body.dataset.engine === "ready" && document.body.dataset.linkOpened, "a broken link is read");
  const said = await broken.$eval("#setup-message", (m) => m.textContent);
  check(/damaged|cannot be read/.test(said), `a link cut short is named as such (${said})`);
  await broken.browserContext().close();
}

const shapesShown = (page) => page.$$eval("#board svg .shape:not(.drawing)", (shapes) =>
  shapes.map((s) => `${[...s.classList].find((c) => ["green", "red", "blue", "yellow"].includes(c))}:${s.dataset.orig}${s.dataset.dest || ""}`).sort());

// A right-button drag (or click, to the same square) with keys held.
async function rightDrag(page, from, to, keys = []) {
  const a = await squareCentre(page, from), b = await squareCentre(page, to);
  for (const name of keys) await page.keyboard.down(name);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down({button: "right"});
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, {steps: 3});
  await page.mouse.move(b.x, b.y, {steps: 3});
  await page.mouse.up({button: "right"});
  for (const name of keys) await page.keyboard.up(name);
}

// Arrows and circles drawn on a position: four colours by the keys held,
// kept on the position, written and read as [%cal] and [%csl].
async function drawnShapes(page) {
  await newGame(page, "analysis");
  await typeMove(page, "e4", "e2e4");
  const drawn = [["d2", "d4", [], "green:d2d4"], ["g1", "f3", ["Shift"], "red:g1f3"], ["b1", "c3", ["Alt"], "blue:b1c3"],
                 ["f1", "c4", ["Shift", "Alt"], "yellow:f1c4"], ["d5", "d5", [], "green:d5"], ["e5", "e5", ["Shift"], "red:e5"]];
  for (const [from, to, keys, wanted] of drawn) {
    await rightDrag(page, from, to, keys);
    await waitFor(page, (wanted) => [...document.querySelectorAll("#board svg .shape:not(.drawing)")].some((s) =>
      s.classList.contains(wanted.split(":")[0]) && `${s.dataset.orig}${s.dataset.dest || ""}` === wanted.split(":")[1]),
      `the right button draws ${wanted} (keys: ${keys.join("+") || "none"})`, 5000, wanted);
  }
  const all = drawn.map((d) => d[3]).sort();
  check(JSON.stringify(await shapesShown(page)) === JSON.stringify(all), `six shapes on the position (${(await shapesShown(page)).join(" ")})`);
  check(!await page.$("#board .square.selected"), "drawing picks no piece up");
  await shoot(page, "arrows");
  // The same shape again takes it away.
  await rightDrag(page, "e5", "e5", ["Shift"]);
  await waitFor(page, () => !document.querySelector('#board svg .shape.circle[data-orig="e5"]'), "the same circle again takes it away", 5000);
  // Kept on their position: another position has none, and they come back.
  await key(page, "ArrowLeft", "");
  check((await shapesShown(page)).length === 0, "the start position has none of them");
  await key(page, "ArrowRight", "e2e4");
  check((await shapesShown(page)).length === 5, `back on 1. e4 they are there again (${(await shapesShown(page)).join(" ")})`);
  await page.click("#copy-pgn");
  const pgn = (await page.$eval("#export", (box) => box.value)).replace(/\s+/g, " ");
  check(/1\. e4 \{\[%csl Gd5\] \[%cal Gd2d4,Rg1f3,Bb1c3,Yf1c4\]\}/.test(pgn), `the PGN keeps them as [%csl] and [%cal] (${pgn.slice(-80)})`);
  // Read in, a PGN's shapes are drawn.
  await page.$eval("#import-panel", (panel) => { panel.open = true; });
  await page.$eval("#pgn-input", (area) => { area.value = "1. e4 e5 { [%cal Rg1f3] [%csl Bf7] } 2. Nf3 *"; });
  await page.click("#import-pgn");
  await waitFor(page, () => document.body.dataset.plies === "3", "the game with shapes is imported", 5000);
  await key(page, "Home", "");
  await key(page, "ArrowRight", "e2e4");
  await key(page, "ArrowRight", "e2e4 e7e5");
  check(JSON.stringify(await shapesShown(page)) === JSON.stringify(["blue:f7", "red:g1f3"]), `an imported PGN's shapes are drawn (${(await shapesShown(page)).join(" ")})`);
}

// On the phone the Draw button makes taps draw, in the colour chosen.
async function phoneShapes(browser, address, errors) {
  const page = await openPage(errors);
  await page.setViewport(Phone);
  await page.goto(address);
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts on the phone");
  await newGame(page, "analysis");
  await page.tap("#draw");
  await waitFor(page, () => document.querySelector("#draw").getAttribute("aria-pressed") === "true" &&
                !document.querySelector("#draw-brush-label").hidden, "Draw is on, the colour offered", 5000);
  const tap = async (square) => {
    const {x, y} = await squareCentre(page, square);
    await page.touchscreen.tap(x, y);
  };
  await tap("e2");
  await tap("e4");
  await waitFor(page, () => document.querySelector('#board svg .shape.arrow.green[data-orig="e2"][data-dest="e4"]'), "two taps draw an arrow", 5000);
  await page.select("#draw-brush", "red");
  await tap("d5");
  await tap("d5");
  await waitFor(page, () => document.querySelector('#board svg .shape.circle.red[data-orig="d5"]'), "two taps on one square draw a circle, in red", 5000);
  check((await body(page)).plies === "0", "while drawing, taps move no piece");
  await shoot(page, "arrows");
  await page.tap("#draw");
  await tap("e2");
  await tap("e4");
  await waitFor(page, () => document.body.dataset.plies === "1", "with Draw off taps move again", 5000);
  await page.close();
}

// Learning from one's mistakes after a review: Black's blunder in a quick
// mate is the position to solve; the game's move and a bad one are refused
// with the engine's reply, a hint names the piece, the engine's move is
// found, the review's why follows, and the progress counts it.
async function trainingMode(page) {
  await newGame(page, "analysis");
  const text = "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0";
  await page.$eval("#import-panel", (panel) => { panel.open = true; });
  await page.$eval("#pgn-input", (area, text) => { area.value = text; }, text);
  await page.click("#import-pgn");
  await waitFor(page, () => document.body.dataset.plies === "7", "the game is imported", 5000);
  check(await page.$eval("#training", (panel) => panel.hidden), "before a review there is nothing to train");
  await page.select("#review-time", "0.2");
  await page.click("#review");
  await waitFor(page, () => document.body.dataset.review === "done" && !document.querySelector("#training").hidden, "the review ends, training on offer", 30000);
  const offered = await page.evaluate(() => [document.querySelector("#train-w").textContent, document.querySelector("#train-b").textContent]);
  check(/\(0\)/.test(offered[0]) && /\(1\)/.test(offered[1]), `White has nothing to learn here, Black one position (${offered.join(", ")})`);
  const best = await page.$eval('#review-marks li[data-ply="5"] [data-best]', (b) => b.textContent.trim());
  await page.click("#train-b");
  await waitFor(page, () => document.body.dataset.training === "open", "training starts", 5000);
  const chess = new Chess();
  for (const san of ["e4", "e5", "Qh5", "Nc6", "Bc4"]) chess.move(san);
  let seen = await page.evaluate(() => ({fen: document.querySelector("#fen").value, text: document.querySelector("#train-text").textContent,
                                         progress: document.querySelector("#train-progress").textContent}));
  check(seen.fen === chess.fen() && seen.text === "Find a better move for Black than Nf6." && seen.progress === "0 of 1 found",
        `the board is set before the blunder, with the task and the progress (${JSON.stringify(seen)})`);
  const judged = (pattern, what) => waitFor(page, (pattern) => document.body.dataset.training !== "judging" &&
    new RegExp(pattern).test(document.querySelector("#train-text").textContent), what, 20000, pattern);
  await dragSquare(page, "g8", "f6");
  await judged("move of the game", "the game's own move is refused");
  await dragSquare(page, "a7", "a6");
  await judged("not enough.*Qxf7#", "a bad move is refused with the engine's reply, mate");
  check(await page.$('#board .arrow.reply[data-from="h5"][data-to="f7"]') !== null, "the engine's reply is drawn on the board");
  check((await body(page)).plies === "7" && (await playedMoves(page)).length === 7, "a move tried is not played in the game");
  await page.click("#train-hint-button");
  const hint = await page.$eval("#train-hint", (h) => h.textContent);
  check(/^Move your (pawn|knight|bishop|rook|queen|king) on [a-h][1-8]\.$/.test(hint), `a hint names the piece to move (${hint})`);
  const move = new Chess(chess.fen()).move(best);
  await dragSquare(page, move.from, move.to);
  await judged(`${best.replace(/[+]/g, "\\+")} is the engine's move`, `the engine's move ${best} is found`);
  await waitFor(page, () => document.body.dataset.training === "solved" && document.querySelector("#train-progress").textContent === "1 of 1 found",
                "the progress counts it", 5000);
  await waitFor(page, () => /Why Nf6 is a blunder/.test(document.querySelector("#train-why h3")?.textContent || "") &&
                /mate/.test(document.querySelector("#train-why .why-text")?.textContent || ""), "the review's why of the blunder (a mate allowed) follows under the task", 30000);
  if (page.viewport().width < 600) await page.$eval("#train-task", (task) => task.scrollIntoView({block: "start"}));
  await shoot(page, "training");
  await page.click("#train-next");
  await waitFor(page, () => document.body.dataset.training === "done" && /All done: 1 of 1 found/.test(document.querySelector("#train-text").textContent),
                "after the last position, all done", 5000);
  await page.click("#train-stop");
  await waitFor(page, () => document.body.dataset.training === "", "training stops", 5000);
  // Shown, a solution counts as not found.
  await page.click("#train-b");
  await waitFor(page, () => document.body.dataset.training === "open", "training again", 5000);
  await page.click("#train-solution");
  await waitFor(page, () => document.body.dataset.training === "solved", "the solution is shown", 5000);
  seen = await page.evaluate(() => [document.querySelector("#train-text").textContent, document.querySelector("#train-progress").textContent]);
  check(seen[0] === `The engine's move was ${best}.` && seen[1] === "0 of 1 found", `the solution shown is not found (${seen.join(" / ")})`);
  // Another game ends the training of this one.
  await page.click("#new-game");
  await waitFor(page, () => document.body.dataset.training === "" && document.querySelector("#training").hidden,
                "a new game ends the training", 5000);
}

async function phoneTraining(browser, address, errors) {
  const page = await openPage(errors);
  await page.setViewport(Phone);
  await page.goto(address);
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts on the phone");
  await trainingMode(page);
  await page.close();
}

// Play: resign, a draw offered (declined in the opening, taken in a level
// ending), an own time control, and the clock read out at its moments.
async function playBasics(page) {
  await page.select("#level", "depth:1");
  await page.select("#time", "move:100");
  await newGame(page, "play", "w");
  await dragSquare(page, "e2", "e4");
  await waitFor(page, () => document.body.dataset.plies === "2" && !document.body.dataset.search, "the engine answers", 15000);
  await page.click("#offer-draw");
  await waitFor(page, () => /declines the draw/.test(document.querySelector("#game-status").textContent), "in the opening the draw is declined", 5000);
  check((await body(page)).plies === "2" && !(await page.$eval("#game-status", (s) => s.dataset.result)), "and the game goes on");
  await page.click("#resign");
  await waitFor(page, () => document.querySelector("#game-status").dataset.result === "0-1", "Resign ends the game", 5000);
  let seen = await page.evaluate(() => ({status: document.querySelector("#game-status").textContent, movable: document.body.dataset.movable,
                                         resign: document.querySelector("#resign").disabled}));
  check(/White resigns: Black wins/.test(seen.status) && seen.movable === "" && seen.resign,
        `resigned, Black wins and nothing moves (${JSON.stringify(seen)})`);
  await page.click("#copy-pgn");
  check(/\[Result "0-1"\]/.test(await page.$eval("#export", (b) => b.value)), "the PGN gives the result 0-1");
  // A level ending past the opening: the draw is taken.
  await newGame(page, "play", "w");
  await page.click("#fen", {clickCount: 3});
  await page.type("#fen", "1r2k3/8/8/8/8/8/8/4K1R1 w - - 0 40");
  await page.click("#set-fen");
  await waitFor(page, () => document.querySelector("#fen").value.startsWith("1r2k3/"), "the ending is set up", 5000);
  await dragSquare(page, "g1", "g2");
  await waitFor(page, () => document.body.dataset.plies === "2" && !document.body.dataset.search, "the engine answers in the ending", 15000);
  await page.click("#offer-draw");
  const said = await page.evaluate(() => document.querySelector("#score").textContent);
  await waitFor(page, () => document.querySelector("#game-status").dataset.result === "1/2-1/2", `in a level ending the draw is taken (score ${said})`, 5000);
  check(/Draw agreed/.test(await page.$eval("#game-status", (s) => s.textContent)), "the status says Draw agreed");

  // An own time control: a quarter of a minute each and no increment, read out at 10 s.
  await page.select("#time", "custom");
  await waitFor(page, () => !document.querySelector("#custom-time").hidden, "Custom… opens the minutes and increment", 5000);
  await page.$eval("#custom-minutes", (input) => { input.value = "0.25"; });
  await page.$eval("#custom-increment", (input) => { input.value = "0"; });
  await page.click("#custom-set");
  await waitFor(page, () => document.querySelector("#time").value === "0.25+0" && document.querySelector("#custom-time").hidden, "the own time control is chosen", 5000);
  await newGame(page, "play", "w");
  seen = await page.evaluate(() => [document.querySelector("#clock-bottom").textContent, document.querySelector("#time").selectedOptions[0].textContent]);
  check(seen[0] === "White 0:15" && /own/.test(seen[1]), `the clocks start at 15 s (${seen.join(", ")})`);
  await page.evaluate(() => {
    window.clockWords = [];
    new MutationObserver(() => window.clockWords.push(document.querySelector("#clock-said").textContent))
      .observe(document.querySelector("#clock-said"), {childList: true, characterData: true, subtree: true});
  });
  await dragSquare(page, "e2", "e4");
  await waitFor(page, () => document.body.dataset.plies === "2", "the engine answers on the clock", 15000);
  await waitFor(page, () => window.clockWords.includes("White: 10 seconds left"), "White's clock is read out at 10 seconds", 15000);
  const words = await page.evaluate(() => window.clockWords);
  check(words.length <= 3 && words.every((w) => /^(White|Black): (\d+ seconds|1 minute|\d+ minutes) left$/.test(w)),
        `the clock is read out at its moments only, not each tick (${JSON.stringify(words)})`);
  await page.click("#resign");
  await page.select("#time", "move:100");
}

async function importText(page, text) {
  await page.$eval("#import-panel", (panel) => { panel.open = true; });
  await page.$eval("#pgn-input", (area, text) => { area.value = text; }, text);
  await page.click("#import-pgn");
}

const KingsIndian = "1. d4 Nf6 2. c4 g6 3. Nc3 Bg7 4. e4 d6 5. Nf3 O-O 6. Be2 e5 7. O-O Nc6 *";
const KingsIndianMoves = "d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6 g1f3 e8g8 f1e2 e7e5 e1g1 b8c6";
const LongName = "E97 King's Indian: orthodox, Aronin-Taimanov variation (Yugoslav attack / Mar del Plata variation)";

// The faults a player found, each checked where it showed.
async function faults(page) {
  // Hidden thinking hides the verdict: the bar, the score line, the graph.
  await page.select("#level", "depth:9");
  await page.select("#time", "move:2000");
  await newGame(page, "play", "w");
  if (await page.$eval("#show-line", (box) => box.checked)) await page.click("#show-line");
  await dragSquare(page, "e2", "e4");
  await waitFor(page, () => document.body.dataset.search === "play" && document.querySelector("#thinking-summary").textContent.includes("depth"),
                "the engine thinks, its line hidden", 10000);
  let seen = await page.evaluate(() => ({bar: document.querySelector("#eval-bar").classList.contains("verdict-hidden"),
    score: document.querySelector("#score").textContent, known: document.querySelectorAll("#graph circle.known").length}));
  check(seen.bar && seen.score === "" && seen.known === 0, `with the thinking hidden, no bar, score or graph gives the verdict (${JSON.stringify(seen)})`);
  await page.click("#show-line");
  await waitFor(page, () => !document.querySelector("#eval-bar").classList.contains("verdict-hidden") && document.querySelector("#score").textContent,
                "shown again, the verdict is there", 10000);
  await page.click("#resign");
  await page.select("#level", "depth:1");
  await page.select("#time", "move:100");

  // With three lines the figures never name a "new best" (a move that
  // improves is any line's), and their time is in tenths, not "0 s".
  await newGame(page, "analysis");
  await page.select("#multipv", "3");
  await page.evaluate(() => {
    window.figures = [];
    new MutationObserver(() => window.figures.push(document.querySelector("#thinking-summary").textContent))
      .observe(document.querySelector("#thinking-summary"), {childList: true, characterData: true, subtree: true});
  });
  await page.click("#analyse");
  await waitFor(page, () => Number(/depth (\d+)/.exec(document.querySelector("#thinking-summary").textContent)?.[1] || 0) >= 9,
                "the analysis of three lines reaches depth 9", 30000);
  await page.click("#analyse");
  const figures = await page.evaluate(() => window.figures.filter((f) => f.startsWith("analysing")));
  check(figures.length > 3 && !figures.some((f) => /new best/.test(f)), `with three lines no "new best" is named (${figures.length} figures, e.g. "${figures[figures.length - 1]}")`);
  const counted = figures.filter((f) => /nodes/.test(f));
  check(counted.length > 0 && counted.every((f) => /· (\d\.\d|\d\d+) s$/.test(f) && !(/\d M nodes(?!\/)/.test(f) && /· 0\.0 s$/.test(f))),
        `the time is the search's, in tenths under ten seconds, never 0 beside millions of nodes (${[...counted.filter((f) => !/· (\d\.\d|\d\d+) s$/.test(f) || /\d M nodes(?!\/)/.test(f) && /· 0\.0 s$/.test(f)), ...counted].slice(0, 2).join(" | ")})`);
  await waitFor(page, () => !document.body.dataset.search, "the analysis stops", 5000);

  // The status is read whole with a long opening's name, and a FEN set up says so.
  await newGame(page, "analysis");
  await importText(page, KingsIndian);
  await waitFor(page, () => document.body.dataset.plies === "14", "the King's Indian is imported", 5000);
  await key(page, "End", KingsIndianMoves);
  await waitFor(page, (name) => document.querySelector("#game-status").textContent.includes(name), "the status names the long opening", 10000, LongName);
  seen = await page.$eval("#game-status", (s) => ({cut: s.scrollWidth > s.clientWidth + 1 || s.scrollHeight > s.clientHeight + 1,
                                                    style: getComputedStyle(s).textOverflow, text: s.textContent}));
  check(!seen.cut, `the status line is not cut (${seen.text})`);
  await page.click("#fen", {clickCount: 3});
  await page.type("#fen", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  await page.click("#set-fen");
  await waitFor(page, () => document.body.dataset.plies === "0", "the FEN is set up", 5000);
  const status = await page.$eval("#game-status", (s) => s.textContent);
  check(!/New game/.test(status) && /Position set up/.test(status), `after a FEN set up the status says so, not "New game" (${status})`);

  // A FEN is refused alike from the box, a PGN's header and a link.
  for (const [what, fen] of [["castling without rooks", "4k3/8/8/8/8/8/8/4K3 w KQ - 0 1"], ["eleven white pawns", "4k3/8/8/8/PPPPPPPP/PPP5/8/4K3 w - - 0 1"]]) {
    await page.click("#fen", {clickCount: 3});
    await page.type("#fen", fen);
    await page.click("#set-fen");
    await waitFor(page, () => document.querySelector("#setup-message").textContent, `the box refuses ${what}`, 5000);
    const box = await page.$eval("#setup-message", (m) => m.textContent);
    await importText(page, `[SetUp "1"]\n[FEN "${fen}"]\n\n*`);
    await waitFor(page, () => document.querySelector("#import-message").textContent, `the PGN header with ${what} is answered`, 5000);
    const header = await page.$eval("#import-message", (m) => m.textContent);
    check(box.length > 0 && header.includes(box), `${what}: the PGN header is refused with the box's words (${box} | ${header})`);
  }

  // An import over a game in progress can be undone, and the variations it drops are said.
  await newGame(page, "analysis");
  for (const [san, uci] of [["e4", "e2e4"], ["e5", "e7e5"], ["Nf3", "g1f3"]]) await typeMove(page, san, uci);
  await importText(page, "1. e4 e5 2. Nf3 Nf3 *");
  await waitFor(page, () => !document.querySelector("#undo-import").hidden, "an import over a game offers its undo", 5000);
  const message = await page.$eval("#import-message", (m) => m.textContent);
  check(/Undo the import/.test(message) && /Nf3/.test(message), `the message says the game was replaced and what was wrong (${message})`);
  await page.click("#undo-import");
  await waitFor(page, () => document.body.dataset.plies === "3" && document.querySelector("#undo-import").hidden, "Undo brings the game back", 5000);
  check(JSON.stringify(await playedMoves(page)) === JSON.stringify(["e2e4", "e7e5", "g1f3"]), "the game before the import is back, move for move");
  await importText(page, "1. e4 (1. d4 d5 2. Qxh7 Nf6) e5 *");
  await waitFor(page, () => /left out/.test(document.querySelector("#import-message").textContent), "the moves of a variation left out are said", 5000);
  await page.click("#copy-pgn");
  check(/\(1\. d4 d5\) 1\.\.\. e5/.test(await page.$eval("#export", (b) => b.value)), "and the export keeps what was read of it");

  // A long PGN is read in a worker with its progress shown: the page answers.
  const one = (n) => `[Event "Game ${n}"]\n[White "A"]\n[Black "B"]\n[Result "1/2-1/2"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 1/2-1/2\n`;
  const text = Array.from({length: 3000}, (_, n) => one(n + 1)).join("\n");
  await page.$eval("#pgn-input", (area, text) => { area.value = text; }, text);
  await page.evaluate(() => {
    window.beats = {last: performance.now(), longest: 0, progress: []};
    window.beat = setInterval(() => {
      const now = performance.now();
      window.beats.longest = Math.max(window.beats.longest, now - window.beats.last);
      window.beats.last = now;
      const bar = document.querySelector("#import-progress");
      if (!bar.hidden) window.beats.progress.push(bar.value);
    }, 20);
  });
  await page.click("#import-pgn");
  await waitFor(page, () => document.querySelector("#pgn-pick").options.length === 3000 && !document.body.dataset.importing, "the 3000 games are read", 60000);
  const beats = await page.evaluate(() => {
    clearInterval(window.beat);
    return window.beats;
  });
  console.log(`  reading ${(text.length / 1e6).toFixed(2)} MB of PGN (3000 games): the page's longest pause ${Math.round(beats.longest)} ms`);
  check(beats.progress.some((v) => v > 0 && v < 1), `the progress is shown while it reads (${beats.progress.length} looks, up to ${Math.max(0, ...beats.progress).toFixed(2)})`);
  check(beats.longest < 1500 * throttle, `the page answers while the games are read (its longest pause ${Math.round(beats.longest)} ms)`);
}

// On the phone a move chosen in the list brings the board back into view.
async function phoneBoardInView(browser, address, errors) {
  const page = await openPage(errors);
  await page.setViewport(Phone);
  await page.goto(address);
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts on the phone");
  await newGame(page, "analysis");
  await importText(page, KingsIndian);
  await waitFor(page, () => document.body.dataset.plies === "14", "the game is imported on the phone", 5000);
  await page.evaluate(() => window.scrollTo(0, document.querySelector("#moves").getBoundingClientRect().top + window.scrollY - 20));
  const before = await page.$eval("#board", (b) => Math.round(b.getBoundingClientRect().bottom));
  await page.tap('#moves [data-ply="5"]');
  await waitFor(page, () => document.body.dataset.view === "5", "the tap goes to the move", 5000);
  const rect = await page.$eval("#board", (b) => ({top: Math.round(b.getBoundingClientRect().top), bottom: Math.round(b.getBoundingClientRect().bottom),
                                                    height: window.innerHeight, scrollY: Math.round(window.scrollY)}));
  check(before < 0 && rect.top >= 0 && rect.bottom <= rect.height, `the board, off screen before the tap (bottom ${before}), is in view after it (${JSON.stringify(rect)})`);
  await page.close();
}

async function phoneTree(browser, address, errors) {
  const page = await openPage(errors);
  await page.setViewport(Phone);
  await page.goto(address);
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts on the phone");
  await moveTree(page);
  const wide = await page.evaluate(() => document.documentElement.scrollWidth);
  check(wide <= 390, `the phone's page stays 390 px wide with variations (${wide} px)`);
  await page.evaluate(() => window.scrollTo(0, 0));
  await shoot(page, "phone-top");
  await page.close();
}

async function main() {
  const address = await startServer(port);
  const browser = await launch();
  const errors = [];
  const page = await openPage(errors);
  await page.goto(address);
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts");
  for (const [name, run] of [["the move tree", moveTree], ["PGN with variations", pgnVariations],
                             ["looking back in a game", lookingBackInPlay], ["drawn arrows and circles", drawnShapes],
                             ["training", trainingMode], ["play: resign, draw, own time, clocks read out", playBasics],
                             ["the faults found", faults]]) {
    if (only && !only.test(name)) continue;
    console.log(`- ${name}`);
    try {
      await run(page, address);
    } catch (error) {
      check(false, `${name} ran through (${error.message})`);
    }
  }
  for (const [name, run] of [["the tree on the phone", phoneTree], ["shapes drawn on the phone", phoneShapes],
                             ["training on the phone", phoneTraining], ["the board in view on the phone", phoneBoardInView],
                             ["the link to share", (browser, address, errors) => shareLink(page, address, browser, errors)]]) {
    if (only && !only.test(name)) continue;
    console.log(`- ${name}`);
    try {
      await run(browser, address, errors);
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
console.log(failures.length ? `FAIL board: ${failures.length} check(s) failed` : "PASS board");
await finish(failures.length ? 1 : 0);
