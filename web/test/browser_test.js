#!/usr/bin/env node
// The browser build in headless Chromium (SwiftShader WebGL2), driven through the DevTools
// protocol: a server on 127.0.0.1 (started and stopped here) serves build/web; the test taps the
// terms' Play and the start area, drags to steer, plays the level to its end, reads the game back
// from the page (state, runners, level, coins), checks a screenshot is a picture, presses the
// browser's back button and Escape, and reloads: the stored level and coins are still there.
//
//   NODE_PATH=/usr/share/nodejs node web/test/browser_test.js [--root build/web] [--shots DIR]
//
// Exits 0 when every check holds, 1 on the first that does not (with the page's console).
'use strict';
const fs = require('fs');
const path = require('path');
const {launch} = require('./browser');
const {option, buildRoot, sleep, withServer, stats, probe, waitFirstFrame, toPage, tapObject} = require('./harness');
const {decodePng, pictureStats} = require('./png');

const root = buildRoot();
const shots = path.resolve(option('--shots', path.join(__dirname, '..', '..', 'build', 'web-test')));

let failures = 0;
function check(ok, what, detail) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail !== undefined ? ': ' + detail : ''}`);
  if (!ok) failures++;
  return ok;
}

const KEYS = ['LEVEL', 'Coin', 'Terms'];
async function game(page, objects = []) {
  return probe(page, {fields: ['state', 'runners', 'squadX', 'squadZ'], keys: KEYS,
                      objects: objects.map((name) => ({name, read: ['active', 'screen']}))});
}

async function until(page, predicate, timeoutMs, what, objects = []) {
  const end = Date.now() + timeoutMs;
  let g;
  for (;;) {
    g = await game(page, objects);
    if (predicate(g)) return g;
    if (Date.now() > end) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what} (last: ${JSON.stringify(g)})`);
    await sleep(100);
  }
}

async function main() {
  fs.mkdirSync(shots, {recursive: true});
  return withServer(root, (page) => play(`${page}?seed=7`));
}

async function play(url) {
  const browser = await launch({width: 540, height: 960});
  let page;
  try {
    page = await browser.newPage();

    // Start-up on a fresh profile: the menu with the terms, first-install coins.
    const t0 = Date.now();
    await page.navigate(url);
    let s = await waitFirstFrame(page);
    console.log(`     first frame ${s.firstFrameMs.toFixed(0)} ms after navigation started (${Date.now() - t0} ms here)`);
    check(s.logical[0] === 540 && s.logical[1] === 960, 'portrait logical screen 540x960', s.logical.join('x'));
    check(s.drawable[0] === 540 && s.drawable[1] === 960, 'the canvas fills the 540x960 page', s.drawable.join('x'));
    check(s.storePersistent === true, 'the store is in localStorage');
    check(s.audio === false, 'no sound before the first touch');
    let g = await game(page, ['PlayButton']);
    check(g.state === 'MENU', 'starts on the menu', g.state);
    check(g.keys.LEVEL === 0 && g.keys.Coin === 100, 'a first install: level 0, 100 coins', JSON.stringify(g.keys));
    check(g.objects.PlayButton.active, 'the terms ask for Play');

    // Tap to start: accept the terms, then tap the start area.
    await tapObject(page, 'PlayButton');
    g = await until(page, (x) => x.keys.Terms === 1, 5000, 'the terms stored as accepted', ['StartButton']);
    check(true, 'a tap on Play stores the terms as accepted');
    await page.until('JSON.parse(Module.UTF8ToString(Module._tv_web_stats())).audio', 5000, 'the sound to start');
    check(true, 'the first touch starts the sound');
    await until(page, (x) => x.objects.StartButton.active, 5000, 'the start area', ['StartButton']);
    await tapObject(page, 'StartButton');
    g = await until(page, (x) => x.state === 'GAME', 5000, 'the run to start');
    check(g.state === 'GAME', 'a tap on the start area starts the run', `${g.runners} runners`);
    const stored = await page.eval('localStorage.getItem("tarnvale:Terms")');
    check(stored === 'i:1', 'the page keeps the key as tarnvale:Terms', stored);

    // Drag to steer: a finger down at the middle, moved left.
    s = await stats(page);
    const x0 = g.squadX;
    const from = toPage(s, 270, 300);
    await page.touch('touchStart', [{x: from.x, y: from.y}]);
    for (let i = 1; i <= 10; ++i) {
      await page.touch('touchMove', [{x: from.x - 15 * i, y: from.y}]);
      await sleep(30);
    }
    g = await until(page, (x) => x.squadX < x0 - 1, 5000, 'the squad to move left');
    check(g.squadX < x0 - 1, 'a drag to the left steers the squad left', `x ${x0} -> ${g.squadX}`);
    await sleep(800);
    await page.touch('touchEnd', []);

    // What the page shows while running.
    await sleep(1500);
    const png = await page.screenshot();
    fs.writeFileSync(path.join(shots, 'running.png'), png);
    const img = decodePng(png);
    const pic = pictureStats(img);
    check(img.width === 540 && img.height === 960, 'the screenshot is the page', `${img.width}x${img.height}`);
    check(pic.colours >= 24 && pic.offBackground > 0.2, 'the screenshot shows a picture, not a blank page',
          `${pic.colours} colours, ${(pic.offBackground * 100).toFixed(0)}% off the commonest`);
    g = await game(page);
    check(g.runners > 0, 'runners on the road', g.runners);

    // The level to its end: a win or a loss.
    g = await until(page, (x) => x.state === 'LEVELCOMPLETE' || x.state === 'GAMEOVER', 120000, 'the level to end');
    check(true, `the level ends: ${g.state}`, `level ${g.keys.LEVEL}, ${g.keys.Coin} coins, ${g.runners} runners`);
    if (g.state === 'LEVELCOMPLETE') check(g.keys.LEVEL === 1, 'a won level moves the stored level on', g.keys.LEVEL);
    // The level's end shows a test interstitial as the front-end's overlay; a tap on its close
    // control closes it.
    s = await page.until('(function(){var s = JSON.parse(Module.UTF8ToString(Module._tv_web_stats())); ' +
                         'return s.overlay ? s : null;})()', 10000, 'the test ad after the level');
    check(/^Test /.test(s.overlay.title), 'a test ad shows after the level', s.overlay.title);
    fs.writeFileSync(path.join(shots, 'ended.png'), await page.screenshot());
    const [cx0, cy0, cx1, cy1] = s.overlay.close;
    const close = toPage(s, (cx0 + cx1) / 2, (cy0 + cy1) / 2);
    await page.tap(close.x, close.y);
    s = await page.until('(function(){var s = JSON.parse(Module.UTF8ToString(Module._tv_web_stats())); ' +
                         'return s.overlay ? null : s;})()', 5000, 'the test ad to close');
    check(true, 'a tap on Close closes the test ad');

    // A hidden tab pauses the game: nothing steps until it shows again.
    const setHidden = (hidden) => page.eval(
        `Object.defineProperty(document, 'hidden', {configurable: true, get: () => ${hidden}});` +
        `Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => '${hidden ? 'hidden' : 'visible'}'});` +
        `document.dispatchEvent(new Event('visibilitychange')); true`);
    await setHidden(true);
    const hiddenAt = await stats(page);
    await sleep(700);
    const stillHidden = await stats(page);
    check(hiddenAt.hidden && stillHidden.frames === hiddenAt.frames, 'a hidden tab steps no frames',
          `${hiddenAt.frames} -> ${stillHidden.frames}`);
    await setHidden(false);
    await sleep(700);
    const shown = await stats(page);
    check(!shown.hidden && shown.frames > stillHidden.frames + 10, 'shown again, the game steps on',
          `${stillHidden.frames} -> ${shown.frames}`);

    await sleep(500);
    const before = (await game(page)).keys;

    // A reload: the stored level, coins and terms come back from localStorage; an item the store
    // cannot read (here one left by hand) is skipped and reported, the others load.
    await page.eval('localStorage.setItem("tarnvale:HandWritten", "not a stored value"); true');
    const consoleBefore = page.console.length;
    await page.reload();
    s = await waitFirstFrame(page);
    g = await game(page, ['PlayButton', 'GameQuitPanel']);
    check(g.keys.LEVEL === before.LEVEL && g.keys.Coin === before.Coin,
          'a reload keeps the stored level and coins', `${JSON.stringify(before)} -> ${JSON.stringify(g.keys)}`);
    check(g.keys.Terms === 1 && !g.objects.PlayButton.active, 'a reload does not ask for the terms again');
    check(g.state === 'MENU', 'a reload opens on the menu', g.state);
    const report = page.console.slice(consoleBefore).find((l) => /cannot be read/.test(l));
    check(!!report && /HandWritten/.test(report), 'an unreadable stored item is skipped and reported', report);

    // The browser's back button is the game's back key: on the menu (once the start-up screen, which
    // takes the key, has gone) it asks whether to quit.
    await until(page, (x) => !x.objects.LoadingPanel.active, 20000, 'the start-up screen to go', ['LoadingPanel']);
    await page.eval('history.back()');
    // The question is the quit panel, or the exit native ad's panel once that ad has loaded.
    const quitPanels = ['GameQuitPanel', 'ExitNativeAd'];
    const asking = (x) => x.objects.GameQuitPanel.active || x.objects.ExitNativeAd.active;
    g = await until(page, asking, 5000, 'the quit question', quitPanels);
    check(true, 'the browser back button asks whether to quit',
          g.objects.GameQuitPanel.active ? 'the quit panel' : 'the exit native ad panel');
    // Escape is the back key too: it closes the question and gives the menu back.
    await page.send('Input.dispatchKeyEvent', {type: 'keyDown', key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27});
    await page.send('Input.dispatchKeyEvent', {type: 'keyUp', key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27});
    g = await until(page, (x) => !asking(x), 5000, 'Escape to close the question', quitPanels);
    check(g.state === 'MENU', 'Escape closes the question', g.state);
    check((await page.eval('location.href')).startsWith(url.split('?')[0]), 'back did not leave the page');

    // Other screens: a wide window letterboxes the portrait picture; a tall phone at three device
    // pixels per CSS pixel gets a taller logical screen that fills it, drawn at full resolution.
    for (const screen of [{w: 1280, h: 720, ratio: 2, mobile: false}, {w: 390, h: 844, ratio: 3, mobile: true}]) {
      const other = await browser.newPage();
      await other.emulate(screen.w, screen.h, screen.ratio, screen.mobile);
      await other.navigate(url);
      const o = await waitFirstFrame(other);
      const [vx, vy, vw, vh] = o.viewport;
      const what = `${screen.w}x${screen.h} at ${screen.ratio}x: drawable ${o.drawable.join('x')}, logical ` +
                   `${o.logical.join('x')}, picture ${vw}x${vh} at ${vx},${vy}`;
      check(o.drawable[0] === screen.w * screen.ratio && o.drawable[1] === screen.h * screen.ratio,
            'the canvas has a pixel for every device pixel', what);
      if (screen.w > screen.h) {
        check(o.logical[0] === 540 && o.logical[1] === 960 && vh === o.drawable[1] && Math.abs(vx - (o.drawable[0] - vw) / 2) <= 1,
              'a wide screen letterboxes the portrait picture in the middle', what);
      } else {
        check(o.logical[1] > 960 && vw >= o.drawable[0] - 2 && vh >= o.drawable[1] - 3,
              'a tall phone is filled by a taller portrait screen', what);
      }
      await sleep(1500);
      fs.writeFileSync(path.join(shots, screen.w > screen.h ? 'wide.png' : 'tall-phone.png'), await other.screenshot());
      await other.send('Page.close').catch(() => {});
    }
  } catch (e) {
    failures++;
    console.log(`FAIL ${e.message}`);
  } finally {
    if (failures && page) console.log('page console:\n  ' + page.console.slice(-40).join('\n  '));
    await browser.close();
  }
  console.log(failures ? `web test: ${failures} check(s) failed` : 'web test: all checks passed');
  return failures ? 1 : 0;
}

main().then((code) => process.exit(code), (e) => {
  console.error(`web test: ${e.stack || e}`);
  process.exit(1);
});
