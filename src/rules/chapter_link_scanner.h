// Finds the chapter links of a list region, one at a time.
//
// A chapter link is the chapter start marker, then the shortest run of bytes
// on the same line, then the chapter end marker. The markers go into the
// pattern unescaped, so their regular-expression metacharacters keep their
// meaning: "." matches any byte but a line end, "|" splits the whole
// pattern into alternatives, an unbalanced "(" or "[" makes it invalid.
//
// The window cuts a link's address from its match between the literal
// markers. A scan may instead take it from one group of the pattern (an
// address group, [净化] 地址分组): then one pattern can cover links written
// in several forms, such as href="..." and href='...', with the markers
// <a href=["']( and )["'] and the address group 1.
#ifndef PAGEWICK_RULES_CHAPTER_LINK_SCANNER_H_
#define PAGEWICK_RULES_CHAPTER_LINK_SCANNER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "wrap/regex.h"
#include "fetch/pump.h"

namespace pagewick {

class ChapterLinkScanner {
 public:
  // Copies the list region, so later changes to the caller's text do not
  // reach the scan, and builds the pattern startMarker + ".*?" + endMarker.
  // Compiles nothing yet. `pump` is called while a long search runs (see
  // NextMatch); it may be empty. `addressGroup` (1-based; 0 for none) is
  // the group LastAddress takes the address from.
  ChapterLinkScanner(std::string listRegion, std::string_view startMarker,
                     std::string_view endMarker, Pump pump = {}, size_t addressGroup = 0);
  ChapterLinkScanner(const ChapterLinkScanner&) = delete;
  ChapterLinkScanner& operator=(const ChapterLinkScanner&) = delete;

  // Finds the next match, which begins where the previous one ended (the
  // first call searches from the start of the list region), so matches never
  // overlap. Returns true and sets *matched to the whole matched text when
  // one is found; returns false at the end of the list.
  //
  // Compiles the pattern on the first call. Throws Failure with the message
  // "TPerlRegEx.Compile() - Error in regex at offset %d: %s" (PCRE2's
  // 0-based offset and text) when it does not compile, and in the same
  // form, at the pattern's end, with PCRE2's text for a reference to a
  // missing group, when the pattern has fewer groups than the address group.
  //
  // While a search runs, calls the pump about every 50 ms, so the window
  // keeps responding; handlers that the pump runs may make and run scanners
  // of their own, but must not call this scanner (that throws
  // std::logic_error). A search may
  // take at most 5 s of its own time, time in the pump not counted. When
  // that limit or one of PCRE2's limits cuts a search short, throws Failure
  // with PCRE2's text (e.g. "match limit exceeded"), never taking the cut
  // for the end of the list; the scanner then stays where it was. Whatever
  // the pump throws is passed on once the search has stopped.
  bool NextMatch(std::string* matched);
  // The same, and sets *offset to the match's 0-based byte offset in the
  // list region.
  bool NextMatch(std::string* matched, size_t* offset);

  // The address of the last match: `prefix` followed by what the address
  // group captured in it ("" when the group took no part), or without an
  // address group ChapterUrlFor(prefix, match, startMarker, endMarker) with
  // the markers the scanner was made with.
  std::string LastAddress(std::string_view prefix) const;

 private:
  std::string subject_;
  std::string start_, end_;
  std::string pattern_;
  size_t addressGroup_ = 0;
  RegexMatch last_;  // the last match
  std::string captured_;  // what the address group captured in it
  RegexWatch watch_;  // holds the pump
  std::unique_ptr<Regex> regex_;  // made by the first NextMatch
  RegexMatchData scratch_;
  size_t position_ = 0;  // byte offset where the next match may begin
  bool searching_ = false;  // a search of this scanner is under way
};

// Returns the address of one chapter: `prefix` followed by the text between
// the two markers in `matchedText` (TextBetween), joined byte for byte with
// no trimming, escaping or resolution of relative addresses.
std::string ChapterUrlFor(std::string_view prefix, std::string_view matchedText,
                          std::string_view startMarker,
                          std::string_view endMarker);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_CHAPTER_LINK_SCANNER_H_
