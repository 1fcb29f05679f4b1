// A site of these checks' own pages, protected through the main window's run (driven offscreen by
// veil_run_form_tool) with the window's default options, shows in the browser what the originals
// show: the same title, visible text and link targets, for every protection type, with tags to
// skip and in a folder below the site root.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, pagesDir, showPage, tempDir } from './lib.mjs';

const TYPES = [
  { name: 'e-mail links', args: ['--type', 'email'] },
  { name: 'all links', args: ['--type', 'links'] },
  { name: 'whole page', args: ['--type', 'page'] },
  // The code-page declaration is kept readable as a tag to skip when the head is encoded.
  { name: 'whole page and head', args: ['--type', 'page', '--crhead', '--skip', '<meta', '>'] },
];
const SKIP = ['--skip', '<h1', '</h1>', '--skip', '<pre', '</pre>'];

function runForm(args) {
  const formTool = process.env.VEIL_RUN_FORM_TOOL;
  if (!formTool || !fs.existsSync(formTool)) {
    throw new Error(`VEIL_RUN_FORM_TOOL does not name the built veil_run_form_tool (${formTool}); run through ctest`);
  }
  const r = spawnSync(formTool, args, { encoding: 'latin1' });
  if (r.error) throw r.error;
  if (r.status !== 0) throw new Error(`veil_run_form_tool ended with ${r.status}: ${r.stderr}`);
}

let browser;
let work;
let entries;

before(async () => {
  work = tempDir('run-form');
  const site = path.join(work, 'site');
  fs.mkdirSync(path.join(site, 'sub'), { recursive: true });
  // The .htm pages are for protect.test.mjs alone (see there).
  const pages = fs.readdirSync(pagesDir).filter((f) => f.endsWith('.html'));
  for (const f of pages) {
    fs.copyFileSync(path.join(pagesDir, f), path.join(site, f));
    fs.copyFileSync(path.join(pagesDir, f), path.join(site, 'sub', f));
  }
  entries = [...pages, ...pages.map((f) => `sub/${f}`)];
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

function comparable(shown, pageBytes) {
  const { title, text, hrefs, dialogs, charset } = shown;
  const kept = { title, text: text.trimEnd(), hrefs, dialogs };
  // The code page the browser reads matters only where the page holds bytes 128 to 255.
  if (pageBytes.some((b) => b >= 128)) kept.charset = charset;
  return kept;
}

for (const [index, type] of TYPES.entries()) {
  describe(type.name, () => {
    test('every page of the site shows as its original', async () => {
      const site = path.join(work, 'site');
      const out = path.join(work, `out${index}`);
      runForm([site, out, ...type.args, ...SKIP, ...entries]);
      for (const entry of entries) {
        const source = path.join(site, entry);
        const bytes = fs.readFileSync(source);
        const protectedCopy = fs.readFileSync(path.join(out, entry));
        assert.notDeepEqual(protectedCopy, bytes, `${entry} was not rewritten`);
        const orig = await showPage(browser, source);
        const shown = await showPage(browser, path.join(out, entry));
        assert.deepEqual(comparable(shown, bytes), comparable(orig, bytes), entry);
        // The source stays as it was.
        assert.deepEqual(fs.readFileSync(source), fs.readFileSync(path.join(pagesDir, path.basename(entry))));
      }
    });
  });
}
