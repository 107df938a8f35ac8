// Runs before the game's main(): the page's environment, its lasting storage, and its life.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // SDL finds the canvas only through its emscripten video driver.
  ENV.SDL_VIDEODRIVER = 'emscripten';
  // The preferences store lives in /data/mudlark: in IndexedDB in a browser, in memory under node.
  ENV.XDG_DATA_HOME = '/data';
  FS.mkdir('/data');
  if (typeof indexedDB === 'undefined' || typeof IDBFS === 'undefined') return;
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('mudlark-storage');
  FS.syncfs(true, function (err) {
    if (err) console.error('mudlark: the saved game could not be read from the browser storage: ' + err);
    removeRunDependency('mudlark-storage');
  });
});

// One copy of /data to IndexedDB at a time; a save that comes in meanwhile gets one more.
(function () {
  var syncing = false, again = false;
  Module.mudPersist = function () {
    if (typeof IDBFS === 'undefined' || typeof indexedDB === 'undefined') return;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('mudlark: progress could not be written to the browser storage: ' + err);
      if (again) { again = false; Module.mudPersist(); }
    });
  };
  // True while a save is still on its way to IndexedDB.
  Module.mudPersisting = function () { return syncing || again; };
})();

// Tilt steering: the phone turned like a steering wheel. Held sideways, that turn is the
// orientation's beta; its sign follows which way round the phone is held. 30 degrees is full lock.
if (typeof window !== 'undefined' && 'DeviceOrientationEvent' in window) {
  window.addEventListener('deviceorientation', function (e) {
    if (e.beta === null || !Module.calledRun || !Module._mud_tilt) return;
    var angle = (screen.orientation && screen.orientation.angle) || window.orientation || 0;
    var turn = angle === 90 ? e.beta : (angle === 270 || angle === -90) ? -e.beta : e.gamma;
    Module._mud_tilt(Math.max(-1, Math.min(1, turn / 30)));
  });
}

if (typeof document !== 'undefined') {
  // Sound stops with the page hidden and comes back when it shows again. The browser lets sound
  // start only after a touch or a key, which SDL's audio waits for on its own.
  var mudVisibility = function () {
    if (Module.calledRun && Module._mud_page_hidden) Module._mud_page_hidden(document.hidden ? 1 : 0);
    var audio = Module.SDL2 && Module.SDL2.audioContext;
    if (audio) {
      if (document.hidden) audio.suspend();
      else if (Module.mudHadGesture) audio.resume();
    }
  };
  ['touchend', 'mousedown', 'keydown'].forEach(function (type) {
    document.addEventListener(type, function () { Module.mudHadGesture = true; }, { capture: true, once: true });
  });
  document.addEventListener('visibilitychange', mudVisibility);
  window.addEventListener('pagehide', function () {
    if (Module.calledRun && Module._mud_page_hidden) Module._mud_page_hidden(1);
  });
}
