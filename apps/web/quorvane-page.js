// The page around the game: the game's console lines, the options from the address, and what a
// phone needs from the page: sound and full screen on the first touch, and no browser gestures.
'use strict';
(function () {
  var status = document.getElementById('status');
  var canvas = document.getElementById('canvas');

  // The game's options, as on the window's command line: ?arg=--seed&arg=7. A play script as in
  // the window's --script can come along as text: ?script=set%20consent%20required
  var query = new URLSearchParams(location.search);
  var args = query.getAll('arg');
  var script = query.get('script');
  if (script !== null) args.push('--script', '/tmp/page.qvs');

  function line(text, toError) {
    // The game's own error lines (its log at error level) are the page's errors; the rest is
    // what it tells, like the window's console.
    if (toError || /^quorvane: error:/.test(text)) console.error(text);
    else console.log(text);
  }

  window.Module = {
    canvas: canvas,
    arguments: args,
    print: function (text) { line(text, false); },
    printErr: function (text) { line(text, false); },
    setStatus: function (text) {
      status.textContent = text;
      status.style.display = text ? 'block' : 'none';
    },
    preRun: [function () {
      if (script !== null) FS.writeFile('/tmp/page.qvs', script + '\n');
    }],
    onAbort: function (what) {
      line('quorvane: error: the game stopped: ' + what, true);
      status.textContent = 'Quorvane stopped. Reload the page to play again.';
      status.style.display = 'block';
    },
    onRuntimeInitialized: function () { status.style.display = 'none'; },
  };

  // Browsers start sound only from a touch, a click or a key: the first one resumes it.
  // The same touch asks for full screen in landscape, where the browser allows it.
  function first_touch() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== 'running')
      sdl.audioContext.resume().catch(function () {});
    var root = document.documentElement;
    if (!document.fullscreenElement && root.requestFullscreen && window.matchMedia('(pointer: coarse)').matches) {
      root.requestFullscreen({ navigationUI: 'hide' }).then(function () {
        if (screen.orientation && screen.orientation.lock)
          return screen.orientation.lock('landscape');
      }).catch(function () {});
    }
  }
  ['touchend', 'mouseup', 'keydown'].forEach(function (type) {
    document.addEventListener(type, first_touch, { capture: true, passive: true });
  });

  // Nothing of the page moves under the fingers: no scrolling, no pinch, no pull-to-refresh.
  ['touchmove', 'gesturestart', 'gesturechange', 'dblclick'].forEach(function (type) {
    document.addEventListener(type, function (e) { e.preventDefault(); }, { passive: false });
  });

  var code = document.createElement('script');
  code.src = 'quorvane.js';
  code.async = true;
  document.body.appendChild(code);
})();
