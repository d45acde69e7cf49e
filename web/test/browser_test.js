// The browser test of the web build (scripts/web.sh --test): serves build/web on
// 127.0.0.1, drives Debian's Chromium headless through playwright-core, and checks
// what a player sees: the menu drawn, a tap on the first catalogue entry, a click on
// the firework it places (ignition is logged as "点火"), a lit burst in the sky read
// back from the canvas, the settings kept in IndexedDB across a reload, and, while the
// sound is suspended, the "tap to start" cover that wakes it.
// Any console error or page error fails it. Figures go to build/web/browser-test.json
// (bench/table.py's row 8): the files' sizes, the first frame after navigation and,
// when FW_DESKTOP_BIN names the desktop program, its headless start-up to the first
// frame at the same size, measured in the same run.
'use strict';
const { chromium } = require('playwright-core');
const { spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const root = path.resolve(process.argv[2] || 'build/web');
const W = 960, H = 540;
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };

function serve() {
  const server = http.createServer((req, res) => {
    let rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.join(root, path.normalize(rel));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Chromium's screenshots: 8-bit RGB or RGBA, not interlaced.
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, type = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), kind = buf.toString('ascii', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4); type = body[9];
      if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) throw new Error('unexpected PNG format');
    } else if (kind === 'IDAT') idat.push(body);
    pos += 12 + len;
  }
  const bpp = type === 6 ? 4 : 3, stride = width * bpp, raw = zlib.inflateSync(Buffer.concat(idat));
  const px = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let p = 0;
      if (f === 1) p = a;
      else if (f === 2) p = b;
      else if (f === 3) p = (a + b) >> 1;
      else if (f === 4) {
        const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + p) & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) px[(y * width + x) * 4 + k] = line[x * bpp + k];
      px[(y * width + x) * 4 + 3] = bpp === 4 ? line[x * bpp + 3] : 255;
    }
    prev = line;
  }
  return { width, height, px };
}

async function canvasPixels(page) {
  return decodePng(await page.locator('#canvas').screenshot());
}

// Pixels brighter than `level` in a box (fractions of the frame), and the frame's spread.
function bright(img, level, box = [0, 0, 1, 1]) {
  let n = 0, sum = 0, sum2 = 0;
  const [x0, y0, x1, y1] = [box[0] * img.width, box[1] * img.height, box[2] * img.width, box[3] * img.height];
  for (let y = 0; y < img.height; ++y)
    for (let x = 0; x < img.width; ++x) {
      const i = (y * img.width + x) * 4, v = Math.max(img.px[i], img.px[i + 1], img.px[i + 2]);
      sum += v; sum2 += v * v;
      if (x >= x0 && x < x1 && y >= y0 && y < y1 && v > level) ++n;
    }
  const count = img.width * img.height, mean = sum / count;
  return { n, spread: Math.sqrt(Math.max(0, sum2 / count - mean * mean)) };
}

// The desktop program from start to exit after drawing its first frame, the median of five.
function desktopStartupMs(bin) {
  const prefs = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'fw-web-')), 'settings.json');
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const t = process.hrtime.bigint();
    const r = spawnSync(bin, ['--headless', '--frames', '1', '--draw', 'every', '--quality', 'low', '--size', `${W}x${H}`,
                              '--prefs', prefs, '--seed', '1'],
                        { env: { ...process.env, ALSOFT_DRIVERS: 'null' }, stdio: 'ignore' });
    if (r.status !== 0) return null;
    times.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  times.sort((a, b) => a - b);
  return times[2];
}

const failures = [];
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures.push(what);
}

async function launch() {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--disable-default-apps', '--mute-audio', '--autoplay-policy=no-user-gesture-required'];
  // Chromium's sandbox does not run as root; anyone else keeps it.
  const asRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  return chromium.launch({ executablePath: process.env.FW_CHROMIUM || '/usr/bin/chromium', headless: true,
                           chromiumSandbox: !asRoot, args });
}

async function open(browser, url, log) {
  const context = await browser.newContext({ viewport: { width: W, height: H }, deviceScaleFactor: 1, hasTouch: true });
  const page = await context.newPage();
  page.on('console', (m) => {
    log.push(m.text());
    if (m.type() === 'error') failures.push('console error: ' + m.text());
  });
  page.on('pageerror', (e) => failures.push('page error: ' + (e.stack || e)));
  await page.goto(url);
  await page.waitForFunction(() => window.fwFirstFrameMs > 0, null, { timeout: 120000 });
  return page;
}

async function main() {
  const server = await serve();
  const url = `http://127.0.0.1:${server.address().port}/`;
  const out = path.join(root, 'test-shots');
  fs.mkdirSync(out, { recursive: true });
  const size = (f) => fs.statSync(path.join(root, f)).size;
  const figures = { name: 'BM_WebFirstFrame', js_bytes: size('fireworks.js'), wasm_bytes: size('fireworks.wasm'),
                    data_bytes: size('fireworks.data') };

  const browser = await launch();
  try {
    const log = [];
    const t0 = Date.now();
    let page = await open(browser, url, log);
    figures.first_frame_ms = Math.round(await page.evaluate(() => window.fwFirstFrameMs));
    figures.wall_ms = Date.now() - t0;
    figures.browser = 'Chromium ' + browser.version();
    await page.waitForTimeout(1500);  // the menu's entries settle in
    const menu = await canvasPixels(page);
    fs.writeFileSync(path.join(out, 'menu.png'), await page.locator('#canvas').screenshot());
    const m = bright(menu, 120, [0.3, 0.05, 0.7, 0.9]);
    check(menu.width === W && menu.height === H, `the canvas fills the ${W}x${H} page (${menu.width}x${menu.height})`);
    check(m.n > 2000 && m.spread > 10, `the menu is drawn: ${m.n} bright pixels in the catalogue, spread ${m.spread.toFixed(1)}`);
    check(await page.evaluate(() => document.getElementById('tap').hidden), 'no "tap to start" where sound may play');
    // A browser that keeps sound suspended until the player acts: the cover asks for a
    // tap, which wakes the sound and reaches nothing in the game.
    const sound = () => page.evaluate(() => Object.values(AL.contexts).map((c) => c.audioCtx.state).join(','));
    await page.evaluate(() => Promise.all(Object.values(AL.contexts).map((c) => c.audioCtx.suspend())));
    await page.waitForTimeout(600);
    check(await page.locator('#tap').isVisible(), `the "tap to start" cover shows while the sound is ${await sound()}`);
    await page.touchscreen.tap(W * 0.428, H * 0.29);
    const gone = await page.locator('#tap').waitFor({ state: 'hidden', timeout: 3000 }).then(() => true, () => false);
    check(gone && (await sound()) === 'running', `a tap on it wakes the sound (${await sound()}) and the cover goes`);
    const still = bright(await canvasPixels(page), 120, [0.3, 0.05, 0.7, 0.9]);
    check(Math.abs(still.n - m.n) < m.n * 0.1, `that tap left the menu as it was (${still.n} bright pixels)`);

    // The first entry, as a finger taps it.
    await page.touchscreen.tap(W * 0.428, H * 0.29);
    await page.waitForTimeout(2500);  // the camera goes to the stage
    // The camera frames the firework in the middle of the screen; the mouse looks for
    // it about there until the game logs its ignition.
    let lit = false;
    const spots = [];
    for (const dy of [0, 0.03, -0.03, 0.06, -0.06, 0.09, 0.12])
      for (const dx of [0, -0.015, 0.015, -0.03, 0.03]) spots.push([0.5 + dx, 0.44 + dy]);
    for (const [x, y] of spots) {
      await page.mouse.click(W * x, H * y);
      await page.waitForTimeout(300);
      if (log.some((l) => l.includes('点火'))) { lit = true; break; }
    }
    check(lit, 'a click on the firework lights it ("点火")');
    // The sky between the corner buttons and above the horizon, from the moment of
    // ignition until it bursts: the lit fuse's light on the ground is no burst.
    const sky = [0.08, 0.13, 0.9, 0.5];
    // Software WebGL picks the low preset, whose sparks are smaller and not bloomed.
    const before = bright(await canvasPixels(page), 100, sky);
    const enough = Math.max(120, 4 * before.n);
    let burst = { n: 0 }, shot = null;
    for (let i = 0; lit && i < 100 && burst.n < enough; ++i) {  // the fuse burns about 8 s
      await page.waitForTimeout(250);
      shot = await page.locator('#canvas').screenshot();
      burst = bright(decodePng(shot), 100, sky);
    }
    if (shot) fs.writeFileSync(path.join(out, 'burst.png'), shot);
    check(burst.n >= enough, `a lit burst in the sky: ${burst.n} bright pixels (${before.n} at ignition)`);

    // Losing focus saves the settings; the reloaded page reads them back from IndexedDB.
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await page.waitForTimeout(1500);
    const file = '/home/web_user/.config/fireworks/settings.json';
    const saved = await page.evaluate((f) => { try { return FS.readFile(f, { encoding: 'utf8' }); } catch (e) { return ''; } }, file);
    await page.reload();
    await page.waitForFunction(() => window.fwFirstFrameMs > 0, null, { timeout: 120000 });
    const restored = await page.evaluate((f) => { try { return FS.readFile(f, { encoding: 'utf8' }); } catch (e) { return ''; } }, file);
    check(saved.length > 2 && restored === saved, `the settings survive a reload (${saved.length} bytes)`);
    await page.context().close();
  } finally {
    await browser.close();
  }

  server.close();

  if (process.env.FW_DESKTOP_BIN) {
    const d = desktopStartupMs(process.env.FW_DESKTOP_BIN);
    if (d) figures.desktop_ms = Math.round(d);
  }
  fs.writeFileSync(path.join(root, 'browser-test.json'), JSON.stringify({ benchmarks: [figures] }, null, 2) + '\n');
  console.log(`fireworks.js ${figures.js_bytes} B, fireworks.wasm ${figures.wasm_bytes} B, fireworks.data ` +
              `${figures.data_bytes} B; first frame ${figures.first_frame_ms} ms after navigation` +
              (figures.desktop_ms ? ` (the desktop program, headless: ${figures.desktop_ms} ms)` : ''));
  if (failures.length) {
    console.error('browser test failed:\n  ' + failures.join('\n  '));
    process.exit(1);
  }
  console.log('browser test passed');
}

main().catch((e) => {
  console.error('browser test failed: ' + (e.stack || e));
  process.exit(1);
});
