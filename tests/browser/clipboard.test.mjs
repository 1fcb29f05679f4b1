// The clipboard tool's encodings, placed in a page: the unescape script shows the fragment, and the
// character references show the same text and links as the fragment itself. Each fragment goes
// through the engine alone and through the tool's window (pasted from the clipboard, lines handed
// over as CR LF, the result copied back to the clipboard).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, showPage, tempDir, tool } from './lib.mjs';

const FRAGMENTS = [
  ['a link', "x<a href='y'>z</a>"],
  ['text and a mail link',
    '<p>Write to <a href="mailto:info@site.example">info@site.example</a>, it\'s <b>free</b> & easy: 3 < 4.</p>'],
  ['a greater-than sign in a quoted value', '<a href="x.html" title="a > b">link</a> after'],
  ['several lines and UTF-8',
    '<h2>Café Zürich</h2>\n<ul>\n  <li><a href="menü.html">Menü – ☕</a></li>\n  <li><a href=\'b.html\'>B</a></li>\n</ul>'],
  ['percent signs, backslashes and quotes', '<p>100% sure \\ "quoted" \'single\' %41</p>'],
  ['entity references', '<p>Fish &amp; chips &lt;3 &#169; <a href="a.html?x=1&amp;y=2">q</a></p>'],
  ['an empty fragment', ''],
  ['lines ended by CR LF in a preformatted block', '<pre>one\r\n  two\r\n\r\nthree</pre>\r\n<p>end</p>'],
];

let browser;
let work;
let n = 0;

before(async () => {
  work = tempDir('clipboard');
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

function pageWith(body) {
  const file = path.join(work, `page${n++}.html`);
  fs.writeFileSync(file, Buffer.concat([
    Buffer.from('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>Fragment</title></head><body>\n'),
    body,
    Buffer.from('\n</body></html>\n'),
  ]));
  return file;
}

// The window's own run: the fragment on the clipboard, the window's copy of its result.
function encodeInWindow(encoding, input, output) {
  const formTool = process.env.VEIL_CLIP_FORM_TOOL;
  if (!formTool || !fs.existsSync(formTool)) {
    throw new Error(`VEIL_CLIP_FORM_TOOL does not name the built veil_clip_form_tool (${formTool}); run through ctest`);
  }
  const r = spawnSync(formTool, [encoding, input, output], { encoding: 'latin1' });
  if (r.error) throw r.error;
  if (r.status !== 0) {
    throw new Error(`veil_clip_form_tool ${encoding} ended with ${r.status}: ${r.stderr}`);
  }
}

function encode(encoding, fragment, { inWindow = false } = {}) {
  const input = path.join(work, `fragment${n++}.txt`);
  const output = `${input}.${encoding}`;
  fs.writeFileSync(input, fragment);
  if (inWindow) encodeInWindow(encoding, input, output);
  else tool([encoding, input, output]);
  return fs.readFileSync(output);
}

for (const [name, fragment] of FRAGMENTS) {
  describe(name, () => {
    for (const [encoding, inWindow] of [['script', false], ['charrefs', false], ['script', true], ['charrefs', true]]) {
      const what = encoding === 'script' ? 'unescape script' : 'character references';
      test(inWindow ? `${what}, from the clipboard tool's window` : what, async () => {
        const encoded = encode(encoding, fragment, { inWindow });
        if (encoding === 'charrefs' && fragment !== '') {
          // The text no longer stands in plain sight.
          assert.notEqual(encoded.toString('utf8'), fragment);
        }
        const orig = await showPage(browser, pageWith(Buffer.from(fragment)));
        const shown = await showPage(browser, pageWith(encoded));
        assert.deepEqual(shown, orig);
      });
    }
  });
}
