// Keeps the page working without a network once it has loaded. The cache's name carries a
// digest of the site's files (written in by the build), so a new build replaces it whole
// and an old module never meets a new page.
'use strict';
var CACHE = 'tarvelio-@CACHE_VERSION@';
// The page and what every start needs, and the teacher's guide in both languages (opened in a
// lesson that may have no network); the module the page actually runs (with SIMD or without)
// is added when the page names it, so no browser stores both, and the recording and the larger
// pictures of the scales it drew once the page has downloaded them (then from the browser's
// cache, not over the link again).
var SHELL = ['./', 'index.html', 'notices.html', 'ucitel.html', 'teacher.html',
  'manifest.webmanifest', 'icons/cz.lumiraks.Tarvelio.svg', 'icons/32.png', 'icons/256.png'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) { return cache.addAll(SHELL); })
    .then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('tarvelio-') === 0 && name !== CACHE;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// Only what the cache lacks: every start names its module, and adding it again would download
// it again.
self.addEventListener('message', function (event) {
  var keep = event.data && event.data.keep;
  if (Array.isArray(keep)) {
    event.waitUntil(caches.open(CACHE).then(function (cache) {
      return Promise.all(keep.map(function (name) {
        return cache.match(name).then(function (hit) { return hit || cache.add(name); });
      }));
    }));
  }
});

// Cache first: the files of one build never change under its name. What is missing is fetched
// and kept.
self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(request, {ignoreSearch: true}).then(function (hit) {
      return hit || fetch(request).then(function (response) {
        if (response.ok) cache.put(request, response.clone());
        return response;
      });
    });
  }));
});
