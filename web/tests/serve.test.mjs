// SPDX-License-Identifier: GPL-3.0-or-later
// The tests' static server (serve.mjs): what it answers, and a close() that never cuts an answer
// short.
import assert from "node:assert/strict";
import {mkdirSync, mkdtempSync, rmSync, utimesSync, writeFileSync} from "node:fs";
import {Agent, request} from "node:http";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, describe, test} from "node:test";

import {serve} from "./serve.mjs";

let work;
let site;
const big = Buffer.alloc(16 << 20, "v");
const dated = new Date("2026-01-02T03:04:05Z");

before(() => {
    work = mkdtempSync(join(tmpdir(), "velmarin-serve-"));
    site = join(work, "site");
    mkdirSync(join(site, "dossier"), {recursive : true});
    writeFileSync(join(site, "index.html"), "<!DOCTYPE html>");
    writeFileSync(join(site, "velmarin.css"), "body {}");
    writeFileSync(join(site, "gros.bin"), big);
    writeFileSync(join(work, "secret.txt"), "outside");
    utimesSync(join(site, "velmarin.css"), dated, dated);
});

after(() => rmSync(work, {recursive : true, force : true}));

// One request with the path exactly as given (fetch would resolve "..").
function get(origin, path, {headers = {}, agent} = {}) {
    return new Promise((resolve, reject) => {
        const req = request(`${origin}${path}`, {headers, agent}, resolve);
        req.on("error", reject);
        req.end();
    });
}

async function body(response) {
    const chunks = [];
    for await (const chunk of response)
        chunks.push(chunk);
    return Buffer.concat(chunks);
}

describe("answers", () => {
    let server;
    before(async () => {
        server = await serve(site, {pages : {"/sol.html" : "<p>sol"}, headers : {"x-banc" : "1"}});
    });
    after(() => server.close());

    // path, request headers, status, content type, body
    const rows = [
        [ "/", {}, 200, "text/html; charset=utf-8", "<!DOCTYPE html>" ],
        [ "/index.html?v=0123456789ab", {}, 200, "text/html; charset=utf-8", "<!DOCTYPE html>" ],
        [ "/velmarin.css", {}, 200, "text/css", "body {}" ],
        [ "/sol.html", {}, 200, "text/html; charset=utf-8", "<p>sol" ],
        [ "/manquant.js", {}, 404, undefined, "" ],
        [ "/dossier", {}, 404, undefined, "" ],
        [ "/../secret.txt", {}, 404, undefined, "" ],
        [ "/%2e%2e/secret.txt", {}, 404, undefined, "" ],
        [ "/%E0%A4%A", {}, 404, undefined, "" ],
        [ "/velmarin.css", {"if-modified-since" : dated.toUTCString()}, 304, undefined, "" ],
        [
            "/velmarin.css", {"if-modified-since" : new Date(dated - 1000).toUTCString()}, 200,
            "text/css", "body {}"
        ],
    ];
    for (const [path, headers, status, type, text] of rows) {
        test(`${path} ${JSON.stringify(headers)}: ${status}`, async () => {
            const response = await get(server.origin, path, {headers});
            assert.deepEqual(
                [
                    response.statusCode, response.headers["content-type"],
                    (await body(response)).toString(), response.headers["x-banc"]
                ],
                [ status, type, text, "1" ]);
        });
    }

    test("a host without the folder's index", async () => {
        const bare = await serve(site, {folderIndex : false});
        try {
            const statuses = [];
            for (const path of ["/", "/index.html"])
                statuses.push((await fetch(`${bare.origin}${path}`)).status);
            assert.deepEqual(statuses, [ 404, 200 ]);
        } finally {
            await bare.close();
        }
    });

    test("a file's date, no caching advice, and what was asked and sent", async () => {
        const response = await get(server.origin, "/velmarin.css");
        await body(response);
        assert.equal(response.headers["last-modified"], dated.toUTCString());
        assert.equal(response.headers["cache-control"], undefined);
        assert.ok(server.requested.includes("/index.html?v=0123456789ab"));
        assert.ok(server.sent.some(([ path, bytes ]) => path === "/sol.html" && bytes === 6));
    });
});

describe("close()", () => {
    test("stops listening at once, lets an answer under way finish, ends idle connections",
         async () => {
             const server = await serve(site);
             const agent = new Agent({keepAlive : true, maxSockets : 2});
             try {
                 // One connection left idle, kept alive, beside one whose answer is under way.
                 await body(await get(server.origin, "/velmarin.css", {agent}));
                 const idle =
                     await get(server.origin, "/", {agent : new Agent({keepAlive : true})});
                 await body(idle);
                 const slow = await get(server.origin, "/gros.bin", {agent});
                 slow.pause();
                 const closed = server.close();
                 await assert.rejects(get(server.origin, "/"), {code : "ECONNREFUSED"});
                 const received = await body(slow);
                 assert.equal(slow.complete, true);
                 assert.ok(received.equals(big), `${received.length} of ${big.length} bytes`);
                 await closed;
             } finally {
                 agent.destroy();
             }
         });
});
