// The one static server of a built UI folder: GET and HEAD only, files below the folder and nothing
// else, no caching. The preview script and the browser tests both serve the build through it.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, resolve, sep } from "node:path";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".png": "image/png",
};

/** The file under `dist` that a request names, or null for anything that would leave it. */
function fileOf(dist, url) {
  let path;
  try {
    path = decodeURIComponent(new URL(url, "http://preview").pathname);
  } catch {
    return null;
  }
  const file = resolve(dist, `.${path === "/" ? "/index.html" : path}`);
  return file.startsWith(dist + sep) ? file : null;
}

export function createDistServer(distFolder) {
  const dist = resolve(distFolder);
  return createServer(async (request, response) => {
    if (request.method !== "GET" && request.method !== "HEAD") {
      response.writeHead(405, { allow: "GET, HEAD" }).end();
      return;
    }
    const file = fileOf(dist, request.url ?? "/");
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
}
