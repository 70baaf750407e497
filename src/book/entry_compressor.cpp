/*
 * Queue() appends a job and wakes a worker; workers take jobs front to back but may finish them in
 * any order. Collect(), run on the caller's thread, writes finished jobs from the front only,
 * which keeps the archive in Add() order and the workers away from it. One mutex guards the queue,
 * its counters and the failure, and is released while compressing or writing.
 */
#include "book/entry_compressor.h"

#include <utility>

#include "wrap/zip_archive.h"

namespace pagewick {

EntryCompressor::EntryCompressor(ZipWriter& zip, size_t threads, size_t maxWaiting,
                                 size_t maxWaitingBytes)
    : zip_(zip), maxWaiting_(maxWaiting), maxWaitingBytes_(maxWaitingBytes) {
  if (threads == 0) threads = 1;
  workers_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) workers_.emplace_back(&EntryCompressor::Work, this);
}

EntryCompressor::~EntryCompressor() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, or a worker that has just found nothing to do could miss the wake-up
    // and never be joined.
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void EntryCompressor::Work() {
  Deflater deflater;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stop_ || taken_ < jobs_.size(); });
    if (stop_) return;
    // The reference stays good after the unlock: the deque holds pointers, and Collect() removes a
    // job only once it is done.
    Job& job = *jobs_[taken_++];
    lock.unlock();
    try {
      if (job.make) job.bytes = job.make();
      job.deflated = deflater.Deflate(job.bytes);
    } catch (...) {
      job.failure = std::current_exception();
    }
    std::string().swap(job.bytes);
    job.make = nullptr;
    lock.lock();
    // The plain size gives way to the deflated one: a job counted as 1000 that deflates to 300
    // lowers the total by 700.
    waitingBytes_ = waitingBytes_ - job.counted + job.deflated.bytes.size();
    job.counted = job.deflated.bytes.size();
    job.done = true;
    done_.notify_all();
  }
}

bool EntryCompressor::Full() const {
  return jobs_.size() > maxWaiting_ || waitingBytes_ > maxWaitingBytes_;
}

void EntryCompressor::Collect(bool all) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (failure_) std::rethrow_exception(failure_);
    if (jobs_.empty()) return;
    if (!jobs_.front()->done) {
      if (!all && !Full()) return;
      done_.wait(lock, [this] { return jobs_.front()->done; });
    }
    std::unique_ptr<Job> job = std::move(jobs_.front());
    jobs_.pop_front();
    // A done job was taken, so the count is at least 1; it drops with the pop to keep indexing the
    // first untaken job.
    --taken_;
    // Writing goes on without the lock, so that workers finishing meanwhile
    // do not wait for the disk; the bytes count as waiting until written.
    lock.unlock();
    try {
      if (job->failure) std::rethrow_exception(job->failure);
      zip_.AddDeflated(job->name, job->deflated);
    } catch (...) {
      lock.lock();
      failure_ = std::current_exception();
      throw;
    }
    lock.lock();
    waitingBytes_ -= job->counted;
  }
}

void EntryCompressor::Add(std::string name, std::string bytes) {
  auto job = std::make_unique<Job>();
  job->name = std::move(name);
  job->counted = bytes.size();
  job->bytes = std::move(bytes);
  Queue(std::move(job));
}

void EntryCompressor::Add(std::string name, size_t size, std::function<std::string()> make) {
  auto job = std::make_unique<Job>();
  job->name = std::move(name);
  job->counted = size;
  job->make = std::move(make);
  Queue(std::move(job));
}

void EntryCompressor::Queue(std::unique_ptr<Job> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    waitingBytes_ += job->counted;
    jobs_.push_back(std::move(job));
  }
  work_.notify_one();
  Collect(false);
}

void EntryCompressor::Drain() { Collect(true); }

}  // namespace pagewick
