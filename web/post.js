// The page's side of the program (src/backend/web/WebPlatform.h): the settings folder
// kept in IndexedDB, the first tap that lets the sound play, the loading screen and the end.
(function () {
  // StoredSettings' default folder ($HOME/.config/fireworks) lives in IndexedDB; the
  // game starts once it is read back.
  var CONFIG = '/home/web_user/.config';
  addOnPreRun(function () {
    FS.mkdirTree(CONFIG);
    FS.mount(IDBFS, {}, CONFIG);
    addRunDependency('fw-settings');
    FS.syncfs(true, function (err) {
      if (err) console.warn('fireworks: the stored settings could not be read back (' + err + '); starting with defaults');
      removeRunDependency('fw-settings');
    });
  });

  // After each save. The file was renamed into place, and one IndexedDB transaction
  // writes the folder's changes, so the stored copy is the old file or the new one.
  var syncing = false, again = false;
  Module.fwPersist = function () {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('fireworks: the settings could not be stored in the browser (' + err + ')');
      if (again) { again = false; Module.fwPersist(); }
    });
  };

  // Browsers keep sound suspended until the player acts; until then a cover asks for a
  // tap, which wakes the sound and reaches nothing in the game.
  function audioContexts() {
    var list = [];
    if (typeof AL !== 'undefined' && AL.contexts)
      for (var id in AL.contexts) if (AL.contexts[id] && AL.contexts[id].audioCtx) list.push(AL.contexts[id].audioCtx);
    return list;
  }
  var tap = document.getElementById('tap');
  var started = false, waking = false;
  function checkSound() {
    if (!tap || !started || waking) return;
    tap.hidden = !audioContexts().some(function (c) { return c.state === 'suspended'; });
  }
  if (tap) {
    var wake = function (e) {
      e.preventDefault();
      e.stopPropagation();
      tap.hidden = true;
      waking = true;
      Promise.all(audioContexts().map(function (c) { return c.resume(); })).catch(function () {}).then(function () {
        waking = false;
        checkSound();
      });
    };
    tap.addEventListener('pointerdown', wake);
    tap.addEventListener('touchstart', wake, { passive: false });
    setInterval(checkSound, 250);
  }

  Module.fwFirstFrame = function () {
    window.fwFirstFrameMs = performance.now();
    var l = document.getElementById('loading');
    if (l) l.hidden = true;
    started = true;
    checkSound();
    if (Module.canvas) Module.canvas.focus();
  };
  Module.fwEnded = function (code) {
    window.fwExitCode = code;
    var e = document.getElementById('ended');
    if (e) e.hidden = false;
    if (tap) tap.hidden = true;
  };
})();
