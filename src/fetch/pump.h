// The fetcher's only way to reach the window.
#ifndef PAGEWICK_FETCH_PUMP_H_
#define PAGEWICK_FETCH_PUMP_H_

#include <chrono>
#include <functional>

namespace pagewick {

// Processes all pending window events. Installed by the application; may be
// empty. It may run handlers that fetch pages themselves.
using Pump = std::function<void()>;

// A pump may skip its work when it last did it less than this long ago: a
// small page arrives in a few reads, and processing the window's events
// after each costs more than the read. Every wait of the fetcher is this
// much shorter than the longest gap the window may see between two runs, so
// the gap holds even after a skipped run.
inline constexpr std::chrono::milliseconds kPumpPace{2};

inline void RunPump(const Pump& pump) {
  if (pump) pump();
}

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_PUMP_H_
