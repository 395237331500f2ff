// Prints the built script and style sheet sizes and fails when the script outgrows its budget.
import { readdirSync, statSync } from "node:fs";
import { join } from "node:path";

const assets = new URL("../dist/assets/", import.meta.url).pathname;
const scriptBudget = 400 * 1024;
const files = readdirSync(assets).filter((name) => name.endsWith(".js") || name.endsWith(".css"));
let failed = false;
for (const name of files) {
  const size = statSync(join(assets, name)).size;
  const over = name.endsWith(".js") && size > scriptBudget;
  failed ||= over;
  console.log(`${name.padEnd(32)} ${(size / 1024).toFixed(1).padStart(8)} KB${over ? "  over the 400 KB budget" : ""}`);
}
if (files.filter((name) => name.endsWith(".js")).length !== 1 || files.filter((name) => name.endsWith(".css")).length !== 1) {
  console.error("expected exactly one script and one style sheet");
  failed = true;
}
process.exit(failed ? 1 : 0);
