// Runs inside the game's script before main: the player's data folder lives in the browser's
// persistent storage (IndexedDB). It is loaded before main runs, and copied back by qvStore, which
// the game calls after writing there. A copy is one IndexedDB transaction, so the stored folder is
// always that of one moment: the preference file as one completed write left it, never half.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = '/data';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('quorvane-data');
  FS.syncfs(true, function (err) {
    if (err) console.error('quorvane: error: the saved data could not be read: ' + err);
    removeRunDependency('quorvane-data');
  });
});

// One copy at a time; a request meanwhile makes one more copy after it, of the newest state.
Module.qvStoring = false;
Module.qvStoreAgain = false;
Module.qvStoreCount = 0;
Module.qvStore = function () {
  if (Module.qvStoring) {
    Module.qvStoreAgain = true;
    return;
  }
  Module.qvStoring = true;
  FS.syncfs(false, function (err) {
    Module.qvStoring = false;
    if (err) console.error('quorvane: error: the data could not be stored: ' + err);
    else Module.qvStoreCount++;
    if (Module.qvStoreAgain) {
      Module.qvStoreAgain = false;
      Module.qvStore();
    }
  });
};
