// The JavaScript of web_input.cpp: the pointer's listeners on the canvas, and the page's captions
// switch. An emscripten library (web/platform_js.cmake links it in); its numbers are those of
// vcl/platform/web_protocol.h.
mergeInto(LibraryManager.library, {
  // Pointer Events serve the mouse, a pen and a finger alike (a finger makes no mouse moves).
  // One pointer holds the press at a time: a second finger is ignored as a second mouse button
  // is; the canvas captures the one that pressed, so its moves and release come wherever it
  // goes. Buttons pressed while another is held arrive as moves that name a button: they are
  // presses and releases. A pen or a finger does not hover: when it lifts, the pointer leaves.
  // A finger covers 34 CSS pixels, the least a target should measure for it.
  tarvelio_listen_to_pointers__deps: ['$PagePointerEvent', '$PagePointerKind'],
  tarvelio_listen_to_pointers: function (on) {
    const canvas = document.getElementById('canvas');
    const old = Module.tarvelioPointerListeners;
    if (old) {
      for (const name in old) canvas.removeEventListener(name, old[name]);
      Module.tarvelioPointerListeners = null;
    }
    if (!on) return;
    const kinds = {mouse: PagePointerKind.Mouse, pen: PagePointerKind.Pen,
                   touch: PagePointerKind.Touch};
    const bits = [1, 4, 2, 8, 16];  // e.buttons' bit of each e.button
    let holder = null;             // the pointer that pressed, while its press lasts
    const send = function (type, e, button) {
      const kind = kinds[e.pointerType] || PagePointerKind.Mouse;
      const ratio = window.devicePixelRatio || 1;
      const rect = canvas.getBoundingClientRect();
      const x = Math.floor((e.clientX - rect.left) * ratio);
      const y = Math.floor((e.clientY - rect.top) * ratio);
      const reach = kind === PagePointerKind.Touch ? Math.round(34 * ratio) : 0;
      _tarvelio_pointer(type, x, y, button, kind, reach, e.ctrlKey ? 1 : 0, e.altKey ? 1 : 0);
    };
    const listeners = {
      pointerdown: function (e) {
        e.preventDefault();
        if (holder !== null && e.pointerId !== holder) return;
        if (holder === null) {
          holder = e.pointerId;
          try { canvas.setPointerCapture(e.pointerId); } catch (error) {}
        }
        send(PagePointerEvent.Press, e, e.button);
        // The press cancelled above keeps Firefox and WebKit from moving the focus: an item
        // beside the canvas would keep it, and its Tab order, while the keys move the slider.
        if (document.activeElement !== canvas) canvas.focus({preventScroll: true});
      },
      pointermove: function (e) {
        if (holder !== null && e.pointerId !== holder) return;
        if (holder === null && e.pointerType !== 'mouse' && e.pointerType !== 'pen') return;
        if (e.button >= 0 && e.button < bits.length) {
          const held = e.buttons & bits[e.button];
          send(held ? PagePointerEvent.Press : PagePointerEvent.Release, e, e.button);
        } else {
          send(PagePointerEvent.Move, e, 0);
        }
      },
      pointerup: function (e) {
        if (e.pointerId !== holder) return;
        e.preventDefault();
        send(PagePointerEvent.Release, e, e.button);
        if (e.buttons === 0 || e.pointerType !== 'mouse') {
          holder = null;
          if (e.pointerType !== 'mouse') send(PagePointerEvent.Leave, e, 0);
        }
      },
      pointercancel: function (e) {
        if (e.pointerId !== holder) return;
        holder = null;
        send(PagePointerEvent.Cancel, e, 0);
        send(PagePointerEvent.Leave, e, 0);
      },
      pointerleave: function (e) {
        if (holder === null && e.pointerType === 'mouse') send(PagePointerEvent.Leave, e, 0);
      },
      // WebKit lets a captured mouse leave and enter again as its press ends: what it rests on
      // is hovered at once, not only once it moves.
      pointerenter: function (e) {
        if (holder === null && e.pointerType === 'mouse') send(PagePointerEvent.Move, e, 0);
      }
    };
    for (const name in listeners) canvas.addEventListener(name, listeners[name]);
    Module.tarvelioPointerListeners = listeners;
  },

  // The switch in the page's corner (web/shell.html), where the page has one; web_access.js
  // shows it pressed while the captions are on. A click by the pointer gives the keyboard back
  // to the canvas, as the full-screen toggle does; one from the keyboard (no pointer: detail 0)
  // leaves the focus on the switch, whose new state a screen reader then reads.
  tarvelio_listen_to_captions_switch: function (on) {
    const button = document.getElementById('captions');
    if (!button) return;
    button.onclick = on ? function (e) {
      _tarvelio_toggle_captions();
      if (e.detail > 0) document.getElementById('canvas').focus();
    } : null;
  },
});
