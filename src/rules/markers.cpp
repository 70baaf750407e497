#include "rules/markers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/gbk.h"

namespace pagewick {
namespace {

constexpr size_t kNotFound = std::string_view::npos;

// The part of `s` that a search sees: the bytes before its first zero byte.
std::string_view SearchedExtent(std::string_view s) {
  if (s.empty()) return s;  // its data() may be null, which memchr forbids
  const void* zero = std::memchr(s.data(), '\0', s.size());
  if (zero == nullptr) return s;
  return s.substr(0, static_cast<const char*>(zero) - s.data());
}

// Whether a[0, n) and b[0, n) are the same bytes. A marker is a few bytes,
// and a candidate that is no occurrence mostly differs in its first ones:
// compared byte by byte, it costs no call.
bool SameBytes(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Index of the first occurrence of `needle` (not empty) in `text` at or
// after `from`; kNotFound if none. A marker often stands on every line of a
// page, and glibc's memmem prepares a table on each call, which then costs
// more than the search; so the search first scans for the needle's first
// byte and compares, and hands the rest to memmem, linear in any text, once
// the comparing costs much more than the scan moves on, or once a few
// dozen first bytes were no occurrence: a marker that stands once, after a
// body with a tag on every line, would otherwise cost a memchr per tag.
size_t FindFrom(std::string_view text, size_t from, std::string_view needle) {
  constexpr size_t kMisses = 24;
  const size_t m = needle.size();
  if (from > text.size() || text.size() - from < m) return kNotFound;
  const char* const base = text.data();
  const char* const last = base + (text.size() - m);  // the last start possible
  const char* p = base + from;
  size_t compared = 0;
  size_t misses = 0;
  while (p <= last) {
    const void* first =
        std::memchr(p, needle[0], static_cast<size_t>(last - p) + 1);
    if (first == nullptr) return kNotFound;
    const char* candidate = static_cast<const char*>(first);
    // The last byte first: a marker that begins with "<" meets one at
    // every tag of a page, and most differ at once there; then the bytes
    // between.
    if (candidate[m - 1] == needle[m - 1] &&
        SameBytes(candidate + 1, needle.data() + 1, m > 2 ? m - 2 : 0)) {
      return static_cast<size_t>(candidate - base);
    }
    compared += m;
    p = candidate + 1;
    if (++misses > kMisses || compared > 4 * static_cast<size_t>(p - (base + from)) + 256) {
      const void* hit = memmem(p, text.size() - static_cast<size_t>(p - base),
                               needle.data(), m);
      return hit == nullptr ? kNotFound
                            : static_cast<size_t>(static_cast<const char*>(hit) - base);
    }
  }
  return kNotFound;
}

// Index of the first occurrence of `marker` in `text` that starts on a
// character boundary, boundaries judged from text[0]; kNotFound if none.
// Both arguments are already cut to their searched extents; `marker` is not
// empty.
//
// A byte outside the lead set always ends a character, and lead-set bytes
// after it pair up; so a candidate is on a boundary exactly when the run of
// lead-set bytes just before it has even length. The run is counted back
// only as far as the last known boundary (just behind the previous
// candidate), so every byte is counted at most once however many candidates
// a long Chinese run holds, and the text between candidates far apart is
// never walked at all.
size_t FindOnBoundary(std::string_view text, std::string_view marker) {
  const char* const base = text.data();
  const size_t size = text.size();
  size_t from = 0;      // where the next candidate may start
  size_t boundary = 0;  // a character boundary, never beyond `from`
  while (from < size && size - from >= marker.size()) {
    const size_t candidate = FindFrom(text, from, marker);
    if (candidate == kNotFound) return kNotFound;
    const size_t run =
        LeadRunStart(reinterpret_cast<const unsigned char*>(base), boundary, candidate);
    if ((candidate - run) % 2 == 0) return candidate;
    // The candidate is the second byte of a pair, so a character starts
    // behind it.
    boundary = candidate + 1;
    from = candidate + 1;
  }
  return kNotFound;
}

// The walk of ReplaceEvery over `text`, left to right: keep(from, size) for
// each stretch that stays and replace() for each occurrence of `marker`,
// whose searched part is `needle` (not empty). Each search judges character
// boundaries from the byte after the previous occurrence.
template <typename Keep, typename Replace>
void WalkOccurrences(std::string_view text, std::string_view marker,
                     std::string_view needle, Keep keep, Replace replace) {
  size_t rest = 0;  // start of the part not yet searched
  // First zero byte at or after `rest`. Found once and again only when an
  // occurrence carries `rest` past it (a marker with a zero byte inside
  // skips its whole length), so the total work stays linear.
  size_t zero = SearchedExtent(text).size();
  while (rest < text.size()) {
    if (zero < rest) zero = rest + SearchedExtent(text.substr(rest)).size();
    const size_t hit = FindOnBoundary(text.substr(rest, zero - rest), needle);
    if (hit == kNotFound) {
      keep(rest, text.size() - rest);
      return;
    }
    keep(rest, hit);
    replace();
    rest += hit + marker.size();
  }
}

// The copy of `n` bytes of `s` from 1-based position `i`, with the clamping
// rules the marker cut relies on: a position before the first byte is taken
// as the first byte without shortening `n`; a negative `n` or a position
// past the end gives nothing.
std::string_view RangeCopy(std::string_view s, int64_t i, int64_t n) {
  const int64_t size = static_cast<int64_t>(s.size());
  if (size == 0) return {};
  if (i < 1) i = 1;
  if (i > size || n < 0) return {};
  if (n > size - i + 1) n = size - i + 1;
  return s.substr(static_cast<size_t>(i - 1), static_cast<size_t>(n));
}

}  // namespace

namespace {

// MarkerPos in a text already cut to its searched extent.
int32_t MarkerPosIn(std::string_view marker, std::string_view haystack) {
  const std::string_view needle = SearchedExtent(marker);
  if (needle.empty() || haystack.empty()) return 0;
  const size_t index = FindOnBoundary(haystack, needle);
  if (index == kNotFound) return 0;
  return static_cast<int32_t>(index + 1);
}

// The search behind TextBetween and FindMarkerPair: p = MarkerPos(start,
// source), k where the rest behind the start marker begins (1-based, as
// RangeCopy takes it), q = MarkerPos(end, that rest). The source's first
// zero byte is looked for once: the rest ends at the same one, unless it
// begins behind it.
struct PairSearch {
  int64_t p = 0;
  int64_t k = 0;
  int64_t q = 0;
};

PairSearch SearchPair(std::string_view source, std::string_view startMarker,
                      std::string_view endMarker) {
  PairSearch search;
  const std::string_view searched = SearchedExtent(source);
  search.p = MarkerPosIn(startMarker, searched);
  search.k = search.p + static_cast<int64_t>(startMarker.size());
  const std::string_view rest = RangeCopy(source, search.k, static_cast<int64_t>(source.size()));
  std::string_view restSearched = rest;
  if (!rest.empty()) {
    const size_t restBegin = static_cast<size_t>(rest.data() - source.data());
    restSearched = restBegin < searched.size() ? rest.substr(0, searched.size() - restBegin)
                                               : SearchedExtent(rest);
  }
  search.q = MarkerPosIn(endMarker, restSearched);
  return search;
}

}  // namespace

int32_t MarkerPos(std::string_view marker, std::string_view text) {
  return MarkerPosIn(marker, SearchedExtent(text));
}

MarkerMiss FindMarkerPairCut(std::string_view source, std::string_view startMarker,
                             std::string_view endMarker, MarkerCut* cut) {
  const PairSearch search = SearchPair(source, startMarker, endMarker);
  const std::string_view part = RangeCopy(source, search.k, search.q - 1);
  *cut = part.empty() ? MarkerCut()
                      : MarkerCut{static_cast<size_t>(part.data() - source.data()), part.size()};
  if (!SearchedExtent(startMarker).empty() && search.p == 0) return MarkerMiss::kStart;
  return search.q == 0 ? MarkerMiss::kEnd : MarkerMiss::kNone;
}

MarkerCut TextBetweenCut(std::string_view source, std::string_view startMarker,
                         std::string_view endMarker) {
  MarkerCut cut;
  FindMarkerPairCut(source, startMarker, endMarker, &cut);
  return cut;
}

std::string TextBetween(std::string_view source, std::string_view startMarker,
                        std::string_view endMarker) {
  const MarkerCut cut = TextBetweenCut(source, startMarker, endMarker);
  return std::string(source.substr(cut.begin, cut.size));
}

MarkerMiss FindMarkerPair(std::string_view source, std::string_view startMarker,
                          std::string_view endMarker) {
  MarkerCut cut;
  return FindMarkerPairCut(source, startMarker, endMarker, &cut);
}

std::string ReplaceEvery(std::string_view text, std::string_view marker,
                         std::string_view replacement) {
  const std::string_view needle = SearchedExtent(marker);
  if (needle.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  WalkOccurrences(
      text, marker, needle,
      [&](size_t from, size_t size) { result.append(text.substr(from, size)); },
      [&] { result.append(replacement); });
  return result;
}

void ReplaceEveryInPlace(std::string* text, std::string_view marker,
                         std::string_view replacement) {
  const std::string_view needle = SearchedExtent(marker);
  if (needle.empty()) return;
  // Only the needle is sure to stand in the text: a marker with a zero byte
  // in it may reach past the end.
  if (replacement.size() > needle.size()) {
    *text = ReplaceEvery(*text, marker, replacement);
    return;
  }
  // What is written never passes what is still to be searched: each
  // occurrence gives way to a replacement no longer than itself.
  char* const data = text->data();
  size_t out = 0;
  WalkOccurrences(
      *text, marker, needle,
      [&](size_t from, size_t size) {
        if (out != from) std::memmove(data + out, data + from, size);
        out += size;
      },
      [&] {
        std::memcpy(data + out, replacement.data(), replacement.size());
        out += replacement.size();
      });
  text->resize(out);
}

}  // namespace pagewick
