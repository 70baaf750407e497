// The marker primitives on which every site rule rests.
//
// A marker is a literal fragment of a page's HTML source, typed by the user.
// All texts are GBK bytes; positions are 1-based byte positions. The searches
// here compare bytes exactly (no case folding, no decoding), see a text only
// up to its first zero byte, and never report an occurrence that starts on
// the second byte of a double-byte character. Bytes after a zero byte are
// still copied and counted like any other.
//
// None of these functions fails or keeps state; all run in time linear in
// their input. Texts are expected to be shorter than 2 GiB.
#ifndef PAGEWICK_RULES_MARKERS_H_
#define PAGEWICK_RULES_MARKERS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pagewick {

// The line break of collected and shown text: LF, then CR (in this order,
// not CR LF). The novel file holds it as it stands.
inline constexpr char kNovelLineBreak[] = "\x0A\x0D";

// Returns the 1-based byte position of the first occurrence of `marker` in
// `text` that begins on a character boundary, or 0 when there is none.
//
// A byte index is the second byte of a character when the run of GBK lead
// bytes (0x81..0xFE) that ends just before it has odd length, counted from
// the start of `text`. Returns 0 when either argument is empty or begins
// with a zero byte; both are cut at their first zero byte before searching.
int32_t MarkerPos(std::string_view marker, std::string_view text);

// Returns the bytes of `source` between the first occurrence of
// `startMarker` and the next occurrence of `endMarker` after it.
//
// The end marker is looked for only in the rest behind the start marker,
// with character boundaries judged from the first byte of that rest. Returns
// the empty text when the end marker is missing or empty. When the start
// marker is empty the cut begins at the first byte; when a start marker of L
// bytes is missing, the cut begins at byte position L (the first L - 1 bytes
// are skipped) and ends before the first end marker found from there.
std::string TextBetween(std::string_view source, std::string_view startMarker,
                        std::string_view endMarker);

// Where TextBetween cuts: its text is source.substr(begin, size) (both 0
// when it is empty).
struct MarkerCut {
  size_t begin = 0;
  size_t size = 0;
};
MarkerCut TextBetweenCut(std::string_view source, std::string_view startMarker,
                         std::string_view endMarker);

// Whether TextBetween(source, startMarker, endMarker) cuts where the
// markers stand, for the readers that take nothing from a page the rules
// do not fit: kStart when a start marker that is not empty is missing,
// kEnd when the end marker is empty or missing behind the start marker
// (behind the first byte when the start marker is empty), kNone otherwise.
enum class MarkerMiss { kNone, kStart, kEnd };
MarkerMiss FindMarkerPair(std::string_view source, std::string_view startMarker,
                          std::string_view endMarker);

// FindMarkerPair and TextBetweenCut in one search: returns the miss and
// sets *cut to where TextBetween cuts.
MarkerMiss FindMarkerPairCut(std::string_view source, std::string_view startMarker,
                             std::string_view endMarker, MarkerCut* cut);

// Returns `text` with every occurrence of `marker` replaced by `replacement`,
// left to right, without overlaps. The replacement is never searched again;
// each search judges character boundaries from the byte after the previous
// occurrence. An empty marker leaves the text unchanged, and everything from
// the first zero byte of the remaining text on is copied unchanged.
std::string ReplaceEvery(std::string_view text, std::string_view marker,
                         std::string_view replacement);

// *text = ReplaceEvery(*text, marker, replacement), in the text's own buffer
// when the replacement is no longer than the marker (up to its first zero
// byte): a page-sized text then needs no second copy of itself.
void ReplaceEveryInPlace(std::string* text, std::string_view marker,
                         std::string_view replacement);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_MARKERS_H_
