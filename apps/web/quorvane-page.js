// The page around the game: the game's console lines, the options from the address, and what a
// phone needs from the page: sound and full screen on the first touch, and no browser gestures.
'use strict';
(function () {
  var status = document.getElementById('status');
  var canvas = document.getElementById('canvas');

  // The game's options, as on the window's command line: ?arg=--seed&arg=7. A play script as in
  // the window's --script can come along as text: ?script=set%20consent%20required
  var query = new URLSearchParams(location.search);
  // The build this page is of, from its script's address (index.html names it): every file the
  // page loads asks for that build, so a service worker answers them all from its cache even if
  // a newer build takes over while they load.
  var build = new URL(document.currentScript.src).searchParams.get('build');
  var ofBuild = build ? '?build=' + build : '';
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
    SDL2: { audioContext: sound_output() },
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
    locateFile: function (file, dir) { return dir + file + ofBuild; },
    onRuntimeInitialized: function () {
      status.style.display = 'none';
      // Every file of the build is loaded: the worker may let older builds' files go, and a newer
      // build, if the server has one, is fetched meanwhile for the next start. (The browser looks
      // for one by itself too, but only now and then.)
      var workers = navigator.serviceWorker;
      if (!workers || !workers.controller) return;
      if (build) workers.controller.postMessage({ started: build });
      if (navigator.onLine) {
        workers.getRegistration().then(function (reg) {
          if (reg) return reg.update();
        }).catch(function () {});
      }
    },
  };

  // The game's sound. SDL plays through a ScriptProcessorNode of an AudioContext it makes when the
  // game opens its sound, before any touch; the browser warns of both (a context made before a
  // gesture may not start; the node is deprecated). So SDL is handed this stand-in, at the rate the
  // real context will have, and the first touch makes the real one: an AudioWorklet plays what
  // SDL's callback writes, a block at a time as the worklet asks for them.
  function sound_output() {
    var rate = 48000;
    var producer = null;  // SDL's node: its callback, block size and channels
    var out = {
      sampleRate: rate,
      destination: {},
      real: null,
      get state() { return out.real ? out.real.state : 'suspended'; },
      createScriptProcessor: function (samples, inputs, channels) {
        var node = { onaudioprocess: null, connect: function () {}, disconnect: function () {} };
        producer = { node: node, samples: samples, channels: channels };
        if (out.real) play();
        return node;
      },
      resume: function () {
        if (!out.real) {
          out.real = new AudioContext({ sampleRate: rate, latencyHint: 'interactive' });
          if (producer) play();
        }
        return out.real.resume();
      },
      close: function () {
        var real = out.real;
        out.real = null;
        return real ? real.close() : Promise.resolve();
      },
    };
    // One block from SDL's callback, as an array per channel.
    function block() {
      var channels = [];
      for (var c = 0; c < producer.channels; c++) channels.push(new Float32Array(producer.samples));
      var e = { outputBuffer: { numberOfChannels: producer.channels, getChannelData: function (c) { return channels[c]; } } };
      if (producer.node.onaudioprocess) producer.node.onaudioprocess(e);
      return channels;
    }
    function play() {
      var ctx = out.real;
      if (!ctx.audioWorklet || !window.AudioWorkletNode) {
        // No worklets (a page over plain HTTP): the node SDL meant to make.
        var node = ctx.createScriptProcessor(producer.samples, 0, producer.channels);
        node.onaudioprocess = function (e) { if (producer.node.onaudioprocess) producer.node.onaudioprocess(e); };
        node.connect(ctx.destination);
        return;
      }
      var code = new Blob(['(' + worklet.toString() + ')()'], { type: 'text/javascript' });
      ctx.audioWorklet.addModule(URL.createObjectURL(code)).then(function () {
        var node = new AudioWorkletNode(ctx, 'quorvane-sound',
                                        { numberOfInputs: 0, outputChannelCount: [producer.channels] });
        node.port.onmessage = function (m) {
          for (var i = 0; i < m.data; i++) {
            var b = block();
            node.port.postMessage(b, b.map(function (a) { return a.buffer; }));
          }
        };
        node.connect(ctx.destination);
      }).catch(function (e) { console.log('quorvane: no sound: ' + e.message); });
    }
    return out;
  }

  // Runs in the audio thread: plays the blocks in order and keeps four asked for ahead (about
  // 85 ms at 48 kHz), so a frame that holds the page up does not make it fall silent.
  function worklet() {
    class Sound extends AudioWorkletProcessor {
      constructor() {
        super();
        this.queue = [];
        this.at = 0;
        this.asked = 0;
        this.port.onmessage = (m) => { this.queue.push(m.data); this.asked--; };
        this.ask();
      }
      ask() {
        const want = 4 - this.queue.length - this.asked;
        if (want > 0) {
          this.asked += want;
          this.port.postMessage(want);
        }
      }
      process(inputs, outputs) {
        const out = outputs[0];
        for (let i = 0; i < out[0].length && this.queue.length;) {
          const b = this.queue[0];
          const n = Math.min(out[0].length - i, b[0].length - this.at);
          for (let c = 0; c < out.length; c++) out[c].set(b[c % b.length].subarray(this.at, this.at + n), i);
          i += n;
          this.at += n;
          if (this.at >= b[0].length) {
            this.queue.shift();
            this.at = 0;
          }
        }
        this.ask();
        return true;
      }
    }
    registerProcessor('quorvane-sound', Sound);
  }

  // Tilt steering: the phone held sideways and turned like a steering wheel. The browser gives
  // its attitude as angles (beta about the device's short axis, gamma about its long one); from
  // them comes which way is up in the device's own axes, as its accelerometer would tell it, and
  // the tilt is how far the screen's right-hand side has gone down: -1 to 1, as the window reads
  // the accelerometer. A browser with no sensor sends nothing, or angles of null, and the game
  // keeps its buttons.
  function on_orientation(e) {
    if (typeof e.beta !== 'number' || typeof e.gamma !== 'number') return;
    var rad = Math.PI / 180;
    var up_x = -Math.sin(e.gamma * rad) * Math.cos(e.beta * rad), up_y = Math.sin(e.beta * rad);
    var angle = screen.orientation ? screen.orientation.angle : (window.orientation || 0);
    // The screen's right-hand side in the device's axes, by how far the screen is turned.
    var right = { 0: -up_x, 90: up_y, 180: up_x, 270: -up_y }[((angle % 360) + 360) % 360];
    if (typeof right === 'number') Module.qvTilt = Math.max(-1, Math.min(1, right));
  }
  window.addEventListener('deviceorientation', on_orientation);
  // Safari gives the attitude only to a page the player has allowed, asked from a touch.
  var asked_tilt = false;
  function ask_tilt() {
    var orientation = window.DeviceOrientationEvent;
    if (asked_tilt || !orientation || typeof orientation.requestPermission !== 'function') return;
    asked_tilt = true;
    orientation.requestPermission().catch(function () {});
  }

  // Browsers start sound only from a touch, a click or a key: the first one resumes it.
  // The same touch asks for full screen in landscape, where the browser allows it, and for the
  // phone's attitude where the browser asks the player for it.
  function first_touch() {
    ask_tilt();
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

  // SDL cancels every touch it takes. A touch that begins while a frame is being drawn reaches the
  // page as one that cannot be cancelled, and the browser warns of the attempt; with no scroll or
  // zoom on the page (touch-action: none) there is nothing to cancel then.
  var cancel = Event.prototype.preventDefault;
  if (window.TouchEvent) {
    TouchEvent.prototype.preventDefault = function () {
      if (this.cancelable) cancel.call(this);
    };
  }

  function start_game() {
    var code = document.createElement('script');
    code.src = 'quorvane.js' + ofBuild;
    code.async = true;
    document.body.appendChild(code);
  }

  // The service worker (sw.js) keeps this build's files, so the game starts with no network.
  // Browsers give one only to a page from HTTPS or from this machine (localhost); elsewhere the
  // game loads from the server as it always did.
  var workers = navigator.serviceWorker;
  if (!workers) {
    start_game();
    return;
  }
  var started = false;
  function start_once() {
    if (!started) start_game();
    started = true;
  }
  // A first visit: the worker that has just fetched the build takes the page over, and the game
  // loads from its cache. (Later, a newer build's worker takes over the running page too; the
  // page plays on with its own build's files.)
  var had_worker = !!workers.controller;
  workers.addEventListener('controllerchange', function () {
    if (!had_worker) start_once();
  });
  workers.register('sw.js').then(function (reg) {
    if (workers.controller || !reg.installing) {
      start_once();
      return;
    }
    // The first visit: the worker fetches every file once and then answers this page, which
    // loads the game from its cache (not a second time from the server). Should the worker fail,
    // the game loads from the server.
    var worker = reg.installing;
    worker.addEventListener('statechange', function () {
      if (worker.state === 'redundant') start_once();
    });
  }, function (e) {
    console.log('quorvane: the game cannot be kept for playing offline: ' + e.message);
    start_once();
  });
})();
