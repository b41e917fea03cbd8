// Writes the service worker of a built site: service_worker.js with the build's version (a hash
// of every file the game needs) and the list of those files.
//
//   node make_worker.mjs TEMPLATE SITE_DIR      writes SITE_DIR/sw.js
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

// Everything the page loads, and the page itself under its folder's address.
const files = ['index.html', 'quorvane-page.js', 'quorvane.js', 'quorvane.wasm', 'quorvane.data',
               'manifest.json', 'icon-192.png', 'icon-512.png'];

const [template, site] = process.argv.slice(2);
if (!template || !site) {
  console.error('usage: node make_worker.mjs TEMPLATE SITE_DIR');
  process.exit(2);
}
const hash = crypto.createHash('sha256');
for (const f of files) {
  const body = fs.readFileSync(path.join(site, f));  // a missing file is a broken build
  hash.update(`${f}\0${body.length}\0`).update(body);
}
const version = hash.digest('hex').slice(0, 16);
const text = fs.readFileSync(template, 'utf8')
  .replace('QV_BUILD_VERSION', JSON.stringify(version))
  .replace('QV_BUILD_FILES', JSON.stringify(['./', ...files]));
fs.writeFileSync(path.join(site, 'sw.js.tmp'), text);
fs.renameSync(path.join(site, 'sw.js.tmp'), path.join(site, 'sw.js'));
console.log(`service worker for build ${version}`);
