// The page once the program has ended: the page's own controls go, and where no message stands
// on the page, the end screen shows. Part of the page's loader (start.js says how its parts are
// joined).

// The program's end (its Module.onExit).
function programEnded() {
  document.body.classList.add('ended');
  placePageControls();
  if (!halted) showEnd();
}

// The end screen: a tablet has no F5, so the way back is a button, focused for the keyboard.
function showEnd() {
  document.getElementById('ended-text').textContent = say.ended;
  var restart = document.getElementById('restart');
  restart.textContent = say.restart;
  restart.onclick = function () { window.location.reload(); };
  restart.hidden = false;
  document.getElementById('ended-licence').hidden = false;
  restart.focus();
}
