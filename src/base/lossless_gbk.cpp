#include "base/lossless_gbk.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/gbk.h"
#include "base/text_codec.h"
#include "base/utf8.h"

namespace pagewick {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;
// Code values from here on stand for a raw lead byte and a digit.
constexpr uint32_t kRawPairBase = 0x110000;
constexpr uint32_t kRawPairs = 126 * 10;
// And from here on for a lead byte that ends a text, standing alone.
constexpr uint32_t kLoneLeadBase = kRawPairBase + kRawPairs;
constexpr uint32_t kLoneLeads = 126;
constexpr unsigned kCodeLeadFirst = 0x86;
constexpr unsigned kCodeLeads = 0xFE - kCodeLeadFirst + 1;

bool IsDigit(unsigned char byte) { return byte >= 0x30 && byte <= 0x39; }
bool IsCodeLead(unsigned char byte) { return byte >= kCodeLeadFirst && byte <= 0xFE; }

// The value of the code at b[0..3] (all four bytes there), or -1.
long CodeValue(const unsigned char* b) {
  if (!IsCodeLead(b[0]) || !IsDigit(b[1]) || !IsCodeLead(b[2]) || !IsDigit(b[3])) return -1;
  const long v = ((b[0] - long{kCodeLeadFirst}) * 10 + (b[1] - 0x30)) * (kCodeLeads * 10) +
                 (b[2] - long{kCodeLeadFirst}) * 10 + (b[3] - 0x30);
  return v < static_cast<long>(kLoneLeadBase + kLoneLeads) ? v : -1;
}

void AppendCodeValue(std::string* text, uint32_t v) {
  const uint32_t half = kCodeLeads * 10;
  text->push_back(static_cast<char>(kCodeLeadFirst + v / half / 10));
  text->push_back(static_cast<char>(0x30 + v / half % 10));
  text->push_back(static_cast<char>(kCodeLeadFirst + v % half / 10));
  text->push_back(static_cast<char>(0x30 + v % 10));
}

// The raw pair that the code value `v` (at least kRawPairBase) stands for.
void RawPairOf(long v, unsigned char* pair) {
  const long k = v - static_cast<long>(kRawPairBase);
  pair[0] = static_cast<unsigned char>(0x81 + k / 10);
  pair[1] = static_cast<unsigned char>(0x30 + k % 10);
}

bool IsRawPair(long v) {
  return v >= static_cast<long>(kRawPairBase) && v < static_cast<long>(kLoneLeadBase);
}

// The raw bytes a code value beyond the characters stands for: a pair, or
// a lone lead byte. Returns how many it wrote.
size_t RawBytesOf(long v, unsigned char* bytes) {
  if (IsRawPair(v)) {
    RawPairOf(v, bytes);
    return 2;
  }
  bytes[0] = static_cast<unsigned char>(0x81 + (v - static_cast<long>(kLoneLeadBase)));
  return 1;
}

// The one character that `text` holds, as the converters give a character
// each; kReplacement when it holds anything else.
char32_t OnlyCharacter(std::string_view text) {
  char32_t c = kReplacement;
  if (text.empty() || DecodeUtf8(text, 0, &c) != text.size()) return kReplacement;
  return c;
}

// What code page 936 reads in every one- and two-byte GBK code, filled at
// once on first use: one conversion of all codes, each followed by LF (no
// code holds LF, so it cleanly separates them).
class GbkDecodeTable {
 public:
  GbkDecodeTable() : two_(126 * 256, kReplacement) {
    std::string codes;
    codes.reserve(126 * 191 * 3 + 128 * 2);
    for (unsigned b = 0x80; b <= 0xFF; ++b) {
      codes += static_cast<char>(b);
      codes += '\n';
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        codes += static_cast<char>(lead);
        codes += static_cast<char>(trail);
        codes += '\n';
      }
    }
    const std::string utf8 = GbkToUtf8WithPrivateUse(codes);
    size_t at = 0;
    auto next = [&] {
      size_t end = utf8.find('\n', at);
      if (end == std::string::npos) end = utf8.size();
      const char32_t c = OnlyCharacter(std::string_view(utf8).substr(at, end - at));
      at = end + 1;
      return c;
    };
    for (unsigned b = 0x80; b <= 0xFF; ++b) one_[b - 0x80] = next();
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        two_[(lead - 0x81) * 256 + trail] = next();
      }
    }
  }

  // The character of the single byte b >= 0x80 (0x80 is the euro sign).
  char32_t One(unsigned char b) const { return one_[b - 0x80]; }
  char32_t Two(unsigned char lead, unsigned char trail) const {
    return two_[(lead - 0x81) * 256 + trail];
  }

 private:
  char32_t one_[128];
  std::vector<char32_t> two_;
};

const GbkDecodeTable& Decode() {
  static const GbkDecodeTable table;
  return table;
}

// The window's GBK bytes of every 16-bit character, as Utf16ToGbk gives
// them, filled in blocks of 256 characters on first use: a page pays only
// for the blocks it touches, and characters that GBK lacks (slow to
// convert) are mostly in blocks that Chinese pages never touch.
class WindowGbkTable {
 public:
  size_t Put(uint32_t unit, unsigned char* out, bool* exact) {
    const uint32_t block = unit >> 8;
    if (!ready_[block].load(std::memory_order_acquire)) Fill(block);
    out[0] = bytes_[unit][0];
    out[1] = bytes_[unit][1];
    *exact = exact_[unit] != 0;
    return length_[unit];
  }

 private:
  // Utf16ToGbk converts unit by unit, so one call over the block's units,
  // each followed by LF, gives every unit's bytes at once. LF cannot occur
  // inside a GBK character (trail bytes are 0x40 and above), so it cleanly
  // separates the units; U+000A itself is the one unit that gives LF.
  void Fill(uint32_t block) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ready_[block].load(std::memory_order_relaxed)) return;
    const GbkDecodeTable& decode = Decode();
    std::u16string units;
    for (uint32_t u = block << 8; u < (block + 1) << 8; ++u) {
      units += static_cast<char16_t>(u);
      units += u'\n';
    }
    const std::string gbk = Utf16ToGbk(units);
    size_t at = 0;
    for (uint32_t u = block << 8; u < (block + 1) << 8; ++u) {
      size_t end = gbk.find('\n', at + 1);
      if (end == std::string::npos) end = gbk.size();
      const size_t length = end - at;
      if (length == 1 || length == 2) {
        length_[u] = static_cast<uint8_t>(length);
        bytes_[u][0] = static_cast<unsigned char>(gbk[at]);
        bytes_[u][1] = length == 2 ? static_cast<unsigned char>(gbk[at + 1]) : 0;
      } else {
        length_[u] = 1;
        bytes_[u][0] = '?';
      }
      const unsigned char b0 = bytes_[u][0];
      char32_t back = b0;
      if (length_[u] == 2) {
        back = IsGbkLeadByte(b0) ? decode.Two(b0, bytes_[u][1]) : kReplacement;
      } else if (b0 >= 0x80) {
        back = decode.One(b0);
      }
      exact_[u] = back == u ? 1 : 0;
      at = end + 1;
    }
    ready_[block].store(true, std::memory_order_release);
  }

  std::mutex mutex_;
  std::atomic<bool> ready_[256] = {};
  unsigned char bytes_[65536][2] = {};
  uint8_t length_[65536] = {};
  uint8_t exact_[65536] = {};
};

WindowGbkTable& Window() {
  static const std::unique_ptr<WindowGbkTable> table = std::make_unique<WindowGbkTable>();
  return *table;
}

// Appends what lossless GBK holds for the code point `c`.
void AppendCharacter(std::string* out, char32_t c) {
  if (c <= 0xFFFF && (c < 0xD800 || c > 0xDFFF)) {
    unsigned char bytes[2];
    bool exact = false;
    const size_t n = WindowGbkOf(static_cast<char16_t>(c), bytes, &exact);
    if (exact) {
      out->append(reinterpret_cast<const char*>(bytes), n);
      return;
    }
  }
  AppendLosslessCode(out, c);
}

}  // namespace

size_t WindowGbkOf(char16_t unit, unsigned char* out, bool* exact) {
  return Window().Put(unit, out, exact);
}

void AppendLosslessCode(std::string* text, char32_t codePoint) {
  if (codePoint > kMaxCodePoint) codePoint = kReplacement;
  AppendCodeValue(text, codePoint);
}

long LosslessCodeAt(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return -1;
  const long v = CodeValue(reinterpret_cast<const unsigned char*>(text.data() + at));
  return v <= static_cast<long>(kMaxCodePoint) ? v : -1;
}

namespace {

// The code at text[at..]: its value (a character or a raw pair), or -1.
long AnyCodeAt(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return -1;
  return CodeValue(reinterpret_cast<const unsigned char*>(text.data() + at));
}

// Calls stop(i) for each lead byte b[i] followed by a digit that begins a
// character, in order from `from` (a character boundary) on, characters
// read as GBK bytes (a lead byte takes the next byte, whatever it is; a
// lead byte and a digit make a pair too). Returns the first i for which
// stop(i) is true, or n.
//
// A page holds such a pair rarely, and a run of GBK characters holds no
// digit: so sixteen bytes are looked at together, in the compiler's vector
// types (SSE2 or NEON, or plain code where there is neither), and only
// where a lead byte stands before a digit is the byte looked at alone and
// its boundary found, by counting the run of lead bytes before it back to
// the last boundary known (a byte that is no lead byte ends a character),
// so that no byte is counted twice.
template <class Stop>
size_t FindLeadBeforeDigit(const unsigned char* b, size_t n, size_t from, Stop stop) {
  typedef unsigned char Bytes16 __attribute__((vector_size(16)));
  typedef uint64_t Words2 __attribute__((vector_size(16)));
  size_t boundary = from;  // a character starts here
  auto check = [&](size_t i) {
    if (i < boundary || !IsGbkLeadByte(b[i]) || !IsDigit(b[i + 1])) return false;
    const size_t run = LeadRunStart(b, boundary, i);
    if ((i - run) % 2 != 0) {
      boundary = i + 1;  // b[i] ends a character
      return false;
    }
    boundary = i + 2;
    return stop(i);
  };
  size_t at = from;
  // Each vector holds the bytes at..at+15, and the next one the bytes that
  // follow each of them.
  for (; at + 17 <= n; at += 16) {
    Bytes16 here;
    Bytes16 next;
    std::memcpy(&here, b + at, 16);
    std::memcpy(&next, b + at + 1, 16);
    const Words2 pairs = reinterpret_cast<Words2>(((here > 0x80) & (here < 0xFF)) &
                                                  (static_cast<Bytes16>(next - '0') < 10));
    if ((pairs[0] | pairs[1]) == 0) continue;
    for (size_t i = at; i < at + 16; ++i) {
      if (check(i)) return i;
    }
  }
  for (size_t i = at; i + 1 < n; ++i) {
    if (check(i)) return i;
  }
  return n;
}

// The first raw pair of window bytes from `from` (a character boundary)
// on: a lead byte followed by a digit, beginning a character; n if none.
size_t NextRawPair(const unsigned char* b, size_t n, size_t from) {
  return FindLeadBeforeDigit(b, n, from, [](size_t) { return true; });
}

}  // namespace

std::string WindowBytesToLossless(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t copied = 0;
  for (size_t pair = NextRawPair(b, n, 0); pair < n; pair = NextRawPair(b, n, copied)) {
    out.append(bytes.data() + copied, pair - copied);
    AppendCodeValue(&out, kRawPairBase + (b[pair] - 0x81u) * 10 + (b[pair + 1] - 0x30u));
    copied = pair + 2;
  }
  out.append(bytes.data() + copied, n - copied);
  return out;
}

namespace {

// Walks `text` unit by unit, as its window bytes are made: f(at, size,
// bytes, count) for the unit text[at, at + size) whose window bytes are
// bytes[0, count) (a code, a GBK pair, a lead byte that ends the text, any
// other byte).
template <class F>
void ForEachWindowUnit(std::string_view text, F f) {
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    if (!IsGbkLeadByte(b[i])) {
      f(i, 1, b + i, 1);
      ++i;
      continue;
    }
    const long c = AnyCodeAt(text, i);
    if (c < 0) {
      const size_t size = i + 1 < text.size() ? 2 : 1;
      f(i, size, b + i, size);
      i += 2;
      continue;
    }
    unsigned char bytes[2];
    size_t count = 1;
    if (c > static_cast<long>(kMaxCodePoint)) {
      count = RawBytesOf(c, bytes);
    } else if (c > 0xFFFF) {
      // The window reads a character beyond U+FFFF as "?", and every
      // character that reaches a code here as GBK's bytes for it, "?" if
      // none.
      bytes[0] = '?';
    } else {
      bool exact = false;
      count = WindowGbkOf(static_cast<char16_t>(c), bytes, &exact);
    }
    f(i, 4, bytes, count);
    i += 4;
  }
}

}  // namespace

std::string LosslessGbkToGbk(std::string_view text) {
  // Most text has no code at all: copy it whole.
  if (!HasLosslessCode(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  ForEachWindowUnit(text, [&](size_t, size_t, const unsigned char* bytes, size_t count) {
    out.append(reinterpret_cast<const char*>(bytes), count);
  });
  return out;
}

bool LosslessPartOfWindowPart(std::string_view text, size_t windowBegin, size_t windowSize,
                              size_t* begin, size_t* size) {
  const size_t windowEnd = windowBegin + windowSize;
  size_t window = 0;
  size_t from = std::string_view::npos;
  size_t to = std::string_view::npos;
  ForEachWindowUnit(text, [&](size_t at, size_t, const unsigned char*, size_t count) {
    if (window == windowBegin && from == std::string_view::npos) from = at;
    if (window == windowEnd && to == std::string_view::npos) to = at;
    window += count;
  });
  if (window == windowBegin && from == std::string_view::npos) from = text.size();
  if (window == windowEnd && to == std::string_view::npos) to = text.size();
  if (from == std::string_view::npos || to == std::string_view::npos || to < from) return false;
  *begin = from;
  *size = to - from;
  return true;
}

std::string LosslessGbkToUtf8(std::string_view text) {
  const GbkDecodeTable& decode = Decode();
  std::string out;
  out.reserve(text.size() + text.size() / 2 + 16);
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = b[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (!IsGbkLeadByte(c) || i + 1 == text.size()) {
      AppendUtf8(&out, decode.One(c));
      ++i;
      continue;
    }
    const long code = AnyCodeAt(text, i);
    if (code >= 0 && code <= static_cast<long>(kMaxCodePoint)) {
      AppendUtf8(&out, static_cast<char32_t>(code));
      i += 4;
      continue;
    }
    if (code >= static_cast<long>(kLoneLeadBase)) {
      AppendUtf8(&out, kReplacement);
      i += 4;
      continue;
    }
    if (code >= 0) {
      // A page's own bytes: two raw pairs in a row are a four-byte GB18030
      // character when that code page has one there; a pair alone is a bad
      // lead byte (read afresh from the digit), as a two-byte reading gives.
      unsigned char bytes[4];
      RawPairOf(code, bytes);
      const long next = AnyCodeAt(text, i + 4);
      if (IsRawPair(next)) {
        RawPairOf(next, bytes + 2);
        const char32_t c = OnlyCharacter(
            Gb18030ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes), 4)));
        if (c != kReplacement) {
          AppendUtf8(&out, c);
          i += 8;
          continue;
        }
      }
      AppendUtf8(&out, kReplacement);
      out += static_cast<char>(bytes[1]);
      i += 4;
      continue;
    }
    const char32_t two = decode.Two(c, b[i + 1]);
    if (two == kReplacement) {
      // As a decoder that resynchronises: the lead byte alone is bad, the
      // next byte starts afresh.
      AppendUtf8(&out, kReplacement);
      ++i;
      continue;
    }
    AppendUtf8(&out, two);
    i += 2;
  }
  return out;
}

std::string Utf8ToLosslessGbk(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = kReplacement;
    const size_t length = DecodeUtf8(utf8, i, &c);
    AppendCharacter(&out, length == 0 ? kReplacement : c);
    i += length == 0 ? 1 : length;
  }
  return out;
}

bool EscapeWindowBytes(std::string* bytes) {
  // Most texts have no lead byte before a digit: leave them untouched.
  const auto* b = reinterpret_cast<const unsigned char*>(bytes->data());
  if (NextRawPair(b, bytes->size(), 0) == bytes->size()) return false;
  *bytes = WindowBytesToLossless(*bytes);
  return true;
}

void EscapeRawPairs(std::string* text) {
  const auto* b = reinterpret_cast<const unsigned char*>(text->data());
  const size_t n = text->size();
  // Most texts have none: nothing is copied until the first.
  std::string out;
  size_t copied = 0;
  size_t i = 0;
  while (i + 1 < n) {
    if (!IsGbkLeadByte(b[i])) {
      ++i;
    } else if (AnyCodeAt(*text, i) >= 0) {
      i += 4;
    } else if (!IsDigit(b[i + 1])) {
      i += 2;
    } else {
      out.append(*text, copied, i - copied);
      AppendCodeValue(&out, kRawPairBase + (b[i] - 0x81u) * 10 + (b[i + 1] - 0x30u));
      i += 2;
      copied = i;
    }
  }
  if (copied == 0) return;
  out.append(*text, copied, std::string::npos);
  *text = std::move(out);
}

void SealLoneLeadByte(std::string* text) {
  // Only the run of lead bytes at the end counts: the byte before it is no
  // lead byte, so it ends a unit whatever unit it is in (a digit inside a
  // code is followed by a lead byte and a digit, which the run cannot
  // hold), and the run goes in pairs from there.
  const auto* b = reinterpret_cast<const unsigned char*>(text->data());
  const size_t n = text->size();
  const size_t run = LeadRunStart(b, 0, n);
  if ((n - run) % 2 == 0) return;
  const unsigned char lead = b[n - 1];
  text->pop_back();
  AppendCodeValue(text, kLoneLeadBase + (lead - 0x81u));
}

bool HasLosslessCode(std::string_view text) {
  // Up to the first code, units are read as window bytes are: a lead byte
  // and a digit that begin no code are a pair there too.
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  return FindLeadBeforeDigit(b, n, 0, [&](size_t i) { return AnyCodeAt(text, i) >= 0; }) < n;
}

}  // namespace pagewick
