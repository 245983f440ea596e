// SPDX-License-Identifier: GPL-3.0-or-later
// The page's service worker: keeps the page's own files so that the installed app runs without a
// network, and takes each new version whole.
"use strict";
// Both written by web/tools/assemble.mjs: the cache is named after the files it keeps and the list
// names each by a version of its contents, so that any change to one of them makes a new service
// worker, hence a new version.
const CACHE = "@CACHE@";
const FILES = "@FILES@";

// A new version's files come from the host itself, never from the browser's HTTP cache: a host
// that sends no Cache-Control lets the browser keep files for days, and the new cache would
// otherwise be filled with the old ones. The old version keeps serving until the new one holds
// every file; a failed fetch fails the installation and leaves the old version in place.
self.addEventListener("install", (event) => {
    event.waitUntil(caches.open(CACHE)
                        .then((cache) => cache.addAll(
                                  FILES.map((file) => new Request(file, {cache : "reload"}))))
                        .then(() => self.skipWaiting()));
});

// The new version takes over the open pages at once (they say so), then the old one goes.
self.addEventListener("activate", (event) => {
    event.waitUntil(
        caches.keys()
            .then((names) => Promise.all(
                      names.filter((name) => name !== CACHE).map((name) => caches.delete(name))))
            .then(() => self.clients.claim()),
    );
});

// The page's files from the cache first. Anything else goes to the network untouched: the page's
// own look for a new sw.js, which must not be answered from any cache.
const kept = new Set(FILES.map((file) => new URL(file, self.location).pathname));
self.addEventListener("fetch", (event) => {
    const url = new URL(event.request.url);
    if (event.request.method !== "GET" || url.origin !== self.location.origin ||
        !kept.has(url.pathname))
        return;
    event.respondWith(
        caches.open(CACHE).then((cache) => cache.match(event.request, {ignoreSearch : true})
                                               .then((hit) => hit || fetch(event.request))),
    );
});
