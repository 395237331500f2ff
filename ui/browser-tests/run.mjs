// Drives the built UI in headless Chromium with the fake desktop bridge and writes screenshots.
import { createServer } from "node:http";
import { mkdirSync, readFileSync } from "node:fs";
import { extname, join, normalize } from "node:path";
import { chromium } from "playwright-core";

const root = new URL("..", import.meta.url).pathname;
const dist = join(root, "dist");
const output = join(root, "test-output");
mkdirSync(output, { recursive: true });

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".woff2": "font/woff2", ".woff": "font/woff" };

function serve(request, response) {
  const path = normalize(decodeURIComponent(new URL(request.url, "http://localhost").pathname));
  const file = join(dist, path === "/" ? "index.html" : path);
  try {
    const body = readFileSync(file.startsWith(dist) ? file : join(dist, "index.html"));
    response.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
    response.end(body);
  } catch {
    response.writeHead(404).end();
  }
}

const server = createServer(serve);
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: process.getuid?.() === 0 ? ["--no-sandbox"] : [],
});

const results = [];
async function check(name, body) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: "en-US" });
  await context.addInitScript({ path: new URL("./fake-bridge.js", import.meta.url).pathname });
  const page = await context.newPage();
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(error.message));
  try {
    await body(page);
    if (pageErrors.length) throw new Error(`page errors: ${pageErrors.join("; ")}`);
    results.push({ name, ok: true });
  } catch (error) {
    results.push({ name, ok: false, error });
    await page.screenshot({ path: join(output, `failed-${name}.png`) }).catch(() => undefined);
  } finally {
    await context.close();
  }
}

const shot = (page, name) => page.screenshot({ path: join(output, `${name}.png`) });
const expectVisible = (locator) => locator.first().waitFor({ state: "visible", timeout: 5000 });
const calls = (page) => page.evaluate(() => window.__QUILLMARSH__.calls);

await check("home", async (page) => {
  await page.goto(base);
  await expectVisible(page.getByRole("heading", { name: "Quillmarsh", level: 1 }));
  await expectVisible(page.getByText("Online · 7/50 players"));
  await expectVisible(page.getByText("Launcher 0.2.0 is available (you have 0.1.43)."));
  await expectVisible(page.getByRole("button", { name: "Server online. Click to check again" }));
  await expectVisible(page.getByRole("link", { name: "All news" }));
  await shot(page, "home");
  await page.getByRole("button", { name: "Play another version" }).click();
  await expectVisible(page.getByRole("heading", { name: "Minecraft 1.21.1" }));
  await shot(page, "home-version");
});

await check("play-and-game-log", async (page) => {
  await page.goto(`${base}#/`);
  await page.getByRole("button", { name: "Install & play" }).click();
  await expectVisible(page.getByText("Game crashed (137)"));
  await page.getByRole("link", { name: "Game log" }).click();
  await expectVisible(page.getByText("[main/WARN]: Missing sound for event: minecraft:ambient"));
  await expectVisible(page.getByText("/data/instances/vanilla/crash-reports/crash-1.txt"));
  const sent = (await calls(page)).find((call) => call.command === "play_server");
  if (sent?.payload.slug !== "quillmarsh" || sent.payload.onEvent !== "__channel__") throw new Error(`play_server sent ${JSON.stringify(sent)}`);
  await shot(page, "game-log");
});

await check("settings", async (page) => {
  await page.goto(`${base}#/settings`);
  const nickname = page.locator("#nickname");
  await nickname.waitFor();
  await nickname.fill("  Alex_2 ");
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await expectVisible(page.getByText("Saved", { exact: true }));
  const saved = (await calls(page)).filter((call) => call.command === "save_settings").at(-1);
  if (saved?.payload.settings.nickname !== "Alex_2") throw new Error(`save_settings sent ${JSON.stringify(saved)}`);
  if ((await nickname.inputValue()) !== "  Alex_2 ") throw new Error("the field lost what was typed");
  await expectVisible(page.getByText("5627dd98-e6be-3c21-b8a8-e92344183641"));
  await shot(page, "settings");
});

await check("news", async (page) => {
  await page.goto(`${base}#/news`);
  await expectVisible(page.getByRole("heading", { name: "Welcome to Quillmarsh" }));
  await expectVisible(page.getByText("Pinned"));
  if ((await page.locator(".markdown script, .markdown img").count()) !== 0) throw new Error("raw HTML or an http image was rendered");
  await page.getByRole("button", { name: "Comments (1)" }).click();
  await expectVisible(page.getByText("See you there!"));
  await page.getByRole("textbox", { name: "Write a comment…" }).fill("First from the browser");
  await page.getByRole("button", { name: "Post", exact: true }).click();
  await expectVisible(page.getByText("First from the browser"));
  await expectVisible(page.getByRole("button", { name: "Hide comments" }));
  await shot(page, "news");
});

await check("language-switch", async (page) => {
  await page.goto(`${base}#/settings`);
  await page.locator("#language").waitFor();
  await Promise.all([page.waitForEvent("load"), page.locator("#language").selectOption("ru")]);
  await expectVisible(page.getByRole("heading", { name: "Настройки" }));
  const lang = await page.evaluate(() => [document.documentElement.lang, localStorage.getItem("quillmarsh.locale")]);
  if (lang.join() !== "ru,ru") throw new Error(`lang attribute and storage: ${lang}`);
  await expectVisible(page.getByText("Сервер в сети"));
  await shot(page, "settings-ru");
  await page.goto(`${base}#/`);
  await expectVisible(page.getByText("Онлайн · 7/50 игроков"));
  await shot(page, "home-ru");
});

await check("unknown-route", async (page) => {
  await page.goto(`${base}#/staff/unknown`);
  await page.waitForTimeout(200);
  if ((await page.locator("#root").innerHTML()) !== "") throw new Error("an unknown route rendered something");
});

await browser.close();
server.close();

for (const result of results) console.log(`${result.ok ? "ok  " : "FAIL"} browser ${result.name}${result.ok ? "" : `: ${result.error?.message ?? result.error}`}`);
const failed = results.filter((result) => !result.ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
console.log(`screenshots: ${output}`);
process.exit(failed ? 1 : 0);
