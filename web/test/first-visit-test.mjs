// first-visit-test.mjs - what a player meets in a fresh browser profile, at
// the desktop and the phone size: a pasted page of junk quoted short in the
// import message without widening the page; on the phone, controls a finger
// can hit (44 px), while the desktop keeps its own; and, after a first visit
// in which no move was made, the opening named offline.
import {check, failures, finish, launch, sleep, startServer, stopServer, waitFor} from "./browser-common.mjs";

const port = 22000 + (process.pid % 2000);
const deadline = setTimeout(() => {
  console.log("FAIL first visit: the test ran out of its 240 s");
  finish(1);
}, 240000);

const Sizes = [["desktop", {width: 1280, height: 900}], ["phone", {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true}]];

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

async function junkImported(browser, address, errors) {
  for (const [size, viewport] of Sizes) {
    const page = await freshPage(browser, viewport, errors);
    await page.goto(address);
    await waitFor(page, () => document.body.dataset.engine === "ready", `the engine starts (${size})`);
    await page.$eval("#import-panel", (panel) => {
      panel.open = true;
    });
    // As a paste: the text arrives whole.
    await page.$eval("#pgn-input", (area) => {
      area.value = "x".repeat(200000);
    });
    await page.click("#import-pgn");
    // A long text is read in a worker: the answer comes once the reading is over.
    await waitFor(page, () => document.querySelector("#import-message").textContent.length > 0 && !document.body.dataset.importing,
                  `the import answers (${size})`);
    const seen = await page.evaluate(() => ({message: document.querySelector("#import-message").textContent,
                                             wide: document.documentElement.scrollWidth, width: window.innerWidth}));
    check(seen.message.length < 200 && /x… \(200,000 characters\)/.test(seen.message),
          `${size}: 200,000 "x" pasted are quoted cut short (${seen.message.length} characters: ${seen.message.slice(0, 120)})`);
    check(seen.wide <= seen.width, `${size}: the page stays ${seen.width} px wide (${seen.wide} px)`);
    await page.browserContext().close();
  }
}

// The controls a player taps, as laid out: height of each one shown.
const measureControls = () => {
  const shown = (element) => element.getBoundingClientRect().width > 0;
  const height = (element) => Math.round(element.getBoundingClientRect().height);
  const all = (selector) => [...document.querySelectorAll(selector)].filter(shown);
  return {
    selects: all("select").map((s) => [s.id, height(s)]),
    boxes: all("#move-input, #fen").map((s) => [s.id, height(s)]),
    checkLabels: all("label.check").map((l) => [l.querySelector("input").id, height(l)]),
    buttons: all("button:not(.pv-move)").map((b) => [b.id || b.textContent.trim(), height(b)]),
    checkboxes: all("input[type=checkbox]").map((c) => [c.id, height(c), Math.round(c.getBoundingClientRect().width)]),
  };
};

async function tapTargets(browser, address, errors) {
  for (const [size, viewport] of Sizes) {
    const page = await freshPage(browser, viewport, errors);
    await page.goto(address);
    await waitFor(page, () => document.body.dataset.engine === "ready", `the engine starts (${size})`);
    const play = await page.evaluate(measureControls);
    await page.select("#mode", "analysis");
    const analysis = await page.evaluate(measureControls);
    const selects = [...play.selects, ...analysis.selects.filter(([id]) => !play.selects.some(([other]) => other === id))];
    const controls = [...selects, ...play.boxes, ...play.checkLabels];
    check(selects.length >= 6 && play.boxes.length === 2 && play.checkLabels.length >= 2, `${size}: the controls are found (${JSON.stringify(controls)})`);
    if (size === "phone") {
      const small = controls.filter(([, h]) => h < 44);
      check(small.length === 0, `phone: selects, the move and FEN boxes and each checkbox's label are 44 px or taller ${JSON.stringify(small.length ? small : controls)}`);
      const smallButtons = [...play.buttons, ...analysis.buttons].filter(([, h]) => h < 44);
      check(play.buttons.length >= 4 && smallButtons.length === 0,
            `phone: every button shown is 44 px or taller ${JSON.stringify(smallButtons.length ? smallButtons : play.buttons)}`);
      check(play.checkboxes.every(([, h, w]) => h >= 24 && w >= 24), `phone: the checkboxes themselves are 24 px or more ${JSON.stringify(play.checkboxes)}`);
    } else {
      const tall = controls.filter(([, h]) => h >= 40);
      check(tall.length === 0, `desktop: the controls keep their own size, under 40 px ${JSON.stringify(tall.length ? tall : controls)}`);
    }
    await page.browserContext().close();
  }
}

// A first visit with no move made, then the server gone: the opening of the
// first moves is named from the service worker's cache.
async function openingsOffline(browser, address, errors) {
  const page = await freshPage(browser, Sizes[0][1], errors);
  await page.goto(address);
  await waitFor(page, () => document.body.dataset.engine === "ready", "the engine starts");
  await page.evaluate(() => navigator.serviceWorker.ready);
  if (!await page.evaluate(() => Boolean(navigator.serviceWorker.controller))) {
    await page.reload();
    await waitFor(page, () => Boolean(navigator.serviceWorker.controller), "the page is in the service worker's hands", 10000);
  }
  check(await page.evaluate(() => document.body.dataset.plies === "0"), "the first visit makes no move");
  stopServer();
  await sleep(500);
  await page.reload();
  await waitFor(page, () => document.body.dataset.engine === "ready", "offline, the page and its engine load", 20000);
  await page.select("#mode", "analysis");
  for (const move of ["e4", "Nf6"]) {
    await page.$eval("#move-input", (input, text) => {
      input.value = text;
    }, move);
    await page.click("#move-input + button");
  }
  const named = await waitFor(page, () => /^B02 /.test(document.querySelector("#opening").textContent), "offline, 1. e4 Nf6 is named", 10000);
  const text = await page.evaluate(() => document.querySelector("#opening").textContent);
  check(named, `offline after a first visit without a move, 1. e4 Nf6 is named (${JSON.stringify(text)})`);
  await page.browserContext().close();
}

async function main() {
  const address = await startServer(port);
  const browser = await launch();
  const errors = [];
  for (const [name, run] of [["a long bad token in the import message", junkImported], ["tap targets", tapTargets],
                             ["opening names offline", openingsOffline]]) {
    console.log(`- ${name}`);
    try {
      await run(browser, address, errors);
    } catch (error) {
      check(false, `${name} ran through (${error.message})`);
    }
  }
  // The server is gone at the end: what failed to load then is no fault.
  const real = errors.filter((text) => !/Failed to load resource|ERR_CONNECTION_REFUSED/.test(text));
  check(real.length === 0, `no error in the browser console${real.length ? ": " + real.join(" | ") : ""}`);
}

try {
  await main();
} catch (error) {
  check(false, `the test ran through (${error.stack || error})`);
}
clearTimeout(deadline);
console.log(failures.length ? `FAIL first visit: ${failures.length} check(s) failed` : "PASS first visit");
await finish(failures.length ? 1 : 0);
