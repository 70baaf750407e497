#include "rules/chapter_text_cleaner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/gbk.h"
#include "rules/markers.h"

namespace pagewick {
namespace {

// The bytes that end a line for "." under the ANY newline convention in
// 8-bit mode, where the tag pattern "<.*?>" may not cross them.
bool IsLineEnd(unsigned char c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85; }

// The bytes of a text that are one of up to three, found from left to
// right. A chapter body holds one of them every dozen bytes or so, where
// a call of memchr for each costs more than the search: so the text is
// compared 64 bytes at a time, in the compiler's vector types (SSE2 or
// NEON, or plain code where there is neither), into a mask of 64 bits
// from which each byte found is taken without a branch per byte.
class ByteFinder {
 public:
  ByteFinder(const char* data, size_t size, char a, char b, char c)
      : data_(data), size_(size), a_(a), b_(b), c_(c) {
    Load(0);
  }

  // The first of the bytes at or after `from` (at most the size, and never
  // before the `from` of an earlier call); the size when there is none.
  size_t Next(size_t from) {
    if (from - base_ >= 64) {
      Load(from);
    } else {
      bits_ &= ~uint64_t{0} << (from - base_);
    }
    while (bits_ == 0) {
      if (size_ - base_ <= 64) return size_;
      Load(base_ + 64);
    }
    return base_ + static_cast<size_t>(__builtin_ctzll(bits_));
  }

 private:
  typedef char Chars16 __attribute__((vector_size(16)));

  // One bit for each of 16 bytes, each 0 or all ones, in their order.
  static uint64_t HighBits(Chars16 hits) {
#if defined(__SSE2__)
    return static_cast<uint16_t>(__builtin_ia32_pmovmskb128(hits));
#else
    uint64_t bits = 0;
    for (int half = 0; half < 2; ++half) {
      uint64_t word;
      std::memcpy(&word, reinterpret_cast<const char*>(&hits) + 8 * half, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      word = __builtin_bswap64(word);
#endif
      // Gathers the high bit of byte i into bit 56 + i.
      bits |= (((word & 0x8080808080808080ULL) * 0x0002040810204081ULL) >> 56) << (8 * half);
    }
    return bits;
#endif
  }

  // The mask of data_[at, at + 64), bytes past the end left out.
  void Load(size_t at) {
    base_ = at;
    bits_ = 0;
    if (size_ - at >= 64) {
      for (size_t k = 0; k < 64; k += 16) {
        Chars16 v;
        std::memcpy(&v, data_ + at + k, 16);
        const auto hits = reinterpret_cast<Chars16>((v == a_) | (v == b_) | (v == c_));
        bits_ |= HighBits(hits) << k;
      }
      return;
    }
    for (size_t k = 0; at + k < size_; ++k) {
      const char d = data_[at + k];
      if (d == a_ || d == b_ || d == c_) bits_ |= uint64_t{1} << k;
    }
  }

  const char* data_;
  size_t size_;
  char a_, b_, c_;
  size_t base_ = 0;    // the mask's first byte
  uint64_t bits_ = 0;  // bit k for data_[base_ + k]
};

// The entity that the third stage replaces at data[amp] (an "&" on a
// character boundary, the text ending at `end`): its length in the text
// (0 for none) and its replacement. *reach is set to how many bytes from
// `amp` on the answer rests on (up to the end when it rests on where the
// text ends).
//
// The entity replacements are made one after the other with ReplaceEvery:
// the four that `afterAmp` leaves unmarked, "&amp;", the four it marks. The
// order matters: "&amp;lt;" ends as "<" but "&amp;hellip;" stays
// "&hellip;". One pass gives the same bytes because
// every entity begins with "&", holds no other "&" and ends with ";": no
// two occurrences overlap, and the only replacement that makes a new
// occurrence is the "&" of "&amp;", for one of the last four entities right
// behind it. Every replacement stands where an entity stood on a character
// boundary and is an even run of GBK lead bytes or bytes outside the lead
// set, so it leaves every later byte on the side of a character it was on;
// and none holds a zero byte, so every replacement stops at the same first
// zero byte of the text.
struct EntityMatch {
  size_t length = 0;
  std::string_view replacement;
};

EntityMatch MatchEntity(const char* data, size_t amp, size_t end, size_t* reach) {
  struct Entity {
    std::string_view name;  // behind the "&"
    std::string_view replacement;
    bool afterAmp;  // replaced after "&amp;", so that one may leave it
  };
  static constexpr Entity kEntities[] = {
      {"hellip;", "...", false},
      {"ldquo;", "\xA1\xB0", false},          // “
      {"rdquo;", "\xA1\xB1", false},          // ”
      {"mdash;", "\xA1\xAA\xA1\xAA", false},  // ——
      {"lt;", "<", true},
      {"gt;", ">", true},
      {"quot;", "\"", true},
      {"#183;", "\xA1\xA4", true},  // ·
  };
  // Each comparison rests on the bytes up to the first that differs, or
  // on where the text ends.
  size_t seen = 1;
  auto at = [&](size_t from, std::string_view what) {
    for (size_t k = 0; k < what.size(); ++k) {
      if (from + k == end) {
        seen = end - amp;
        return false;
      }
      if (data[from + k] != what[k]) {
        seen = std::max(seen, from + k + 1 - amp);
        return false;
      }
    }
    seen = std::max(seen, from + what.size() - amp);
    return true;
  };
  // No two names begin alike but "ldquo;" and "lt;", so the first byte
  // picks the one or two to compare.
  auto name_at = [&](size_t from) -> const Entity* {
    for (const Entity& row : kEntities) {
      if (at(from, row.name.substr(0, 1)) && at(from, row.name)) return &row;
    }
    return nullptr;
  };
  EntityMatch match;
  if (const Entity* entity = name_at(amp + 1)) {
    match = {1 + entity->name.size(), entity->replacement};
  } else if (at(amp + 1, "amp;")) {
    match = {5, "&"};
    // The "&" it leaves stands before the rest of the entity.
    const Entity* after = name_at(amp + 5);
    if (after != nullptr && after->afterAmp) {
      match = {5 + after->name.size(), after->replacement};
    }
  }
  *reach = seen;
  return match;
}

// The third stage on text[from, ...): every entity in it replaced, where
// text[0, from) is done and text[from] begins a character.
void ReplaceEntities(std::string* text, size_t from) {
  char* const data = text->data();
  const size_t size = text->size();
  const size_t end = [&] {
    const void* zero = std::memchr(data + from, '\0', size - from);
    return zero == nullptr ? size : static_cast<size_t>(static_cast<const char*>(zero) - data);
  }();
  size_t out = from;       // the text kept so far ends here
  size_t copied = from;    // bytes before this are kept or replaced
  size_t boundary = from;  // a character boundary, never beyond the search
  size_t i = from;
  while (i < end) {
    const void* found = std::memchr(data + i, '&', end - i);
    if (found == nullptr) break;
    const size_t amp = static_cast<size_t>(static_cast<const char*>(found) - data);
    // "&" is the second byte of a pair when the run of lead bytes before
    // it has odd length.
    const size_t run = LeadRunStart(reinterpret_cast<const unsigned char*>(data), boundary, amp);
    boundary = amp + 1;
    i = amp + 1;
    if ((amp - run) % 2 != 0) continue;
    size_t reach;
    const EntityMatch match = MatchEntity(data, amp, end, &reach);
    if (match.length == 0) continue;
    if (out != copied) std::memmove(data + out, data + copied, amp - copied);
    out += amp - copied;
    std::memcpy(data + out, match.replacement.data(), match.replacement.size());
    out += match.replacement.size();
    copied = amp + match.length;
    i = boundary = copied;
  }
  if (out == copied) return;
  std::memmove(data + out, data + copied, size - copied);
  text->resize(out + size - copied);
}

// The three stages in one forward pass over the text's own buffer: every
// occurrence of `marker` (ReplaceEvery's, left to right, on character
// boundaries judged from the byte after the previous one) gives way to the
// line break; then, leftmost first, every "<" up to the first ">" behind it
// on the same line and every "&nbsp;" are removed, as deleting the matches
// of "<.*?>|&nbsp;" one by one from the first stage's text leaves; then
// the entities are replaced in what the second stage leaves.
//
// `marker` is empty (no first stage), or at least two bytes long without a
// zero byte in a text without one (`zeroFree`): the search of the first
// stage then covers the whole text, and the line break is never longer
// than what it replaces, so what is kept moves forward and never passes
// what is still to be read.
//
// The texts between the stages are never made. The first stage's line
// breaks stand where the occurrences do, so an occurrence ends a line for
// a tag as a line end does, and breaks up an "&nbsp;" it begins in.
// Deleting a match and searching on from where it began finds what
// searching on from its end finds (nothing before the search position can
// change a match), so the matches are those of one forward pass over the
// text. A tag is removed only when its "<" and the next ">" stand on one
// line; zero bytes are ordinary there. An entity is replaced where its "&"
// is met, when the bytes it rests on hold no "<", "&" or marker that could
// change them in the second stage's text (and no zero byte stands before
// it): the character boundaries of that text are counted in what is kept,
// which holds it unchanged since the last entity. At the first "&" that
// cannot be judged so, the rest of the third stage is left to
// ReplaceEntities.
//
// Written out rather than given to the regular-expression engine: the
// engine's match limit stops a "<" that stands millions of bytes before its
// line end, and the pass would then end early and leave every later tag in
// the text. A "<" without a ">" on its line also tells that no "<" before
// that line end has one, so the pass stays linear.
void CleanInOnePass(std::string* text, std::string_view marker, bool zeroFree) {
  static constexpr std::string_view kNbsp = "&nbsp;";
  char* const data = text->data();
  const auto* const bytes = reinterpret_cast<const unsigned char*>(data);
  const size_t size = text->size();
  const bool marking = !marker.empty();
  const char first = marking ? marker[0] : '<';
  const bool leadFirst = IsGbkLeadByte(static_cast<unsigned char>(first));
  // A marker that begins inside an "&nbsp;" breaks it.
  const bool breaksNbsp = marking && kNbsp.find(first, 1) != std::string_view::npos;
  size_t out = 0;
  size_t copied = 0;          // bytes before this are kept or removed
  size_t no_close_until = 0;  // a "<" before this has no ">" on its line
  size_t floor = 0;           // a character boundary of the first stage, never beyond `i`
  // The third stage: entities replaced as they come while `entities`, a
  // character boundary of the second stage's text in what is kept, and
  // where ReplaceEntities takes over (npos for nowhere).
  bool entities = zeroFree;
  size_t entityFloor = 0;
  size_t leftFrom = std::string::npos;
  auto keep_up_to = [&](size_t end) {
    if (out != copied && end != copied) std::memmove(data + out, data + copied, end - copied);
    out += end - copied;
    copied = end;
  };
  // Whether the marker's bytes stand at data[at]. The last byte first: a
  // marker that begins with "<" meets one at every tag, and most differ
  // there.
  auto bytes_at = [&](size_t at) {
    return size - at >= marker.size() && data[at + marker.size() - 1] == marker.back() &&
           std::memcmp(data + at, marker.data(), marker.size()) == 0;
  };
  // Whether an occurrence of the marker begins at data[at] (which holds its
  // first byte), judged from *from (a boundary at or before `at`), which
  // moves on to a boundary at or before `at` + 1. Where the marker begins
  // with a byte that is no lead byte, the count of lead bytes before a
  // candidate stops at the one before, so only candidates with the
  // marker's bytes are counted; one that begins with a lead byte moves
  // *from on at every candidate, so no byte of a long run is counted twice.
  auto marker_at = [&](size_t at, size_t* from) {
    if (!leadFirst && !bytes_at(at)) return false;
    const size_t run = LeadRunStart(bytes, *from, at);
    const bool boundary = (at - run) % 2 == 0;
    *from = boundary ? at : at + 1;
    return boundary && (!leadFirst || bytes_at(at));
  };
  auto is_marker = [&](size_t at, size_t* from) {
    return marking && data[at] == first && marker_at(at, from);
  };
  // Whether the second stage meets an "&nbsp;" at data[at]: its bytes, with
  // no occurrence of the marker beginning after its "&".
  auto nbsp_at = [&](size_t at) {
    // Compared whole: a paragraph's indent is mostly a few in a row.
    if (size - at < kNbsp.size() || std::memcmp(data + at, kNbsp.data(), kNbsp.size()) != 0) {
      return false;
    }
    if (!breaksNbsp) return true;
    size_t from = at + 1;  // "&" ends a character
    for (size_t k = at + 1; k < at + kNbsp.size(); ++k) {
      if (is_marker(k, &from)) return false;
    }
    return true;
  };
  ByteFinder finder(data, size, '<', '&', first);
  size_t i = 0;
  while ((i = finder.Next(i)) < size) {
    const char c = data[i];
    if (is_marker(i, &floor)) {
      keep_up_to(i);
      std::memcpy(data + out, kNovelLineBreak, 2);
      out += 2;
      i += marker.size();
      copied = floor = i;
      continue;
    }
    if (c == '<' && i >= no_close_until) {
      size_t j = i + 1;
      size_t from = j;  // "<" ends a character
      while (j < size && bytes[j] != '>' && !IsLineEnd(bytes[j]) && !is_marker(j, &from)) ++j;
      // The marker may begin with ">": its occurrence is then no tag's end.
      if (j < size && bytes[j] == '>' && !is_marker(j, &from)) {
        keep_up_to(i);
        i = j + 1;
        copied = floor = i;
        continue;
      }
      no_close_until = j;
    } else if (c == '&' && nbsp_at(i)) {
      keep_up_to(i);
      // Paragraphs are indented with several in a row.
      do {
        i += kNbsp.size();
        floor = i;
      } while (i < size && !is_marker(i, &floor) && nbsp_at(i));
      copied = i;
      continue;
    } else if (c == '&' && entities) {
      // The "&" stays in the second stage's text, at `out`.
      keep_up_to(i);
      const size_t run = LeadRunStart(bytes, entityFloor, out);
      if ((out - run) % 2 == 0) {
        size_t reach;
        const EntityMatch match = MatchEntity(data, i, size, &reach);
        if (finder.Next(i + 1) < std::min(i + reach, size)) {
          entities = false;
          leftFrom = out;
        } else if (match.length != 0) {
          std::memcpy(data + out, match.replacement.data(), match.replacement.size());
          out += match.replacement.size();
          i += match.length;
          copied = floor = i;
          entityFloor = out;
          continue;
        }
      }
      entityFloor = out + 1;
    } else if (c == '&' && leftFrom == std::string::npos) {
      leftFrom = 0;
    }
    // A byte that is no lead byte ends a character; a lead byte that begins
    // the marker was judged above.
    if (!IsGbkLeadByte(static_cast<unsigned char>(c))) floor = i + 1;
    ++i;
  }
  keep_up_to(size);
  text->resize(out);
  if (leftFrom != std::string::npos) ReplaceEntities(text, leftFrom);
}

}  // namespace

std::string CleanChapterText(std::string text, std::string_view lineBreakMarker) {
  // Every stage works in the body's own buffer: a chapter may be tens of
  // megabytes, and each fresh copy costs its memory and the time to touch
  // it.
  std::string_view marker = lineBreakMarker;
  const bool zeroFree = std::memchr(text.data(), '\0', text.size()) == nullptr;
  if (!marker.empty() &&
      (!zeroFree || marker.size() < 2 || marker.find('\0') != std::string_view::npos)) {
    // A zero byte ends the first stage's searches, and a one-byte marker
    // makes the text longer: that stage goes first on its own.
    ReplaceEveryInPlace(&text, marker, kNovelLineBreak);
    marker = {};
  }
  CleanInOnePass(&text, marker, zeroFree);
  return text;
}

}  // namespace pagewick
