// The page's service worker: it keeps a copy of the page (its HTML, the
// engine, the manifest and icons) from the first visit, so that the page
// loads and runs with no network. The network comes first, so that a new
// build is seen at once; its copy stands in when the network fails.
"use strict";

const Copies = "landform";
const Page = ["./", "landform.js", "landform.wasm", "landform.webmanifest",
              "icon-32.png", "icon-192.png", "icon-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(Copies)
    .then((cache) => Promise.all(Page.map((name) => cache.add(name).catch(() => null))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => { event.waitUntil(self.clients.claim()); });

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  // The page under any options is the one page (./?fast is ./).
  const key = request.mode === "navigate" ? new URL("./", self.location.href).href : request;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(Copies).then((cache) => cache.put(key, copy)));
    }
    return response;
  }, () => caches.match(key).then((copy) => copy || Response.error())));
});
