// Moving a novel to a new list address, or a whole site to a new host,
// keeping every stored chapter, the book and the novel's place in the
// library: nothing has to be fetched again because a site moved.
#ifndef PAGEWICK_LIBRARY_MOVE_NOVEL_H_
#define PAGEWICK_LIBRARY_MOVE_NOVEL_H_

#include <string>
#include <vector>

#include "library/library.h"

namespace pagewick {

enum class MoveOutcome {
  kMoved,
  kUnknown,  // no novel of that name, no site of that name
  kRefused,  // the new address or host cannot be taken
  kBusy,     // an update of the library runs, or a run holds a novel's store
  kFailed,   // a file or the library could not be changed
};

// Why a move did not happen, for every outcome but kMoved. Texts UTF-8.
struct MoveRefusal {
  enum class Kind {
    kNone,
    kUpdateRunning,  // kBusy: an update of the library runs
    kStoreBusy,      // kBusy: a run holds a novel's store (`detail`)
    kUnknownNovel,   // kUnknown: no novel `name`
    kUnknownSite,    // kUnknown: no site `site`
    kNoSite,         // kRefused: `address` names no site (`detail`)
    kNotWebAddress,  // kRefused: `address` is no http or https address
    kSameAddress,    // kRefused: the novel `name` has the list address `address` already
    kAddressTaken,   // kRefused: `address` is already followed as `name`
    kNotAHost,       // kRefused: the new host `newSite` is no host[:port]
    kSameSite,       // kRefused: the site `site` is `newSite` already
    kCannotRead,     // kFailed: the file `path` could not be read (`detail`)
    kCannotWrite,    // kFailed: the file `path` could not be written (`detail`)
    kCannotDelete,   // kFailed: the file `path` could not be deleted (`detail`)
    kFailed,         // kFailed: a store or the library could not be changed (`detail`)
  };
  Kind kind = Kind::kNone;
  std::string name, address, site, newSite, path;
  std::string detail;  // the store's, the library's or the system's own text (English)
};

struct MoveResult {
  MoveOutcome outcome = MoveOutcome::kFailed;
  MoveRefusal why;             // for every outcome but kMoved
  std::vector<Novel> novels;   // as now stored, for kMoved
  std::string fromSite, toSite;
  // The new site had no rules of its own and got a copy of the old site's.
  bool rulesCopied = false;
  // The new site had rules of its own already, and its novels take them;
  // the old site's file stays as it was.
  bool keptRules = false;
};

// Gives the novel `name` the list address `listAddress` (UTF-8, http or
// https). Its chapter store goes with it: the store's list address and the
// address of each chapter on the old list's scheme, host and port take the
// new list's, so the next update fetches only what is really new. On a
// new host the novel takes that host's rules, or a copy of its old site's
// (章节补全地址 following the host) when the host has none. Refused while an
// update runs, for an address another novel has, for the one it has, and
// for an address that names no http or https site. Never throws.
MoveResult MoveNovel(Library& library, const std::string& name, const std::string& listAddress);

// Moves the site `oldSite` to `newSite` (each a host with the port when it
// is not the scheme's, as SiteNamed reads them): the host of every novel's
// list address and of the site's 章节补全地址 is rewritten, each store
// follows as with MoveNovel, and the rules file takes the new site's name
// (unless the new site has one of its own, which its novels then take).
// Never throws.
MoveResult MoveSite(Library& library, const std::string& oldSite, const std::string& newSite);

}  // namespace pagewick

#endif  // PAGEWICK_LIBRARY_MOVE_NOVEL_H_
