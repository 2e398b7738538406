// Demo classroom: asks the client a few things through the page bridge,
// prints what comes back, and starts the video tile once its plug-in is up.
(function () {
  'use strict';

  function log(text) {
    console.log('[demo room] ' + text);
  }

  function show(value) {
    return typeof value === 'string' ? value : JSON.stringify(value);
  }

  function query(request, done) {
    if (typeof window.cefQuery !== 'function') {
      log('no page bridge; not sent: ' + request);
      return;
    }
    window.cefQuery({
      request: request,
      persistent: false,
      onSuccess: function (response) {
        log('answer to ' + request + ' -> ' + response);
        if (done) done(response);
      },
      onFailure: function (code, message) {
        log('failure of ' + request + ' -> ' + code + ' ' + message);
      }
    });
  }

  // Events of the engine and the client.
  window.onCefCallback = function (event) {
    log('event: ' + show(event));
    if (event && event.funcName === 'Shutdown') {
      // The window asks before it closes: leave at once.
      query('KOVPRE.QuitApp:{"native_confirm":false,"force_close":true}');
    }
  };

  var requests = [
    'echo:hello',
    'event:{"name":"demoEvent","params":{"room":"demo"}}',
    'KOVPRE.IsWindowMaximized:',
    'KOVPRE.SetWindowMinSize:{"width":960,"height":540}',
    'KOVPRE.EnableNativeClose:{"enable":true}',
    'KOVPRE.TestVersionCheckDone:'
  ];
  for (var i = 0; i < requests.length; ++i) {
    query(requests[i]);
  }

  // The user whose video the tile plays: "?user=NAME" on the room's address
  // (letters, digits, "-" and "_"), else "demo".
  function videoUser() {
    var search = typeof location !== 'undefined' && location ? String(location.search || '') : '';
    var match = /[?&]user=([A-Za-z0-9_-]+)(&|$)/.exec(search);
    return match ? match[1] : 'demo';
  }

  // The video tile: play the user once the plug-in says it is loaded.
  function onPluginMessage(event) {
    var message = event && event.data !== undefined ? event.data : event;
    log('plug-in: ' + show(message));
    if (message && message.command === 'pluginLoaded') {
      video.postMessage({
        command: 'playAV',
        userNumber: videoUser(),
        isSelf: false,
        audioOnly: 0,
        applyClip: false
      });
      log('playAV sent for user ' + videoUser());
    }
  }

  var video = document.getElementById('video');
  if (!video) {
    log('no video element');
  } else if (typeof video.addEventListener === 'function') {
    video.addEventListener('message', onPluginMessage, false);
  } else {
    video.onmessage = onPluginMessage;
  }
})();
