// The web build played in headless Chromium as a phone player plays it: served on 127.0.0.1,
// a 2340x1080 screen at scale 3 with touch, the consent form answered, the menu walked to the
// first career level, the car driven with one finger on the gas pedal and another steering, the
// level's screenshot kept, and the page reloaded to see the collected coins still saved.
// It fails on any console error or uncaught exception.
//
//   node browser_test.mjs --root build/web/apps/web --out DIR [--bench]
//
// --bench plays the same level at 1280x720, scale 1, and reports its frame times.
import fs from 'node:fs';
import path from 'node:path';
import { startServer } from './serve.mjs';
import { Browser, sleep } from './chromium.mjs';
import { readPng } from './png.mjs';

const arg = (name, def) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : def;
};
const root = arg('--root');
const out = path.resolve(arg('--out', 'build/web/test'));
const bench = process.argv.includes('--bench');
if (!root) {
  console.error('usage: node browser_test.mjs --root DIR --out DIR [--bench]');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });

const started = Date.now();
const say = (text) => console.log(`web test ${((Date.now() - started) / 1e3).toFixed(1)}s: ${text}`);
const problems = [];
const consoleLines = [];
let transfer = { bytes: 0, files: {} };

const screen = bench ? { width: 1280, height: 720, scale: 1, mobile: true }
                     : { width: 780, height: 360, scale: 3, mobile: true };

const server = await startServer({ root, port: 0 });
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await Browser.launch({ width: screen.width, height: screen.height });
let status = 1;
try {
  status = await run();
} catch (e) {
  problems.push(`the test stopped: ${e.message}`);
  try {
    const failed = path.join(out, 'failed.png');
    fs.writeFileSync(failed, Buffer.from((await browser.send('Page.captureScreenshot', { format: 'png' })).data, 'base64'));
    problems.push(`the screen at that moment: ${failed}`);
  } catch {}
} finally {
  fs.writeFileSync(path.join(out, 'console.log'), consoleLines.join('\n') + '\n');
  await browser.close();
  server.close();
}
if (problems.length) {
  for (const p of problems) console.log(`web test: FAILED: ${p}`);
  console.log(`web test: the page's console is in ${path.join(out, 'console.log')}`);
  status = 1;
}
console.log(status === 0 ? '1 passed, 0 failed' : '0 passed, 1 failed');
process.exit(status);

async function run() {
  const requests = new Map();
  browser.on((method, p) => {
    if (method === 'Runtime.consoleAPICalled') {
      const text = p.args.map((a) => a.value ?? a.description ?? '').join(' ');
      consoleLines.push(`${p.type}: ${text}`);
      if (p.type === 'error' || p.type === 'assert') problems.push(`console error: ${text}`);
    } else if (method === 'Runtime.exceptionThrown') {
      const d = p.exceptionDetails;
      problems.push(`uncaught exception: ${(d.exception && d.exception.description) || d.text}`);
    } else if (method === 'Log.entryAdded') {
      consoleLines.push(`${p.entry.level}: ${p.entry.text} ${p.entry.url || ''}`);
      if (p.entry.level === 'error') problems.push(`browser error: ${p.entry.text} ${p.entry.url || ''}`);
    } else if (method === 'Network.requestWillBeSent') {
      requests.set(p.requestId, p.request.url);
    } else if (method === 'Network.loadingFinished') {
      const name = (requests.get(p.requestId) || '?').replace(base, '/');
      transfer.files[name] = (transfer.files[name] || 0) + p.encodedDataLength;
      transfer.bytes += p.encodedDataLength;
    }
  });
  for (const d of ['Runtime', 'Log', 'Page', 'Network']) await browser.send(`${d}.enable`);
  await browser.send('Network.setCacheDisabled', { cacheDisabled: true });
  await browser.send('Emulation.setDeviceMetricsOverride', {
    width: screen.width, height: screen.height, deviceScaleFactor: screen.scale, mobile: screen.mobile,
    screenOrientation: { type: 'landscapePrimary', angle: 90 },
  });
  await browser.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });

  // The consent form comes up: the SDK is told the player needs one.
  const url = `${base}?script=${encodeURIComponent(bench ? '' : 'set consent required')}`;
  say(`loading ${url} at ${screen.width * screen.scale}x${screen.height * screen.scale} device pixels`);
  await browser.send('Page.navigate', { url });
  const firstFrame = await waitFor('the first frame', 20, () =>
    browser.evaluate('window.Module && Module.qvFirstFrameMs'));
  const loaded = { ...transfer, files: { ...transfer.files } };
  say(`first frame ${firstFrame.toFixed(0)} ms after the navigation; ${fmtBytes(loaded.bytes)} transferred`);
  const canvas = await browser.evaluate(
    'JSON.stringify((r => ({x: r.left, y: r.top, w: r.width, h: r.height}))(document.getElementById("canvas").getBoundingClientRect()))');
  const box = JSON.parse(canvas);
  const pixels = await browser.evaluate('JSON.stringify([canvas.width, canvas.height])');
  say(`canvas ${box.w}x${box.h} CSS pixels, ${pixels} drawn`);

  if (!bench) {
    await tap('Consent', 20);
    say('consent given');
  }
  await tapButton('TapToPlayButton', 60);
  if (!bench) {
    const audio = await browser.evaluate('Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state');
    if (audio !== 'running') problems.push(`the sound did not start on the first touch (${audio})`);
    else say('sound started on the first touch');
  }
  if (!bench) {
    // The menu with its icons (the coin on the coin bar), and the mode tiles with the pictures
    // the game renders of each mode.
    await waitForTarget('PlayButton', 30);
    await screenshot('menu-2340x1080.png');
  }
  await tapButton('PlayButton', 30);
  if (!bench) {
    const tile = await waitForTarget('CareerModeButton', 30);
    const png = readPng(await screenshot('modes-2340x1080.png'));
    const k = screen.scale;
    const colours = distinctColoursIn(png, (box.x + tile.x) * k, (box.y + tile.y) * k,
                                      tile.w * k, tile.h * 0.6 * k);
    if (colours < 150) problems.push(`the career tile shows no picture: ${colours} colours`);
    else say(`the career tile shows its picture (${colours} colours)`);
  }
  await tapButton('CareerModeButton', 30);
  await tapButton('CareerNextButton', 30);
  await tapButton('CareerLevelButton1', 30);
  await tapButton('StartButton', 60);
  const gas = await waitForTarget('GasPedal', 60);
  say('the level is on: driving');
  await browser.evaluate('Module.ccall("qv_web_frame_report", "string", ["number"], [1])');
  // Every font was packed with the page: no icon is drawn as a plain square.
  const missing = consoleLines.find((l) => l.includes('font found'));
  if (missing) problems.push(`a font is missing from the page: ${missing}`);

  // One finger on the gas, a second one steering for a moment meanwhile, until a coin is
  // picked up (slow software drawing makes the game's time run slower than the clock).
  const g = centre(gas);
  await touch('touchStart', [{ id: 1, ...g }]);
  await sleep(1000);
  // A second finger meanwhile: the siren, while the first keeps the gas down.
  const siren = await findTarget('Siren') || await findTarget('SirenButton');
  const second = siren || await findTarget('SteerLeft');
  if (!second) problems.push('no second control to press on the level');
  else {
    const s = centre(second);
    await touch('touchStart', [{ id: 1, ...g }, { id: 2, ...s }]);
    await sleep(150);
    await touch('touchEnd', [{ id: 2, ...s }]);  // lists the points it lifts
  }
  if (bench) await sleep(8000);
  else {
    const end = Date.now() + 90000;
    while (Date.now() < end && (await storedCoins()) < 10) await sleep(250);
  }
  const report = JSON.parse(await browser.evaluate('Module.ccall("qv_web_frame_report", "string", ["number"], [0])'));

  const shotFile = path.join(out, bench ? 'level-1280x720.png' : 'level-2340x1080.png');
  const shot = Buffer.from((await browser.send('Page.captureScreenshot', { format: 'png' })).data, 'base64');
  await touch('touchEnd', []);
  fs.writeFileSync(shotFile, shot);
  const colours = distinctColours(readPng(shot));
  say(`screenshot ${shotFile} (${colours} colours)`);
  if (colours < 200) problems.push(`the level does not look drawn: ${colours} colours in ${shotFile}`);

  let coins = 0;
  if (!bench) {
    coins = await storedCoins();
    if (!(coins >= 10)) problems.push(`no coin was collected while driving (Coins ${coins})`);
    // Stored after the flush.
    await waitFor('the data stored', 10, () => browser.evaluate('!Module.qvStoring && Module.qvStoreCount > 0'));
    // The page hidden, as when the player switches apps: the game pauses and stores at once,
    // without another frame (a hidden page gets none).
    const stores = await browser.evaluate('Module.qvStoreCount');
    await browser.evaluate(visibility(true));
    await waitFor('the data stored when the page was hidden', 10, () =>
      browser.evaluate(`!Module.qvStoring && Module.qvStoreCount > ${stores}`));
    say('hidden: the data was stored at once');
    // What was stored is what the next page must find. Read while the game is paused: the car
    // still rolls after the pedal is let go, and shown again it could pick up another coin.
    coins = await storedCoins();
    // Then, as when the system ends a hidden app, the page comes again from the server.
    say(`collected ${coins} coins; reloading the page`);
    // The old page is marked, so that only the new one's first frame counts.
    await browser.evaluate('window.qvOldPage = true');
    await browser.send('Page.reload', { ignoreCache: true });
    // While the old page goes, an evaluation can be cut off by the navigation itself; that is
    // "not yet", not a failure.
    await waitFor('the first frame after the reload', 30, () =>
      browser.evaluate('!window.qvOldPage && window.Module && Module.qvFirstFrameMs').catch(() => null));
    const again = await storedCoins();
    if (again !== coins) problems.push(`after the reload the saved coins are ${again}, not ${coins}`);
    else say(`after the reload the saved coins are still ${again}`);
  }

  const result = {
    screen: `${screen.width * screen.scale}x${screen.height * screen.scale} at scale ${screen.scale}`,
    first_frame_ms: Math.round(firstFrame),
    transfer_bytes: loaded.bytes,
    transfer_files: loaded.files,
    coins,
    screenshot: shotFile,
    frames: report,
  };
  fs.writeFileSync(path.join(out, bench ? 'bench.json' : 'result.json'), JSON.stringify(result, null, 2) + '\n');
  console.log(JSON.stringify(result));
  console.log(`web test: screenshot ${shotFile}`);
  return 0;

  // --- helpers -------------------------------------------------------------------------------
  async function targets() {
    return JSON.parse(await browser.evaluate(
      'window.Module && Module.calledRun ? Module.ccall("qv_web_tap_targets", "string", [], []) : "[]"'));
  }
  async function findTarget(name) {
    return (await targets()).find((t) => t.name === name && t.reachable && t.w > 0 && t.h > 0);
  }
  // Where a finger presses it: its centre, or the part of it that an ad banner leaves free.
  function centre(t) { return { x: box.x + t.at_x, y: box.y + t.at_y }; }
  async function waitFor(what, seconds, probe) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const v = await probe();
      if (v) return v;
      if (Date.now() > end)
        throw new Error(`${typeof what === 'function' ? what() : what} did not come within ${seconds} s`);
      await sleep(150);
    }
  }
  // Waits for the named control; a full-screen ad that comes up meanwhile is closed as a
  // player closes it, with its X.
  async function waitForTarget(name, seconds) {
    let all = [], lastKey = null;
    const describe = () => all.filter((t) => t.w > 0).map((t) => t.name + (t.reachable ? '' : ' (covered)')).join(', ');
    return waitFor(() => `${name} (shown: ${describe()})`, seconds, async () => {
      all = await targets();
      const ad = all.find((t) => t.name === 'X');
      if (ad && name !== 'X') {
        say('closing a full-screen ad');
        await tapAt(centre(ad));
        await sleep(300);
        return null;
      }
      // Only once it holds still: panels grow into place, and a tap lands where it ends.
      const t = all.find((t) => t.name === name && t.reachable && t.w > 0 && t.h > 0);
      const key = t && [t.x, t.y, t.w, t.h].map((v) => v.toFixed(1)).join();
      const still = key && key === lastKey;
      lastKey = key;
      return still ? t : null;
    });
  }
  async function touch(type, points) {
    await browser.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map((p) => ({ x: p.x, y: p.y, id: p.id, radiusX: 8, radiusY: 8, force: 1 })),
    });
  }
  async function tapAt(p) {
    await touch('touchStart', [{ id: 0, ...p }]);
    await sleep(80);
    await touch('touchEnd', []);
  }
  async function tap(name, seconds) {
    const t = await waitForTarget(name, seconds);
    await tapAt(centre(t));
    await sleep(200);
  }
  async function screenshot(name) {
    const png = Buffer.from((await browser.send('Page.captureScreenshot', { format: 'png' })).data, 'base64');
    fs.writeFileSync(path.join(out, name), png);
    say(`screenshot ${path.join(out, name)}`);
    return png;
  }
  async function tapButton(name, seconds) {
    await tap(name, seconds);
    say(`tapped ${name}`);
  }
  // The coins in the preference file as the game last wrote it (0 before its first write).
  async function storedCoins() {
    const text = await browser.evaluate(`(() => {
      try { return new TextDecoder().decode(FS.readFile("/data/prefs.json")); } catch (e) { return ""; }
    })()`);
    return text ? (JSON.parse(text).int.Coins ?? 0) : 0;
  }
}

// What the browser does when the page goes out of sight or comes back.
function visibility(hidden) {
  return `(() => {
    Object.defineProperty(document, 'hidden', { value: ${hidden}, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: '${hidden ? 'hidden' : 'visible'}', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
    return true;
  })()`;
}

function distinctColours({ pixels }) {
  const seen = new Set();
  for (let i = 0; i < pixels.length; i += 4 * 7)
    seen.add(((pixels[i] >> 3) << 10) | ((pixels[i + 1] >> 3) << 5) | (pixels[i + 2] >> 3));
  return seen.size;
}

// The same, within a rectangle of device pixels from the top left.
function distinctColoursIn({ width, pixels }, x, y, w, h) {
  const seen = new Set();
  for (let row = Math.round(y); row < Math.round(y + h); row++)
    for (let col = Math.round(x); col < Math.round(x + w); col++) {
      const i = (row * width + col) * 4;
      seen.add(((pixels[i] >> 3) << 10) | ((pixels[i + 1] >> 3) << 5) | (pixels[i + 2] >> 3));
    }
  return seen.size;
}

function fmtBytes(n) { return `${(n / 1048576).toFixed(2)} MB`; }
