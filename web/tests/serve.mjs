// SPDX-License-Identifier: GPL-3.0-or-later
// The one static server of the page's tests and benchmarks: a folder on 127.0.0.1, answered the
// way an ordinary static host answers (each file with its type and its date, "not modified" to a
// browser that asks with a date no older than the file's, no caching advice of its own), for
// what needs an http:// origin (the clipboard, the share sheet, service workers, an installed
// app).
import {readFileSync, statSync} from "node:fs";
import {createServer} from "node:http";
import {Server as NetServer} from "node:net";
import {extname, join, resolve, sep} from "node:path";

const types = {
    ".html" : "text/html; charset=utf-8",
    ".css" : "text/css",
    ".js" : "text/javascript",
    ".png" : "image/png",
    ".webmanifest" : "application/manifest+json"
};

// The file a request names under root, or null: "/" is index.html (unless folderIndex is false),
// the query is ignored, and nothing outside root (a "..", encoded or not) or other than a plain
// file is served.
function fileFor(root, url, folderIndex) {
    let path;
    try {
        path = decodeURIComponent(new URL(url, "http://localhost").pathname);
    } catch {
        return null;
    }
    if (path === "/" && !folderIndex)
        return null;
    const file = join(root, path === "/" ? "index.html" : path);
    if (!file.startsWith(root + sep))
        return null;
    try {
        return statSync(file).isFile() ? file : null;
    } catch {
        return null;
    }
}

// Serves dir until close(). Options: pages, bodies served at their own paths ({"/floor.html":
// text}) before the folder's files; headers, more headers for every answer (such as
// "cache-control"); folderIndex, false for a host that answers "/" with "not found". The result's
// requested lists every path asked for, query included, and sent every answer of 200 as [path,
// bytes of its body, the path of the page or worker that asked for it (its Referer), or ""].
export async function serve(dir, {pages = {}, headers = {}, folderIndex = true} = {}) {
    const root = resolve(dir);
    const requested = [];
    const sent = [];
    const open = new Set();
    const busy = new Set();
    let closing = false;
    const server = createServer((request, response) => {
        requested.push(request.url);
        const socket = request.socket;
        busy.add(socket);
        response.on("close", () => {
            busy.delete(socket);
            if (closing)
                socket.end();
        });
        if (closing)
            response.setHeader("connection", "close");
        const path = new URL(request.url, "http://localhost").pathname;
        let body;
        let modified;
        if (Object.hasOwn(pages, path)) {
            body = Buffer.from(pages[path]);
        } else {
            const file = fileFor(root, request.url, folderIndex);
            if (file === null) {
                response.writeHead(404, headers).end();
                return;
            }
            // A host dates a file to the second, as HTTP does.
            modified = Math.floor(statSync(file).mtimeMs / 1000) * 1000;
            const since = Date.parse(request.headers["if-modified-since"] ?? "");
            if (modified <= since) {
                response.writeHead(304, headers).end();
                return;
            }
            body = readFileSync(file);
        }
        let from = "";
        try {
            from = new URL(request.headers.referer).pathname;
        } catch {
            // No referrer: the address typed, or a request that sends none.
        }
        sent.push([ path, body.length, from ]);
        response.writeHead(200, {
            "content-type" :
                types[extname(path === "/" ? "index.html" : path)] || "application/octet-stream",
            ...(modified === undefined ? {} : {"last-modified" : new Date(modified).toUTCString()}),
            ...headers,
        });
        response.end(body);
    });
    server.on("connection", (socket) => {
        open.add(socket);
        socket.on("close", () => open.delete(socket));
    });
    await new Promise((done) => server.listen(0, "127.0.0.1", done));
    return {
        origin : `http://127.0.0.1:${server.address().port}`,
        requested,
        sent,
        // Stops listening at once, then lets every answer under way finish before its connection
        // ends; idle connections (a browser's kept-alive or opened in advance) end now. Resolves
        // once the last connection has ended. The HTTP server's own close() takes a connection
        // whose request has been read for idle and destroys it, even with its answer still being
        // written: the listening socket is closed through net.Server's close, which does not.
        close() {
            closing = true;
            const closed = new Promise((done) => NetServer.prototype.close.call(server, done));
            for (const socket of open)
                if (!busy.has(socket))
                    socket.end();
            return closed;
        },
    };
}
