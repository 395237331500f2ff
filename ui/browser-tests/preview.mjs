// Walks the built UI in preview mode (no desktop bridge) in headless Chromium, served by the preview
// script, and writes a screenshot of every player screen and every staff tab.
// Run after `npm run build`: node browser-tests/preview.mjs   (QM_UI_DIST serves another build folder)
import { spawn } from "node:child_process";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { checker, launchBrowser, report } from "./harness.mjs";

const root = new URL("..", import.meta.url).pathname;
const output = join(root, "test-output", "preview");
mkdirSync(output, { recursive: true });

/** The routes the shell knows, read from its route table so that new screens are walked too. */
function routes() {
  const source = readFileSync(join(root, "src/shell/AppRoutes.tsx"), "utf8");
  const table = source.slice(source.indexOf("routeTable"), source.indexOf("};", source.indexOf("routeTable")));
  const paths = [...table.matchAll(/^\s*"(\/[^"]*)":/gm)].map((match) => match[1]);
  if (paths.length === 0) throw new Error("no routes found in AppRoutes.tsx");
  return {
    player: paths.filter((path) => path !== "/staff" && !path.startsWith("/staff/")),
    staff: paths.filter((path) => path.startsWith("/staff/")),
  };
}

async function startServer() {
  const child = spawn(process.execPath, [join(root, "scripts/serve-preview.mjs"), "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const base = await new Promise((resolve, reject) => {
    let seen = "";
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      const found = seen.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (found) resolve(found[0]);
    });
    child.on("exit", (code) => reject(new Error(`the preview server stopped (exit ${code})`)));
  });
  return { child, base };
}

const { player, staff } = routes();
const { child: server, base } = await startServer();
const browser = await launchBrowser();
const { check, results } = checker(browser, { failedPrefix: "preview-" });

const visible = (locator) => locator.first().waitFor({ state: "visible", timeout: 5000 });
const fileName = (route) => (route === "/" ? "home" : route.slice(1).replaceAll("/", "-"));
// A hash change keeps the page, and with it the preview's signed-in user and sample changes.
const open = (page, route) => page.evaluate((path) => (location.hash = path), route);

/** A screen that loaded from the sample data shows no error notice. */
async function expectNoErrorNotice(page, route) {
  await page.waitForLoadState("networkidle");
  const alerts = await page.locator(".qm-notice.notice-error").allInnerTexts();
  if (alerts.length) throw new Error(`${route} shows an error: ${alerts.join(" | ")}`);
}

async function signIn(page, login) {
  await page.goto(`${base}#/account`);
  await page.getByLabel("Email or nickname").fill(login);
  await page.getByLabel("Password").fill("any password");
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
  await visible(page.getByRole("heading", { name: "Two-factor codes" }));
}

async function turnOnTwoFactor(page) {
  await page.getByRole("button", { name: "Set up", exact: true }).click();
  await visible(page.getByText("TQ7NRMVC2KZA6LUE"));
  await page.getByRole("textbox", { name: "6-digit code" }).fill("123456");
  await page.getByRole("button", { name: "Turn on", exact: true }).click();
  await visible(page.getByRole("button", { name: "Turn off", exact: true }));
}

const staffLink = (page) => page.locator("nav.qm-rail a[href$='#/staff']");

await check("admin", async (page) => {
  await signIn(page, "admin@example.org");
  await turnOnTwoFactor(page);
  for (const route of player) {
    await open(page, route);
    await visible(page.locator(`nav.qm-rail a[aria-current="page"]`));
    await expectNoErrorNotice(page, route);
    await page.screenshot({ path: join(output, `${fileName(route)}.png`), fullPage: true });
  }
  if ((await staffLink(page).count()) !== 1) throw new Error("an admin sees no staff entry in the rail");

  await staffLink(page).click();
  const tabs = page.locator("nav.staff-tabs a");
  await visible(tabs);
  const hrefs = await tabs.evaluateAll((links) => links.map((link) => new URL(link.href).hash.slice(1)));
  const missing = staff.filter((route) => !hrefs.includes(route));
  if (missing.length) throw new Error(`staff routes without a tab for an admin: ${missing.join(", ")}`);
  for (const route of hrefs) {
    await page.locator(`nav.staff-tabs a[href$='#${route}']`).click();
    await visible(page.locator(`nav.staff-tabs a[aria-current="page"][href$='#${route}']`));
    await expectNoErrorNotice(page, route);
    await page.screenshot({ path: join(output, `${fileName(route)}.png`), fullPage: true });
  }
});

await check("player", async (page) => {
  await signIn(page, "steve@example.org");
  await turnOnTwoFactor(page);
  if ((await staffLink(page).count()) !== 0) throw new Error("a player sees the staff entry in the rail");
  await open(page, "/staff");
  await visible(page.getByText("This section is for moderators and admins."));
  if ((await page.locator("nav.staff-tabs a").count()) !== 0) throw new Error("a player sees staff tabs");
  await page.screenshot({ path: join(output, "player-staff-refused.png") });
});

await check("signed-out-reload", async (page) => {
  await signIn(page, "admin@example.org");
  await page.reload();
  await visible(page.getByRole("button", { name: "Sign in", exact: true }));
  if ((await staffLink(page).count()) !== 0) throw new Error("a reload kept the preview signed in");
});

await browser.close();
server.kill("SIGINT");

const exitCode = report(results, "preview", `; walked ${player.length} player screens and the staff tabs`);
console.log(`screenshots: ${output}`);
process.exit(exitCode);
