// A static file server for the built page, on 127.0.0.1 only (a secure context for WebHID
// without a certificate). Used by scripts/serve-web and the page's browser test.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.txt': 'text/plain; charset=utf-8',
    '.json': 'application/json',
};

// Resolves with the server once it listens; `port` 0 picks a free one (server.address()).
export function serveFolder(folder, port = 0) {
    const root = resolve(folder);
    const server = createServer(async (request, response) => {
        const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        const file = normalize(join(root, path.endsWith('/') ? `${path}index.html` : path));
        if (file !== root && !file.startsWith(root + sep)) {
            response.writeHead(403).end();
            return;
        }
        try {
            const body = await readFile(file);
            response.writeHead(200, {
                'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
                'Cache-Control': 'no-cache',
            });
            response.end(body);
        } catch {
            response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
        }
    });
    return new Promise((resolveListening, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => resolveListening(server));
    });
}

if (import.meta.url === `file://${process.argv[1]}`) {
    const [folder, port = '8080'] = process.argv.slice(2);
    const server = await serveFolder(folder, Number(port));
    console.log(`serving ${resolve(folder)} at http://127.0.0.1:${server.address().port}/ (Ctrl-C ends)`);
}
