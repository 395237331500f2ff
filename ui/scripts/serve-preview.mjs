// Serves the built UI (ui/dist) on loopback, where it runs in preview mode on sample data.
// Usage: node scripts/serve-preview.mjs [port]   (default 4178; 0 picks a free one). Ctrl-C stops it.
// QM_UI_DIST names another build folder, so a test can serve its own build.
import { createServer } from "node:http";
import { existsSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { extname, join, resolve, sep } from "node:path";

const dist = resolve(process.env.QM_UI_DIST ?? new URL("../dist", import.meta.url).pathname);
const host = "127.0.0.1";
const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".png": "image/png",
};

const portText = process.argv[2] ?? "4178";
const port = Number(portText);
if (!/^\d+$/.test(portText) || port > 65535) {
  console.error(`not a port number: ${portText}`);
  process.exit(64);
}
if (!existsSync(join(dist, "index.html"))) {
  console.error(`no built UI in ${dist}: run \`npm run build\` first`);
  process.exit(1);
}

/** The file under dist that a request names, or null for anything that would leave it. */
function fileOf(url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, "http://preview").pathname);
  } catch {
    return null;
  }
  const file = resolve(dist, `.${path === "/" ? "/index.html" : path}`);
  return file.startsWith(dist + sep) ? file : null;
}

const server = createServer(async (request, response) => {
  if (request.method !== "GET" && request.method !== "HEAD") {
    response.writeHead(405, { allow: "GET, HEAD" }).end();
    return;
  }
  const file = fileOf(request.url ?? "/");
  const body = file && (await readFile(file).catch(() => null));
  if (!body) {
    response.writeHead(404, { "content-type": "text/plain; charset=utf-8" }).end("not found\n");
    return;
  }
  response.writeHead(200, {
    "content-type": types[extname(file)] ?? "application/octet-stream",
    "cache-control": "no-store",
    "x-content-type-options": "nosniff",
  });
  response.end(request.method === "HEAD" ? undefined : body);
});

server.on("error", (error) => {
  console.error(error.code === "EADDRINUSE" ? `port ${port} is taken; give another: npm run preview:serve -- PORT` : error.message);
  process.exit(1);
});

server.listen(port, host, () => {
  console.log(`Quillmarsh preview: http://${host}:${server.address().port}/  (Ctrl-C stops it)`);
});

for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => {
    server.close();
    server.closeAllConnections();
    process.exit(0);
  });
}
