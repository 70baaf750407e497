// What a library novel's chapter store knows of its chapters, for finding
// its site's rules again after a redesign: the text read before is the
// story, so the new pages' markers are placed around it.
#ifndef PAGEWICK_LIBRARY_KNOWN_CHAPTERS_H_
#define PAGEWICK_LIBRARY_KNOWN_CHAPTERS_H_

#include <memory>

#include "download/rule_suggestion.h"
#include "library/library.h"
#include "rules/chapter_cleanup.h"

namespace pagewick {

class ChapterStore;

class KnownChapters {
 public:
  // Opens `novel`'s store when it exists; a store that does not, or that
  // cannot be opened (another run holds it, it is damaged), knows nothing.
  // The store keeps chapters as cut; `cleanup` (the rules the novel's book
  // was made with) takes the site's lines out of them again, so that what
  // is known is the book's text. Never creates a store and never throws.
  KnownChapters(const Novel& novel, const CleanupRules& cleanup);
  ~KnownChapters();
  KnownChapters(const KnownChapters&) = delete;
  KnownChapters& operator=(const KnownChapters&) = delete;

  // Whether the store could be read.
  bool open() const { return store_ != nullptr; }

  // The stored title and body of the chapter of request address
  // `address`, cleaned up; false for one the store lacks, one marked as a
  // site's placeholder and one with an empty body. Valid while this object
  // lives.
  KnownText Text();

 private:
  std::unique_ptr<ChapterStore> store_;
  CleanupRules cleanup_;
};

}  // namespace pagewick

#endif  // PAGEWICK_LIBRARY_KNOWN_CHAPTERS_H_
