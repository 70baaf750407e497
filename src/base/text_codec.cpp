#include "base/text_codec.h"

#include "base/gbk.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace pagewick {

namespace {

// Owns one iconv conversion descriptor.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert ") + from +
                               " to " + to);
    }
  }
  ~IconvHandle() { iconv_close(cd_); }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Length of the UTF-8 sequence that starts with `lead`, 1 for a byte that
// cannot start one, so that a bad sequence is replaced character by
// character.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Runs `cd` over `input`. Whenever iconv stops at an input sequence it cannot
// convert, appends `replacement` and skips `skip(first byte)` bytes.
template <typename Skip>
std::string ConvertLossy(const IconvHandle& cd, std::string_view input,
                         std::string_view replacement, Skip skip) {
  std::string out;
  out.reserve(input.size() + input.size() / 2 + 16);
  char* in = const_cast<char*>(input.data());
  size_t in_left = input.size();
  char buffer[4096];
  iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
  while (in_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof(buffer);
    size_t rc = iconv(cd.get(), &in, &in_left, &dst, &dst_left);
    out.append(buffer, dst - buffer);
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ: an invalid or unconvertible sequence; EINVAL: one cut off by
    // the end of the input.
    out.append(replacement);
    size_t n = skip(static_cast<unsigned char>(*in));
    if (n > in_left) n = in_left;
    in += n;
    in_left -= n;
  }
  return out;
}

// --- The private-use codes of code page 936 --------------------------------
//
// Code page 936 gives every two-byte code that GBK leaves unassigned a
// private-use character, so that such bytes survive a round trip through
// Unicode: the three user-defined areas in blocks, then the 255 scattered
// holes one after another in code order. glibc's CP936 has none of them (its
// GB18030 agrees on the two-byte codes that it keeps private).

constexpr char32_t kFirstPrivateUse = 0xE000;
constexpr size_t kPrivateUseCount = 2149;  // U+E000 to U+E864

bool IsGbkTrailByte(unsigned char byte) {
  return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

// The holes of GBK, in code order; a range never holds a trail byte 0x7F.
struct CodeRange {
  uint16_t first, last;
};
constexpr CodeRange kHoles[] = {
    {0xA2AB, 0xA2B0}, {0xA2E3, 0xA2E4}, {0xA2EF, 0xA2F0}, {0xA2FD, 0xA2FE},
    {0xA4F4, 0xA4FE}, {0xA5F7, 0xA5FE}, {0xA6B9, 0xA6C0}, {0xA6D9, 0xA6DF},
    {0xA6EC, 0xA6ED}, {0xA6F3, 0xA6F3}, {0xA6F6, 0xA6FE}, {0xA7C2, 0xA7D0},
    {0xA7F2, 0xA7FE}, {0xA896, 0xA8A0}, {0xA8BC, 0xA8BC}, {0xA8BF, 0xA8BF},
    {0xA8C1, 0xA8C4}, {0xA8EA, 0xA8FE}, {0xA958, 0xA958}, {0xA95B, 0xA95B},
    {0xA95D, 0xA95F}, {0xA989, 0xA995}, {0xA997, 0xA9A3}, {0xA9F0, 0xA9FE},
    {0xD7FA, 0xD7FE}, {0xFE50, 0xFE7E}, {0xFE80, 0xFEA0},
};

// The private-use character of a two-byte code, or 0 when GBK assigns the
// code a character of its own (or the bytes are no code).
char32_t PrivateUseFor(unsigned char lead, unsigned char trail) {
  // Most text is hanzi of B0-F7, which has no such code but at D7.
  if (lead < 0xA1 || (lead >= 0xB0 && lead <= 0xF7 && lead != 0xD7)) return 0;
  if (lead == 0xFF || !IsGbkTrailByte(trail)) return 0;
  if (lead >= 0xAA && lead <= 0xAF && trail >= 0xA1) {
    return 0xE000 + (lead - 0xAA) * 94 + (trail - 0xA1);
  }
  if (lead >= 0xF8 && trail >= 0xA1) return 0xE234 + (lead - 0xF8) * 94 + (trail - 0xA1);
  if (lead >= 0xA1 && lead <= 0xA7 && trail <= 0xA0) {
    return 0xE4C6 + (lead - 0xA1) * 96 + (trail - 0x40) - (trail > 0x7F ? 1 : 0);
  }
  const unsigned code = lead << 8 | trail;
  char32_t next = 0xE766;
  for (const CodeRange& range : kHoles) {
    if (code >= range.first && code <= range.last) return next + (code - range.first);
    next += range.last - range.first + 1;
  }
  return 0;
}

// The inverse of PrivateUseFor over U+E000 to U+E864.
const std::array<uint16_t, kPrivateUseCount>& GbkCodesOfPrivateUse() {
  static const std::array<uint16_t, kPrivateUseCount> codes = [] {
    std::array<uint16_t, kPrivateUseCount> table{};
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        const char32_t c = PrivateUseFor(static_cast<unsigned char>(lead),
                                         static_cast<unsigned char>(trail));
        if (c != 0) table[c - kFirstPrivateUse] = static_cast<uint16_t>(lead << 8 | trail);
      }
    }
    return table;
  }();
  return codes;
}

void AppendUtf8(std::string* out, char32_t c) {
  // Only three-byte characters reach here (U+E000 to U+E864).
  *out += static_cast<char>(0xE0 | (c >> 12));
  *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  *out += static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

// Every widget read and log line converts a short text; opening a
// descriptor each time would cost more than the conversion. Each thread keeps
// one per direction, reset before every use.
std::string Utf8ToGbk(std::string_view utf8) {
  static thread_local const IconvHandle cd("CP936", "UTF-8");
  return ConvertLossy(cd, utf8, "?", Utf8SequenceLength);
}

std::string GbkToUtf8(std::string_view gbk) {
  static thread_local const IconvHandle cd("UTF-8", "CP936");
  return ConvertLossy(cd, gbk, "\xEF\xBF\xBD",
                      [](unsigned char) { return size_t{1}; });
}

std::string Utf16ToGbk(std::u16string_view utf16) {
  static thread_local const IconvHandle cd("CP936", "UTF-16LE");
  std::string out;
  out.reserve(utf16.size() * 2);
  std::string run;  // little-endian bytes of the current run of non-surrogates
  auto flush = [&] {
    out += ConvertLossy(cd, run, "?", [](unsigned char) { return size_t{2}; });
    run.clear();
  };
  for (char16_t unit : utf16) {
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      // iconv would join a pair into one character beyond U+FFFF; the tool
      // converts unit by unit, so each half is a character of its own.
      flush();
      out += '?';
      continue;
    }
    run += static_cast<char>(unit & 0xFF);
    run += static_cast<char>(unit >> 8);
  }
  flush();
  return out;
}

std::string GbkToUtf8WithPrivateUse(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 2 + 16);
  // Plain stretches go to iconv whole; they end on character boundaries
  // because the walk steps over each lead byte with its trail byte.
  size_t plain = 0;
  size_t i = 0;
  while (i < gbk.size()) {
    const unsigned char lead = static_cast<unsigned char>(gbk[i]);
    if (!IsGbkLeadByte(lead) || i + 1 == gbk.size() ||
        !IsGbkTrailByte(static_cast<unsigned char>(gbk[i + 1]))) {
      ++i;
      continue;
    }
    const char32_t c = PrivateUseFor(lead, static_cast<unsigned char>(gbk[i + 1]));
    if (c != 0) {
      out += GbkToUtf8(gbk.substr(plain, i - plain));
      AppendUtf8(&out, c);
      plain = i + 2;
    }
    i += 2;
  }
  out += GbkToUtf8(gbk.substr(plain));
  return out;
}

std::string Utf8ToGbkWithPrivateUse(std::string_view utf8) {
  const auto& codes = GbkCodesOfPrivateUse();
  std::string out;
  out.reserve(utf8.size());
  size_t plain = 0;
  for (size_t i = 0; i + 2 < utf8.size(); ++i) {
    // U+E000 to U+E864 are EE 80 80 to EE A1 A4; 0xEE only ever starts a
    // sequence, so a match is a whole character.
    if (static_cast<unsigned char>(utf8[i]) != 0xEE) continue;
    const unsigned char b1 = static_cast<unsigned char>(utf8[i + 1]);
    const unsigned char b2 = static_cast<unsigned char>(utf8[i + 2]);
    if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) continue;
    const char32_t c = 0xE000 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
    if (c - kFirstPrivateUse >= kPrivateUseCount) continue;
    out += Utf8ToGbk(utf8.substr(plain, i - plain));
    const uint16_t code = codes[c - kFirstPrivateUse];
    out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
    plain = i + 3;
    i += 2;
  }
  out += Utf8ToGbk(utf8.substr(plain));
  return out;
}

std::string Utf8ToGb18030(std::string_view utf8) {
  static thread_local const IconvHandle cd("GB18030", "UTF-8");
  return ConvertLossy(cd, utf8, "?", Utf8SequenceLength);
}

std::string Gb18030ToUtf8(std::string_view gb18030) {
  static thread_local const IconvHandle cd("UTF-8", "GB18030");
  return ConvertLossy(cd, gb18030, "\xEF\xBF\xBD", [](unsigned char) { return size_t{1}; });
}

}  // namespace pagewick
