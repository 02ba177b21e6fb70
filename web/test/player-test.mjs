// player-test.mjs - the page tried as players try it, in headless Chromium:
// the faults they found (a setting changed while the engine thinks, the
// thinking of an earlier position, a cut move number, no coordinates, a
// promotion that cannot be dismissed, chess.js's words for a bad FEN, a mate
// distance that is not the line's), each judged by chess.js where a rule is
// involved.
//   node web/test/player-test.mjs
// Prints ok / NOT OK lines and PASS or FAIL; exits non-zero on any failure.
import {mkdirSync} from "node:fs";
import {join} from "node:path";
import {Chess, validateFen} from "chess.js";
import {check, clickSquare, dragSquare, failures, finish, launch, openPage, playUci, screenshots, sleep, startServer,
        typeFen, waitFor} from "./browser-common.mjs";

const port = 20000 + (process.pid % 2000);
const deadline = setTimeout(() => {
  console.log("FAIL player: the test ran out of its 300 s");
  finish(1);
}, 300000);

const searching = () => Boolean(document.body.dataset.search ||
  /^thinking|^analysing/.test(document.querySelector("#thinking-summary")?.textContent || ""));

// A level that keeps the engine thinking for seconds, or one that answers at once.
async function setLevel(page, slow) {
  await page.select("#level", slow ? "depth:9" : "depth:1");
  if (await page.$("#movetime")) await page.select("#movetime", slow ? "10000" : "100");
  else await page.select("#time", slow ? "move:10000" : "move:100");
}

async function newGame(page, mode, colour) {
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
  await dragSquare(page, "e7", "e8");
  check(await open(), "a drag opens it again");
  await page.click('.promotion button[data-promotion="q"]');
  await waitFor(page, () => document.body.dataset.plies === "1", "and the choice is played");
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
                             ["the thinking of another position", bugStaleThinking],
                             ["move numbers from 10", bugMoveNumbers],
                             ["coordinates", bugCoordinates],
                             ["the promotion chooser", bugPromotionDismissed],
                             ["a bad FEN", bugFenMessages]]) {
    console.log(`- ${name}`);
    try {
      await run(page, address);
    } catch (error) {
      check(false, `${name} ran through (${error.message})`);
    }
  }
  console.log("- the mate distance of the line");
  await bugMateDistance(browser, address, errors);
  await page.screenshot({path: join(screenshots, "player-bugs.png")});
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
