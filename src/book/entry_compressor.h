// Compresses the entries of a book's archive on worker threads while the
// writer goes on with the next ones, and hands them to the archive in the
// order they came, so that the archive's own close only copies bytes.
#ifndef PAGEWICK_BOOK_ENTRY_COMPRESSOR_H_
#define PAGEWICK_BOOK_ENTRY_COMPRESSOR_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "wrap/deflate.h"

namespace pagewick {

class ZipWriter;

class EntryCompressor {
 public:
  // Compresses for `zip` on `threads` workers (at least one), with at most
  // `maxWaiting` entries and `maxWaitingBytes` bytes (plain ones still to
  // compress, compressed ones still to write) waiting; one entry waits
  // whatever its size.
  EntryCompressor(ZipWriter& zip, size_t threads, size_t maxWaiting, size_t maxWaitingBytes);
  // Stops the workers; what was not yet handed to the archive is dropped.
  ~EntryCompressor();
  EntryCompressor(const EntryCompressor&) = delete;
  EntryCompressor& operator=(const EntryCompressor&) = delete;

  // Queues the entry `name` holding `bytes`, then writes to the archive
  // every entry compressed by now, in order, waiting for the oldest while
  // too many wait. Throws what writing an entry threw (a Failure), or what
  // compressing one threw; after that every call throws it again.
  void Add(std::string name, std::string bytes);
  // The same for an entry whose bytes `make` returns on a worker, which
  // then compresses them; `size` is about as many bytes as it makes, for
  // the bound. `make` must be safe to call on another thread.
  void Add(std::string name, size_t size, std::function<std::string()> make);

  // Waits for every queued entry and writes it. Throws as Add().
  void Drain();

 private:
  struct Job {
    std::string name;
    std::function<std::string()> make;  // makes `bytes` when set
    std::string bytes;  // the plain bytes, released once compressed
    size_t counted = 0;  // of waitingBytes_
    DeflatedBytes deflated;
    std::exception_ptr failure;
    bool done = false;
  };
  void Queue(std::unique_ptr<Job> job);
  void Work();
  // Writes the finished jobs at the front, waiting for the front one while
  // Full() or, with `all`, while any is queued.
  void Collect(bool all);
  bool Full() const;

  ZipWriter& zip_;
  const size_t maxWaiting_;
  const size_t maxWaitingBytes_;
  std::mutex mutex_;
  std::condition_variable work_;  // a job was queued, or stop_
  std::condition_variable done_;  // a job was done
  std::deque<std::unique_ptr<Job>> jobs_;  // in the archive's order
  size_t taken_ = 0;                       // jobs at the front a worker took
  size_t waitingBytes_ = 0;
  bool stop_ = false;
  std::exception_ptr failure_;  // the first failure, thrown again
  std::vector<std::thread> workers_;
};

}  // namespace pagewick

#endif  // PAGEWICK_BOOK_ENTRY_COMPRESSOR_H_
