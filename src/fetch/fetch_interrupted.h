// The failure that ends a fetch on request rather than by a fault.
#ifndef PAGEWICK_FETCH_FETCH_INTERRUPTED_H_
#define PAGEWICK_FETCH_FETCH_INTERRUPTED_H_

#include "base/failure.h"

namespace pagewick {

// Raised by a fetch that Interrupt() ended. Its message is empty; front ends
// never show it.
class FetchInterrupted : public Failure {
 public:
  FetchInterrupted() : Failure("") {}
};

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_FETCH_INTERRUPTED_H_
