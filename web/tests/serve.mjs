// SPDX-License-Identifier: GPL-3.0-or-later
// A static server for the page's folder on 127.0.0.1, for the tests that need an http:// origin
// (the clipboard, the share sheet and service workers are only offered to such pages).
import {existsSync, readFileSync, statSync} from "node:fs";
import {createServer} from "node:http";
import {extname, join, resolve, sep} from "node:path";

const types = {
    ".html" : "text/html; charset=utf-8",
    ".css" : "text/css",
    ".js" : "text/javascript",
    ".png" : "image/png",
    ".webmanifest" : "application/manifest+json"
};

// Serves dir until close(); requested lists every path asked for, query included.
export async function serve(dir) {
    const root = resolve(dir);
    const requested = [];
    const server = createServer((request, response) => {
        requested.push(request.url);
        const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
        const file = join(root, path === "/" ? "index.html" : path);
        if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200,
                           {"content-type" : types[extname(file)] || "application/octet-stream"});
        response.end(readFileSync(file));
    });
    await new Promise((done) => server.listen(0, "127.0.0.1", done));
    return {
        origin : `http://127.0.0.1:${server.address().port}`,
        requested,
        close() {
            server.closeAllConnections?.();
            return new Promise((done) => server.close(done));
        },
    };
}
