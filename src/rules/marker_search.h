// Finding literal markers on pages: the shortest piece of a page's source
// that stands first where it must on every page tried, and the plain text
// of a piece of markup. Pure functions over lossless GBK pages; markers are
// found as MarkerPos finds them (on character boundaries) and never hold a
// line end, so setup.ini can keep them.
#ifndef PAGEWICK_RULES_MARKER_SEARCH_H_
#define PAGEWICK_RULES_MARKER_SEARCH_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pagewick {

// Where a marker must stand on one page: a start marker's first occurrence
// must end within [lo, hi]; an end marker's first occurrence from `from`
// must begin within [lo, hi].
struct MarkerTarget {
  std::string_view page;
  size_t from = 0;
  size_t lo = 0, hi = 0;
};

// The shortest start marker that ends at a position of the first target's
// range and fits every target: tried first at the positions `preferred`
// (in order; those outside the range are skipped), then at the range's end
// and each tag end before it; a marker that begins inside a tag is grown to
// the whole tag when that still fits, else to the attribute or the word it
// begins in. "" when none of at most 160 bytes does.
std::string ShortestStartMarker(const std::vector<MarkerTarget>& targets,
                                const std::vector<size_t>& preferred = {});

// The same for an end marker that begins within the first target's range
// (its first occurrence searched from each target's `from`), grown to the
// end of the tag it ends in, else of the word.
std::string ShortestEndMarker(const std::vector<MarkerTarget>& targets,
                              const std::vector<size_t>& preferred = {});

// `text` without blanks, full-width spaces and "&nbsp;" at its ends.
std::string TrimmedText(std::string_view text);

// The text of some markup: tags taken out, then trimmed as TrimmedText.
std::string PlainText(std::string_view markup);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_MARKER_SEARCH_H_
