// What the module leaves out, as the program asks for it (web_resources.js): the recording and the
// larger pictures, downloaded beside the served page (the recording read as it comes) or decoded
// from the single file's elements; the first frame's pictures guessed and fetched with the module,
// and the rest, with the service worker, after the first frame. Part of the page's loader
// (start.js says how its parts are joined).

var later = {};  // the files of what the module leaves out, as promises of their bytes
var arrived = [];  // those that have come, for the service worker to keep
var laterParts = {};  // of those downloading: {received, bytes, followers} (streamed)
var keep = null;  // tells the service worker to keep files, once it runs

// The bytes of a file beside the module, as a promise. The served page downloads each once;
// the single file decodes each from its element once, when first asked, not while the program
// starts. A file of another length than the build wrote is no file of this page (a cache's
// older copy): refused, as a download that failed, which is tried again on the next ask.
// Those that follow a download (laterParts) hear of each part as it comes.
function laterFile(file) {
  if (!later[file]) {
    if (!TARVELIO_SINGLE_FILE) laterParts[file] = {received: 0, bytes: null, followers: []};
    later[file] = (TARVELIO_SINGLE_FILE ? Promise.resolve().then(function () {
      return bytesOf('later-' + file);
    }) : fetch(file).then(function (response) {
      if (!response.ok) throw new Error(response.url + ': ' + response.status);
      return streamed(file, response);
    })).then(function (bytes) {
      if (bytes.length !== TARVELIO_LATER.files[file]) {
        throw new Error(file + ': ' + bytes.length + ' bytes, not ' + TARVELIO_LATER.files[file]);
      }
      if (keep) keep([file]); else arrived.push(file);
      return bytes;
    });
    later[file].catch(function () { delete later[file]; });
    later[file].then(function () { delete laterParts[file]; }, function () {
      delete laterParts[file];
    });
  }
  return later[file];
}

// A download read as it comes, into the bytes of the length the build wrote; each part is told
// to the file's followers as (the bytes, how many have come). The bytes a stream reads are the
// file's own, whatever the server compressed.
function streamed(file, response) {
  var size = TARVELIO_LATER.files[file];
  if (!response.body || !response.body.getReader || !size || !laterParts[file]) {
    return response.arrayBuffer().then(function (bytes) { return new Uint8Array(bytes); });
  }
  var parts = laterParts[file];
  parts.bytes = new Uint8Array(size);
  var reader = response.body.getReader();
  function next() {
    return reader.read().then(function (part) {
      if (part.done) return parts.bytes.subarray(0, parts.received);
      if (parts.received + part.value.length > size) {
        reader.cancel();
        throw new Error(file + ': more than ' + size + ' bytes');
      }
      parts.bytes.set(part.value, parts.received);
      parts.received += part.value.length;
      parts.followers.forEach(function (follower) { follower(parts.bytes, parts.received); });
      return next();
    });
  }
  return next();
}

// The bytes of a resource the module leaves out (web_resources.js asks for them), as a promise;
// null for a name the page does not have. Where it is downloaded, came(bytes, received) hears
// of its parts as they come: its bytes as a view of its whole length, the first `received` of
// them there.
function laterResource(resource, came) {
  if (!Object.prototype.hasOwnProperty.call(TARVELIO_LATER.resources, resource)) return null;
  var where = TARVELIO_LATER.resources[resource];
  var bytes = laterFile(where[0]);
  var parts = laterParts[where[0]];
  if (came && parts) {
    parts.followers.push(function (file, received) {
      if (received > where[1]) {
        came(file.subarray(where[1], where[1] + where[2]),
             Math.min(received, where[1] + where[2]) - where[1]);
      }
    });
  }
  return bytes.then(function (file) {
    return file.subarray(where[1], where[1] + where[2]);
  });
}

// The larger pictures the first frame will draw, fetched while the served module downloads
// rather than after it, when the program asks (the single file has them at hand). On a page
// the program's scale is the largest at which its window fits the page's device pixels
// (vcl/zoom.cpp; web_surface.cpp's page size), with the captions' band where the address asks
// for them (less the strip the page's controls may take, not measured yet), and it draws each
// picture from the version at or above that scale (vcl/picture.cpp). A wrong guess costs only the
// fetch of the right set when the program asks for it.
function firstPictures() {
  var size = pageSize();
  var captions = false;
  try {
    captions = new URLSearchParams(window.location.search).get('titulky') === '1';
  } catch (e) {
    // No URLSearchParams: the program reads no options either.
  }
  var scale = windowOnPage(size.width, size.height, captions).fit;
  var file = TARVELIO_LATER.pictures[pictureFactor(scale)];
  if (file) laterFile(file).catch(function () {});
}

// The version of the pictures the program draws at a scale (vcl/picture.cpp, as the build read it).
function pictureFactor(scale) {
  var rule = TARVELIO_PICTURE_FACTOR;
  for (var i = 0; i < rule.upTo.length; ++i) {
    if (scale <= rule.upTo[i]) return rule.factors[i];
  }
  return rule.factors[rule.upTo.length];
}

// After the first frame (the program's surface tells when its first pixels are on the canvas),
// what the served page left for later: the files no frame draws start downloading (the
// pictures' come when a scale wants them), and where the browser allows a service worker (a
// secure context: https, or localhost) it is registered for offline use and installing as an
// app. Until then the downloads and the worker's start would take the link and the processor
// from the program's. The worker keeps each file once the page has it, so that it finds it in
// the browser's cache rather than downloading it a second time.
// The served page's Module.tarvelioFirstFrame; `name` is the served module's, asked for by
// `buildQuery` (start.js).
function afterFirstFrame() {
  var pictures = Object.keys(TARVELIO_LATER.pictures).map(function (factor) {
    return TARVELIO_LATER.pictures[factor];
  });
  Object.keys(TARVELIO_LATER.files).forEach(function (file) {
    if (pictures.indexOf(file) < 0) laterFile(file).catch(function () {});
  });
  if (!('serviceWorker' in navigator && window.isSecureContext)) return;
  navigator.serviceWorker.register('sw.js').then(function () {
    return navigator.serviceWorker.ready;
  }).then(function (registration) {
    keep = function (files) { registration.active.postMessage({keep: files}); };
    keep([name + '.js' + buildQuery, name + '.wasm' + buildQuery].concat(arrived));
  }).catch(function () {});
}
