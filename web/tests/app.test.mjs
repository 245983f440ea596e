// SPDX-License-Identifier: GPL-3.0-or-later
// The page as an installed app, from the tests' static server, which answers as the host the README
// suggests (python3's http.server) does: each file dated, "not modified" to a browser that asks
// with a date no older than the file's, and no Cache-Control header, so browsers keep files as
// long as their age suggests. Its manifest, and how a new build reaches its users.
import assert from "node:assert/strict";
import {
    appendFileSync,
    cpSync,
    existsSync,
    mkdtempSync,
    readdirSync,
    readFileSync,
    rmSync,
    statSync,
    utimesSync,
    writeFileSync
} from "node:fs";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {after, before, describe, test} from "node:test";

import {serve} from "./serve.mjs";
import {Browser, waitFor} from "./webdriver.mjs";

const pageDir = process.env.VELMARIN_PAGE;
let browser;
let work;

// Puts build number `build` of the page into folder, as a deployment that keeps the files' dates
// does: build 1 made 40 days ago, every later one a day after the one before (or on the day of
// build `dated`, for a copy that keeps old dates), and a file the build did not change keeps its
// date. Putting an earlier build back gives its files their earlier dates, as restoring it from a
// backup does. Every build carries its number in the style sheet, and so has a service worker of
// its own and a new version in the style sheet's link, as web/tools/assemble.mjs names the cache
// and versions the links after the contents of the files.
function deploy(folder, build, {without, dated = build} = {}) {
    const before = new Map();
    if (existsSync(folder))
        for (const file of readdirSync(folder))
            before.set(file,
                       [ readFileSync(join(folder, file)), statSync(join(folder, file)).mtime ]);
    rmSync(folder, {recursive : true, force : true});
    cpSync(pageDir, folder, {recursive : true});
    appendFileSync(join(folder, "velmarin.css"), `\n:root { --build: "${build}"; }\n`);
    const html = join(folder, "index.html");
    writeFileSync(html, readFileSync(html, "utf8")
                            .replace(/"velmarin\.css\?v=[0-9a-f]+"/, `"velmarin.css?v=${build}"`));
    const sw = join(folder, "sw.js");
    writeFileSync(sw, readFileSync(sw, "utf8")
                          .replace(/const CACHE = "([^"]+)"/, `const CACHE = "$1-build${build}"`));
    if (without)
        rmSync(join(folder, without));
    const made = new Date(Date.now() - (41 - dated) * 24 * 3600 * 1000);
    for (const file of readdirSync(folder)) {
        const [bytes, date] = before.get(file) || [];
        const kept = bytes && bytes.equals(readFileSync(join(folder, file)));
        utimesSync(join(folder, file), kept ? date : made, kept ? date : made);
    }
}

// What the page says once a new version has taken over, beside its button.
const kNews = "Nouvelle version installée : rechargez la page pour l’afficher. Recharger";

// Opens the page as a visit does and says which build it shows.
async function visit(origin) {
    await browser.navigate(`${origin}/index.html`);
    assert.ok(await browser.execute('return document.documentElement.dataset.pret === "oui"'));
    return browser.execute(
        'return getComputedStyle(document.documentElement).getPropertyValue("--build").replaceAll(\'"\', "").trim()');
}

const serviceWorkerReady = () => browser.executeAsync(`
  const done = arguments[arguments.length - 1];
  navigator.serviceWorker.ready.then(() => {
    if (navigator.serviceWorker.controller) return done(true);
    navigator.serviceWorker.addEventListener("controllerchange", () => done(true));
  });`);

// The page's line at its foot once the new version has taken over.
const news = () => waitFor(
    "a line at the page's foot",
    () => browser.execute(
        'const a = document.getElementById("miseAJour"); return a.getBoundingClientRect().height > 0 ? a.textContent.replace(/\\s+/g, " ").trim() : ""'));

// Waits for the page to come back from a reload, ready.
const reloaded = () => waitFor("the page back from its reload", async () => {
    try {
        return await browser.execute(
            'return performance.getEntriesByType("navigation")[0].type === "reload" && document.documentElement.dataset.pret === "oui"');
    } catch {
        return false; // the old document went while the question was asked
    }
});

const cacheNames = () => browser.executeAsync(`
  const done = arguments[arguments.length - 1];
  caches.keys().then(done, (e) => done(String(e)));`);

before(() => {
    assert.ok(pageDir && existsSync(join(pageDir, "index.html")),
              `VELMARIN_PAGE (${pageDir}) holds no page`);
    work = mkdtempSync(join(tmpdir(), "velmarin-app-"));
});

after(async () => {
    if (browser)
        await browser.quit();
    rmSync(work, {recursive : true, force : true});
});

describe("the installed app", () => {
    before(async () => { browser = await Browser.start(); });

    test("the manifest: an id, icons of 192 and 512 px and a maskable one, installable", async (
                                                                                             t) => {
        if (browser.engine !== "chromium")
            return t.skip(`${browser.engine}: reading the manifest as the browser took it, and ` +
                          "what keeps it from installing, needs Chromium's DevTools protocol");
        const site = join(work, "manifest");
        cpSync(pageDir, site, {recursive : true});
        const server = await serve(site);
        try {
            await visit(server.origin);
            assert.ok(await serviceWorkerReady());
            const {errors, data} = await browser.cdp("Page.getAppManifest");
            assert.deepEqual(errors, []);
            const manifest = JSON.parse(data);
            assert.equal(manifest.id, "./");
            const {appId} = await browser.cdp("Page.getAppId");
            assert.equal(appId, `${server.origin}/`);
            const {installabilityErrors} = await browser.cdp("Page.getInstallabilityErrors");
            assert.deepEqual(installabilityErrors, []);
            // Each icon as the browser decodes it: its real size, and whether its corners
            // are opaque (a maskable icon fills its whole square; the others are a rounded
            // tile).
            const icons = await browser.executeAsync(`
          const done = arguments[arguments.length - 1];
          Promise.all(arguments[0].map((icon) => new Promise((resolve) => {
            const image = new Image();
            image.onload = () => {
              const canvas = document.createElement("canvas");
              canvas.width = image.naturalWidth; canvas.height = image.naturalHeight;
              const g = canvas.getContext("2d");
              g.drawImage(image, 0, 0);
              resolve([icon.src, icon.sizes, icon.purpose || "any", image.naturalWidth + "x" + image.naturalHeight,
                       g.getImageData(0, 0, 1, 1).data[3] === 255]);
            };
            image.onerror = () => resolve([icon.src, "unreadable"]);
            image.src = icon.src;
          }))).then(done);`,
                                                     manifest.icons);
            assert.deepEqual(icons, [
                [ "velmarin-48.png", "48x48", "any", "48x48", false ],
                [ "velmarin-192.png", "192x192", "any", "192x192", false ],
                [ "velmarin-256.png", "256x256", "any", "256x256", false ],
                [ "velmarin-512.png", "512x512", "any", "512x512", false ],
                [ "velmarin-maskable-512.png", "512x512", "maskable", "512x512", true ],
            ]);
        } finally {
            await server.close();
        }
    });

    test(
        "a new build, or an older one put back, reaches its users whatever the files' dates, whole or not at all, and stays offline",
        async () => {
            const site = join(work, "site");
            deploy(site, 1);
            const server = await serve(site);
            let stopped = false;
            try {
                const headers = (await fetch(`${server.origin}/velmarin.css`)).headers;
                assert.deepEqual(
                    [ headers.get("cache-control"), Boolean(headers.get("last-modified")) ],
                    [ null, true ], "a host that leaves caching to the browser");

                // First visit: the app keeps its files; the next visit comes from them.
                assert.equal(await visit(server.origin), "1");
                assert.ok(await serviceWorkerReady());
                assert.equal(await visit(server.origin), "1");

                // A new build on the host. The visit that finds it still shows the build it
                // opened with, and says in one line that the new one is installed.
                // "Recharger" brings it at once, with the reading shown and the names typed
                // since.
                deploy(site, 2);
                assert.equal(await visit(server.origin), "1");
                assert.equal(await news(), kNews);
                assert.equal(
                    await browser.execute('return document.getElementById("annonce").textContent'),
                    "Nouvelle version installée : rechargez la page pour l’afficher.",
                    "said once to screen readers");
                // A reading made once the line shows (a press before it would be said over it in
                // the same live region, in whichever order the engine happened to find the update).
                await browser.execute(`
          document.getElementById("edtPrenom").value = "Jean";
          document.getElementById("edtNom").value = "Dupont";
          document.getElementById("btChercher").click();
          document.getElementById("edtNom").value = "Martin";`);
                await browser.click("#btRecharger");
                await reloaded();
                assert.deepEqual(await browser.execute(`return [
          getComputedStyle(document.documentElement).getPropertyValue("--build").replaceAll('"', "").trim(),
          edtPrenom.value, edtNom.value, edtEssence.value, document.getElementById("miseAJour").hidden]`),
                                 [ "2", "Jean", "Martin", "Alchimie", true ]);
                assert.equal(await visit(server.origin), "2", "the next visit shows the new build");
                assert.equal((await cacheNames()).length, 1, "the old version's files are gone");

                // Build 1 put back, its files dated before build 2's: the host says "not
                // modified" to a browser that asks with build 2's dates, yet the rollback
                // reaches the installed copy.
                deploy(site, 1);
                assert.equal(await visit(server.origin), "2");
                assert.equal(await news(), kNews);
                assert.equal(await visit(server.origin), "1", "the rollback is shown");

                // A new build copied with the old dates of build 1's files comes as well.
                deploy(site, 4, {dated : 1});
                assert.equal(await visit(server.origin), "1");
                assert.equal(await news(), kNews);
                assert.equal(await visit(server.origin), "4");
                assert.equal((await cacheNames()).length, 1);

                // A build that cannot be fetched whole (a file missing on the host) is not
                // installed: the last whole version stays.
                deploy(site, 5, {without : "velmarin-512.png"});
                const outcome = await browser.executeAsync(`
          const done = arguments[arguments.length - 1];
          navigator.serviceWorker.getRegistration().then((registration) => {
            registration.addEventListener("updatefound", () => {
              const worker = registration.installing;
              worker.addEventListener("statechange", () => {
                if (worker.state === "redundant" || worker.state === "activated") done(worker.state);
              });
            });
            registration.update().catch((e) => done(String(e)));
          });`);
                assert.equal(outcome, "redundant");
                assert.equal(await visit(server.origin), "4");
                assert.equal(await visit(server.origin), "4");

                // Offline: the host is gone, and the app opens on its last whole version.
                await server.close();
                stopped = true;
                assert.equal(await visit(server.origin), "4");
                await browser.execute(`
          document.getElementById("edtPrenom").value = "Jean";
          document.getElementById("edtNom").value = "Dupont";
          document.getElementById("btChercher").click();`);
                assert.equal(
                    await browser.execute('return document.getElementById("edtEssence").value'),
                    "Alchimie");
            } finally {
                if (!stopped)
                    await server.close();
            }
        });
});
