// Protected pages opened from disk show what the originals show: the same visible text, the same
// link targets and the same title, for every protection type, with tags to skip and with the page
// additions switched on.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  kClock, kMakerWebAddress, kSignatureText, launchBrowser, pagesDir, screenshotPage, showPage,
  showServedPage, tempDir, tool, utf8BytesAsLatin1, windows1252ToCodes,
} from './lib.mjs';

const TYPES = [
  { name: 'e-mail links', args: ['--type', 'email'] },
  { name: 'all links', args: ['--type', 'links'] },
  { name: 'whole page', args: ['--type', 'page'] },
  { name: 'whole page and head', args: ['--type', 'page', '--crhead'] },
];

// Headings and blocks kept plain; the long start tag widens the look-ahead window to 17 bytes.
const SKIP_ROWS = [['<h1', '</h1>'], ['<h2', '</h2>'], ['<pre', '</pre>'], ['<div class=keepme', '</div>']];
const SKIP_ARGS = SKIP_ROWS.flatMap(([open, close]) => ['--skip', open, close]);
// The tags to skip that the option presets write, comments among them.
const PRESET_ROWS = [['<!--', '-->'], ['<h1', '</h1>'], ['<h2', '</h2>'], ['<b>', '</b>'], ['<strong>', '</strong>']];
const PRESET_ARGS = PRESET_ROWS.flatMap(([open, close]) => ['--skip', open, close]);

// Every addition that leaves the visible page alone, in two sets so that both forms of the
// right-button and status-bar scripts are shown. The signature link adds a link and its text on
// purpose: it is compared with that expectation (see expectedShown). The off-line redirect replaces
// the body of a page viewed from file://, so it is left out here and checked on its own below.
const ADDITIONS = [
  ['--copyright', 'Copyright "Garden" \'Club\'', '--nocache', '--expires', '--norobots', '--revisit',
    '--killframes', '--sign', '--rmouse', "Don't copy \\ \"me\"", '--imagetoolbar', '--noselect',
    '--emptylines', 'lines', '--status', 'Welcome "friend"', '--status-width', '30',
    '--status-speed', '100', '--noprint'],
  ['--copyright', '', '--sign', '--rmouse', 'NO menu', '--noselect', '--status', 'Static',
    '--status-speed', '0', '--noprint', '--killframes'],
];

const VARIANTS = [
  { name: 'plain', args: () => [] },
  { name: 'tags to skip', args: () => SKIP_ARGS, rows: SKIP_ROWS },
  { name: 'tags to skip of the presets', args: () => PRESET_ARGS, rows: PRESET_ROWS },
  { name: 'additions', args: (typeIndex) => ADDITIONS[typeIndex % 2], sign: true },
];

// The pages and the states of skip128 each is shown in. An ISO-8859-1 page keeps its letters
// either way; a UTF-8 page needs skip128 (without it, see the check further down).
const PAGES = [
  { file: 'links.html', skip128: [false] },
  { file: 'caps.html', skip128: [false] },
  { file: 'scripts.html', skip128: [false] },
  { file: 'comments.html', skip128: [false] },
  { file: 'skip.html', skip128: [false] },
  { file: 'nobodyclose.html', skip128: [false] },
  { file: 'utf8.html', skip128: [true] },
  // With the head encoded, "<meta" as a tag to skip keeps the code-page declaration readable as
  // well; without that row, see the checks of declared code pages further down.
  { file: 'latin1.html', skip128: [true, false], headRows: [['<meta', '>']] },
  // Body and html tags for old browsers in conditional comments, before the page's own.
  { file: 'conditional.html', skip128: [false] },
  // A script before the html tag holds "<html>" in a string; its text must not show.
  { file: 'script-html.html', skip128: [false] },
  // No html tag: with the head encoded nothing is.
  { file: 'nohtml.html', skip128: [false] },
  // Comments in style sheets, in the head and in the body; see also the pictures further down.
  { file: 'style-comment.html', skip128: [false] },
  // A script writes a style sheet, its end tag as "<\/style>", before the links.
  { file: 'script-style.html', skip128: [false] },
  // A UTF-8 page with few letters outside ASCII, declared in its head.
  { file: 'utf8-charset.html', skip128: [true] },
  // A style sheet's comment names a script tag; a script comes right after a style sheet; a
  // comment names a style tag. See also the checks of their links further down.
  { file: 'style-script.html', skip128: [false] },
  { file: 'style-then-script.html', skip128: [false] },
  { file: 'comment-style.html', skip128: [false] },
  // Code-page declarations in comments, in the head and in the body. Named .htm to stay out of the
  // site of run_form.test.mjs: its "<meta" tag to skip would act inside the comments, as every
  // row does, and break the page there.
  { file: 'comment-charset.htm', skip128: [false] },
  // Blocks to skip, a closing body tag and links inside comments; see also the checks further down.
  { file: 'comment-pre.html', skip128: [false] },
  { file: 'comment-link.html', skip128: [false] },
];

// The signature goes before the closing body tag only where the encoding pass can see that tag:
// outside scripts, with a full look-ahead window (at least L - 6 bytes after "</body").
function signatureExpected(bytes, rows) {
  const longest = Math.max(9, ...rows.map(([open]) => open.length));
  const lower = bytes.toString('latin1').toLowerCase();
  const at = lower.indexOf('</body');
  return at >= 0 && lower.length - at >= longest;
}

// What the protected page must show, given what the original shows.
function expectedShown(original, { sign, highBytesEscaped, pageBytes, rows }) {
  const expected = { title: original.title, charset: original.charset, text: original.text, hrefs: [...original.hrefs] };
  // The code page the browser reads matters only where the page holds bytes 128 to 255; with the head
  // encoded, an ASCII page's declaration is not read, to no visible effect.
  if (!pageBytes.some((b) => b >= 128)) delete expected.charset;
  if (sign && signatureExpected(pageBytes, rows)) {
    expected.hrefs.push(kMakerWebAddress);
  }
  if (highBytesEscaped) {
    expected.title = windows1252ToCodes(expected.title);
    expected.text = windows1252ToCodes(expected.text);
    expected.hrefs = expected.hrefs.map(windows1252ToCodes);
  }
  return expected;
}

// The signature stands at the end of the body; its text is taken off before the texts are compared.
function withoutSignature(shown, expected, sign) {
  if (!sign || !expected.hrefs.includes(kMakerWebAddress)) return shown;
  assert.ok(shown.text.trimEnd().endsWith(kSignatureText), `no signature text at the end:\n${shown.text}`);
  const text = shown.text.trimEnd().slice(0, -kSignatureText.length).trimEnd();
  return { ...shown, text };
}

function trimEndOfText(shown) {
  return { ...shown, text: shown.text.trimEnd() };
}

let browser;
let work;
const originals = new Map();

async function original(file) {
  if (!originals.has(file)) {
    originals.set(file, await showPage(browser, path.join(work, 'src', file)));
  }
  return originals.get(file);
}

function protect(file, args, name) {
  const out = path.join(work, 'out', `${name}-${file}`);
  // Each check draws its own escapes and splits, the same on every run.
  const clock = String(Number(kClock) + counter);
  tool(['protect', '--clock', clock, ...args, path.join(work, 'src', file), out]);
  return out;
}

let counter = 0;

before(async () => {
  work = tempDir('protect');
  fs.mkdirSync(path.join(work, 'src'));
  fs.mkdirSync(path.join(work, 'out'));
  for (const f of fs.readdirSync(pagesDir)) fs.copyFileSync(path.join(pagesDir, f), path.join(work, 'src', f));
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

for (const page of PAGES) {
  describe(page.file, () => {
    for (const [typeIndex, type] of TYPES.entries()) {
      for (const variant of VARIANTS) {
        for (const skip128 of page.skip128) {
          const name = `${type.name}, ${variant.name}${skip128 ? ', skip128' : ''}`;
          test(name, async () => {
            const headRows = type.args.includes('--crhead') ? page.headRows ?? [] : [];
            const args = [...type.args, ...variant.args(typeIndex), ...(skip128 ? ['--skip128'] : []),
              ...headRows.flatMap(([open, close]) => ['--skip', open, close])];
            const out = protect(page.file, args, `c${counter++}`);
            const orig = await original(page.file);
            const shown = await showPage(browser, out);
            // With skip128 off, the bytes 128 to 159 that are escaped come back as control
            // characters; the page is encoded wholly, or in its links, so every such byte may be.
            const highBytesEscaped = page.file === 'latin1.html' && !skip128;
            const expected = expectedShown(orig, {
              sign: variant.sign,
              highBytesEscaped,
              pageBytes: fs.readFileSync(path.join(work, 'src', page.file)),
              rows: [...(variant.rows ?? []), ...headRows],
            });
            let got = withoutSignature(shown, expected, variant.sign);
            if (!('charset' in expected)) delete got.charset;
            if (highBytesEscaped) {
              got = { ...got, title: windows1252ToCodes(got.title), text: windows1252ToCodes(got.text),
                hrefs: got.hrefs.map(windows1252ToCodes) };
            }
            assert.deepEqual(trimEndOfText(got), trimEndOfText({ ...expected, dialogs: [] }));
          });
        }
      }
    }
  });
}

describe('code pages declared in the head, with the head encoded', () => {
  // The meta element that names the code page stays plain where it stands, so the browser reads it
  // before the script runs instead of guessing (windows-1251 for the ISO-8859-1 page from disk).
  // Served over HTTP, a UTF-8 page is never guessed as such, so each is shown both ways.
  const cases = [
    { file: 'latin1.html', args: [] },
    { file: 'latin1.html', args: PRESET_ARGS },
    { file: 'utf8.html', args: [] },
    { file: 'utf8-charset.html', args: [] },
    { file: 'utf8-charset.html', args: ['--sign', '--nocache', '--expires', '--norobots', '--revisit',
      '--imagetoolbar', '--emptylines', 'lines', '--copyright', 'A copyright text to push the head down'] },
  ];
  for (const [index, { file, args }] of cases.entries()) {
    for (const [way, show] of [['from disk', showPage], ['served', showServedPage]]) {
      test(`${file} ${way}${args.length ? ` (options ${index})` : ''}`, async () => {
        const out = protect(file, ['--type', 'page', '--crhead', '--skip128', ...args], `h${counter++}`);
        const src = path.join(work, 'src', file);
        const orig = await show(browser, src);
        const shown = withoutSignature(await show(browser, out), { hrefs: [kMakerWebAddress] },
          args.includes('--sign'));
        assert.equal(shown.charset, orig.charset);
        assert.equal(shown.title, orig.title);
        assert.equal(shown.text.trimEnd(), orig.text.trimEnd());
      });
    }
  }
});

describe('style sheets look as in the original', () => {
  // The text alone would not show a style sheet that the browser lost; the pictures do.
  const cases = [
    ['style-comment.html', []],
    ['style-comment.html', PRESET_ARGS],
    ['script-style.html', PRESET_ARGS],
    ['conditional.html', PRESET_ARGS],
  ];
  for (const [file, rows] of cases) {
    for (const type of TYPES) {
      test(`${file}, ${type.name}${rows.length ? ', tags to skip of the presets' : ''}`, async () => {
        const out = protect(file, [...type.args, ...rows], `s${counter++}`);
        const expected = await screenshotPage(browser, path.join(work, 'src', file));
        const got = await screenshotPage(browser, out);
        assert.ok(got.equals(expected), 'the protected page is drawn otherwise than the original');
      });
    }
  }
});

describe('links after a style sheet that a script writes', () => {
  // The script's "<style>" starts no style sheet, so the links after it are still encoded.
  for (const type of TYPES.filter((t) => !t.args.includes('page'))) {
    test(type.name, () => {
      const out = protect('script-style.html', type.args, `l${counter++}`);
      const source = fs.readFileSync(out, 'latin1');
      assert.ok(!source.includes('mailto:'), 'an e-mail link stands plain in the protected page');
      assert.equal(source.includes('more.html'), type.args.includes('email'));
    });
  }
});

// Protects the page with the signature and the given tags to skip, and checks that the rest of the
// page stays protected: no e-mail address stands in the clear, the signature stands before the
// closing body tag, and the page shows as its original.
async function checkStaysProtected(file, type, rows) {
  const args = [...type.args, '--sign', ...rows.flatMap(([open, close]) => ['--skip', open, close])];
  const out = protect(file, args, `y${counter++}`);
  assert.ok(!fs.readFileSync(out, 'latin1').includes('@x.example'),
    'an e-mail address stands in the clear in the protected page');
  const expected = expectedShown(await original(file), {
    sign: true, highBytesEscaped: false, pageBytes: fs.readFileSync(path.join(work, 'src', file)), rows,
  });
  assert.ok(expected.hrefs.includes(kMakerWebAddress), 'the page has room for the signature');
  const shown = withoutSignature(await showPage(browser, out), expected, true);
  delete shown.charset;
  delete expected.charset;
  assert.deepEqual(trimEndOfText(shown), trimEndOfText({ ...expected, dialogs: [] }));
}

describe('style sheets and code pages among the page\'s own scripts and comments', () => {
  // A long tag to skip widens the look-ahead window to 16 bytes, past "</style><script".
  const rows = [['<blockquote cite', '</blockquote>']];
  for (const file of ['style-script.html', 'style-then-script.html', 'comment-style.html', 'comment-charset.htm']) {
    for (const type of TYPES) {
      test(`${file}, ${type.name}`, () => checkStaysProtected(file, type, rows));
    }
  }
});

describe('tags to skip and links inside comments', () => {
  // Without the comment row of the presets, no row acts inside a comment, and a link there is
  // captured only when it ends before the comment does. The long tag to skip widens the look-ahead
  // window to 16 bytes.
  const rows = [['<pre', '</pre>'], ['<blockquote cite', '</blockquote>']];
  for (const file of ['comment-pre.html', 'comment-link.html']) {
    for (const type of TYPES) {
      test(`${file}, ${type.name}`, () => checkStaysProtected(file, type, rows));
    }
  }
});

describe('a UTF-8 page with skip128 off', () => {
  // Escaped bytes 128 to 255 come back as the Latin-1 characters of their codes, and a byte of a
  // UTF-8 sequence left as it is no longer forms a character with its escaped neighbour: the
  // letters outside ASCII change, everything in ASCII stays.
  for (const type of TYPES.filter((t) => t.args.includes('page'))) {
    test(type.name, async () => {
      const out = protect('utf8.html', type.args, `u${counter++}`);
      const orig = await original('utf8.html');
      const shown = await showPage(browser, out);
      const ascii = (s) => s.replace(/[^\x00-\x7f]/g, '');
      assert.equal(ascii(shown.text), ascii(orig.text));
      assert.notEqual(shown.text, orig.text);
      // Some escaped lead byte of a sequence shows as its Latin-1 letter.
      const latin1Letters = new Set(utf8BytesAsLatin1(orig.text).replace(/[\x00-\x7f]/g, ''));
      assert.ok([...shown.text].some((ch) => latin1Letters.has(ch) && !orig.text.includes(ch)),
        `no Latin-1 letter of an escaped byte in:\n${shown.text}`);
      assert.deepEqual(shown.hrefs.map(ascii), orig.hrefs.map(ascii));
    });
  }
});

describe('the off-line redirect', () => {
  // Viewed from file://, the page empties its body and jumps to the off-line address.
  test('a page opened from disk goes to the off-line address', async () => {
    const target = path.join(work, 'src', 'caps.html');
    const address = `file://${target}`;
    for (const type of TYPES) {
      const out = protect('links.html', [...type.args, '--offline', address], `o${counter++}`);
      const tab = await browser.context.newPage();
      try {
        await tab.goto(`file://${out}`, { waitUntil: 'domcontentloaded' });
        await tab.waitForURL(address, { timeout: 10000 });
        await tab.waitForLoadState('load');
        assert.equal(await tab.title(), 'Old Style Page', type.name);
      } finally {
        await tab.close();
      }
    }
  });
});
