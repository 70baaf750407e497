// The fetcher's only way to reach the window.
#ifndef PAGEWICK_FETCH_PUMP_H_
#define PAGEWICK_FETCH_PUMP_H_

#include <functional>

namespace pagewick {

// Processes all pending window events. Installed by the application; may be
// empty. It may run handlers that fetch pages themselves.
using Pump = std::function<void()>;

inline void RunPump(const Pump& pump) {
  if (pump) pump();
}

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_PUMP_H_
