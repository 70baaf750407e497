// Chapters a site removed from its list, put back into the book where they
// stood: after the chapter that stood before them, else before the one
// that stood after them, else at their old place.
#ifndef PAGEWICK_RULES_REMOVED_CHAPTERS_H_
#define PAGEWICK_RULES_REMOVED_CHAPTERS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace pagewick {

// Where a chapter that left the list stood. Addresses are lossless GBK,
// "" for none.
struct StoodBetween {
  std::string address;  // its own
  std::string after;    // the chapter before it
  std::string before;   // the chapter after it
  size_t place = 0;     // 1-based, in the list it left
};

// The book's order of `list` (the addresses listed now) and `left`, as
// indexes: i < list.size() for list[i], list.size() + j for left[j]. The
// listed chapters keep their order; each of `left`, taken in the given
// order, goes right after the chapter its `after` names when that one is
// in the order already, else right before the one its `before` names,
// else before the listed chapter at its old place (at the end when the
// list is shorter). One that `list` holds itself, or that an earlier entry
// of `left` names too, is left out. Never fails.
std::vector<size_t> OrderWithLeft(const std::vector<std::string>& list,
                                  const std::vector<StoodBetween>& left);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_REMOVED_CHAPTERS_H_
