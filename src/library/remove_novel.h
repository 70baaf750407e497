// Removing a novel from the library.
#ifndef PAGEWICK_LIBRARY_REMOVE_NOVEL_H_
#define PAGEWICK_LIBRARY_REMOVE_NOVEL_H_

#include <string>
#include <vector>

#include "library/library.h"

namespace pagewick {

enum class RemoveOutcome {
  kRemoved,
  kUnknown,  // the library holds no novel of that name
  kBusy,     // an update of the library runs, or a run holds the novel's store
  kFailed,   // the library could not be changed
};

// Something the user should hear of a removal that went through.
struct RemoveNote {
  enum class Kind {
    kStoreKept,        // the chapter store could not be opened as this novel's, so it stayed
    kFileNotDeleted,   // a file of the chapter store, `path`, could not be deleted
  };
  Kind kind = Kind::kStoreKept;
  std::string path;    // kFileNotDeleted, UTF-8
  std::string detail;  // the store's or the system's own text (English, UTF-8)
};

struct RemoveResult {
  RemoveOutcome outcome = RemoveOutcome::kFailed;
  // kBusy because a run holds the novel's chapter store, not because an
  // update of the library runs.
  bool storeBusy = false;
  // kBusy by a store, kFailed: the store's or the library's own text
  // (English, UTF-8).
  std::string detail;
  Novel novel;                // as it was, for kRemoved
  bool storeDeleted = false;  // its chapter store went with it
  std::vector<RemoveNote> notes;
};

// Removes the novel named `name` (UTF-8) from the library. Its book stays
// on disk, and so does its site's rules file (other novels, or a later
// add, use it). Its chapter store is deleted (the database and its WAL and
// shared-memory files) unless `keepStore`; a store that cannot be opened
// as this novel's (another novel's, a damaged one) is kept, with a note.
// Refused while an update of the library runs (its lock is held) or a run
// holds the store, so no chapter is deleted under a run that is storing
// it. Never throws.
RemoveResult RemoveNovel(Library& library, const std::string& name, bool keepStore);

}  // namespace pagewick

#endif  // PAGEWICK_LIBRARY_REMOVE_NOVEL_H_
