// Shared helpers of the real-browser checks: the protection tool, Debian's chromium through
// playwright-core, and what a page shows once it has loaded.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const here = path.dirname(fileURLToPath(import.meta.url));
export const pagesDir = path.join(here, 'pages');

// The maker's address and the text of the signature link that the "sign" option adds.
export const kMakerWebAddress = 'https://www.quorvane.example/';
export const kSignatureText = 'Powered by Quorvane Veilmark Pro';

// A fixed seed, so that a failing check gives the same protected page on every run; VEIL_CLOCK
// tries other draws.
export const kClock = process.env.VEIL_CLOCK ?? '1700000000';

export function toolPath() {
  const tool = process.env.VEIL_PROTECT_TOOL;
  if (!tool || !fs.existsSync(tool)) {
    throw new Error(`VEIL_PROTECT_TOOL does not name the built veil_protect_tool (${tool}); run through ctest`);
  }
  return tool;
}

// Runs the tool; returns { status, stdout, stderr }.
export function runTool(args) {
  const r = spawnSync(toolPath(), args, { encoding: 'latin1' });
  if (r.error) throw r.error;
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

// Runs the tool and fails the check when it reports an error.
export function tool(args) {
  const r = runTool(args);
  if (r.status !== 0) {
    throw new Error(`veil_protect_tool ${args.join(' ')} ended with ${r.status}: ${r.stderr}`);
  }
  return r;
}

export function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `veil-${prefix}-`));
}

function findChromium() {
  const given = process.env.VEIL_CHROMIUM;
  if (given && fs.existsSync(given)) return given;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error('chromium is not installed (Debian package "chromium"): run scripts/setup');
}

async function loadPlaywright() {
  try {
    return await import('playwright-core');
  } catch (e) {
    throw new Error(`playwright-core is missing from tests/browser/node_modules: run scripts/setup (${e.message})`);
  }
}

// Starts headless chromium on a new empty profile, with everything that would reach the network
// or change between runs switched off. Playwright adds --no-sandbox itself unless chromiumSandbox
// is set; the sandbox is kept for an ordinary user and left off only for root, where chromium
// refuses to start with it.
export async function launchBrowser() {
  const executablePath = findChromium();
  const { chromium } = await loadPlaywright();
  const profile = tempDir('profile');
  const isRoot = process.getuid?.() === 0;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    chromiumSandbox: !isRoot,
    args: [
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-gpu',
      '--disable-quic',
    ],
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function fileUrl(file) {
  return pathToFileURL(file).href;
}

// Opens a file in a new tab and returns what it shows: title, visible text, the href attribute of
// every anchor in document order, and the texts of any dialogs (dismissed as they come).
export async function showPage(browser, file, { settleMs = 50 } = {}) {
  return showAfter(browser, (page) => page.goto(fileUrl(file), { waitUntil: 'load' }), settleMs);
}

async function showAfter(browser, open, settleMs) {
  const page = await browser.context.newPage();
  const dialogs = [];
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    d.dismiss().catch(() => {});
  });
  try {
    await open(page);
    if (settleMs) await page.waitForTimeout(settleMs);
    return { ...(await readShown(page)), dialogs };
  } finally {
    await page.close();
  }
}

// The same for the file as a web server without a code page in its header would serve it: over
// HTTP, unlike from disk, the browser never takes UTF-8 from a guess, so a page whose declaration
// it cannot read comes out in the locale's code page. The address never reaches the network.
export const kServedOrigin = 'http://pages.veilmark.test';
export async function showServedPage(browser, file, { settleMs = 50 } = {}) {
  return showAfter(browser, async (page) => {
    await page.route(`${kServedOrigin}/**`, (route) => route.fulfill({
      status: 200,
      headers: { 'content-type': 'text/html' },
      body: fs.readFileSync(file),
    }));
    await page.goto(`${kServedOrigin}/${path.basename(file)}`, { waitUntil: 'load' });
  }, settleMs);
}

// A picture of the whole page as the browser draws it from disk, for pages whose look (their
// style sheets) is at stake and not only their text.
export async function screenshotPage(browser, file, { settleMs = 50 } = {}) {
  const page = await browser.context.newPage();
  try {
    await page.goto(fileUrl(file), { waitUntil: 'load' });
    if (settleMs) await page.waitForTimeout(settleMs);
    return await page.screenshot({ fullPage: true });
  } finally {
    await page.close();
  }
}

export async function readShown(page) {
  return page.evaluate(() => ({
    title: document.title,
    charset: document.characterSet,
    text: document.body ? document.body.innerText : '',
    hrefs: Array.from(document.querySelectorAll('a')).map((a) => a.getAttribute('href')),
  }));
}

// What the browser shows for bytes 128 to 159 of a page declared ISO-8859-1: it reads the label as
// windows-1252, so its own bytes give the windows-1252 characters, while an escaped byte comes back
// through unescape() as the control character of that code. Mapping the windows-1252 characters to
// their codes puts both on the same footing.
const kWindows1252 = '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
  '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';
export function windows1252ToCodes(text) {
  let out = '';
  for (const ch of text) {
    const i = kWindows1252.indexOf(ch);
    out += i >= 0 ? String.fromCharCode(0x80 + i) : ch;
  }
  return out;
}

// The UTF-8 bytes of a text read one by one as Latin-1 characters.
export function utf8BytesAsLatin1(text) {
  return Buffer.from(text, 'utf8').toString('latin1');
}
