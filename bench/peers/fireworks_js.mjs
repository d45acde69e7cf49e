// Row 5's peer: the largest live particle count fireworks-js holds at 55 frames per
// second in Debian's headless Chromium (software canvas) on a 540 x 960 page. The
// particles per explosion go up by half each level, then three halvings between the
// last level that held and the first that did not; a level holds when its frames over
// two seconds, after a second to settle, average at most 1/55 s. Live particles are the
// library's explosion particles, counted every frame.
// usage: node fireworks_js.mjs OUT.json   (run where its node_modules are)
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const out = process.argv[2];
if (!out) {
  console.error('usage: node fireworks_js.mjs OUT.json');
  process.exit(2);
}
let exe;
try {
  exe = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
} catch {
  console.error('fireworks-js: no chromium on the PATH');
  process.exit(1);
}
// The browser bundle; the package's exports name only its module entry points.
const lib = join(dirname(fileURLToPath(import.meta.url)), 'node_modules/fireworks-js/dist/index.umd.js');
const root = typeof process.getuid === 'function' && process.getuid() === 0;
// Playwright makes a fresh profile folder for each launch and adds --headless; it adds
// --no-sandbox unless the sandbox is asked for, which a root user cannot have.
const browser = await chromium.launch({
  executablePath: exe,
  headless: true,
  chromiumSandbox: !root,
  args: ['--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync'],
});
const version = browser.version();
const page = await browser.newPage({ viewport: { width: 540, height: 960 } });
await page.setContent('<html><body style="margin:0;background:#000"><div id="show" style="width:540px;height:960px"></div></body></html>');
await page.addScriptTag({ path: lib });

const levels = await page.evaluate(async () => {
  const fw = new Fireworks.Fireworks(document.getElementById('show'), {
    autoresize: false, intensity: 30, particles: 50, explosion: 5, traceLength: 3, flickering: 50,
    delay: { min: 15, max: 30 }, decay: { min: 0.015, max: 0.03 }, sound: { enabled: false },
    mouse: { click: false, move: false, max: 1 },
  });
  fw.start();
  const frames = (ms) => new Promise((done) => {
    let first = 0, last = 0, n = 0, live = 0;
    const tick = (t) => {
      if (!first) first = t; else { n++; live += fw.explosions.length; }
      last = t;
      if (t - first < ms) requestAnimationFrame(tick); else done({ frameMs: (last - first) / Math.max(n, 1), live: live / Math.max(n, 1) });
    };
    requestAnimationFrame(tick);
  });
  const budget = 1000 / 55, seen = [];
  const level = async (p) => {
    fw.updateOptions({ particles: Math.round(p) });
    await frames(1000);
    const m = await frames(2000);
    seen.push({ particlesPerExplosion: Math.round(p), ...m });
    return m.frameMs <= budget;
  };
  let good = 0, bad = 0;
  for (let p = 50; p < 1e6; p *= 1.5) {
    if (await level(p)) good = p; else { bad = p; break; }
  }
  for (let i = 0; bad && i < 3; i++) {
    const mid = (good + bad) / 2;
    if (await level(mid)) good = mid; else bad = mid;
  }
  fw.stop();
  return { seen, good: Math.round(good) };
});
await browser.close();
const held = levels.seen.filter((l) => l.frameMs <= 1000 / 55);
const best = held.reduce((a, l) => (l.live > a.live ? l : a), { live: 0, frameMs: 0 });
const result = {
  context: { peer: 'fireworks-js 2.10.8', browser: `Chromium ${version}` },
  benchmarks: [{
    name: 'BM_FireworksJsHold55', run_type: 'iteration', real_time: best.frameMs, time_unit: 'ms',
    max_particles_55fps: Math.round(best.live), frame_ms_at_max: best.frameMs,
    browser: `Chromium ${version}`, levels: levels.seen,
  }],
};
writeFileSync(out, JSON.stringify(result, null, 1));
for (const l of levels.seen) console.log(`fireworks-js: ${l.particlesPerExplosion} a burst, ${Math.round(l.live)} live, ${l.frameMs.toFixed(1)} ms a frame`);
console.log(`fireworks-js: ${Math.round(best.live)} live particles at 55 fps (Chromium ${version})`);
