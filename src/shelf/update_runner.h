// The update of the library, run for the shelf on a thread of its own: the
// same engine call as `pagewick-cli update` (UpdateLibrary), with its
// events handed to the window's thread in batches, so the window only ever
// receives them and never waits for a site.
#ifndef PAGEWICK_SHELF_UPDATE_RUNNER_H_
#define PAGEWICK_SHELF_UPDATE_RUNNER_H_

#include <QObject>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/download_policy.h"
#include "library/library.h"
#include "library/library_update.h"

namespace pagewick {

// One event of the update, as the window needs it. Texts UTF-8.
struct ShelfEvent {
  enum class Kind {
    kPlanned,    // `planned`: the novels of the update, before any request
    kStarted,    // `novel` began
    kListRead,   // its list: `listed` chapters, `toFetch` to fetch
    kProgress,   // `done` of `toFetch` chapters stored or failed
    kNovelDone,  // `update`: how it ended, as recorded in the library
    kDone,       // `result`: the whole update; the last event
  };
  Kind kind = Kind::kDone;
  std::string novel;
  std::vector<std::string> planned;
  size_t listed = 0, toFetch = 0, done = 0;
  NovelUpdate update;
  LibraryUpdateResult result;
};

class UpdateRunner : public QObject {
 public:
  // `sink` gets the events in their order, in batches, on the thread this
  // object lives on; successive progress of one novel is folded into its
  // latest. The update opens the library at `place` on its own thread.
  using Sink = std::function<void(std::vector<ShelfEvent>)>;
  UpdateRunner(LibraryPlace place, FetchSettings fetch, Sink sink, QObject* parent = nullptr);
  // Stops a running update and waits for it: every chapter stored stays.
  ~UpdateRunner() override;

  // True from Start until the batch with kDone has been handed over.
  bool running() const { return running_; }

  // Updates the novels named (every novel when empty), fetching again
  // what `request` asks for. Call only while not running.
  void Start(std::vector<std::string> names, LibraryRequest request = LibraryRequest());

  // Sets the update's cancel flag: it stops soon, keeping what it stored.
  void Stop() { cancel_ = true; }

 private:
  class Relay;
  void Post(ShelfEvent event);  // on the update's thread
  void Drain();                 // on this object's thread

  LibraryPlace place_;
  FetchSettings fetch_;
  Sink sink_;
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  bool running_ = false;

  std::mutex mutex_;  // guards what follows
  std::vector<ShelfEvent> pending_;
  std::map<std::string, size_t> progressAt_;  // a novel's progress event in pending_
  bool drainPosted_ = false;
};

}  // namespace pagewick

#endif  // PAGEWICK_SHELF_UPDATE_RUNNER_H_
