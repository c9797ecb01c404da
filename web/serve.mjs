// Serves a folder on localhost as a good static web server would, nothing
// outside it: gzip where the browser takes it, validators (ETag,
// Last-Modified) so a reload costs a 304.  node web/serve.mjs DIR [PORT]
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.md': 'text/plain; charset=utf-8', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.json': 'application/json',
};
const kCompressed = new Set(['.png']);

// The bytes of a file, and their gzip, kept until the file changes.
const cache = new Map();
function load(file, stat) {
  const hit = cache.get(file);
  if (hit && hit.mtimeMs === stat.mtimeMs && hit.size === stat.size) return hit;
  const data = fs.readFileSync(file);
  const entry = {
    mtimeMs: stat.mtimeMs, size: stat.size, data,
    gzip: kCompressed.has(path.extname(file)) ? null : zlib.gzipSync(data, { level: 9 }),
    etag: '"' + crypto.createHash('sha256').update(data).digest('base64url').slice(0, 22) + '"',
  };
  cache.set(file, entry);
  return entry;
}

// Resolves with the server and the page's address once it listens.
export async function serve(root, port = 0) {
  root = path.resolve(root);
  const server = http.createServer((req, res) => {
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://page').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    let file = path.join(root, path.normalize(rel));
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    if (file === root || rel.endsWith('/')) file = path.join(file, 'index.html');
    let stat;
    try {
      stat = fs.statSync(file);
      if (!stat.isFile()) throw new Error('not a file');
    } catch {
      res.writeHead(404).end();
      return;
    }
    const entry = load(file, stat);
    const headers = {
      'content-type': kTypes[path.extname(file)] || 'application/octet-stream',
      etag: entry.etag,
      'last-modified': new Date(entry.mtimeMs).toUTCString(),
      // Kept, but asked about each time: a rebuilt page is seen at once.
      'cache-control': 'no-cache',
      vary: 'accept-encoding',
    };
    const since = req.headers['if-modified-since'];
    const fresh = req.headers['if-none-match'] !== undefined
      ? req.headers['if-none-match'].split(/\s*,\s*/).includes(entry.etag)
      : since !== undefined && Date.parse(since) >= Math.floor(entry.mtimeMs / 1000) * 1000;
    if (fresh) {
      res.writeHead(304, headers).end();
      return;
    }
    let body = entry.data;
    if (entry.gzip && /\bgzip\b/.test(req.headers['accept-encoding'] || '')) {
      body = entry.gzip;
      headers['content-encoding'] = 'gzip';
    }
    headers['content-length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return { server, url: `http://localhost:${server.address().port}/` };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [root = '.', port = '8080'] = process.argv.slice(2);
  try {
    const { url } = await serve(root, Number(port));
    console.log(`Serving the page at ${url} (Ctrl-C ends)`);
  } catch (e) {
    if (e.code !== 'EADDRINUSE' && e.code !== 'EACCES') throw e;
    console.error(`Port ${port} is ${e.code === 'EADDRINUSE' ? 'in use' : 'not open to you'}: ` +
      `choose another with PORT=, as in make serve PORT=${Number(port) + 1}`);
    process.exit(1);
  }
}
