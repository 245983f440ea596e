// SPDX-License-Identifier: GPL-3.0-or-later
// The page's service worker: keeps the page's own files so that the installed app runs without a
// network.
"use strict";
const CACHE = "@CACHE@";
const FILES = [
    "./", "index.html", "velmarin.css", "impression.css", "velmarin.js", "manifest.webmanifest",
    "velmarin-48.png", "velmarin-256.png"
];

self.addEventListener("install", (event) => {
    event.waitUntil(
        caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
    event.waitUntil(
        caches.keys()
            .then((names) => Promise.all(
                      names.filter((name) => name !== CACHE).map((name) => caches.delete(name))))
            .then(() => self.clients.claim()),
    );
});

// The page's files from the cache first; anything else (there is nothing else) from the network.
self.addEventListener("fetch", (event) => {
    if (event.request.method !== "GET" ||
        new URL(event.request.url).origin !== self.location.origin)
        return;
    event.respondWith(
        caches.open(CACHE).then((cache) => cache.match(event.request, {ignoreSearch : true})
                                               .then((hit) => hit || fetch(event.request))),
    );
});
