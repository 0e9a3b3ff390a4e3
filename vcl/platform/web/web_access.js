// The JavaScript of web_access.cpp: the accessible elements beside the canvas. An emscripten
// library (web/platform_js.cmake links it in); its numbers are those of
// vcl/platform/web/web_protocol.h, which also lists the Module properties.
mergeInto(LibraryManager.library, {
  // The elements stay in the page's layout (so that the browser's accessibility tree and the
  // keyboard's order keep them) but take no space and show nothing: the canvas draws the focus.
  // The canvas leaves the keyboard's order to them; a click still focuses it.
  tarvelio_begin_access__deps: ['$PageAccessAction', '$PageAccessElement'],
  tarvelio_begin_access: function (summary, live, captions) {
    var canvas = document.getElementById('canvas');
    var root = document.getElementById('access');
    if (!root) {
      root = document.createElement('div');
      root.id = 'access';
      root.style.cssText = 'position:absolute;left:0;top:0;width:1px;height:1px;overflow:hidden;' +
        'clip-path:inset(50%);white-space:nowrap';
      var items = document.createElement('div');
      items.id = 'access-items';
      // An item's description is read from here on its focus; hidden, it is not read again as
      // the page's text.
      var notes = document.createElement('div');
      notes.id = 'access-notes';
      notes.hidden = true;
      var region = document.createElement('div');
      region.id = 'access-live';
      region.setAttribute('role', 'status');
      region.setAttribute('aria-live', 'polite');
      region.setAttribute('aria-atomic', 'true');
      root.appendChild(items);
      root.appendChild(notes);
      root.appendChild(region);
      canvas.after(root);
      canvas.tabIndex = -1;
      canvas.setAttribute('role', 'img');
      canvas.addEventListener('focus', function () {
        _tarvelio_accessible_action(PageAccessElement.Canvas, PageAccessAction.Focus, 0);
      });
      Module['tarvelioAccess'] = {items: [], notes: [], seen: 0};
    }
    canvas.setAttribute('aria-label', UTF8ToString(summary));
    var region = document.getElementById('access-live');
    var text = UTF8ToString(live);
    // Set only when it changes: each setting is announced.
    if (region.textContent !== text) region.textContent = text;
    // The page's captions switch (web/page_controls.js places it), where the page has one.
    var toggle = document.getElementById('captions');
    if (toggle) toggle.setAttribute('aria-pressed', captions ? 'true' : 'false');
    Module['tarvelioAccess'].seen = 0;
  },

  // Item `index` of the description: reused while it keeps its id and role, so the focus stays
  // on it.
  tarvelio_put_access_item__deps: ['$PageAccessAction'],
  tarvelio_put_access_item: function (index, id, slider, name, valueText, min, max, value,
                                     description) {
    var state = Module['tarvelioAccess'];
    var items = document.getElementById('access-items');
    var key = UTF8ToString(id) + (slider ? '/slider' : '/button');
    var element = state.items[index];
    if (!element || element.dataset.key !== key) {
      if (slider) {
        element = document.createElement('input');
        element.type = 'range';
        element.step = 1;
        // A screen reader's own adjustment arrives as input; the arrow keys never get here, as
        // the program takes them at the window and moves the slider itself.
        element.addEventListener('input', function () {
          _tarvelio_accessible_action(Number(element.dataset.index), PageAccessAction.SetValue,
                                      Number(element.value));
        });
      } else {
        element = document.createElement('button');
        element.type = 'button';
        element.addEventListener('click', function () {
          _tarvelio_accessible_action(Number(element.dataset.index), PageAccessAction.Press, 0);
        });
      }
      element.addEventListener('focus', function () {
        _tarvelio_accessible_action(Number(element.dataset.index), PageAccessAction.Focus, 0);
      });
      element.dataset.key = key;
      if (state.items[index]) {
        items.replaceChild(element, state.items[index]);
      } else {
        items.appendChild(element);
      }
      state.items[index] = element;
    }
    element.dataset.index = index;
    var label = UTF8ToString(name);
    if (slider) {
      element.setAttribute('aria-label', label);
      element.min = min;
      element.max = max;
      if (Number(element.value) !== value) element.value = value;
      element.setAttribute('aria-valuetext', UTF8ToString(valueText));
    } else if (element.textContent !== label) {
      element.textContent = label;
    }
    // What the name leaves out, by aria-describedby: screen readers of every engine read that
    // after the name.
    var note = state.notes[index];
    var said = UTF8ToString(description);
    if (said) {
      if (!note) {
        note = document.createElement('div');
        note.id = 'access-note-' + index;
        document.getElementById('access-notes').appendChild(note);
        state.notes[index] = note;
      }
      if (note.textContent !== said) note.textContent = said;
      element.setAttribute('aria-describedby', note.id);
    } else {
      element.removeAttribute('aria-describedby');
      if (note) {
        note.remove();
        state.notes[index] = undefined;
      }
    }
    state.seen = index + 1;
  },

  tarvelio_end_access: function () {
    var state = Module['tarvelioAccess'];
    while (state.items.length > state.seen) state.items.pop().remove();
    while (state.notes.length > state.seen) {
      var note = state.notes.pop();
      if (note) note.remove();
    }
  },

  tarvelio_remove_access: function () {
    var root = document.getElementById('access');
    if (root) root.remove();
  },
});
