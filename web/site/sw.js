// Keeps the whole game in the browser's cache, so that after the first visit it starts offline.
// scripts/web stamps the build's version below; a new build is a new cache, the old one goes.
const VERSION = '@MUDLARK_VERSION@';
const CACHE = 'mudlark-' + VERSION;
const FILES = ['./', 'index.html', 'mudlark.js', 'mudlark.wasm', 'mudlark.data',
               'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((n) => n.startsWith('mudlark-') && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The cache first (the game's files change only with a new version), the network for the rest.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(event.request, { ignoreSearch: true }).then((hit) => hit || fetch(event.request))));
});
