// Differential fuzz target: Utf8ToSystemText against a decoder written out
// from the unit table, whose 16-bit characters go through Utf16ToGbk in one
// piece; and the lossless reading of the same page, which must give the
// window's text back exactly and, for well-formed UTF-8, every character.
//
// Input: the page bytes, all of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "fetch/charset_sniffer.h"
#include "fetch/text_encoding.h"
#include "fuzz_input.h"

namespace {

bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// Decodes unit by unit; a character beyond U+FFFF (0xF0..0xF4 and three
// continuation bytes) is marked by the surrogate unit 0xD800, which GBK
// lacks and so becomes "?". Returns false for a cut or broken unit.
bool Decode(std::string_view utf8, std::u16string* units) {
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  size_t i = 0;
  while (i < n) {
    const unsigned first = in[i];
    size_t length = 0;
    if (first <= 0x7F) {
      length = 1;
    } else if (first >= 0xF0 && first <= 0xF4 && i + 3 < n &&
               IsContinuation(in[i + 1]) && IsContinuation(in[i + 2]) &&
               IsContinuation(in[i + 3])) {
      units->push_back(static_cast<char16_t>(0xD800));
      i += 4;
      continue;
    } else if (first <= 0x9F || (first >= 0xC0 && first <= 0xDF)) {
      length = 2;
    } else {
      length = 3;
    }
    if (i + length > n) return false;
    for (size_t k = 1; k < length; ++k) {
      if (!IsContinuation(in[i + k])) return false;
    }
    unsigned value = 0;
    if (length == 1) value = first;
    if (length == 2) value = (first & 0x1F) * 64 + (in[i + 1] & 0x3F);
    if (length == 3) {
      value = (first & 0x0F) * 4096 + (in[i + 1] & 0x3F) * 64 + (in[i + 2] & 0x3F);
    }
    units->push_back(static_cast<char16_t>(value));
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const std::string text = pagewick::Utf8ToSystemText(page);

  std::u16string units;
  const std::string expected =
      Decode(page, &units) ? pagewick::Utf16ToGbk(units) : std::string();
  FUZZ_CHECK(text == expected, "Utf8ToSystemText(\"%s\") = \"%s\", reference \"%s\"",
             pagewick::Escaped(page).c_str(), pagewick::Escaped(text).c_str(),
             pagewick::Escaped(expected).c_str());

  const std::string lossless = pagewick::Utf8PageToLosslessGbk(page);
  const std::string window = pagewick::LosslessGbkToGbk(lossless);
  FUZZ_CHECK(window == text, "LosslessGbkToGbk(lossless \"%s\") = \"%s\", window \"%s\"",
             pagewick::Escaped(page).c_str(), pagewick::Escaped(window).c_str(),
             pagewick::Escaped(text).c_str());
  if (pagewick::IsWellFormedUtf8(page)) {
    const std::string back = pagewick::LosslessGbkToUtf8(lossless);
    FUZZ_CHECK(back == page, "LosslessGbkToUtf8(lossless \"%s\") = \"%s\"",
               pagewick::Escaped(page).c_str(), pagewick::Escaped(back).c_str());
  }
  return 0;
}
