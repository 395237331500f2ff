// Drives the built UI in headless Chromium with the fake desktop bridge and writes screenshots.
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { checker, launchBrowser, output, report, serveDist } from "./harness.mjs";

const dist = join(new URL("..", import.meta.url).pathname, "dist");
const { server, base } = await serveDist(dist);
const browser = await launchBrowser();
const { check, results } = checker(browser, { initScripts: ["fake-bridge.js"] });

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
  // A word longer than the card wraps instead of running past its edge.
  await expectVisible(page.getByText("SHA-256 pair:", { exact: false }));
  const cut = await page.locator(".markdown").evaluateAll((blocks) =>
    blocks.filter((block) => block.scrollWidth > block.clientWidth + 1).map((block) => block.textContent?.slice(0, 40)),
  );
  if (cut.length) throw new Error(`news text runs past its card: ${cut.join(" | ")}`);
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

await check("library", async (page) => {
  await page.goto(`${base}#/library`);
  await expectVisible(page.getByRole("heading", { name: "Survival" }));
  await expectVisible(page.getByText("Played: 2 h 5 min · Last played: never"));
  await page.getByRole("button", { name: "New instance" }).click();
  // Forge has no build in the fake bridge: its button turns disabled once the loader lists are in.
  await expectVisible(page.getByRole("button", { name: "Forge", exact: true, disabled: true }));
  await page.getByRole("button", { name: "Fabric", exact: true }).click();
  const loaderVersion = page.getByRole("combobox", { name: "Loader version" });
  await expectVisible(loaderVersion);
  if ((await loaderVersion.inputValue()) !== "0.16.9") throw new Error(`loader version ${await loaderVersion.inputValue()}`);
  await shot(page, "library-create");
  await page.getByRole("button", { name: "Create", exact: true }).click();
  await expectVisible(page.getByRole("heading", { name: "Minecraft 26.4" }));
  const created = (await calls(page)).find((call) => call.command === "create_instance");
  if (created?.payload.loader.version !== "0.16.9") throw new Error(`create_instance sent ${JSON.stringify(created)}`);
  await page.getByRole("button", { name: "PLAY" }).click();
  await expectVisible(page.getByText("Game crashed (137)"));
  await shot(page, "library");
});

await check("catalog", async (page) => {
  await page.goto(`${base}#/catalog`);
  await expectVisible(page.getByRole("heading", { name: "Marsh Pack" }));
  await expectVisible(page.getByText("NeoForge 21.1.77"));
  await shot(page, "catalog");
  await page.getByRole("button", { name: "Install" }).click();
  await expectVisible(page.getByRole("button", { name: "Installed · Open in Library" }));
  const sent = (await calls(page)).find((call) => call.command === "install_modpack");
  if (sent?.payload.instanceId !== null || sent.payload.name !== "Marsh Pack") throw new Error(`install_modpack sent ${JSON.stringify(sent)}`);
});

await check("account", async (page) => {
  await page.goto(`${base}#/account`);
  await expectVisible(page.getByText("Signed in as"));
  await expectVisible(page.getByText("Desk PC").first());
  await page.locator("#account-nickname").fill("Steve_2");
  await page.getByRole("button", { name: "Save", exact: true }).click();
  await expectVisible(page.getByText("Steve_2", { exact: true }));
  await shot(page, "account");
});

await check("store", async (page) => {
  page.on("dialog", (dialog) => dialog.accept());
  await page.goto(`${base}#/store`);
  await expectVisible(page.getByRole("heading", { name: "VIP rank" }));
  await expectVisible(page.getByRole("button", { name: "Claim +50" }));
  await page.getByRole("button", { name: "Buy" }).first().click();
  await expectVisible(page.getByText("Bought: VIP rank. It will be delivered when you are on the server."));
  await expectVisible(page.getByText("Waiting for delivery"));
  await expectVisible(page.locator(".balance-chip", { hasText: "950" }));
  await shot(page, "store");
});

// Every font file the build embeds is one the engine loads on some screen in English or Russian, and
// the entry page asks early only for files that are there.
await check("fonts-loaded", async (page) => {
  const built = readdirSync(join(dist, "assets")).filter((name) => /\.(woff2?|ttf|otf)$/.test(name));
  const entry = readFileSync(join(dist, "index.html"), "utf8");
  const preloaded = [...entry.matchAll(/<link rel="preload" as="font"[^>]* href="\/assets\/([^"]+)"/g)].map(([, name]) => name);
  if (preloaded.length === 0 || preloaded.some((name) => !built.includes(name))) throw new Error(`preloaded fonts: ${preloaded.join(", ")}`);
  const loaded = new Set();
  page.on("requestfinished", (request) => loaded.add(new URL(request.url()).pathname.split("/").pop()));
  for (const locale of ["en", "ru"]) {
    await page.goto(base);
    await page.evaluate((code) => localStorage.setItem("quillmarsh.locale", code), locale);
    for (const route of ["/", "/library", "/catalog", "/store", "/news", "/account", "/settings"]) {
      await page.goto(`${base}#${route}`);
      await page.reload();
      await page.locator("main h1").first().waitFor();
      await page.evaluate(() => document.fonts.ready);
    }
  }
  const unused = built.filter((name) => !loaded.has(name));
  if (built.length === 0 || unused.length) throw new Error(`font files never loaded: ${unused.join(", ") || "none built"}`);
});

await check("unknown-route", async (page) => {
  await page.goto(`${base}#/staff/unknown`);
  await page.waitForTimeout(200);
  if ((await page.locator("#root").innerHTML()) !== "") throw new Error("an unknown route rendered something");
});

await browser.close();
server.close();

const exitCode = report(results, "browser");
console.log(`screenshots: ${output}`);
process.exit(exitCode);
