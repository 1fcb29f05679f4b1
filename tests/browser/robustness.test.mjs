// Unusual input through the protection tool: binary bytes, zero bytes, a link that never closes, a
// page of one long line, files that cannot be read and folders that cannot be written. Each either
// comes out whole or ends with a clear error that names the file, and no existing file is harmed.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { kClock, launchBrowser, runTool, showPage, tempDir, tool } from './lib.mjs';

const TYPES = [['email'], ['links'], ['page'], ['page', '--crhead']];
const kOpen = "<script language=JavaScript>document.write(unescape('";
const kClose = "'))</script>";
const kSignatureComment = '\r\n<!-- Powered by Quorvane Veilmark Pro. More info in www.quorvane.example-->\r\n\r\n';

let browser;
let work;
let n = 0;

before(async () => {
  work = tempDir('robust');
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (work) {
    fs.chmodSync(work, 0o700);
    fs.rmSync(work, { recursive: true, force: true });
  }
});

function put(name, bytes) {
  const file = path.join(work, name);
  fs.writeFileSync(file, bytes);
  return file;
}

function protect(input, type, extra = []) {
  const out = path.join(work, `out${n++}.html`);
  tool(['protect', '--clock', kClock, '--type', ...type, ...extra, input, out]);
  return out;
}

// The bytes a protected page rebuilds in the browser: every unescape script replaced by the bytes
// its string stands for, splits taken out.
function unescapePage(bytes) {
  const s = bytes.toString('latin1');
  let out = '';
  let at = 0;
  for (;;) {
    const open = s.indexOf(kOpen, at);
    if (open < 0) break;
    const close = s.indexOf(kClose, open);
    assert.ok(close > open, 'an unescape script is never closed');
    out += s.slice(at, open);
    out += s.slice(open + kOpen.length, close).split("'+'").join('')
      .replace(/%([0-9a-fA-F]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
    at = close + kClose.length;
  }
  return Buffer.from(out + s.slice(at), 'latin1');
}

// A reproducible run of bytes of every value, without "<", after a body tag.
function binaryPage(size) {
  let x = 12345;
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; i++) {
    x = (x * 1103515245 + 12345) >>> 0;
    const b = (x >>> 16) & 0xff;
    bytes[i] = b === 0x3c ? 0 : b;
  }
  return Buffer.concat([Buffer.from('<body>'), bytes]);
}

describe('pages that are not ordinary text', () => {
  test('a binary file comes back byte for byte from every protection type', () => {
    const page = binaryPage(200000);
    const input = put('binary.bin', page);
    for (const type of TYPES) {
      for (const skip of [[], ['--skip128']]) {
        const out = protect(input, type, skip);
        const expected = Buffer.concat([Buffer.from(kSignatureComment, 'latin1'), page, Buffer.from('\r\n')]);
        assert.ok(unescapePage(fs.readFileSync(out)).equals(expected), `${type} ${skip}`);
      }
    }
    assert.ok(fs.readFileSync(input).equals(page), 'the source was changed');
    assert.deepEqual(fs.readdirSync(work).filter((f) => f.includes('~wl')), [], 'a temporary file was left');
  });

  // A zero byte left plain inside a script is read by the browser as U+FFFD (the page's own zero
  // bytes in text are dropped); one escaped as %00 would come back as the original's.
  test('zero bytes in text and links show as the original shows them',
    { todo: 'a zero byte written unescaped inside an unescape script shows as U+FFFD' }, async () => {
    const input = put('zeros.html', Buffer.from(
      '<html><head><title>Zero\0bytes</title></head><body><p>one\0two\0\0three</p>' +
      '<p><a href="mailto:z\0ero@site.example">mail\0link</a> <a href="x.html">x\0y</a></p>\0</body></html>\n',
      'latin1'));
    const orig = await showPage(browser, input);
    delete orig.charset;
    for (const type of TYPES) {
      const shown = await showPage(browser, protect(input, type));
      delete shown.charset;
      assert.deepEqual(shown, orig, type.join(' '));
    }
  });
});

describe('a link that never closes', () => {
  // A link without "</a>" within 10,240 bytes, or cut off by the end of the file, is written as it
  // stands and followed by as many spaces as the look-ahead window holds: nothing is lost, but the
  // spaces may split a word where the capture stopped.
  const words = Array.from({ length: 2500 }, (_, i) => `word${i}`).join(' ');
  const cases = [
    ['no end tag within the limit', `<html><head><title>Open link</title></head><body><p>Mail <a href="mailto:open@site.example">${words}</p></body></html>\n`],
    ['cut off by the end of the file', `<html><head><title>Cut link</title></head><body><p>Mail <a href="mailto:cut@site.example`],
  ];
  for (const [name, html] of cases) {
    test(name, async () => {
      const input = put(`open${n++}.html`, html);
      const orig = await showPage(browser, input);
      const squeeze = (s) => s.replace(/\s+/g, '');
      for (const type of TYPES) {
        const out = protect(input, type);
        const shown = await showPage(browser, out);
        assert.equal(shown.title, orig.title);
        assert.deepEqual(shown.hrefs, orig.hrefs);
        assert.equal(squeeze(shown.text), squeeze(orig.text), type.join(' '));
        if (type[0] !== 'page') {
          assert.ok(fs.readFileSync(out, 'latin1').includes('<a href="mailto:'), 'the link was not left plain');
        }
      }
    });
  }
});

test('a page of one long line', async () => {
  const item = (i) => `<p>Item ${i}: <a href="mailto:m${i}@site.example">mail ${i}</a> and <a href="p${i}.html">page ${i}</a>.</p>`;
  const html = `<html><head><title>One line</title></head><body>${Array.from({ length: 3000 }, (_, i) => item(i)).join('')}</body></html>`;
  const input = put('oneline.html', html);
  const orig = await showPage(browser, input);
  for (const type of TYPES) {
    const shown = await showPage(browser, protect(input, type));
    assert.deepEqual(shown, orig, type.join(' '));
  }
});

describe('files that cannot be read and folders that cannot be written', () => {
  const isRoot = process.getuid?.() === 0;

  // Runs a command that must fail; checks that the message names the file and that the existing
  // target keeps its bytes.
  function refused(args, named, target) {
    const before = fs.existsSync(target) ? fs.readFileSync(target) : null;
    const r = runTool(args);
    assert.equal(r.status, 1, `${args.join(' ')}: ${r.stderr}`);
    assert.match(r.stderr, /^veil_protect_tool: Unable to /);
    assert.ok(r.stderr.includes(named), `the message does not name ${named}: ${r.stderr}`);
    if (before) assert.ok(fs.readFileSync(target).equals(before), 'the target was changed');
    else assert.ok(!fs.existsSync(target), 'a target was left behind');
  }

  test('a missing page, a folder and a file whose read fails', () => {
    const target = put('kept.html', 'the old protected page');
    const missing = path.join(work, 'missing.html');
    refused(['protect', missing, target], missing, target);
    refused(['password', missing, target, 'secret'], missing, target);
    refused(['protect', work, target], work, target);
    // Opening works, every read fails with an I/O error, for root too.
    refused(['protect', '/proc/self/mem', target], '/proc/self/mem', target);
    refused(['password', '/proc/self/mem', target, 'secret'], '/proc/self/mem', target);
  });

  test('folders that cannot be written', () => {
    const input = put('page.html', '<html><body><a href="mailto:a@b.example">a</a></body></html>');
    // /proc takes no new files, whoever runs the check: no output goes there. A page that lies
    // there is protected all the same, as nothing is written beside it.
    const beside = runTool(['protect', '/proc/version', path.join(work, 'from-proc.html')]);
    assert.equal(beside.status, 0, beside.stderr);
    assert.ok(fs.readFileSync(path.join(work, 'from-proc.html'), 'latin1').includes('Linux version'));
    refused(['protect', input, '/proc/veil-out.html'], '/proc/veil-out.html', '/proc/veil-out.html');
    refused(['password', input, '/proc/veil-out.html', 'secret'], '/proc/veil-out.html', '/proc/veil-out.html');
    if (!isRoot) {
      const locked = path.join(work, 'locked');
      fs.mkdirSync(locked);
      const page = path.join(locked, 'page.html');
      fs.copyFileSync(input, page);
      const target = path.join(locked, 'out.html');
      fs.writeFileSync(target, 'old');
      fs.chmodSync(locked, 0o500);
      try {
        refused(['protect', page, target], locked, target);
        refused(['password', page, target, 'secret'], locked, target);
      } finally {
        fs.chmodSync(locked, 0o700);
      }
    }
  });
});
