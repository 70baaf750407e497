// One HTTP GET per page, with the window kept responsive while it waits.
#ifndef PAGEWICK_FETCH_PAGE_FETCHER_H_
#define PAGEWICK_FETCH_PAGE_FETCHER_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "fetch/fetch_interrupted.h"
#include "fetch/pump.h"
#include "fetch/response_reader.h"

namespace pagewick {

// The time and size limits of every fetch. The defaults are the program's;
// tests pass smaller ones.
struct FetchLimits {
  // Longest connection attempt.
  std::chrono::milliseconds connect{120000};
  // Longest time spent waiting for the response in all, time in the pump
  // excluded.
  std::chrono::milliseconds response{600000};
  // Waits and sizes within the response.
  ResponseLimits reader;
};

// A moment after which the fetch that is given it ends with
// FetchInterrupted. Holds none until EndBy() sets one. The owner keeps it
// alive while a fetch uses it; it may be set or cleared while that fetch
// waits, from inside the pump or from another thread.
class FetchDeadline {
 public:
  using Clock = std::chrono::steady_clock;

  // Sets the deadline to `when`, unless an earlier one is set already.
  void EndBy(Clock::time_point when);
  // Removes the deadline: the fetch may wait as long as it needs.
  void Clear();
  // True when a deadline is set and `now` has reached it.
  bool Passed(Clock::time_point now = Clock::now()) const;

 private:
  static constexpr Clock::rep kNone = std::numeric_limits<Clock::rep>::max();
  std::atomic<Clock::rep> end_{kNone};
};

class PendingConnect;

// A fetch begun ahead of its turn by PageFetcher::Prepare: its connection
// opened and its request sent, if that could be done at once. Move-only;
// dropping it closes the connection.
class PreparedFetch {
 public:
  PreparedFetch();
  ~PreparedFetch();
  PreparedFetch(PreparedFetch&&) noexcept;
  PreparedFetch& operator=(PreparedFetch&&) noexcept;

 private:
  friend class PageFetcher;
  std::string address_;
  std::unique_ptr<PendingConnect> connect_;  // none: nothing was begun
  size_t sent_ = 0;  // bytes of the request already sent
};

class PageFetcher {
 public:
  explicit PageFetcher(Pump pump = {}, FetchLimits limits = {});

  PageFetcher(const PageFetcher&) = delete;
  PageFetcher& operator=(const PageFetcher&) = delete;

  // One GET of `address` over a new IPv4 connection that is closed before
  // returning, on every path. Returns the body byte for byte.
  // Raises Failure with the message the user is to see: "IOHandler value is
  // not valid" (https), empty (other schemes), "'<port>' is not a valid
  // integer value", "Socket Error # <code>\r\n<text>", "Connect timed out."
  // (after limits.connect), or one of ReadResponse's: "Connection Closed
  // Gracefully.", "Undefined situation", "Max line length exceeded.", "Max
  // header size exceeded.", "Max page size of 64 MB exceeded.", "Read
  // Timeout", or the status line of a failing response. "Read Timeout" also
  // when waiting for the response passes limits.response in all. Only time
  // spent waiting for the network counts against the time limits, never
  // time in the pump. The pump runs at most 125 ms apart while resolving
  // and connecting, and after every wait for data (at most 250 ms); it may
  // fetch again through this same object. Keeps nothing between calls.
  // Raises FetchInterrupted when Interrupt() is called while this fetch
  // waits, and when `deadline` (if given) passes while it waits. The
  // deadline is looked at after every run of the pump, so the fetch ends at
  // most one wait (250 ms) after it, or as soon as a longer run of the pump
  // returns; fetches made inside the pump do not see it. Whatever the pump
  // itself raises passes through.
  //
  // With `ahead` prepared for this very address, the fetch goes on from
  // where Prepare left it: the same connection, the same request bytes, the
  // same failures at the same steps. Either way *ahead is empty afterwards;
  // one prepared for another address is dropped unused.
  std::string FetchPage(std::string_view address, const FetchDeadline* deadline = nullptr,
                        PreparedFetch* ahead = nullptr) const;

  // FetchPage, then Utf8ToSystemText when `utf8_mode` is 1. The caller reads
  // its encoding mode once, before the fetch, and passes it here.
  std::string FetchSiteText(std::string_view address, uint8_t utf8_mode,
                            const FetchDeadline* deadline = nullptr,
                            PreparedFetch* ahead = nullptr) const;

  // Begins the fetch of `address` for a later FetchPage: opens its
  // connection and sends its request as far as that goes without waiting,
  // so that the server works on the page while the caller finishes what it
  // has in hand. Never waits, never runs the pump and never raises: an
  // address that needs a name lookup, or fails before the connection,
  // prepares nothing, and a failure of the attempt is raised by FetchPage
  // where it would have been. Only for a fetch that will follow for
  // certain: the request may reach the server at once.
  PreparedFetch Prepare(std::string_view address) const;

  // Ends every fetch of this fetcher that is waiting at this moment (nested
  // ones included, whatever their deadlines) with FetchInterrupted as soon
  // as control is back from the pump; fetches started later are not
  // affected. Safe to call from inside a pumped handler, and from another
  // thread (the fetch then ends after its current wait of at most 250 ms).
  // A waiting name lookup is abandoned, not waited for.
  void Interrupt() const;

 private:
  const Pump pump_;
  const FetchLimits limits_;
  // Counts the calls of Interrupt(); a fetch ends when it sees the count
  // differ from the one it started with.
  mutable std::atomic<uint64_t> interruptions_{0};
};

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_PAGE_FETCHER_H_
