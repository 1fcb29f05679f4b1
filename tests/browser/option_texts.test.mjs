// The texts of the options reach the browser as the characters the user typed: a quote, a
// backslash or a line break cannot end a script string, and "</script>", "<!--" or "-->" cannot end
// the script or the comment they stand in. The page itself shows what it showed before.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { fileUrl, kClock, launchBrowser, pagesDir, readShown, tempDir, tool } from './lib.mjs';

const TYPES = [['email'], ['links'], ['page'], ['page', '--crhead']];

const TEXT = '"Joe\'s" shop \\ one\r\ntwo </script><!--<script>--> <a href=x>y</a> --!> end';

// The comment a text is written into: a space where the browser would end it early.
function commentText(text) {
  let out = /^-?>/.test(text) ? ' ' : '';
  for (let i = 0; i < text.length; i++) {
    out += text[i];
    if (i > 0 && text[i] === '-' && text[i - 1] === '-' && /[>!]/.test(text[i + 1] ?? '')) out += ' ';
  }
  return out;
}

let browser;
let work;
let n = 0;

before(async () => {
  work = tempDir('texts');
  fs.copyFileSync(path.join(pagesDir, 'links.html'), path.join(work, 'links.html'));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

function protect(type, extra) {
  const out = path.join(work, `out${n++}.html`);
  tool(['protect', '--clock', kClock, '--type', ...type, ...extra, path.join(work, 'links.html'), out]);
  return out;
}

// Opens a page, collecting its script errors and dialogs; `check` runs on the open tab.
async function open(file, check) {
  const tab = await browser.context.newPage();
  const errors = [];
  const dialogs = [];
  tab.on('pageerror', (e) => errors.push(e.message));
  tab.on('dialog', (d) => {
    dialogs.push(d.message());
    d.dismiss().catch(() => {});
  });
  try {
    await tab.goto(fileUrl(file), { waitUntil: 'load' });
    await check(tab, dialogs);
  } finally {
    await tab.close();
  }
  assert.deepEqual(errors, [], 'script errors');
}

describe('option texts with quotes, backslashes, line breaks and markup', () => {
  for (const type of TYPES) {
    for (const speed of ['0', '100']) {
      test(`${type.join(' ')}, status ${speed === '0' ? 'static' : 'scrolling'}`, async () => {
        let original;
        await open(path.join(work, 'links.html'), async (tab) => { original = await readShown(tab); });
        const out = protect(type, ['--copyright', TEXT, '--emptylines', TEXT, '--rmouse', TEXT,
          '--status', TEXT, '--status-width', '30', '--status-speed', speed]);
        await open(out, async (tab, dialogs) => {
          // An ASCII page: with the head encoded, its code page is not read, to no visible effect.
          const { charset: _c, ...shown } = await readShown(tab);
          const { charset: _o, ...expected } = original;
          assert.deepEqual(shown, expected);
          const status = await tab.evaluate(() => (typeof zqr_ststtext === 'string' ? zqr_ststtext : scrolltext));
          assert.equal(status, TEXT);
          assert.deepEqual(dialogs, []);
          // The right-button message, through the script's own branch for browsers with layers;
          // the alert is caught so that its text is compared character for character.
          const message = await tab.evaluate(() => {
            let said = null;
            window.alert = (text) => { said = text; };
            Object.defineProperty(document, 'layers', { value: true, configurable: true });
            mp({ which: 3 });
            return said;
          });
          assert.equal(message, TEXT);
          const comments = await tab.evaluate(() => Array.from(document.childNodes)
            .filter((node) => node.nodeType === Node.COMMENT_NODE).map((node) => node.data));
          // The browser reads every line end of the source as one LF.
          const written = commentText(TEXT).replace(/\r\n/g, '\n');
          assert.deepEqual(comments.slice(0, 2), [written, written]);
        });
      });
    }

    test(`${type.join(' ')}, off-line address`, async () => {
      // A jump within the page, so that the link stays to be looked at after the jump.
      const address = `#${TEXT}`;
      const out = protect(type, ['--offline', address]);
      await open(out, async (tab) => {
        await tab.waitForFunction(() => /Please, jump to/.test(document.body?.innerText ?? ''), null,
          { timeout: 20000 });
        const link = await tab.evaluate(() => {
          const a = document.querySelector('a');
          return { href: a.getAttribute('href'), text: a.textContent, links: document.links.length };
        });
        assert.deepEqual(link, { href: address, text: address, links: 1 });
      });
    });
  }
});
