// Serves the built web game: static files with the headers the page wants (cross-origin
// isolation, so a build with threads would run too; WebAssembly's own type, so it compiles while
// it downloads) and gzip for whatever the browser accepts it for.
//
//   node serve.mjs --root DIR [--host 127.0.0.1] [--port 8080]
//
// Also imported by the browser test, which starts it on a free port of 127.0.0.1 and steers it
// through the server's `site`: the folder served (a second build over the first), whether it
// answers at all (`offline`: every connection is dropped, as with no network), and the bytes it
// sent (`sent`, `files`).
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import os from 'node:os';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.json': 'application/json',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
};
// The service worker must be fetched fresh to see a new build.
const noStore = new Set(['sw.js']);

export function startServer({ root, host = '127.0.0.1', port = 8080, log = () => {} }) {
  const site = { root: path.resolve(root), offline: false, sent: 0, files: {} };
  const gzipped = new Map();  // file -> { mtimeMs, body }
  const server = http.createServer((req, res) => {
    if (site.offline) {
      req.socket.destroy();
      return;
    }
    const root = site.root;
    const url = new URL(req.url, 'http://x');
    let rel = decodeURIComponent(url.pathname);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel));
    // Only files under the root: no '..' out of it.
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    let stat;
    try { stat = fs.statSync(file); } catch { stat = null; }
    if (!stat || !stat.isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      log(`404 ${rel}`);
      return;
    }
    const headers = {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cross-Origin-Opener-Policy': 'same-origin',
      'Cross-Origin-Embedder-Policy': 'require-corp',
      'Cross-Origin-Resource-Policy': 'same-origin',
      'Cache-Control': noStore.has(path.basename(file)) ? 'no-store' : 'no-cache',
      'Last-Modified': stat.mtime.toUTCString(),
    };
    if (req.headers['if-modified-since'] === headers['Last-Modified']) {
      res.writeHead(304, headers).end();
      return;
    }
    let body;
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      let cached = gzipped.get(file);
      if (!cached || cached.mtimeMs !== stat.mtimeMs) {
        cached = { mtimeMs: stat.mtimeMs, body: zlib.gzipSync(fs.readFileSync(file), { level: 6 }) };
        gzipped.set(file, cached);
      }
      body = cached.body;
      headers['Content-Encoding'] = 'gzip';
      headers['Vary'] = 'Accept-Encoding';
    } else {
      body = fs.readFileSync(file);
    }
    headers['Content-Length'] = body.length;
    if (req.method !== 'HEAD') {
      site.sent += body.length;
      site.files[rel] = (site.files[rel] || 0) + body.length;
    }
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(Object.assign(server, { site })));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const arg = (name, def) => {
    const i = process.argv.indexOf(name);
    return i > 0 ? process.argv[i + 1] : def;
  };
  const root = arg('--root');
  const host = arg('--host', '127.0.0.1');
  const port = Number(arg('--port', '8080'));
  if (!root) {
    console.error('usage: node serve.mjs --root DIR [--host H] [--port N]');
    process.exit(2);
  }
  startServer({ root, host, port }).then(() => {
    console.log(`Quorvane is served at http://${host === '0.0.0.0' ? '127.0.0.1' : host}:${port}/`);
    if (host === '0.0.0.0') {
      for (const list of Object.values(os.networkInterfaces()))
        for (const a of list || [])
          if (a.family === 'IPv4' && !a.internal)
            console.log(`  on a phone on the same network: http://${a.address}:${port}/`);
    }
    console.log('Stop it with Ctrl+C.');
  }, (e) => {
    console.error(`tools/web: cannot serve on ${host}:${port}: ${e.message}`);
    process.exit(1);
  });
}
