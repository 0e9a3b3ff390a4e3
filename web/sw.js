// Keeps the page working without a network once it has loaded. The cache's name carries a
// digest of the site's files (written in by the build), so a new build replaces it whole
// and an old module never meets a new page.
'use strict';
var CACHE = 'tarvelio-@CACHE_VERSION@';
// Each file's SHA-256 as this build wrote it (the build writes them in), named as in the site.
var FILES = @FILE_DIGESTS@;
// The page and what every start needs, and the teacher's guide in both languages (opened in a
// lesson that may have no network); the module the page actually runs (with SIMD or without)
// is added when the page names it, so no browser stores both, and the recording and the larger
// pictures of the scales it drew once the page has downloaded them (then from the browser's
// cache, not over the link again).
var SHELL = ['./', 'index.html', 'notices.html', 'ucitel.html', 'teacher.html',
  'manifest.webmanifest', 'icons/cz.lumiraks.Tarvelio.svg', 'icons/32.png', 'icons/256.png'];

// The name a file has in FILES: its address below the worker's own folder ('./' is the page).
function siteName(url) {
  var folder = new URL('./', self.location).pathname;
  var path = new URL(url, self.location).pathname;
  if (path.indexOf(folder) !== 0) return null;
  return path.substring(folder.length) || 'index.html';
}

function hex(buffer) {
  return Array.prototype.map.call(new Uint8Array(buffer), function (byte) {
    return (byte < 16 ? '0' : '') + byte.toString(16);
  }).join('');
}

// A file as this build has it, as {response, own}: from the browser's cache where that holds
// this build's copy (the page has just downloaded it: not over the link twice), else from the
// server past that cache. A server without Cache-Control lets the browser keep a file as fresh
// for a tenth of its age, so after a new build its cache may still hand out the last one's
// files: kept in this build's cache, they would run with its page. `own` is false where even
// the server has another copy (a build newer than this worker, which the next visit brings).
function fetchOwn(url) {
  var want = FILES[siteName(url)];
  return fetch(url).then(function (response) {
    return mine(response, want).then(function (own) {
      if (own || !response.ok) return {response: response, own: own};
      return fetch(new Request(url, {cache: 'reload'})).then(function (again) {
        return mine(again, want).then(function (ownAgain) {
          return {response: again, own: ownAgain};
        });
      });
    });
  });
}

function mine(response, want) {
  if (!response.ok) return Promise.resolve(false);
  if (!want) return Promise.resolve(true);  // the icons: the same in every build
  return response.clone().arrayBuffer().then(function (bytes) {
    return crypto.subtle.digest('SHA-256', bytes);
  }).then(function (digest) { return hex(digest) === want; });
}

function keep(cache, name) {
  return fetchOwn(name).then(function (got) {
    if (!got.own) throw new Error(name + ': not the file of this build');
    return cache.put(name, got.response);
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return Promise.all(SHELL.map(function (name) { return keep(cache, name); }));
  }).then(function () { return self.skipWaiting(); }));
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
  var names = event.data && event.data.keep;
  if (Array.isArray(names)) {
    event.waitUntil(caches.open(CACHE).then(function (cache) {
      return Promise.all(names.map(function (name) {
        return cache.match(name).then(function (hit) {
          return hit || keep(cache, name).catch(function () {});
        });
      }));
    }));
  }
});

// Cache first: the files of one build never change under its name. What is missing is fetched
// and kept when it is this build's. It goes to the page as it comes (the recording plays while
// it downloads), so its digest is known only at its end: it is asked of the server past the
// browser's cache, whose copy may be another build's, and kept once it has all come.
self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  var answer = caches.open(CACHE).then(function (cache) {
    return cache.match(request, {ignoreSearch: true}).then(function (hit) {
      if (hit) return {response: hit, kept: null};
      var want = FILES[siteName(request.url)];
      var asked = want ? fetch(request.url, {cache: 'no-cache'}) : fetch(request);
      return asked.then(function (response) {
        var copy = response.clone();
        return {response: response, kept: mine(copy, want).then(function (own) {
          if (own) return cache.put(request, copy);
        }).catch(function () {})};
      });
    });
  });
  event.respondWith(answer.then(function (got) { return got.response; }));
  event.waitUntil(answer.then(function (got) { return got.kept; }, function () {}));
});
