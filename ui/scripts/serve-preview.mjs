// Serves the built UI (ui/dist) on loopback, where it runs in preview mode on sample data.
// Usage: node scripts/serve-preview.mjs [port]   (default 4178; 0 picks a free one). Ctrl-C stops it.
// QM_UI_DIST names another build folder, so a test can serve its own build.
import { existsSync } from "node:fs";
import { join, resolve } from "node:path";
import { createDistServer } from "./dist-server.mjs";

const dist = resolve(process.env.QM_UI_DIST ?? new URL("../dist", import.meta.url).pathname);
const host = "127.0.0.1";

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

const server = createDistServer(dist);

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
