// Password pages in the browser: the right password shows the original page; a wrong or empty one
// shows the alert "Invalid password! Try again." and nothing else.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  fileUrl, kClock, launchBrowser, pagesDir, readShown, showPage, tempDir, tool, utf8BytesAsLatin1,
  windows1252ToCodes,
} from './lib.mjs';

const kPassword = 'Open sesame 42';
const kInvalid = 'Invalid password! Try again.';

// The decoded page is written by the script into a document of its own: bytes 160 to 255 come as
// Latin-1 entity references and bytes 128 to 159 as the characters of those codes, whatever code
// page the original declared. So an ISO-8859-1 page shows the same letters except the windows-1252
// range, and a UTF-8 page shows each byte of its sequences as a Latin-1 character.
const PAGES = [
  { file: 'links.html', expect: (s) => s },
  { file: 'scripts.html', expect: (s) => s },
  { file: 'nobodyclose.html', expect: (s) => s },
  { file: 'latin1.html', expect: windows1252ToCodes },
  { file: 'utf8.html', expect: utf8BytesAsLatin1 },
];

let browser;
let work;

before(async () => {
  work = tempDir('password');
  for (const f of fs.readdirSync(pagesDir)) fs.copyFileSync(path.join(pagesDir, f), path.join(work, f));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

function passwordPage(file) {
  const out = path.join(work, `pwd-${file}`);
  tool(['password', '--clock', kClock, path.join(work, file), out, kPassword]);
  return out;
}

// Opens the password page, types the password, presses OK and returns what is shown then, with the
// dialogs that came up.
async function submit(file, typed, { expectDecoded }) {
  const tab = await browser.context.newPage();
  const dialogs = [];
  tab.on('dialog', (d) => {
    dialogs.push(d.message());
    d.dismiss().catch(() => {});
  });
  try {
    await tab.goto(fileUrl(file), { waitUntil: 'load' });
    const form = await readShown(tab);
    await tab.fill('input[name=pwd]', typed);
    await tab.click('input[type=submit]');
    if (expectDecoded) {
      await tab.waitForFunction(() => !document.querySelector('input[name=pwd]'), null, { timeout: 10000 });
    } else {
      await tab.waitForTimeout(300);
    }
    await tab.waitForLoadState('load');
    return { form, shown: await readShown(tab), dialogs };
  } finally {
    await tab.close();
  }
}

describe('the right password', () => {
  for (const page of PAGES) {
    test(page.file, async () => {
      const orig = await showPage(browser, path.join(work, page.file));
      const { form, shown, dialogs } = await submit(passwordPage(page.file), kPassword, { expectDecoded: true });
      assert.equal(form.text.trim(), 'Password:');
      assert.deepEqual(dialogs, []);
      assert.equal(shown.title, page.expect(orig.title));
      assert.equal(shown.text.trimEnd(), page.expect(orig.text).trimEnd());
      assert.deepEqual(shown.hrefs, orig.hrefs.map(page.expect));
    });
  }
});

describe('a refused password', () => {
  const refused = [['wrong', 'Open sesame 43'], ['another', 'swordfish'], ['empty', ''],
    ['one character short', kPassword.slice(0, -1)], ['one character', 'O']];
  for (const [name, typed] of refused) {
    test(name, async () => {
      const { form, shown, dialogs } = await submit(passwordPage('links.html'), typed, { expectDecoded: false });
      assert.deepEqual(dialogs, [kInvalid]);
      assert.deepEqual(shown, form);
    });
  }
});

describe('a wrong password that the check value cannot tell apart', () => {
  // The check adds each code to a sum and XORs it into a second value. Changing the case of a letter
  // at an even position moves the sum by 32 and flips bit 5 of the XOR value; when that flip moves
  // the XOR value by 32 the other way, the check passes. The page is then decoded with the wrong
  // key: no alert, and nothing of the original is shown.
  function collidingPassword(page) {
    const xorStart = Number(/;res=(-?\d+);/.exec(fs.readFileSync(page, 'latin1'))[1]);
    let x = xorStart;
    for (let i = 0; i < kPassword.length; i++) {
      const c = kPassword.charCodeAt(i);
      x ^= i % 2 === 0 ? c : c << 8;
    }
    // Bit 5 set: an upper-case letter made lower case takes 32 off the XOR value; clear: the reverse.
    const wanted = (x & 32) ? /[A-Z]/ : /[a-z]/;
    for (let i = 0; i < kPassword.length; i += 2) {
      if (wanted.test(kPassword[i])) {
        const flipped = String.fromCharCode(kPassword.charCodeAt(i) ^ 32);
        return kPassword.slice(0, i) + flipped + kPassword.slice(i + 1);
      }
    }
    throw new Error('no letter to flip');
  }

  test('is let through but decodes to something else', async () => {
    const orig = await showPage(browser, path.join(work, 'links.html'));
    const page = passwordPage('links.html');
    const wrong = collidingPassword(page);
    assert.notEqual(wrong, kPassword);
    const { shown, dialogs } = await submit(page, wrong, { expectDecoded: true });
    assert.deepEqual(dialogs, []);
    assert.notEqual(shown.title, orig.title);
    for (const line of orig.text.split('\n').filter((l) => l.length > 8)) {
      assert.ok(!shown.text.includes(line), `shown with a wrong password: ${line}`);
    }
  });
});
