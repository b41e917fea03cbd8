// The web build played in headless Chromium as a phone player plays it: served on 127.0.0.1,
// a 2340x1080 screen at scale 3 with touch, in three starts.
//  1. The first visit: the manifest is one the browser can install, and the service worker
//     controls the page with every file of the build in its cache. The consent form answered, the
//     menu walked to the first career level, the car driven with one finger on the gas pedal and
//     another on the siren until coins are picked up, the page hidden (stored at once).
//  2. With the network off (the browser's, through the DevTools protocol, and the server no
//     longer answering) the app started as an installed one starts: from the cache, the coins
//     still saved, and the first level played to its end by touch, no ad shown.
//  3. A second build served over the first: fetched in the background while the first plays
//     on with its own files, taken up at the next start, the old cache gone and the coins kept.
//  4. Tilt steering: stored, it steers with the buttons and is not offered while the browser has
//     no sensor (1-3); with one (the DevTools protocol's device orientation) it is offered,
//     chosen, and tilting the phone steers the car each way.
//  5. The app installed from its manifest (the DevTools protocol's PWA.install) and started from
//     the system (PWA.launch): its own window, not a tab, with the saved coins.
// It fails on any console error or warning, or uncaught exception.
//
//   node browser_test.mjs --root build/web/apps/web --out DIR [--bench [--screen 780x360@3]]
//
// --bench plays the level for a while at 1280x720, scale 1 (or the screen given), and reports
// its frame times and the browser's processor time per frame (all its processes: the page's,
// and the GPU process, where the software rasteriser draws).
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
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
  console.error('usage: node browser_test.mjs --root DIR --out DIR [--bench [--screen WxH@S]]');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });
const webSource = fileURLToPath(new URL('../../apps/web/', import.meta.url));

const started = Date.now();
const say = (text) => console.log(`web test ${((Date.now() - started) / 1e3).toFixed(1)}s: ${text}`);
const problems = [];
const consoleLines = [];

const screen = (() => {
  const m = /^(\d+)x(\d+)@([\d.]+)$/.exec(arg('--screen', bench ? '1280x720@1' : '780x360@3'));
  if (!m) {
    console.error('--screen wants WIDTHxHEIGHT@SCALE, as 780x360@3');
    process.exit(2);
  }
  return { width: Number(m[1]), height: Number(m[2]), scale: Number(m[3]), mobile: true };
})();
const device = `${screen.width * screen.scale}x${screen.height * screen.scale}`;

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
  let adsClosed = 0, adLoadsRefused = 0, offline = false;
  const noNetworkAd = /^quorvane: error: .* failed to load an ad with error : Code: 2, Message: Network error\.$/;
  browser.on((method, p) => {
    if (method === 'Runtime.consoleAPICalled') {
      const text = p.args.map((a) => a.value ?? a.description ?? '').join(' ');
      consoleLines.push(`${p.type}: ${text}`);
      // With no network the ad SDK answers every load with its network error, which the game
      // logs as an error: the proof that ads take their no-network path, and nothing else may.
      if (offline && p.type === 'error' && noNetworkAd.test(text)) adLoadsRefused++;
      else if (['error', 'assert', 'warning'].includes(p.type)) problems.push(`console ${p.type}: ${text}`);
    } else if (method === 'Runtime.exceptionThrown') {
      const d = p.exceptionDetails;
      problems.push(`uncaught exception: ${(d.exception && d.exception.description) || d.text}`);
    } else if (method === 'Log.entryAdded') {
      consoleLines.push(`${p.entry.level}: ${p.entry.text} ${p.entry.url || ''}`);
      if (p.entry.level === 'error' || p.entry.level === 'warning')
        problems.push(`browser ${p.entry.level}: ${p.entry.text} ${p.entry.url || ''}`);
    }
  });
  await phone();

  // --- 1. the first visit ----------------------------------------------------------------------
  // The consent form comes up: the SDK is told the player needs one. A scripted run ends with
  // its script, so this one then waits out the test.
  // Tilt steering is stored as chosen, as on a phone that had the sensor: this browser has none
  // until the test gives it one, and steers with the buttons meanwhile.
  const url = `${base}?script=${encodeURIComponent(bench ? 'wait 3600' : 'set consent required\npref string Steering tilt\nwait 3600')}`;
  say(`loading ${url} at ${device} device pixels`);
  await browser.send('Page.navigate', { url });
  const firstFrame = await waitFor('the first frame', 20, () =>
    browser.evaluate('window.Module && Module.qvFirstFrameMs'));
  const loaded = { bytes: server.site.sent, files: { ...server.site.files } };
  say(`first frame ${firstFrame.toFixed(0)} ms after the navigation; ${fmtBytes(loaded.bytes)} sent by the server`);
  const box = JSON.parse(await browser.evaluate(
    'JSON.stringify((r => ({x: r.left, y: r.top, w: r.width, h: r.height}))(document.getElementById("canvas").getBoundingClientRect()))'));
  const pixels = await browser.evaluate('JSON.stringify([canvas.width, canvas.height])');
  say(`canvas ${box.w}x${box.h} CSS pixels, ${pixels} drawn`);
  if (bench) return runBench(firstFrame, loaded, pixels);
  // One drawing pass at the render scale: the drawing buffer holds about as many pixels as a
  // 1280x720 frame at the game's "High" level, in the screen's shape, and the browser scales it.
  const [bw, bh] = JSON.parse(pixels);
  if (bw * bh > 1280 * 720 * 1.01 || Math.abs(bw / bh - box.w / box.h) > 0.01)
    problems.push(`the canvas draws ${bw}x${bh} pixels, not the render scale's share of the screen`);

  const first = buildVersion(root);
  await checkInstallable(first);

  await tap('Consent', 20);
  say('consent given');
  await tapButton('TapToPlayButton', 60);
  const audio = await browser.evaluate('Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state');
  if (audio !== 'running') problems.push(`the sound did not start on the first touch (${audio})`);
  else say('sound started on the first touch');
  // The menu with its icons (the coin on the coin bar), and the mode tiles with the pictures
  // the game renders of each mode.
  await waitForTarget('PlayButton', 30);
  await screenshot(`menu-${device}.png`);
  // No sensor: the settings offer no tilt steering.
  if (await steeringChoices().then((c) => c.includes('SteerTilt'))) problems.push('with no tilt sensor the settings offer tilt steering');
  else say('with no tilt sensor the settings offer no tilt steering');
  await tapButton('OptionBack', 30);
  await tapButton('PlayButton', 30);
  const tile = await waitForTarget('CareerModeButton', 30);
  const k = screen.scale;
  const tileColours = distinctColoursIn(readPng(await screenshot(`modes-${device}.png`)),
                                        (box.x + tile.x) * k, (box.y + tile.y) * k, tile.w * k, tile.h * 0.6 * k);
  if (tileColours < 150) problems.push(`the career tile shows no picture: ${tileColours} colours`);
  else say(`the career tile shows its picture (${tileColours} colours)`);
  await toLevelOne({ from: 'modes' });
  // Every font was packed with the page: no icon is drawn as a plain square.
  const missing = consoleLines.find((l) => l.includes('font found'));
  if (missing) problems.push(`a font is missing from the page: ${missing}`);

  // One finger on the gas, a second one on the siren meanwhile, until coins are picked up
  // (slow software drawing makes the game's time run slower than the clock).
  const gas = centre(await waitForTarget('GasPedal', 60));
  if (!(await findTarget('SteerLeft'))) problems.push('with tilt stored and no sensor the level shows no steering buttons');
  else say('with tilt stored and no sensor the level steers with the buttons');
  await touch('touchStart', [{ id: 1, ...gas }]);
  await sleep(1000);
  const other = await findTarget('Siren') || await findTarget('SirenButton') || await findTarget('SteerLeft');
  if (!other) problems.push('no second control to press on the level');
  else {
    const s = centre(other);
    await touch('touchStart', [{ id: 1, ...gas }, { id: 2, ...s }]);
    await sleep(150);
    await touch('touchEnd', [{ id: 2, ...s }]);  // lists the points it lifts
  }
  const end = Date.now() + 90000;
  while (Date.now() < end && (await storedCoins()) < 10) await sleep(250);
  const shotFile = path.join(out, `level-${device}.png`);
  const levelColours = distinctColours(readPng(await screenshot(`level-${device}.png`)));
  await touch('touchEnd', []);
  if (levelColours < 200) problems.push(`the level does not look drawn: ${levelColours} colours in ${shotFile}`);
  let coins = await storedCoins();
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
  // What was stored is what the next start must find. Read while the game is paused: the car
  // still rolls after the pedal is let go, and shown again it could pick up another coin.
  coins = await storedCoins();
  say(`collected ${coins} coins`);

  // --- 2. no network: the installed app starts from its cache -------------------------------
  // As when the system ends a hidden app and the player opens it again from the home screen,
  // with the phone offline: the browser has no network and the server no longer answers.
  await browser.send('Network.emulateNetworkConditions', {
    offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1,
  });
  server.site.offline = offline = true;
  const sentBefore = server.site.sent;
  await start(base, 'the first frame with no network');
  await sleep(1500);  // the splash as it is shown
  await screenshot(`installed-start-${device}.png`);
  const page = JSON.parse(await browser.evaluate(
    'JSON.stringify({online: navigator.onLine, controlled: !!navigator.serviceWorker.controller})'));
  if (page.online || !page.controlled)
    problems.push(`with no network the page is ${page.online ? 'online' : 'offline'} and ${page.controlled ? '' : 'not '}controlled by the worker`);
  let again = await storedCoins();
  if (again !== coins) problems.push(`started again with no network, the saved coins are ${again}, not ${coins}`);
  else say(`started with no network from the cache; the saved coins are still ${again}`);
  const adsBefore = adsClosed;
  await tapButton('TapToPlayButton', 60);
  await toLevelOne();
  const offlineGas = centre(await waitForTarget('GasPedal', 60));
  await touch('touchStart', [{ id: 1, ...offlineGas }]);
  // Level 1 is won by driving on to its goal; the win panel offers the next level.
  await waitFor('the win panel of level 1', 120, () => findTarget('NextButton'));
  await touch('touchEnd', []);
  say('level 1 played to its end with no network');
  await screenshot(`level-offline-${device}.png`);
  if (adsClosed !== adsBefore) problems.push('a full-screen ad came up with no network');
  if (!adLoadsRefused) problems.push('with no network no ad load was refused for it');
  else say(`with no network the ad SDK refused ${adLoadsRefused} loads with its network error, and no ad was shown`);
  if (server.site.sent !== sentBefore) problems.push('the server answered while it was off');
  await waitFor('the win stored', 10, async () => (await storedInt('levelsUnlocked2')) >= 2 &&
    browser.evaluate('!Module.qvStoring && Module.qvStoreCount > 0'));
  coins = await storedCoins();

  // --- 3. a second build served over the first ----------------------------------------------
  const secondRoot = path.join(out, 'second-build');
  makeSecondBuild(root, secondRoot);
  const second = buildVersion(secondRoot);
  server.site.root = secondRoot;
  await browser.send('Network.emulateNetworkConditions', {
    offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1,
  });
  server.site.offline = offline = false;
  await start(base, 'the first frame with the second build on the server');
  if (await browser.evaluate('!!window.qvSecondBuild')) problems.push('the second build started at once, not at the next start');
  // The second build's worker fetches it and takes over while the first plays on.
  await waitFor('the second build fetched in the background and in charge', 60, () => browser.evaluate(`
    navigator.serviceWorker.getRegistration().then(async (r) => !!r && !r.installing && !r.waiting &&
      !!r.active && r.active.state === 'activated' && (await caches.keys()).includes('quorvane-${second}'))`));
  // The first build's page is still answered with the first build's files, and the second's
  // with its own, by the worker now in charge.
  const served = JSON.parse(await browser.evaluate(`Promise.all(['${first}', '${second}'].map((b) =>
    fetch('quorvane-page.js?build=' + b).then((r) => r.text()).then((t) => t.includes('qvSecondBuild'))))
    .then(JSON.stringify)`));
  if (served.join() !== 'false,true')
    problems.push(`the worker in charge answers the two builds' pages with ${served.map((s) => s ? 'the second' : 'the first').join(' and ')} build's script`);
  if (await browser.evaluate('!!window.qvSecondBuild')) problems.push('the second build took over the page that was playing');
  say(`the first build plays; the second (${second}) is fetched and in charge for the next start`);
  await start(base, 'the first frame at the next start');
  if (!(await browser.evaluate('!!window.qvSecondBuild'))) problems.push('the next start still ran the first build');
  // The old cache goes once the second build's page has loaded, which the worker may still be
  // finishing as the game starts on a busy machine: gone within a few seconds, not at that moment.
  let caches = [];
  const cachesNow = async () => {
    caches = JSON.parse(await browser.evaluate('caches.keys().then(k => JSON.stringify(k))'));
    return caches.join() === `quorvane-${second}`;
  };
  try {
    await waitFor('the old cache removed', 10, cachesNow);
  } catch {
    problems.push(`the caches after the update are ${caches.join(', ')}, not quorvane-${second} alone`);
  }
  again = await storedCoins();
  if (again !== coins) problems.push(`after the update the saved coins are ${again}, not ${coins}`);
  else say(`the second build runs, the first's cache is gone, and the saved coins are still ${again}`);

  // --- 4. tilt: a phone with the sensor -------------------------------------------------------
  // Held sideways (the screen turned 90 degrees) and level; the first reading offers the choice.
  const tiltBy = (degrees) => browser.send('DeviceOrientation.setDeviceOrientationOverride', { alpha: 0, beta: degrees, gamma: 0 });
  await tiltBy(0);
  await tapButton('TapToPlayButton', 60);
  await waitForTarget('PlayButton', 30);
  if (!(await steeringChoices()).includes('SteerTilt')) problems.push('with a tilt sensor the settings offer no tilt steering');
  else {
    await tapButton('SteerTilt', 10);
    say('with a tilt sensor the settings offer tilt steering: chosen');
  }
  await tapButton('OptionBack', 30);
  await toLevelOne();
  const tiltGas = centre(await waitForTarget('GasPedal', 60));
  if (await findTarget('SteerLeft')) problems.push('steering by tilt, the level still shows the steering buttons');
  await touch('touchStart', [{ id: 1, ...tiltGas }]);
  await sleep(2000);
  // The phone's right-hand end lowered (its top, on the left, raised), then the other way: the
  // car steers right (its heading grows), then left.
  const turns = {};
  for (const [way, degrees] of [['right', 25], ['left', -25]]) {
    const before = await playerCar();
    await tiltBy(degrees);
    await sleep(2000);
    const after = await playerCar();
    turns[way] = { steer: after.steer, degrees: ((after.heading - before.heading + 540) % 360) - 180 };
  }
  await screenshot(`level-tilt-${device}.png`);
  await tiltBy(0);
  await touch('touchEnd', []);
  if (!(turns.right.steer > 0.3 && turns.right.degrees > 5 && turns.left.steer < -0.3 && turns.left.degrees < -5))
    problems.push(`tilting does not steer the car: ${JSON.stringify(turns)}`);
  else say(`tilted right the car turned ${turns.right.degrees.toFixed(0)} degrees, tilted left ${turns.left.degrees.toFixed(0)}`);

  // --- 5. the installed app -------------------------------------------------------------------
  // Installed from its manifest and started as from the home screen, in a window of its own: the
  // tab is left first, so that one game keeps the save.
  const tabStores = await browser.evaluate('Module.qvStoreCount');
  await browser.evaluate(visibility(true));
  await waitFor('the data stored when the tab was hidden', 10, () =>
    browser.evaluate(`!Module.qvStoring && Module.qvStoreCount > ${tabStores}`));
  coins = await storedCoins();
  const { appId } = await browser.send('Page.getAppId');
  await browser.send('PWA.install', { manifestId: appId, installUrlOrBundleUrl: base }, { browser: true });
  // Installed this way, Chromium would open it in a tab; a player's install opens a window.
  await browser.send('PWA.changeAppUserSettings', { manifestId: appId, displayMode: 'standalone' }, { browser: true });
  await browser.send('Page.navigate', { url: 'about:blank' });
  await browser.send('PWA.launch', { manifestId: appId }, { browser: true });
  // The app's page: the one that is not the tab's.
  const app = await waitFor('the installed app\'s window', 10, async () =>
    (await browser.send('Target.getTargets')).targetInfos.find((t) => t.type === 'page' && t.targetId !== browser.pageId && t.url.startsWith(base)));
  browser.session = (await browser.send('Target.attachToTarget', { targetId: app.targetId, flatten: true })).sessionId;
  await phone();
  const ms = await waitFor('the installed app\'s first frame', 30, () =>
    browser.evaluate('window.Module && Module.qvFirstFrameMs').catch(() => null));
  const display = await browser.evaluate(`['fullscreen', 'standalone', 'minimal-ui', 'browser']
    .find((m) => matchMedia('(display-mode: ' + m + ')').matches)`);
  if (display === 'browser') problems.push('the installed app opened as a browser tab');
  await waitForTarget('TapToPlayButton', 60);
  await screenshot(`installed-app-${device}.png`);
  if (await storedCoins() !== coins) problems.push(`the installed app finds ${await storedCoins()} coins saved, not ${coins}`);
  say(`installed and started in its own window (display mode ${display}), first frame ${ms.toFixed(0)} ms after the launch`);

  const result = {
    screen: `${device} at scale ${screen.scale}`,
    first_frame_ms: Math.round(firstFrame),
    transfer_bytes: loaded.bytes,
    transfer_files: loaded.files,
    builds: [first, second],
    coins,
    tilt_turns: turns,
    screenshot: shotFile,
  };
  fs.writeFileSync(path.join(out, 'result.json'), JSON.stringify(result, null, 2) + '\n');
  console.log(JSON.stringify(result));
  return 0;

  async function runBench(firstFrame, loaded, pixels) {
    await tapButton('TapToPlayButton', 60);
    await toLevelOne();
    const gas = centre(await waitForTarget('GasPedal', 60));
    say('the level is on: driving');
    await touch('touchStart', [{ id: 1, ...gas }]);
    await sleep(1000);
    await browser.evaluate('Module.ccall("qv_web_frame_report", "string", ["number"], [1])');
    const cpuBefore = processorSeconds(browser.proc.pid);
    await sleep(8000);
    const cpu = processorSeconds(browser.proc.pid) - cpuBefore;
    const report = JSON.parse(await browser.evaluate('Module.ccall("qv_web_frame_report", "string", ["number"], [0])'));
    const shotFile = path.join(out, `level-${device}.png`);
    await screenshot(`level-${device}.png`);
    await touch('touchEnd', []);
    const result = {
      screen: `${device} at scale ${screen.scale}`,
      canvas: JSON.parse(pixels),
      first_frame_ms: Math.round(firstFrame),
      transfer_bytes: loaded.bytes,
      screenshot: shotFile,
      frames: report,
      browser_cpu_ms_per_frame: report.frames ? (cpu * 1e3) / report.frames : null,
    };
    fs.writeFileSync(path.join(out, 'bench.json'), JSON.stringify(result, null, 2) + '\n');
    console.log(JSON.stringify(result));
    return 0;
  }

  // The manifest parses with every field an installed app needs, its icons are there at their
  // sizes, the browser finds nothing against installing it, and the worker controls the page with
  // the whole build in its cache.
  async function checkInstallable(version) {
    const m = await browser.send('Page.getAppManifest');
    for (const e of m.errors || []) problems.push(`manifest: ${e.message}`);
    const data = JSON.parse(m.data || '{}');
    const want = { name: 'Quorvane', short_name: 'Quorvane', display: 'fullscreen', orientation: 'landscape' };
    for (const [key, value] of Object.entries(want))
      if (data[key] !== value) problems.push(`manifest: ${key} is ${data[key]}, not ${value}`);
    for (const key of ['theme_color', 'background_color', 'start_url'])
      if (!data[key]) problems.push(`manifest: no ${key}`);
    for (const size of [192, 512]) {
      const icon = (data.icons || []).find((i) => i.sizes === `${size}x${size}`);
      const got = icon && await browser.evaluate(`fetch(${JSON.stringify(icon.src)}).then(r => r.blob())
        .then(createImageBitmap).then(b => b.width + 'x' + b.height)`);
      if (got !== `${size}x${size}`) problems.push(`manifest: the ${size} px icon is ${got || 'missing'}`);
    }
    const { installabilityErrors } = await browser.send('Page.getInstallabilityErrors');
    for (const e of installabilityErrors || [])
      problems.push(`not installable: ${e.errorId} ${(e.errorArguments || []).map((a) => a.value).join(' ')}`);
    const worker = JSON.parse(await browser.evaluate(`(async () => {
      const keys = await caches.keys();
      const files = keys.length ? (await (await caches.open(keys[0])).keys()).length : 0;
      return JSON.stringify({ controlled: !!navigator.serviceWorker.controller, keys, files });
    })()`));
    if (!worker.controlled) problems.push('the service worker does not control the page');
    if (worker.keys.join() !== `quorvane-${version}`) problems.push(`the caches are ${worker.keys.join(', ') || 'none'}, not quorvane-${version}`);
    if (worker.files !== buildFiles(root).length) problems.push(`the cache holds ${worker.files} files, not ${buildFiles(root).length}`);
    say(`installable; the service worker controls the page, build ${version} cached (${worker.files} files)`);
  }

  // The page started again at `address`, as a player starts the app, until the game's first frame.
  async function start(address, what) {
    await browser.evaluate('window.qvOldPage = true');
    await browser.send('Page.navigate', { url: address });
    // While the old page goes, an evaluation can be cut off by the navigation itself; that is
    // "not yet", not a failure.
    const ms = await waitFor(what, 30, () =>
      browser.evaluate('!window.qvOldPage && window.Module && Module.qvFirstFrameMs').catch(() => null));
    say(`${what}: ${ms.toFixed(0)} ms after the navigation`);
  }

  // From the menu (or the modes, when Play was tapped already) to the first career level, on.
  async function toLevelOne({ from = 'menu' } = {}) {
    if (from === 'menu') await tapButton('PlayButton', 30);
    await tapButton('CareerModeButton', 30);
    await tapButton('CareerNextButton', 30);
    await tapButton('CareerLevelButton1', 30);
    await tapButton('StartButton', 60);
  }

  // --- helpers -------------------------------------------------------------------------------
  // The page (or the app's window) made the phone: its screen, landscape, and touch.
  async function phone() {
    for (const d of ['Runtime', 'Log', 'Page', 'Network']) await browser.send(`${d}.enable`);
    // The browser's own cache is left out: what the page gets comes from the server or the worker.
    await browser.send('Network.setCacheDisabled', { cacheDisabled: true });
    await browser.send('Emulation.setDeviceMetricsOverride', {
      width: screen.width, height: screen.height, deviceScaleFactor: screen.scale, mobile: screen.mobile,
      screenOrientation: { type: 'landscapePrimary', angle: 90 },
    });
    await browser.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  }
  // From the menu to the settings' controls page: the steering choices it offers, left open.
  async function steeringChoices() {
    await tapButton('SettingsMenuButton', 30);
    await tapButton('ControlsTab', 30);
    await waitForTarget('SteerButtons', 10);
    return (await targets()).filter((t) => t.reachable && t.w > 0 && /^Steer/.test(t.name)).map((t) => t.name);
  }
  async function playerCar() {
    const car = JSON.parse(await browser.evaluate('Module.ccall("qv_web_player_car", "string", [], [])'));
    if (!car) throw new Error('no car is driven');
    return car;
  }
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
        adsClosed++;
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
  // A number in the preference file as the game last wrote it (0 before its first write).
  async function storedInt(key) {
    const text = await browser.evaluate(`(() => {
      try { return new TextDecoder().decode(FS.readFile("/data/prefs.json")); } catch (e) { return ""; }
    })()`);
    return text ? (JSON.parse(text).int[key] ?? 0) : 0;
  }
  function storedCoins() { return storedInt('Coins'); }
}

// The build's version, as its service worker names it.
function buildVersion(dir) {
  const m = /const VERSION = "([0-9a-f]+)"/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'));
  if (!m) throw new Error(`${dir}/sw.js names no build version`);
  return m[1];
}

function buildFiles(dir) {
  const m = /const FILES = (\[[^\]]*\])/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'));
  return m ? JSON.parse(m[1]) : [];
}

// A second build: the first with a changed page that says so, and its own service worker.
function makeSecondBuild(from, to) {
  fs.rmSync(to, { recursive: true, force: true });
  fs.mkdirSync(to, { recursive: true });
  for (const f of buildFiles(from).filter((f) => f !== './')) fs.copyFileSync(path.join(from, f), path.join(to, f));
  fs.appendFileSync(path.join(to, 'quorvane-page.js'), '\nwindow.qvSecondBuild = true;\n');
  execFileSync(process.execPath, [path.join(webSource, 'make_worker.mjs'),
                                  path.join(webSource, 'service_worker.js'), to], { stdio: 'ignore' });
}

// Processor seconds of a process and every one below it (Chromium's page, GPU and other
// processes), from /proc.
function processorSeconds(top) {
  const parent = new Map(), ticks = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    let stat;
    try { stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8'); } catch { continue; }
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parent.set(Number(pid), Number(f[1]));
    ticks.set(Number(pid), Number(f[11]) + Number(f[12]));
  }
  let sum = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parent.get(p) ?? 0)
      if (p === top) { sum += t; break; }
  }
  return sum / 100;  // USER_HZ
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
