// What the browser test and the measurements share: their command-line options, the server on
// 127.0.0.1 that serves the build (started and stopped here), and the page helpers that read the
// game back (its stats and probes), wait for its first frame and tap its objects where they are
// drawn. Chromium itself is launched and driven through browser.js.
'use strict';
const fs = require('fs');
const path = require('path');
const {start} = require('../serve');

// `--name value` from the command line, or `fallback`.
function option(name, fallback, args = process.argv.slice(2)) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}

// The built game's folder: --root, or build/web.
function buildRoot() {
  return path.resolve(option('--root', path.join(__dirname, '..', '..', 'build', 'web')));
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Serves `root` on a free port of 127.0.0.1 while `body(baseUrl)` runs, then stops the server
// whatever happens; baseUrl is the game's page.
async function withServer(root, body) {
  if (!fs.existsSync(path.join(root, 'tarnvale.html'))) throw new Error(`${root}/tarnvale.html is missing: run make web`);
  const server = await start({root});
  try {
    return await body(`http://127.0.0.1:${server.address().port}/tarnvale.html`);
  } finally {
    await new Promise((r) => server.close(r));
  }
}

// The front-end's figures (frames, viewport, scale, overlay, timings).
async function stats(page) {
  return JSON.parse(await page.eval('Module.UTF8ToString(Module._tv_web_stats())'));
}

// A scenario probe of the running game (fields, stored keys, objects); a probe the game refuses
// throws with its reason.
async function probe(page, request) {
  const text = JSON.stringify(JSON.stringify(request));
  const r = JSON.parse(await page.eval(`Module.UTF8ToString(Module.ccall('tv_web_probe', 'number', ['string'], [${text}]))`));
  if (r.error) throw new Error(`probe: ${r.error}`);
  return r;
}

// Waits for the game's first picture; returns the stats then.
async function waitFirstFrame(page) {
  await page.until('typeof Module !== "undefined" && Module.gameStarted === true && ' +
                   'JSON.parse(Module.UTF8ToString(Module._tv_web_stats())).presented > 0', 30000, 'the first frame');
  return stats(page);
}

// Logical screen pixels (origin bottom-left) to the page's CSS pixels (origin top-left).
function toPage(s, lx, ly) {
  const [vx, vy] = s.viewport;
  const dx = vx + lx * s.scale, dyUp = vy + ly * s.scale;
  return {x: dx / s.devicePixelRatio, y: (s.drawable[1] - dyUp) / s.devicePixelRatio};
}

// Taps the named UI object at its place on screen; throws when it is not shown.
async function tapObject(page, name) {
  const s = await stats(page);
  const o = (await probe(page, {objects: [{name, read: ['active', 'screen']}]})).objects[name];
  if (!o.exists || !o.active) throw new Error(`${name} is not on screen: ${JSON.stringify(o)}`);
  const p = toPage(s, o.screen[0], o.screen[1]);
  await page.tap(p.x, p.y);
}

module.exports = {option, buildRoot, sleep, withServer, stats, probe, waitFirstFrame, toPage, tapObject};
