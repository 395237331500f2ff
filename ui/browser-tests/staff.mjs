// Drives the staff area of the built UI in headless Chromium with the fake bridge and its staff answers.
import { join } from "node:path";
import { checker, launchBrowser, output, report, serveDist } from "./harness.mjs";

const dist = process.env.QM_UI_DIST ?? new URL("../dist", import.meta.url).pathname;
const { server, base } = await serveDist(dist);
const browser = await launchBrowser();
const { check, results } = checker(browser, { initScripts: ["fake-bridge.js", "staff-bridge.js"], failedPrefix: "staff-" });

const shot = (page, name) => page.screenshot({ path: join(output, `staff-${name}.png`), fullPage: true });
const visible = (locator) => locator.first().waitFor({ state: "visible", timeout: 5000 });
const sent = (page, command) => page.evaluate((name) => window.__QUILLMARSH__.calls.filter((call) => call.command === name).map((call) => call.payload), command);
const expectEqual = (actual, expected, what) => {
  if (JSON.stringify(actual) !== JSON.stringify(expected)) throw new Error(`${what}: ${JSON.stringify(actual)}`);
};
async function confirmPassword(page) {
  await page.getByLabel("Password").fill("secret");
  await page.getByLabel("6-digit code").fill("123456");
  await page.getByRole("button", { name: "Confirm" }).click();
}

await check("dashboard", async (page) => {
  await page.goto(`${base}#/staff`);
  await page.waitForURL(/#\/staff\/dashboard$/);
  await visible(page.getByText("1,250"));
  if ((await page.locator(".staff-chart-bar").count()) !== 14) throw new Error("expected 14 bars");
  expectEqual(await page.getByRole("navigation", { name: "Staff" }).getByRole("link").count(), 8, "admin tabs");
  await shot(page, "dashboard");
});

await check("users", async (page) => {
  await page.goto(`${base}#/staff/users`);
  await visible(page.getByText("was Griefer99"));
  await page.getByRole("button", { name: /Alex/ }).click();
  await visible(page.getByText("Balance and orders"));
  await page.getByLabel("Reason").fill("griefing");
  await page.getByRole("button", { name: "Ban", exact: true }).click();
  await confirmPassword(page);
  await visible(page.getByText("Banned permanently"));
  expectEqual((await sent(page, "staff_ban")).length, 2, "ban calls");
  await shot(page, "users");
});

await check("comments", async (page) => {
  await page.goto(`${base}#/staff/comments`);
  await visible(page.getByText("See you there!"));
  await visible(page.getByText(/^Hidden by Mod · .* · spam$/));
  await page.getByRole("button", { name: "Visible" }).click();
  await page.getByRole("button", { name: "Hide", exact: true }).click();
  await visible(page.getByText("Done. The action is in the audit log."));
  await shot(page, "comments");
});

await check("news", async (page) => {
  await page.goto(`${base}#/staff/news`);
  await page.getByRole("button", { name: "New post" }).click();
  await page.getByLabel("Title").fill("Season two");
  await page.getByRole("textbox", { name: "Text" }).fill("Big ");
  await page.getByRole("button", { name: "Bold" }).click();
  const png = Buffer.from("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8cfc0f01f0005000201a5a4c56f0000000049454e44ae426082", "hex");
  await page.locator("input[type=file]").setInputFiles({ name: "cover.png", mimeType: "image/png", buffer: png });
  await page.waitForFunction(() => document.querySelector("input[type=url]")?.value === "https://cdn.example.org/uploads/cover.png");
  expectEqual(await sent(page, "staff_upload_image"), [{ bytes: png.length }], "upload");
  await visible(page.getByRole("article").getByText("Bold"));
  await shot(page, "news-editor");
  await page.getByRole("button", { name: "Publish" }).click();
  await visible(page.getByText("Season two"));
  expectEqual((await sent(page, "staff_create_news"))[0].news.image_url, "https://cdn.example.org/uploads/cover.png", "cover");
  await shot(page, "news");
});

await check("shop", async (page) => {
  await page.on("dialog", (dialog) => dialog.accept());
  await page.goto(`${base}#/staff/shop`);
  await visible(page.getByText("VIP rank"));
  await page.getByRole("button", { name: "Edit" }).first().click();
  await visible(page.getByLabel("Game commands, one per line ({nickname} is replaced)"));
  await page.getByLabel("Amount", { exact: true }).fill("100");
  await page.getByLabel("Reason (players see it in their history)").fill("downtime");
  await page.getByRole("button", { name: "Grant", exact: true }).dblclick();
  await confirmPassword(page);
  await visible(page.getByText("Granted to 1,250 accounts."));
  expectEqual((await sent(page, "staff_grant")).length, 2, "grant calls (one press, once more after the password)");
  await shot(page, "shop");
});

await check("modpacks", async (page) => {
  await page.goto(`${base}#/staff/modpacks`);
  await visible(page.getByText("skyblock · latest 1.4.0 (1.20.1, Fabric 0.15.11)"));
  await page.getByRole("button", { name: "Publish version" }).first().click();
  await page.getByLabel("Version", { exact: true }).fill("1.5.0");
  await page.getByLabel("Files, one per line: path sha256 size url").fill("mods/a.jar abc 12 https://x");
  await page.getByRole("button", { name: "Publish version" }).last().click();
  await visible(page.getByText("Line 1 must be: path sha256 size url"));
  await shot(page, "modpacks");
});

await check("audit", async (page) => {
  await page.goto(`${base}#/staff/audit`);
  await visible(page.getByText('{"reason":"griefing","until":null}'));
  await visible(page.getByText("system"));
  await page.getByRole("searchbox", { name: "Filter by action or nickname" }).fill("grant");
  if ((await page.getByText("user.ban").count()) !== 0) throw new Error("the filter kept user.ban");
  await shot(page, "audit");
});

await check("console", async (page) => {
  await page.goto(`${base}#/staff/console`);
  await page.getByRole("button", { name: "list", exact: true }).click();
  await confirmPassword(page);
  await visible(page.getByText("There are 7 of a max of 50 players online"));
  await visible(page.getByText("> list"));
  await shot(page, "console");
});

await browser.close();
server.close();
process.exit(report(results, "browser staff"));
