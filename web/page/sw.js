// SPDX-License-Identifier: GPL-3.0-or-later
// The page's service worker: keeps the page's own files so that the installed app runs without a
// network, and takes each new version whole.
"use strict";
// Both written by web/tools/assemble.mjs: the cache is named after the files it keeps and the list
// names each by a version of its contents, so that any change to one of them makes a new service
// worker, hence a new version.
const CACHE = "@CACHE@";
const FILES = "@FILES@";
// The workbook library, named by a version of its contents: too big to fetch for every visitor, it
// is kept from the first time a workbook needs it, and each new version takes it over.
const LIBRARY = "@LIBRARY@";
const library = new URL(LIBRARY, self.location);

// A new version's files come from the host itself, never from the browser's HTTP cache: a host
// that sends no Cache-Control lets the browser keep files for days, and the new cache would
// otherwise be filled with the old ones. The old version keeps serving until the new one holds
// every file; a failed fetch fails the installation and leaves the old version in place.
self.addEventListener("install", (event) => {
    event.waitUntil(
        caches.open(CACHE)
            .then((cache) =>
                      cache.addAll(FILES.map((file) => new Request(file, {cache : "reload"})))
                          .then(() => keepLibrary(cache)))
            .then(() => self.skipWaiting()));
});

// Where an older version kept the library (a workbook was read), the new one keeps it too before
// the old cache goes, so that workbooks still read offline: the same bytes carried over, or the
// new version's fetched as the other files are.
async function keepLibrary(cache) {
    for (const name of await caches.keys()) {
        if (name === CACHE)
            continue;
        const old = await caches.open(name);
        const same = await old.match(library.href);
        if (same)
            return cache.put(library.href, same);
        if (await old.match(library.href, {ignoreSearch : true}))
            return cache.add(new Request(LIBRARY, {cache : "reload"}));
    }
}

// The new version takes over the open pages at once (they say so), then the old one goes.
self.addEventListener("activate", (event) => {
    event.waitUntil(
        caches.keys()
            .then((names) => Promise.all(
                      names.filter((name) => name !== CACHE).map((name) => caches.delete(name))))
            .then(() => self.clients.claim()),
    );
});

// The page's files from the cache first; the library from the cache, else from the network into
// the cache (another version's goes to the network untouched). Anything else goes to the network
// untouched: the page's own look for a new sw.js, which must not be answered from any cache.
const kept = new Set(FILES.map((file) => new URL(file, self.location).pathname));
self.addEventListener("fetch", (event) => {
    const url = new URL(event.request.url);
    if (event.request.method === "GET" && url.href === library.href) {
        event.respondWith(caches.open(CACHE).then(
            (cache) =>
                cache.match(library.href)
                    .then((hit) => hit ||
                                   fetch(event.request)
                                       .then((answer) =>
                                                 answer.ok ? cache.put(library.href, answer.clone())
                                                                 .then(() => answer)
                                                           : answer))));
        return;
    }
    if (event.request.method !== "GET" || url.origin !== self.location.origin ||
        !kept.has(url.pathname))
        return;
    event.respondWith(
        caches.open(CACHE).then((cache) => cache.match(event.request, {ignoreSearch : true})
                                               .then((hit) => hit || fetch(event.request))),
    );
});
