// Headless Chromium driven through the DevTools protocol, with Debian's node-ws (NODE_PATH=
// /usr/share/nodejs) as the only package: launch, one page, evaluate, touch, screenshot, close.
'use strict';
const {spawn} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const WebSocket = require('ws');

function findChromium() {
  for (const p of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser']) {
    if (p && fs.existsSync(p)) return p;
  }
  return null;
}

class Page {
  constructor(ws, sessionId) {
    this.ws = ws;
    this.sessionId = sessionId;
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.console = [];
  }
  onMessage(msg) {
    if (msg.id && this.waiting.has(msg.id)) {
      const {resolve, reject, method} = this.waiting.get(msg.id);
      this.waiting.delete(msg.id);
      if (msg.error) reject(new Error(`${method}: ${msg.error.message}`));
      else resolve(msg.result);
      return;
    }
    if (msg.method === 'Runtime.consoleAPICalled') {
      this.console.push(msg.params.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' '));
    } else if (msg.method === 'Runtime.exceptionThrown') {
      const d = msg.params.exceptionDetails;
      this.console.push('exception: ' + ((d.exception && d.exception.description) || d.text));
    }
    for (const l of this.listeners) l(msg);
  }
  send(method, params = {}) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting.set(id, {resolve, reject, method});
      const m = {id, method, params};
      if (this.sessionId) m.sessionId = this.sessionId;
      this.ws.send(JSON.stringify(m));
    });
  }
  waitFor(method, timeoutMs = 30000) {
    return new Promise((resolve, reject) => {
      const t = setTimeout(() => {
        this.listeners = this.listeners.filter((x) => x !== l);
        reject(new Error(`no ${method} within ${timeoutMs} ms`));
      }, timeoutMs);
      const l = (msg) => {
        if (msg.method !== method) return;
        clearTimeout(t);
        this.listeners = this.listeners.filter((x) => x !== l);
        resolve(msg.params);
      };
      this.listeners.push(l);
    });
  }
  // Evaluates an expression in the page; returns its value (promises awaited).
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', {expression, returnByValue: true, awaitPromise: true});
    if (r.exceptionDetails) {
      const d = r.exceptionDetails;
      throw new Error(`page: ${(d.exception && d.exception.description) || d.text}`);
    }
    return r.result.value;
  }
  async navigate(url) {
    const loaded = this.waitFor('Page.loadEventFired', 60000);
    await this.send('Page.navigate', {url});
    await loaded;
  }
  async reload() {
    const loaded = this.waitFor('Page.loadEventFired', 60000);
    await this.send('Page.reload', {ignoreCache: true});
    await loaded;
  }
  // Polls `expression` until it is truthy; returns its value.
  async until(expression, timeoutMs, what) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const v = await this.eval(expression);
      if (v) return v;
      if (Date.now() > end) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what || expression}`);
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  touch(type, points) {
    return this.send('Input.dispatchTouchEvent', {type, touchPoints: points.map((p) => ({x: p.x, y: p.y, id: p.id || 0}))});
  }
  async tap(x, y) {
    await this.touch('touchStart', [{x, y}]);
    await new Promise((r) => setTimeout(r, 60));
    await this.touch('touchEnd', []);
  }
  // A screen of CSS size width x height at `ratio` device pixels per CSS pixel, with touch.
  async emulate(width, height, ratio = 1, mobile = true) {
    await this.send('Emulation.setDeviceMetricsOverride', {width, height, deviceScaleFactor: ratio, mobile});
    await this.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5});
  }
  async screenshot() {
    const r = await this.send('Page.captureScreenshot', {format: 'png'});
    return Buffer.from(r.data, 'base64');
  }
}

async function launch({width = 540, height = 960, args = []} = {}) {
  const exe = findChromium();
  if (!exe) throw new Error('no Chromium found (apt-get install chromium)');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnvale-chromium-'));
  const proc = spawn(exe, [
    '--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
    '--no-first-run', '--no-default-browser-check', '--disable-gpu-sandbox', '--mute-audio',
    '--autoplay-policy=user-gesture-required', '--remote-debugging-address=127.0.0.1',
    '--remote-debugging-port=0', `--user-data-dir=${profile}`, `--window-size=${width},${height}`, ...args,
    'about:blank',
  ], {stdio: ['ignore', 'ignore', 'pipe']});
  let stderr = '';
  const wsUrl = await new Promise((resolve, reject) => {
    const t = setTimeout(() => reject(new Error('Chromium did not open its DevTools port in 30 s:\n' + stderr)), 30000);
    proc.stderr.on('data', (d) => {
      stderr += d;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(stderr);
      if (m) {
        clearTimeout(t);
        resolve(m[1]);
      }
    });
    proc.once('exit', (code) => reject(new Error(`Chromium exited (${code}) before it listened:\n${stderr}`)));
  });
  const ws = new WebSocket(wsUrl, {perMessageDeflate: false, maxPayload: 256 * 1024 * 1024});
  await new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  });
  const root = new Page(ws, null);
  const sessions = new Map();
  ws.on('message', (data) => {
    const msg = JSON.parse(data.toString());
    const target = msg.sessionId ? sessions.get(msg.sessionId) : root;
    if (target) target.onMessage(msg);
  });
  const browser = {
    proc,
    async newPage() {
      const {targetId} = await root.send('Target.createTarget', {url: 'about:blank'});
      const {sessionId} = await root.send('Target.attachToTarget', {targetId, flatten: true});
      const page = new Page(ws, sessionId);
      sessions.set(sessionId, page);
      await page.send('Page.enable');
      await page.send('Runtime.enable');
      // A phone's screen: portrait CSS pixels, touch input.
      await page.emulate(width, height, 1, true);
      return page;
    },
    async close() {
      try {
        await Promise.race([root.send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]);
      } catch (e) {
        // already gone
      }
      ws.close();
      if (proc.exitCode === null) {
        await Promise.race([new Promise((r) => proc.once('exit', r)), new Promise((r) => setTimeout(r, 3000))]);
        if (proc.exitCode === null) proc.kill('SIGKILL');
      }
      fs.rmSync(profile, {recursive: true, force: true});
    },
  };
  return browser;
}

module.exports = {launch, findChromium};
