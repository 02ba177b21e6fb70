// serve.mjs - serves a folder on 127.0.0.1 with the headers that make the
// page cross-origin isolated (so that it may share memory with its worker).
//   node serve.mjs FOLDER [PORT]   (PORT 0: any free port; the line printed names it)
// Anyone on the machine can reach it, so no request may end it or read a file
// outside FOLDER: every request is answered on its own, a bad one with a 4xx.
import {createServer} from "node:http";
import {readFile, realpath, stat} from "node:fs/promises";
import {realpathSync} from "node:fs";
import {extname, join, normalize, resolve, sep} from "node:path";

const root = realpathSync(resolve(process.argv[2] || "."));
const port = Number(process.argv[3] || 8080);
const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8", ".wasm": "application/wasm", ".svg": "image/svg+xml", ".json": "application/json",
  ".webmanifest": "application/manifest+json", ".txt": "text/plain; charset=utf-8", ".png": "image/png",
};
// A longer request target is answered 414; the parser's own limit on the
// request line and headers together (431) is set above it so that 414 is
// what a long URL meets.
const maxUrlLength = 8192;
const maxHeaderSize = 65536;

const inside = (file) => file === root || file.startsWith(root + sep);

// The file a request path names, or the status that refuses it.
async function locate(url) {
  if (url.length > maxUrlLength) return {status: 414};
  let path;
  try {
    path = decodeURIComponent(new URL(url, "http://127.0.0.1").pathname);
  } catch {
    return {status: 400};  // malformed percent-encoding or request target
  }
  // A NUL ends a name for the system; a backslash is a separator elsewhere.
  if (path.includes("\0") || path.includes("\\")) return {status: 400};
  if (path.endsWith("/")) path += "index.html";
  const file = normalize(join(root, path));
  if (!inside(file)) return {status: 403};
  let real;
  try {
    real = await realpath(file);
  } catch {
    return {status: 404};
  }
  // A link inside the folder may point out of it.
  if (!inside(real)) return {status: 403};
  if (!(await stat(real)).isFile()) return {status: 404};
  return {status: 200, file: real};
}

const reasons = {400: "bad request", 403: "forbidden", 404: "not found", 405: "method not allowed",
                 414: "URI too long", 500: "internal error"};

async function answer(request, response) {
  const headers = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
    "Cross-Origin-Resource-Policy": "same-origin",
    "Cache-Control": "no-cache",
  };
  const refuse = (status) => {
    headers["Content-Type"] = "text/plain; charset=utf-8";
    if (status === 405) headers["Allow"] = "GET, HEAD";
    const text = reasons[status] + "\n";
    headers["Content-Length"] = Buffer.byteLength(text);
    response.writeHead(status, headers).end(request.method === "HEAD" ? undefined : text);
  };
  if (request.method !== "GET" && request.method !== "HEAD") return refuse(405);
  const found = await locate(request.url);
  if (found.status !== 200) return refuse(found.status);
  let body;
  try {
    body = await readFile(found.file);
  } catch {
    return refuse(404);
  }
  headers["Content-Type"] = types[extname(found.file)] || "application/octet-stream";
  headers["Content-Length"] = body.length;
  response.writeHead(200, headers);
  response.end(request.method === "HEAD" ? undefined : body);
}

const server = createServer({maxHeaderSize}, (request, response) => {
  answer(request, response).catch((error) => {
    console.error(`serve: ${request.method} ${String(request.url).slice(0, 200)}: ${error && error.message}`);
    if (!response.headersSent) response.writeHead(500, {"Content-Type": "text/plain; charset=utf-8"}).end(reasons[500] + "\n");
    else response.destroy();
  });
});
// What the HTTP parser rejects (a bad header, a request line it cannot read,
// headers over the limit) never reaches the handler: answered here.
server.on("clientError", (error, socket) => {
  // Nothing written yet on this connection: the answer cannot fall into
  // another one's.
  if (socket.writable && socket.bytesWritten === 0) {
    const [status, reason] = error.code === "HPE_HEADER_OVERFLOW" ? [431, "Request Header Fields Too Large"]
                                                                   : [400, "Bad Request"];
    socket.write(`HTTP/1.1 ${status} ${reason}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
  }
  socket.destroy();
});
// CONNECT never reaches the handler either; a server of files tunnels nothing.
server.on("connect", (request, socket) => {
  socket.on("error", () => {});
  socket.end("HTTP/1.1 405 Method Not Allowed\r\nAllow: GET, HEAD\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
});
server.listen(port, "127.0.0.1", () => {
  console.log(`serving ${root} on http://127.0.0.1:${server.address().port}/`);
});
