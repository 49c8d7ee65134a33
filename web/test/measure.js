#!/usr/bin/env node
// The browser build's figures for docs/WEB.md, in headless Chromium with SwiftShader:
//   - download size: each file of build/web and the total, raw and gzipped (as the server sends it);
//   - start to first frame: navigation start to the first picture drawn, over fresh profiles (median);
//   - frames per second with N runners (default 500): a run started with that many runners, one
//     step and one picture per animation frame, the browser's frame limit off.
//
//   NODE_PATH=/usr/share/nodejs node web/test/measure.js [--runners 500] [--loads 5] [--seconds 10]
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {launch} = require('./browser');
const {option, buildRoot, sleep, withServer, stats, probe, waitFirstFrame, tapObject} = require('./harness');

const root = buildRoot();
const runners = Number(option('--runners', '500'));
const loads = Number(option('--loads', '5'));
const seconds = Number(option('--seconds', '10'));
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

async function main() {
  console.log('download (build/web):');
  let raw = 0, gz = 0;
  for (const f of ['tarnvale.html', 'tarnvale.js', 'tarnvale.wasm', 'tarnvale.data']) {
    const body = fs.readFileSync(path.join(root, f));
    const z = zlib.gzipSync(body, {level: 9}).length;
    raw += body.length;
    gz += z;
    console.log(`  ${f.padEnd(14)} ${(body.length / 1024).toFixed(0).padStart(6)} KiB, gzipped ${(z / 1024).toFixed(0).padStart(5)} KiB`);
  }
  console.log(`  ${'total'.padEnd(14)} ${(raw / 1024).toFixed(0).padStart(6)} KiB, gzipped ${(gz / 1024).toFixed(0).padStart(5)} KiB`);

  await withServer(root, async (base) => {
    // Start to first frame, each load in a fresh browser (nothing cached, nothing stored).
    const times = [], mains = [], fronts = [], games = [];
    for (let i = 0; i < loads; ++i) {
      const browser = await launch();
      try {
        const page = await browser.newPage();
        await page.navigate(base);
        const s = await waitFirstFrame(page);
        times.push(s.firstFrameMs);
        mains.push(s.mainMs);
        fronts.push(s.frontendMs);
        games.push(s.gameMs);
      } finally {
        await browser.close();
      }
    }
    console.log(`start to first frame: median ${median(times).toFixed(0)} ms over ${loads} fresh loads ` +
                `(${times.map((t) => t.toFixed(0)).join(', ')} ms); of which downloading and compiling until main ` +
                `starts: median ${median(mains).toFixed(0)} ms, the canvas and font atlas ready at ${median(fronts).toFixed(0)} ms, ` +
                `the data read and the scene built at ${median(games).toFixed(0)} ms`);

    // Frames per second with the runners on the road.
    const browser = await launch({args: ['--disable-gpu-vsync', '--disable-frame-rate-limit']});
    try {
      const page = await browser.newPage();
      const tuning = encodeURIComponent(JSON.stringify({squad: {startRunners: runners}}));
      await page.navigate(`${base}?unpaced=1&tuning=${tuning}`);
      await waitFirstFrame(page);
      await tapObject(page, 'PlayButton');
      await sleep(500);
      await tapObject(page, 'StartButton');
      await page.until(`JSON.parse(Module.UTF8ToString(Module.ccall('tv_web_probe', 'number', ['string'], ['{"fields":["state"]}']))).state === 'GAME'`,
                       10000, 'the run to start');
      await sleep(2000);
      await page.eval('Module._tv_web_reset_stats()');
      const t0 = Date.now();
      await sleep(seconds * 1000);
      const s = await stats(page);
      const wall = (Date.now() - t0) / 1000;
      const g = await probe(page, {fields: ['state', 'runners']});
      console.log(`${runners} runners (${g.runners} on the road at the end, ${g.state}): ${(s.presented / wall).toFixed(1)} frames per second ` +
                  `over ${wall.toFixed(1)} s; the game's own work ${(s.workMs / Math.max(1, s.presented)).toFixed(2)} ms a frame ` +
                  `(of which ${(s.renderMs / Math.max(1, s.presented)).toFixed(2)} ms drawing: the GL calls, rasterised in the GPU process); ${s.renderers} renderers, ${s.instances} instances, ` +
                  `${s.drawCalls} draw calls; ${s.renderer}, anti-aliasing ${s.antialias ? 'on' : 'off'}`);
    } finally {
      await browser.close();
    }
  });
}

main().catch((e) => {
  console.error(`measure: ${e.stack || e}`);
  process.exit(1);
});
