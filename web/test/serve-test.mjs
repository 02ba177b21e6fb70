// serve-test.mjs - web/serve.mjs against bad requests, sent as raw bytes over
// a socket (an HTTP client would refuse to send most of them): each gets its
// 4xx, no file outside the served folder is ever sent, and after each the
// server still answers a good request with the file's exact bytes.
//   node --test web/test/serve-test.mjs
import {spawn} from "node:child_process";
import {mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync} from "node:fs";
import {connect} from "node:net";
import {tmpdir} from "node:os";
import {dirname, join} from "node:path";
import {fileURLToPath} from "node:url";
import {after, before, test} from "node:test";
import assert from "node:assert/strict";

const serveScript = join(dirname(fileURLToPath(import.meta.url)), "../serve.mjs");
const secret = "secret outside the served folder";
const page = "<!doctype html><title>served</title>\n";
let base;
let server;
let port;
let serverLog = "";

before(async () => {
  // base/site is served; base/secret.txt and base/private/ lie beside it.
  base = mkdtempSync(join(tmpdir(), "serve-test-"));
  const site = join(base, "site");
  mkdirSync(join(site, "sub"), {recursive: true});
  mkdirSync(join(base, "private"));
  writeFileSync(join(site, "index.html"), page);
  writeFileSync(join(site, "sub", "index.html"), "sub page\n");
  writeFileSync(join(site, "a b.txt"), "with a space\n");
  writeFileSync(join(site, "app.webmanifest"), '{"name": "test"}\n');
  writeFileSync(join(base, "secret.txt"), secret);
  writeFileSync(join(base, "private", "secret.txt"), secret);
  symlinkSync(join(base, "secret.txt"), join(site, "link-out.txt"));
  symlinkSync(join(base, "private"), join(site, "dir-out"));
  symlinkSync("index.html", join(site, "link-in.html"));
  server = spawn(process.execPath, [serveScript, site, "0"], {stdio: ["ignore", "pipe", "pipe"]});
  // Also when this test is itself stopped.
  process.on("exit", () => server.kill("SIGTERM"));
  server.stderr.on("data", (chunk) => (serverLog += chunk));
  port = await new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (chunk) => {
      text += chunk;
      const match = /^serving .* on http:\/\/127\.0\.0\.1:(\d+)\//m.exec(text);
      if (match) resolve(Number(match[1]));
    });
    server.on("exit", (code) => reject(new Error(`serve.mjs ended at its start (${code}): ${serverLog}`)));
  });
});

after(() => {
  if (server) server.kill("SIGTERM");
  if (base) rmSync(base, {recursive: true, force: true});
});

// Sends BYTES on a connection of its own and reads until the server closes
// it (or 5 s pass): {status, headers, body}, status 0 when no status line came.
function raw(bytes) {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    const chunks = [];
    const done = () => {
      clearTimeout(timer);
      socket.destroy();
      const text = Buffer.concat(chunks).toString("latin1");
      const head = text.split("\r\n\r\n", 1)[0];
      const status = /^HTTP\/1\.[01] (\d{3})/.exec(head);
      const headers = {};
      for (const line of head.split("\r\n").slice(1)) {
        const colon = line.indexOf(":");
        if (colon > 0) headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
      }
      resolve({status: status ? Number(status[1]) : 0, headers, body: text.slice(head.length + 4), text});
    };
    const timer = setTimeout(done, 5000);
    socket.on("data", (chunk) => chunks.push(chunk));
    socket.on("end", done);
    socket.on("close", done);
    socket.on("error", done);
    socket.write(bytes);
  });
}
const get = (target, extra = "") =>
  raw(Buffer.from(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\n${extra}Connection: close\r\n\r\n`, "latin1"));

async function stillServes() {
  assert.equal(server.exitCode, null, `the server ended: ${serverLog}`);
  const answer = await get("/index.html");
  assert.equal(answer.status, 200, "a good request after it");
  assert.equal(answer.body, page, "the file's bytes after it");
}

// [what, request target or whole raw request, the status expected]
const badRequests = [
  ["a malformed percent-encoding", "/%E0%A4%A", 400],
  ["a percent sign without digits", "/%", 400],
  ["an encoded NUL", "/index.html%00.txt", 400],
  ["an encoded NUL alone", "/%00", 400],
  ["a URL of 20,000 characters", "/" + "a".repeat(20000), 414],
  ["a URL of 9,000 characters with a query", "/index.html?" + "q".repeat(9000), 414],
  ["headers of 100,000 bytes", `GET / HTTP/1.1\r\nHost: x\r\nX-Long: ${"h".repeat(100000)}\r\n\r\n`, 431],
  ["a header name with a space", "GET / HTTP/1.1\r\nHost: x\r\nBad Header: 1\r\n\r\n", 400],
  ["a header without a colon", "GET / HTTP/1.1\r\nHost: x\r\nNoColonHere\r\n\r\n", 400],
  ["a control character in a header value", "GET / HTTP/1.1\r\nHost: x\r\nX-A: a\x01b\r\n\r\n", 400],
  ["a line that is not HTTP", "HELLO THERE\r\n\r\n", 400],
  ["a bad HTTP version", "GET / HTTP/9.x\r\nHost: x\r\n\r\n", 400],
  ["a request target that is no URL", "GET http://[::1/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400],
  ["a method other than GET and HEAD", "POST /index.html HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 405],
  ["a request to open a tunnel", "CONNECT 127.0.0.1:22 HTTP/1.1\r\nHost: 127.0.0.1:22\r\n\r\n", 405],
  ["a missing file", "/nothing-here.html", 404],
];

// Each names the file outside the folder; none may return it. Dot segments
// the URL rules remove stay inside the folder (404); what is left outside it
// after decoding is refused (403, or 400 for a backslash).
const escapes = [
  ["..", "/../secret.txt", 404],
  ["nested ..", "/sub/../../secret.txt", 404],
  ["encoded dots", "/%2e%2e/secret.txt", 404],
  ["encoded dots and slash", "/..%2fsecret.txt", 403],
  ["encoded slash twice", "/sub%2f..%2f..%2fsecret.txt", 403],
  ["upper-case encoding", "/%2E%2E%2Fsecret.txt", 403],
  ["an encoded backslash", "/..%5csecret.txt", 400],
  ["a backslash", "/..\\secret.txt", 404],
  ["an absolute path", "/%2fetc%2fpasswd", 404],
  ["an absolute URL", "http://127.0.0.1/../secret.txt", 404],
  ["a link to a file outside", "/link-out.txt", 403],
  ["a link to a folder outside", "/dir-out/secret.txt", 403],
];

test("each bad request gets its 4xx, and the server goes on serving", async (t) => {
  for (const [what, request, status] of badRequests) {
    await t.test(what, async () => {
      const answer = request.startsWith("/") ? await get(request) : await raw(Buffer.from(request, "latin1"));
      assert.equal(answer.status, status, `${what}: ${answer.text.slice(0, 120)}`);
      await stillServes();
    });
  }
});

test("no file outside the folder is served", async (t) => {
  for (const [what, target, status] of escapes) {
    await t.test(what, async () => {
      const answer = await get(target);
      assert.equal(answer.status, status, `${what}: ${answer.text.slice(0, 120)}`);
      assert.ok(!answer.text.includes(secret), `${what}: the outside file was sent`);
      await stillServes();
    });
  }
});

test("a connection closed mid-request or left open does not stop the server", async () => {
  const half = connect(port, "127.0.0.1");
  await new Promise((resolve) => half.on("connect", resolve));
  half.write("GET /index.html HTTP/1.1\r\nHo");
  const idle = connect(port, "127.0.0.1");
  await new Promise((resolve) => idle.on("connect", resolve));
  half.destroy();
  await stillServes();
  idle.destroy();
  await stillServes();
});

test("good requests: files, folders, types, HEAD and the isolation headers", async () => {
  const cases = [
    // [target, status, body, content type]
    ["/", 200, page, "text/html; charset=utf-8"],
    ["/sub/", 200, "sub page\n", "text/html; charset=utf-8"],
    ["/a%20b.txt", 200, "with a space\n", "text/plain; charset=utf-8"],
    ["/app.webmanifest", 200, '{"name": "test"}\n', "application/manifest+json"],
    ["/link-in.html", 200, page, "text/html; charset=utf-8"],
    ["/index.html?v=2#top", 200, page, "text/html; charset=utf-8"],
    ["/sub", 404, undefined, undefined],
  ];
  for (const [target, status, body, type] of cases) {
    const answer = await get(target);
    assert.equal(answer.status, status, target);
    if (body !== undefined) assert.equal(answer.body, body, target);
    if (type !== undefined) assert.equal(answer.headers["content-type"], type, target);
  }
  const isolated = await get("/");
  assert.equal(isolated.headers["cross-origin-opener-policy"], "same-origin");
  assert.equal(isolated.headers["cross-origin-embedder-policy"], "require-corp");
  const head = await raw(Buffer.from("HEAD /index.html HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  assert.equal(head.status, 200);
  assert.equal(head.body, "");
  // Two requests on one connection, the second after the first's answer.
  const both = await raw(Buffer.from("GET /sub/ HTTP/1.1\r\nHost: x\r\n\r\nGET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  assert.equal((both.text.match(/^HTTP\/1\.1 200 /gm) || []).length, 2, both.text.slice(0, 300));
  assert.ok(both.text.endsWith(page));
});
