// Work that waits for the network, off the window's thread: the window
// starts it, goes on serving the user, and gets the result as one queued
// call on its own thread. No engine object is shared between the two
// threads: the work makes what it needs (its own Library) and hands back a
// value.
#ifndef PAGEWICK_SHELF_BACKGROUND_JOB_H_
#define PAGEWICK_SHELF_BACKGROUND_JOB_H_

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace pagewick {

class BackgroundJob {
 public:
  // `owner` receives the results; it must outlive this object (make the
  // job a member of it).
  explicit BackgroundJob(QObject* owner) : owner_(owner) {}
  // Cancels a running work and waits for it to end; its result is dropped.
  ~BackgroundJob() {
    Cancel();
    Join();
    *alive_ = false;
  }
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  bool running() const { return running_; }

  // Asks the running work to stop (the flag its engine call watches).
  void Cancel() {
    if (cancel_) *cancel_ = true;
  }

  // Runs work(cancel) -> Result on a thread of its own, then done(result)
  // on the owner's thread. Call it only while no work runs (running()).
  template <typename Result>
  void Start(std::function<Result(const std::atomic<bool>&)> work,
             std::function<void(Result)> done) {
    Join();
    running_ = true;
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<bool> alive = alive_;
    std::shared_ptr<std::atomic<bool>> cancel = cancel_;
    QObject* owner = owner_;
    thread_ = std::thread([this, alive, cancel, owner, work = std::move(work),
                           done = std::move(done)]() mutable {
      auto result = std::make_shared<Result>(work(*cancel));
      QMetaObject::invokeMethod(
          owner,
          [this, alive, result, done = std::move(done)] {
            if (!*alive) return;
            Join();
            running_ = false;
            done(std::move(*result));
          },
          Qt::QueuedConnection);
    });
  }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  QObject* owner_;
  std::thread thread_;
  bool running_ = false;
  std::shared_ptr<std::atomic<bool>> cancel_;
  // Touched on the owner's thread only: a result that arrives after this
  // object went is dropped.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pagewick

#endif  // PAGEWICK_SHELF_BACKGROUND_JOB_H_
