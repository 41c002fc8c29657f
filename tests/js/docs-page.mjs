// Drives the API documentation page in Debian's chromium, as a person would, and prints what it
// saw as one JSON object for the C++ test to check. Every step waits on what it expects.
//   node docs-page.mjs BASE_URL API_KEY PROFILE_DIR SCREENSHOT_DIR
import { execFileSync } from "node:child_process";
import puppeteer from "puppeteer-core";

const [base, key, profile, shots] = process.argv.slice(2);
const seen = { requests: [], errors: [] };
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
  headless: true,
  userDataDir: profile,
  args: ["--no-sandbox"],
});
const context = browser.defaultBrowserContext();
await context.overridePermissions(base, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
const page = await browser.newPage();
await page.setViewport({ width: 1280, height: 900 });
page.on("request", (request) => seen.requests.push(request.url()));
page.on("pageerror", (error) => seen.errors.push(String(error)));

const card = (id) => `section.op#${id}`;
const text = (selector) => page.$eval(selector, (node) => node.textContent);
const pillAfterSend = async (id, wanted) => {
  await page.click(`${card(id)} [data-act="send"]`);
  await page.waitForFunction((w) => document.getElementById("pill").textContent === w, { timeout: 10000 }, wanted);
  return text("#pill");
};
const copied = async (id) => {
  await page.click(`${card(id)} [data-act="copy"]`);
  await page.waitForFunction((s) => document.querySelector(s).textContent === "Copied", { timeout: 5000 },
    `${card(id)} [data-act="copy"]`);
  return page.evaluate(() => navigator.clipboard.readText());
};
const runCurl = (command) =>
  execFileSync("bash", ["-c", `${command} -o /dev/null -w '%{http_code}'`], {
    env: { ...process.env, QUILLBARROW_KEY: key },
    encoding: "utf8",
  });

await page.goto(`${base}/docs`);
await page.waitForSelector(card("getStatus"), { timeout: 10000 });
seen.heading = await text("#guide h1");
seen.tagSections = await page.$$eval(".tag", (nodes) => nodes.length);
seen.cards = await page.$$eval(".op", (nodes) => nodes.length);
seen.placeholders = await page.$$eval(`${card("listHistory")} [data-in="query"]`,
  (nodes) => Object.fromEntries(nodes.map((n) => [n.dataset.name, n.placeholder])));

await page.goto(`${base}/docs#getStatus`);
await page.waitForSelector(`${card("getStatus")}.open`, { timeout: 10000 });
seen.fragmentOpens = true;

await page.type("#key", "qba_not-the-key");
seen.wrongKey = await pillAfterSend("getStatus", "key refused");
await page.click("#key", { clickCount: 3 });
await page.keyboard.press("Backspace");
await page.type("#key", key);
seen.rightKey = await pillAfterSend("getStatus", "key works");
await page.screenshot({ path: `${shots}/docs-light.png` });

await page.click(`${card("getHistoryEntry")} .head`);
await page.click(`${card("getHistoryEntry")} [data-act="send"]`);
await page.waitForFunction((s) => !document.querySelector(s).textContent.includes("Sending"), { timeout: 10000 },
  `${card("getHistoryEntry")} .result`);

seen.statusCurl = await copied("getStatus");
seen.statusCurlCode = runCurl(seen.statusCurl);

await page.click(`${card("putVariable")} .head`);
await page.type(`${card("putVariable")} [data-in="path"]`, "motto");
await page.$eval(`${card("putVariable")} textarea`, (area) => { area.value = '{"value": "it\'s fine"}'; });
await page.$eval(`${card("putVariable")} textarea`, (area) => area.dispatchEvent(new Event("input", { bubbles: true })));
seen.putCurl = await copied("putVariable");
seen.putCurlCode = runCurl(seen.putCurl);

await page.reload();
await page.waitForSelector(card("getStatus"), { timeout: 10000 });
seen.afterReload = await page.evaluate(() => ({
  field: document.getElementById("key").value,
  local: localStorage.length,
  session: sessionStorage.length,
}));

await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
seen.darkBackground = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
await page.screenshot({ path: `${shots}/docs-dark.png` });

// A page of another origin: the answers carry no header that lets it read them.
await page.goto(`data:text/html,<script>fetch("${base}/openapi.json").then(r => r.text())` +
  `.then(() => document.title = "read", () => document.title = "blocked")</script>`);
await page.waitForFunction(() => document.title !== "", { timeout: 10000 });
seen.dataPage = await page.title();

await browser.close();
process.stdout.write(JSON.stringify(seen));
