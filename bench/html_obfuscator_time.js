// Times the npm package html-obfuscator on one page the way engine_bench times the engine: read
// the page, encode it, write the result into a file that does not exist yet. Prints the seconds
// of each run on a line of its own.
//   node html_obfuscator_time.js PREFIX PAGE OUT RUNS
'use strict';
const fs = require('fs');
const path = require('path');

const [prefix, page, out, runs] = process.argv.slice(2);
const { obfuscate } = require(path.join(prefix, 'node_modules', 'html-obfuscator'));
for (let i = 0; i < Number(runs); ++i) {
    fs.rmSync(out, { force: true });
    const start = process.hrtime.bigint();
    fs.writeFileSync(out, obfuscate(fs.readFileSync(page)));
    console.log(Number(process.hrtime.bigint() - start) / 1e9);
}
fs.rmSync(out, { force: true });
