// Offline: every file of the page is kept in a cache, so that after one visit the page loads and
// plays with no network. The page names the files it loaded (its modules and the engine's, which
// the worker fetched) once this worker runs; a request is answered from the cache when it is
// there, and the cache is refreshed from the network behind it, so that a new build arrives on
// the visit after it is served. Headers are kept with each file: a cross-origin isolated page
// stays isolated offline.
'use strict';

const CACHE = 'varnolt-page';
const FIRST = ['./', 'index.html', 'app.js', 'style.css', 'varnolt-engine.js', 'varnolt-worker.js', 'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FIRST)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('message', (event) => {
  const files = (event.data && event.data.keep) || [];
  const port = event.ports[0];
  event.waitUntil(caches.open(CACHE)
    .then((cache) => Promise.all(files.map((url) => cache.match(url).then((hit) => hit || cache.add(url)))))
    .then(() => port && port.postMessage({ ok: true }), (error) => port && port.postMessage({ ok: false, error: String(error) })));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request, { ignoreSearch: true }).then((hit) => {
    const fresh = fetch(request).then((response) => {
      if (response.ok) cache.put(request, response.clone());
      return response;
    });
    if (!hit) return fresh;
    // Answered from the cache; the refresh may fail (offline) without harm.
    event.waitUntil(fresh.catch(() => undefined));
    return hit;
  })));
});
