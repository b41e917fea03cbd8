// Writes the service worker of a built site: service_worker.js with the build's version (a hash
// of every file the game needs) and the list of those files. The page is given the version too,
// in the address of its script (quorvane-page.js?build=...), which passes it on to the files it
// loads, so that a worker can answer each page from the cache of that page's own build.
//
//   node make_worker.mjs TEMPLATE SITE_DIR      writes SITE_DIR/sw.js and the version into
//                                               SITE_DIR/index.html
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
// The page as it would be without a version (the one it was given last time is left out of the
// hash, so a site stamped again names the same build).
const pageFile = path.join(site, 'index.html');
const script = /quorvane-page\.js(\?build=[0-9a-f]*)?"/;
const page = fs.readFileSync(pageFile, 'utf8');
if (!script.test(page)) {
  console.error(`${pageFile} loads no quorvane-page.js`);
  process.exit(1);
}
const bare = page.replace(script, 'quorvane-page.js"');
const hash = crypto.createHash('sha256');
for (const f of files) {
  // A missing file is a broken build.
  const body = f === 'index.html' ? Buffer.from(bare) : fs.readFileSync(path.join(site, f));
  hash.update(`${f}\0${body.length}\0`).update(body);
}
const version = hash.digest('hex').slice(0, 16);
const write = (file, text) => {
  fs.writeFileSync(`${file}.tmp`, text);
  fs.renameSync(`${file}.tmp`, file);
};
write(pageFile, bare.replace(script, `quorvane-page.js?build=${version}"`));
const text = fs.readFileSync(template, 'utf8')
  .replace('QV_BUILD_VERSION', JSON.stringify(version))
  .replace('QV_BUILD_FILES', JSON.stringify(['./', ...files]));
write(path.join(site, 'sw.js'), text);
console.log(`service worker for build ${version}`);
