/*
 * Carries the events of a library update from the thread that runs it to the thread this object
 * lives on. Start launches the thread, whose listener turns each engine call into an event and
 * gives it to Post. Post queues events under the mutex and schedules one Drain per batch; Drain
 * takes the whole queue and hands it to the sink.
 */
#include "shelf/update_runner.h"

#include <exception>
#include <memory>
#include <utility>

#include "base/failure.h"
#include "base/lossless_gbk.h"

namespace pagewick {

// The update's listener: every call becomes an event for the window.
class UpdateRunner::Relay : public LibraryListener {
 public:
  explicit Relay(UpdateRunner& runner) : runner_(runner) {}

  void Planned(const std::vector<SitePlan>& sites) override {
    ShelfEvent event;
    event.kind = ShelfEvent::Kind::kPlanned;
    for (const SitePlan& site : sites) {
      event.planned.insert(event.planned.end(), site.novels.begin(), site.novels.end());
    }
    runner_.Post(std::move(event));
  }
  void NovelStarted(const NovelKey& novel) override {
    runner_.Post(Event(ShelfEvent::Kind::kStarted, novel));
  }
  void ListRead(const NovelKey& novel, const std::string&, size_t listed,
                size_t toFetch) override {
    ShelfEvent event = Event(ShelfEvent::Kind::kListRead, novel);
    event.listed = listed;
    event.toFetch = toFetch;
    runner_.Post(std::move(event));
  }
  void Progress(const NovelKey& novel, const UpdateProgress& progress) override {
    ShelfEvent event = Event(ShelfEvent::Kind::kProgress, novel);
    event.done = progress.chaptersDone;
    event.toFetch = progress.chaptersToFetch;
    runner_.Post(std::move(event));
  }
  void NovelDone(const NovelUpdate& update) override {
    ShelfEvent event = Event(ShelfEvent::Kind::kNovelDone, {update.novel.name, update.novel.site});
    event.update = update;
    // The window shows counts and reasons, not the chapters' lists.
    event.update.result.failed.clear();
    event.update.result.placeholders.clear();
    event.update.result.missing.clear();
    runner_.Post(std::move(event));
  }
  void Done(const LibraryUpdateResult& result) override {
    ShelfEvent event;
    event.kind = ShelfEvent::Kind::kDone;
    event.result = result;
    runner_.Post(std::move(event));
  }

 private:
  // Only the novel's name goes into the event; its site is dropped here.
  static ShelfEvent Event(ShelfEvent::Kind kind, const NovelKey& novel) {
    ShelfEvent event;
    event.kind = kind;
    event.novel = novel.name;
    return event;
  }

  UpdateRunner& runner_;
};

UpdateRunner::UpdateRunner(LibraryPlace place, FetchSettings fetch, Sink sink, QObject* parent)
    : QObject(parent), place_(std::move(place)), fetch_(std::move(fetch)), sink_(std::move(sink)) {}

// The thread uses this object's members, so it has to end before they are destroyed; destroying a
// joinable std::thread would also terminate the program.
UpdateRunner::~UpdateRunner() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

void UpdateRunner::Start(std::vector<std::string> names, LibraryRequest request) {
  if (thread_.joinable()) thread_.join();
  running_ = true;
  // Cleared before the thread exists, so a Stop right after Start is not lost.
  cancel_ = false;
  thread_ = std::thread([this, names = std::move(names), request] {
    Relay relay(*this);
    // The library as this thread's own: a Library is used from one thread
    // at a time, and the window keeps reading its own meanwhile.
    UpdateLibraryAt(place_, names, fetch_, relay, cancel_, request);
  });
}

// Progress 3/10 of A, 1/8 of B, then 4/10 of A before a drain leave two events: A at 4/10 in slot
// 0 and B at 1/8 in slot 1.
void UpdateRunner::Post(ShelfEvent event) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (event.kind == ShelfEvent::Kind::kProgress) {
    const auto at = progressAt_.find(event.novel);
    if (at != progressAt_.end()) {
      pending_[at->second] = std::move(event);
      return;
    }
    // Taken before the push_back below, so the size is the index the event will get.
    progressAt_[event.novel] = pending_.size();
  } else {
    // A later progress of the novel must come after this event.
    progressAt_.erase(event.novel);
  }
  pending_.push_back(std::move(event));
  if (drainPosted_) return;
  drainPosted_ = true;
  QMetaObject::invokeMethod(this, [this] { Drain(); }, Qt::QueuedConnection);
}

void UpdateRunner::Drain() {
  std::vector<ShelfEvent> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(pending_);
    // The indexes pointed into the vector just swapped out; kept, they would make Post write
    // outside the new one.
    progressAt_.clear();
    drainPosted_ = false;
  }
  if (!batch.empty() && batch.back().kind == ShelfEvent::Kind::kDone) {
    // Done is the update's last call: its thread is ending.
    if (thread_.joinable()) thread_.join();
    // Cleared before the sink runs, so a sink handling kDone sees running() false and can call
    // Start.
    running_ = false;
  }
  // Called with the mutex released, so a slow sink does not hold up Post on the update's thread.
  sink_(std::move(batch));
}

}  // namespace pagewick
