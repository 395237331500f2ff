// What the browser test scripts share: the built UI served on loopback, headless Chromium, one
// fresh context per check with its page errors counted as failures, and the closing report.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { chromium } from "playwright-core";
import { createDistServer } from "../scripts/dist-server.mjs";

export const output = new URL("../test-output", import.meta.url).pathname;
mkdirSync(output, { recursive: true });

/** Serves `dist` on 127.0.0.1 at a free port, through the same server as the preview script. */
export async function serveDist(dist) {
  const server = createDistServer(dist);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, base: `http://127.0.0.1:${server.address().port}/` };
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: process.getuid?.() === 0 ? ["--no-sandbox"] : [],
  });
}

/**
 * Runs each check in a fresh context with `initScripts` (file names beside this one) added, at the
 * given viewport and with the given localStorage entries set before the page's scripts run; a failed
 * check leaves a screenshot named `failed-<prefix><name>.png`.
 */
export function checker(browser, { initScripts = [], failedPrefix = "" } = {}) {
  const results = [];
  async function check(name, body, { viewport = { width: 1280, height: 800 }, storage = {} } = {}) {
    const context = await browser.newContext({ viewport, locale: "en-US" });
    if (Object.keys(storage).length) {
      await context.addInitScript((entries) => {
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, storage);
    }
    for (const script of initScripts) await context.addInitScript({ path: new URL(script, import.meta.url).pathname });
    const page = await context.newPage();
    const pageErrors = [];
    page.on("pageerror", (error) => pageErrors.push(error.message));
    try {
      await body(page);
      if (pageErrors.length) throw new Error(`page errors: ${pageErrors.join("; ")}`);
      results.push({ name, ok: true });
    } catch (error) {
      results.push({ name, ok: false, error });
      await page.screenshot({ path: join(output, `failed-${failedPrefix}${name}.png`) }).catch(() => undefined);
    } finally {
      await context.close();
    }
  }
  return { check, results };
}

/** Prints one line per check and the closing count; the exit code says whether all passed. */
export function report(results, label, closing = "") {
  for (const result of results) console.log(`${result.ok ? "ok  " : "FAIL"} ${label} ${result.name}${result.ok ? "" : `: ${result.error?.message ?? result.error}`}`);
  const failed = results.filter((result) => !result.ok).length;
  console.log(`${results.length - failed} passed, ${failed} failed${closing}`);
  return failed ? 1 : 0;
}
