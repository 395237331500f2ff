// Walks the built UI in preview mode (no desktop bridge) in headless Chromium, served by the preview
// script, and writes a screenshot of every player screen and every staff tab.
// Run after `npm run build`: node browser-tests/preview.mjs   (QM_UI_DIST serves another build folder)
import { spawn } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { checker, launchBrowser, report } from "./harness.mjs";
import { loadUiTables, plainTexts } from "./sources.mjs";

const root = new URL("..", import.meta.url).pathname;
const output = join(root, "test-output", "preview");
mkdirSync(output, { recursive: true });

const tables = await loadUiTables();
/** The routes of the shell's route table, so that new screens are walked too. */
function routes() {
  const paths = tables.routes;
  if (paths.length === 0) throw new Error("the route table is empty");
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

const { en } = tables.dictionaries;

async function signIn(page, login, t = en) {
  await page.goto(`${base}#/account`);
  await page.getByLabel(t.account.login).fill(login);
  await page.getByLabel(t.account.password).fill("any password");
  await page.getByRole("button", { name: t.account.signIn, exact: true }).click();
  await visible(page.getByRole("heading", { name: t.totp.title }));
}

async function turnOnTwoFactor(page, t = en) {
  await page.getByRole("button", { name: t.totp.setUp, exact: true }).click();
  await visible(page.getByText("TQ7NRMVC2KZA6LUE"));
  await page.getByRole("textbox", { name: t.reauth.code }).fill("123456");
  await page.getByRole("button", { name: t.totp.enable, exact: true }).click();
  await visible(page.getByRole("button", { name: t.totp.disable, exact: true }));
}

const staffLink = (page) => page.locator("nav.qm-rail a[href$='#/staff']");

/** Opens every player screen and then every staff tab of a signed-in admin, calling `onScreen` on each. */
async function walkAsAdmin(page, onScreen) {
  for (const route of player) {
    await open(page, route);
    await visible(page.locator(`nav.qm-rail a[aria-current="page"]`));
    await expectNoErrorNotice(page, route);
    await onScreen(route);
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
    await onScreen(route);
  }
}

await check("admin", async (page) => {
  await signIn(page, "admin@example.org");
  await turnOnTwoFactor(page);
  await walkAsAdmin(page, (route) => page.screenshot({ path: join(output, `${fileName(route)}.png`), fullPage: true }));
});

/** Texts that must never break inside: a tab name, a part of the server's status line. */
const oneLineParts = ["nav.staff-tabs a", ".hero-status > span"];

/**
 * What does not fit on the screen shown: elements whose content is wider than their own box (cut off,
 * or sticking out of it), leaving out boxes that scroll sideways or end their text with an ellipsis on
 * purpose; and the lines that are meant to stay one line but wrapped.
 */
function layoutFaults(oneLine) {
  const describe = (element) => {
    const classes = typeof element.className === "string" && element.className.trim() ? `.${element.className.trim().split(/\s+/).join(".")}` : "";
    return `${element.tagName.toLowerCase()}${classes} "${(element.textContent ?? "").trim().slice(0, 40)}"`;
  };
  const faults = [];
  for (const element of document.querySelectorAll("body *")) {
    if (element.closest("svg") && element.tagName.toLowerCase() !== "svg") continue;
    // A field scrolls its own text.
    if (["input", "textarea", "select"].includes(element.tagName.toLowerCase())) continue;
    const style = getComputedStyle(element);
    if (style.display === "none" || style.display === "inline" || style.visibility === "hidden") continue;
    if (style.overflowX === "auto" || style.overflowX === "scroll" || style.textOverflow === "ellipsis") continue;
    if (element.clientWidth > 1 && element.scrollWidth > element.clientWidth + 1) {
      faults.push(`${describe(element)} is ${element.scrollWidth - element.clientWidth}px wider than its box`);
    }
  }
  for (const element of document.querySelectorAll(oneLine.join(", "))) {
    const range = document.createRange();
    range.selectNodeContents(element);
    const tops = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
    if (tops.size > 1) faults.push(`${describe(element)} wraps onto ${tops.size} lines`);
  }
  return faults;
}

/** Texts and labels on the page that belong to `foreign` only: a string the page's own language left untranslated. */
function foreignTexts(foreign) {
  // Nicknames of the sample data that happen to spell a dictionary text.
  const sampleNames = new Set(["Player", "Admin"]);
  const wanted = new Set(foreign.filter((text) => !sampleNames.has(text)));
  const seen = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) seen.add(node.data.trim());
  for (const element of document.querySelectorAll("[title], [aria-label], [placeholder]")) {
    for (const name of ["title", "aria-label", "placeholder"]) {
      const value = element.getAttribute(name);
      if (value) seen.add(value.trim());
    }
  }
  return [...seen].filter((text) => wanted.has(text));
}

/** An instance with a long name and a mod loader, so that the Library shows its details and mods. */
async function createInstance(page, t) {
  await open(page, "/library");
  await page.getByRole("button", { name: t.library.create, exact: true }).click();
  await page.locator("#instance-name, input[maxlength]").first().fill("Выживание с друзьями и модами");
  await page.getByRole("button", { name: "Fabric", exact: true }).click();
  await page.getByRole("button", { name: t.library.createAction, exact: true }).click();
  await visible(page.getByRole("heading", { name: new RegExp(`^${t.library.mods}`) }));
}

for (const language of Object.keys(tables.dictionaries)) {
  const own = tables.dictionaries[language];
  const ownTexts = new Set(plainTexts(own));
  const foreign = Object.entries(tables.dictionaries)
    .filter(([other]) => other !== language)
    .flatMap(([, dictionary]) => plainTexts(dictionary))
    .filter((text) => !ownTexts.has(text));
  await check(
    `layout-${language}-1024x640`,
    async (page) => {
      await signIn(page, "admin@example.org", own);
      await turnOnTwoFactor(page, own);
      await createInstance(page, own);
      const problems = [];
      await walkAsAdmin(page, async (route) => {
        const faults = await page.evaluate(layoutFaults, oneLineParts);
        const untranslated = await page.evaluate(foreignTexts, foreign);
        for (const fault of faults) problems.push(`${route}: ${fault}`);
        for (const text of untranslated) problems.push(`${route}: untranslated "${text}"`);
        if (faults.length || untranslated.length) {
          await page.screenshot({ path: join(output, `layout-${language}-${fileName(route)}.png`), fullPage: true });
        }
      });
      if (problems.length) throw new Error(`\n  ${problems.join("\n  ")}`);
    },
    { viewport: { width: 1024, height: 640 }, storage: { "quillmarsh.locale": language } },
  );
}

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
