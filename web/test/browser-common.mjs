// browser-common.mjs - what the browser tests share: the page served by
// serve-web.sh, headless Chromium through puppeteer-core, checks that print
// "ok" or "NOT OK", and the moves a person makes on the board.
import {spawn} from "node:child_process";
import {dirname, join, resolve} from "node:path";
import {fileURLToPath} from "node:url";
import puppeteer from "puppeteer-core";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const screenshots = join(root, "build/wasm/screenshots");
export const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
export const failures = [];
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let server = null;
let browser = null;

export function check(condition, text) {
  if (condition) console.log(`  ok ${text}`);
  else {
    console.log(`  NOT OK ${text}`);
    failures.push(text);
  }
  return condition;
}

export async function finish(code) {
  try {
    if (browser) await browser.close();
  } catch {}
  if (server) server.kill("SIGTERM");
  process.exit(code);
}

export async function startServer(port) {
  server = spawn("bash", [join(root, "scripts/serve-web.sh"), String(port)], {stdio: ["ignore", "pipe", "inherit"]});
  return new Promise((resolveAddress, reject) => {
    let text = "";
    server.stdout.on("data", (chunk) => {
      text += chunk;
      const match = /http:\/\/127\.0\.0\.1:\d+\//.exec(text);
      if (match && /serving /.test(text)) resolveAddress(match[0]);
    });
    server.on("exit", (code) => reject(new Error(`serve-web.sh ended (${code})`)));
  });
}

// Stops and starts the server on the same port: the page must then come
// from its service worker's cache.
export function stopServer() {
  if (server) server.kill("SIGTERM");
  server = null;
}

// BROWSER_THROTTLE=N slows every page's main thread N times (Chromium's CPU
// throttling), as on a slow laptop or a phone: an event that comes late
// shows up on a fast machine too.
export const throttle = Number(process.env.BROWSER_THROTTLE || 1);

export async function throttled(page) {
  if (throttle > 1) await page.emulateCPUThrottling(throttle);
  return page;
}

export async function launch() {
  browser = await puppeteer.launch({executablePath: chromium, headless: true,
                                    args: ["--no-sandbox", "--disable-gpu", "--no-first-run"]});
  if (throttle > 1) console.log(`  every page's CPU throttled ${throttle} times`);
  return browser;
}

// A page whose console errors are collected.
export async function openPage(errors) {
  const page = await browser.newPage();
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(error.message));
  await page.setViewport({width: 1280, height: 900});
  return throttled(page);
}

export async function waitFor(page, predicate, what, timeout = 20000, ...args) {
  try {
    await page.waitForFunction(predicate, {timeout, polling: 20}, ...args);
    return true;
  } catch {
    check(false, `${what} (waited ${timeout} ms)`);
    return false;
  }
}

export async function squareCentre(page, square) {
  await page.$eval("#board", (board) => {
    const rect = board.getBoundingClientRect();
    if (rect.top < 0 || rect.bottom > window.innerHeight) board.scrollIntoView({block: "nearest"});
  });
  const box = await (await page.$(`[data-square="${square}"]`)).boundingBox();
  return {x: box.x + box.width / 2, y: box.y + box.height / 2};
}

export async function clickSquare(page, square) {
  const {x, y} = await squareCentre(page, square);
  await page.mouse.click(x, y);
}

export async function dragSquare(page, from, to) {
  const a = await squareCentre(page, from), b = await squareCentre(page, to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, {steps: 4});
  await page.mouse.move(b.x, b.y, {steps: 4});
  await page.mouse.up();
}

// Where an element is now, found and measured in one step in the page: one
// the page redraws may be replaced between a query and a measure made apart
// (a replaced element measures as a box at 0,0). Null when there is none.
export async function centreOf(page, selector, {scroll = false} = {}) {
  return page.evaluate((selector, scroll) => {
    const element = document.querySelector(selector);
    if (!element) return null;
    if (scroll) element.scrollIntoView({block: "center"});
    const b = element.getBoundingClientRect();
    return {x: b.left + b.width / 2, y: b.top + b.height / 2};
  }, selector, scroll);
}

// A press at a point, held as long as a player's.
export async function pressAt(page, {x, y}, hold = 120) {
  await page.mouse.move(x, y);
  await page.mouse.down();
  await sleep(hold);
  await page.mouse.up();
}

export async function playedMoves(page) {
  return page.$$eval("#moves [data-uci]", (spans) => spans.map((span) => span.dataset.uci));
}

export async function typeFen(page, fen) {
  await page.click("#fen", {clickCount: 3});
  await page.keyboard.press("Backspace");
  await page.type("#fen", fen);
  await page.click("#set-fen");
}

export function uciOf(move) {
  return move.from + move.to + (move.promotion || "");
}

export function playUci(game, uci) {
  return game.move({from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4]});
}
