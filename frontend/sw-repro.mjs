import { chromium } from "playwright";
const url = process.argv[2];
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
const page = await browser.newPage();
await page.goto(url);
await page.waitForFunction(() => window.__PINNACOVE__ !== undefined);
const r = await Promise.race([page.evaluate(async () => { try { return await window.__PINNACOVE__.invoke("create_settings_window", { returnToMain: false, tab: "about" }); } catch (e) { return "ERR " + (e.message ?? e); } }), new Promise(r => setTimeout(() => r("timeout"), 20000))]);
console.log("result", JSON.stringify(r));
await browser.close();
