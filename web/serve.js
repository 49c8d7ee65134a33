#!/usr/bin/env node
// Serves the browser build (build/web) over HTTP.
//
//   node web/serve.js [--root build/web] [--host 127.0.0.1] [--port 8080]
//
// Listens on 127.0.0.1 unless --host says otherwise (--host 0.0.0.0 lets a phone on the same
// network play). Only files inside the root are served, with their types (application/wasm for the
// wasm, so browsers compile it while it downloads); answers are gzipped for clients that take it.
// Also used in-process by the browser test (require('./serve').start).
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.json': 'application/json',
  '.png': 'image/png',
};

function start({root, host = '127.0.0.1', port = 0, log = null}) {
  const base = fs.realpathSync(root);
  const gzipped = new Map();  // file -> {mtimeMs, body}
  const server = http.createServer((req, res) => {
    let pathname;
    try {
      pathname = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch (e) {
      res.writeHead(400).end('bad address\n');
      return;
    }
    if (pathname === '/') pathname = '/tarnvale.html';
    const file = path.resolve(base, '.' + pathname);
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(404).end('not found\n');
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile() || (req.method !== 'GET' && req.method !== 'HEAD')) {
        res.writeHead(err || !st.isFile() ? 404 : 405).end(err || !st.isFile() ? 'not found\n' : 'GET only\n');
        if (log) log(`${req.method} ${pathname} -> ${err || !st.isFile() ? 404 : 405}`);
        return;
      }
      const headers = {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        'X-Content-Type-Options': 'nosniff',
      };
      const gzip = /\bgzip\b/.test(req.headers['accept-encoding'] || '');
      if (!gzip) {
        headers['Content-Length'] = st.size;
        res.writeHead(200, headers);
        if (req.method === 'HEAD') return res.end();
        fs.createReadStream(file).pipe(res);
        return;
      }
      let cached = gzipped.get(file);
      if (!cached || cached.mtimeMs !== st.mtimeMs) {
        cached = {mtimeMs: st.mtimeMs, body: zlib.gzipSync(fs.readFileSync(file), {level: 9})};
        gzipped.set(file, cached);
      }
      headers['Content-Encoding'] = 'gzip';
      headers['Content-Length'] = cached.body.length;
      headers['Vary'] = 'Accept-Encoding';
      res.writeHead(200, headers);
      res.end(req.method === 'HEAD' ? undefined : cached.body);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = {start};

if (require.main === module) {
  const args = process.argv.slice(2);
  const opt = (name, fallback) => {
    const i = args.indexOf(name);
    return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
  };
  const root = opt('--root', path.join(__dirname, '..', 'build', 'web'));
  const host = opt('--host', '127.0.0.1');
  const port = Number(opt('--port', '8080'));
  if (!fs.existsSync(path.join(root, 'tarnvale.html'))) {
    console.error(`web-serve: ${root}/tarnvale.html is missing: build it first with make web`);
    process.exit(2);
  }
  start({root, host, port}).then((server) => {
    const a = server.address();
    console.log(`Tarnvale is served at http://${a.address}:${a.port}/ (Ctrl-C stops)`);
  }, (e) => {
    console.error(`web-serve: cannot listen on ${host}:${port}: ${e.message}`);
    process.exit(1);
  });
}
