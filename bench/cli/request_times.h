// Where a run's time went, from outside: the delayed site's own times of
// every request (delayed_site.py's TIMES file) set against the client's
// start and end.
#ifndef PAGEWICK_BENCH_CLI_REQUEST_TIMES_H_
#define PAGEWICK_BENCH_CLI_REQUEST_TIMES_H_

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace pagewick {

// A run's time in pieces, seconds unless named otherwise.
struct RunBreakdown {
  int requests = 0;
  int connections = 0;
  double toFirst = 0;    // the client's start -> its first request at the site
  double afterFirst = 0; // the first response -> the next request to arrive after it
  double toBusy = 0;     // the client's start -> `jobs` requests at the site at once
  double serveMs = 0;    // the site's own time per request, mean
  double gapMs = 0;      // a response written -> the next request on its connection, mean
  double drain = 0;      // `jobs` requests at the site for the last time -> the last response
  double tail = 0;       // the last response -> the client's end
};

// The steady clock as the site's CLOCK_MONOTONIC seconds.
inline double MonotonicSeconds(std::chrono::steady_clock::time_point at) {
  // steady_clock is CLOCK_MONOTONIC on Linux, as is Python's monotonic().
  return std::chrono::duration<double>(at.time_since_epoch()).count();
}

// Reads `times` (the site's lines of one run) and sets them against the run
// from `started` to `ended` with `jobs` requests at once. All zeros when the
// file holds no request.
inline RunBreakdown BreakDown(const std::string& times, std::chrono::steady_clock::time_point started,
                              std::chrono::steady_clock::time_point ended, int jobs) {
  struct Request {
    double arrived, answered;
  };
  std::map<int, std::vector<Request>> byConnection;
  std::vector<std::pair<double, int>> changes;  // +1 when a request arrives, -1 when answered
  std::ifstream in(times);
  std::string line;
  RunBreakdown out;
  double first = 1e300, last = 0, served = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int connection = 0;
    Request r{};
    if (!(fields >> connection >> r.arrived >> r.answered)) continue;
    byConnection[connection].push_back(r);
    changes.emplace_back(r.arrived, 1);
    changes.emplace_back(r.answered, -1);
    first = std::min(first, r.arrived);
    last = std::max(last, r.answered);
    served += r.answered - r.arrived;
    ++out.requests;
  }
  if (out.requests == 0) return out;
  out.connections = static_cast<int>(byConnection.size());
  out.serveMs = served / out.requests * 1e3;
  double gaps = 0;
  int gapCount = 0;
  for (auto& [connection, requests] : byConnection) {
    std::sort(requests.begin(), requests.end(),
              [](const Request& a, const Request& b) { return a.arrived < b.arrived; });
    for (size_t i = 1; i < requests.size(); ++i) {
      gaps += requests[i].arrived - requests[i - 1].answered;
      ++gapCount;
    }
  }
  out.gapMs = gapCount > 0 ? gaps / gapCount * 1e3 : 0;
  std::sort(changes.begin(), changes.end());
  const double start = MonotonicSeconds(started);
  double busyFrom = -1, busyUntil = last;
  int atSite = 0;
  for (const auto& [at, change] : changes) {
    if (change < 0 && atSite == jobs) busyUntil = at;
    atSite += change;
    if (atSite == jobs && busyFrom < 0) busyFrom = at;
  }
  out.toFirst = first - start;
  double firstAnswered = 0;
  for (const auto& [connection, requests] : byConnection) {
    for (const Request& r : requests) {
      if (r.arrived == first) firstAnswered = r.answered;
    }
  }
  double next = last;
  for (const auto& [connection, requests] : byConnection) {
    for (const Request& r : requests) {
      if (r.arrived >= firstAnswered) next = std::min(next, r.arrived);
    }
  }
  out.afterFirst = next - firstAnswered;
  out.toBusy = busyFrom >= 0 ? busyFrom - start : -1;
  out.drain = last - busyUntil;
  out.tail = MonotonicSeconds(ended) - last;
  return out;
}

// The median of each piece over several runs.
inline RunBreakdown MedianBreakdown(std::vector<RunBreakdown> runs) {
  RunBreakdown out;
  if (runs.empty()) return out;
  auto median = [&](auto field) {
    std::vector<double> values;
    for (const RunBreakdown& run : runs) values.push_back(run.*field);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  out.requests = static_cast<int>(median(&RunBreakdown::requests));
  out.connections = static_cast<int>(median(&RunBreakdown::connections));
  out.toFirst = median(&RunBreakdown::toFirst);
  out.afterFirst = median(&RunBreakdown::afterFirst);
  out.toBusy = median(&RunBreakdown::toBusy);
  out.serveMs = median(&RunBreakdown::serveMs);
  out.gapMs = median(&RunBreakdown::gapMs);
  out.drain = median(&RunBreakdown::drain);
  out.tail = median(&RunBreakdown::tail);
  return out;
}

// One line under a table of runs: `label` and the pieces in ms.
inline void PrintBreakdown(const char* label, const RunBreakdown& b) {
  std::printf("  %-28s %5d %5d %8.1f %8.1f %8.1f %7.2f %7.3f %7.1f %7.1f\n", label, b.requests,
              b.connections, b.toFirst * 1e3, b.afterFirst * 1e3, b.toBusy * 1e3, b.serveMs,
              b.gapMs, b.drain * 1e3, b.tail * 1e3);
}

inline void PrintBreakdownHead(int jobs) {
  std::printf("  where the time went, in ms, by the site's own times:\n");
  std::printf("  %-28s %5s %5s %8s %8s %8s %7s %7s %7s %7s\n", "", "reqs", "conns", "1st req",
              "after 1st", (std::to_string(jobs) + " busy").c_str(), "serve", "gap", "drain",
              "tail");
}

// What the columns mean, under the lines.
inline void PrintBreakdownKey(int jobs) {
  std::printf("  (1st req: the start to the first request; after 1st: the first response to the "
              "next request;\n   %d busy: the start to %d requests at the site at once; serve: "
              "the site's time per request;\n   gap: a response to the next request on its "
              "connection; drain: %d at once for the last\n   time to the last response; tail: "
              "the last response to the end)\n", jobs, jobs, jobs);
}

}  // namespace pagewick

#endif  // PAGEWICK_BENCH_CLI_REQUEST_TIMES_H_
