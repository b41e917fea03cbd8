// Headless Chromium driven over its DevTools protocol through a pipe (no port, no package).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function findChromium() {
  for (const p of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser',
                   '/usr/bin/google-chrome'])
    if (p && fs.existsSync(p)) return p;
  throw new Error('no Chromium found (apt-get install chromium)');
}

export class Browser {
  static async launch({ width = 1280, height = 720 } = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvane-chromium-'));
    const args = [
      '--headless=new', '--remote-debugging-pipe', `--user-data-dir=${profile}`,
      '--no-first-run', '--no-default-browser-check', '--disable-extensions',
      '--disable-background-networking', '--disable-sync', '--mute-audio',
      // WebGL 2 on the processor: SwiftShader through ANGLE.
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      // The page's frames keep coming while nobody looks at it.
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows',
      `--window-size=${width},${height}`, 'about:blank',
    ];
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const proc = spawn(findChromium(), args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const b = new Browser(proc, profile);
    proc.stderr.on('data', (d) => { b.stderr += d; if (b.stderr.length > 1e5) b.stderr = b.stderr.slice(-5e4); });
    const { targetInfos } = await b.send('Target.getTargets');
    const page = targetInfos.find((t) => t.type === 'page');
    const { sessionId } = await b.send('Target.attachToTarget', { targetId: page.targetId, flatten: true });
    b.session = sessionId;
    b.pageId = page.targetId;
    return b;
  }

  constructor(proc, profile) {
    this.proc = proc;
    this.profile = profile;
    this.stderr = '';
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.closed = false;
    let buffer = '';
    proc.stdio[4].on('data', (chunk) => {
      buffer += chunk.toString('utf8');
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        const msg = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        if (msg.id && this.waiting.has(msg.id)) {
          const { resolve, reject, method } = this.waiting.get(msg.id);
          this.waiting.delete(msg.id);
          if (msg.error) reject(new Error(`${method}: ${msg.error.message}`));
          else resolve(msg.result);
        } else if (msg.method) {
          for (const l of this.listeners) l(msg.method, msg.params || {});
        }
      }
    });
    proc.on('exit', () => {
      this.closed = true;
      for (const { reject, method } of this.waiting.values()) reject(new Error(`${method}: Chromium exited`));
      this.waiting.clear();
    });
  }

  on(listener) { this.listeners.push(listener); }

  // A command to the browser, or to the page once attached.
  send(method, params = {}, { browser = false } = {}) {
    if (this.closed) return Promise.reject(new Error(`${method}: Chromium has exited`));
    const id = this.nextId++;
    const msg = { id, method, params };
    if (this.session && !browser && !method.startsWith('Target.')) msg.sessionId = this.session;
    this.proc.stdio[3].write(JSON.stringify(msg) + '\0');
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject, method }));
  }

  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`evaluate ${expression}: ${r.exceptionDetails.text}`);
    return r.result.value;
  }

  async close() {
    if (!this.closed) {
      try { await Promise.race([this.send('Browser.close', {}, { browser: true }), sleep(3000)]); } catch {}
      if (!this.closed) this.proc.kill('SIGKILL');
    }
    await sleep(200);
    try { fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 5 }); } catch {}
  }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
