// The lock that lets one update of a library run at a time: two would
// fetch every novel twice and fight over the chapter stores.
#ifndef PAGEWICK_LIBRARY_UPDATE_LOCK_H_
#define PAGEWICK_LIBRARY_UPDATE_LOCK_H_

#include "base/file_lock.h"

namespace pagewick {

// Held on the library's lock file for the update's life (base/file_lock.h).
using UpdateLock = FileLock;

}  // namespace pagewick

#endif  // PAGEWICK_LIBRARY_UPDATE_LOCK_H_
