#include "fetch/text_encoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/lossless_gbk.h"

namespace pagewick {

namespace {

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// The window's walk over a UTF-8 page, unit by unit; `lossless` keeps, as
// four-byte codes, the characters that the window writes as "?" or as
// another character. Empty text for a malformed unit, as the window reads it.
std::string ReadUtf8Page(std::string_view utf8, bool lossless) {
  if (utf8.empty()) return std::string();
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t size = utf8.size();
  // Every unit gives at most as many bytes as it takes, but a four-byte
  // code may stand for a unit of two.
  std::string text(lossless ? 2 * size : size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(text.data());
  size_t written = 0;
  auto code = [&](char32_t c) {
    std::string bytes;
    bytes.reserve(4);
    AppendLosslessCode(&bytes, c);
    std::copy(bytes.begin(), bytes.end(), out + written);
    written += bytes.size();
  };
  // A unit of two or three bytes gives at most two, so the scrap byte of
  // WindowGbkOf always lands inside `text`.
  auto put = [&](uint32_t unit) {
    bool exact = false;
    const size_t n = WindowGbkOf(static_cast<char16_t>(unit), out + written, &exact);
    // Surrogates are no characters: the window's "?" is all they can give.
    if (lossless && !exact && (unit < 0xD800 || unit > 0xDFFF)) {
      code(unit);
    } else {
      written += n;
    }
  };
  size_t i = 0;
  while (i < size) {
    const unsigned char first = in[i];
    if (first < 0x80) {
      out[written++] = first;
      ++i;
    } else if (first >= 0xF0 && first <= 0xF4 && i + 3 < size &&
               IsContinuation(in[i + 1]) && IsContinuation(in[i + 2]) &&
               IsContinuation(in[i + 3])) {
      // A character beyond U+FFFF: GBK has none of them.
      const char32_t c = (first & 0x07u) << 18 | (in[i + 1] & 0x3Fu) << 12 |
                         (in[i + 2] & 0x3Fu) << 6 | (in[i + 3] & 0x3Fu);
      if (lossless && c >= 0x10000 && c <= 0x10FFFF) {
        code(c);
      } else {
        out[written++] = '?';
      }
      i += 4;
    } else if (first <= 0x9F || (first >= 0xC0 && first <= 0xDF)) {
      if (i + 1 >= size || !IsContinuation(in[i + 1])) return std::string();
      put((first & 0x1Fu) << 6 | (in[i + 1] & 0x3Fu));
      i += 2;
    } else {
      if (i + 2 >= size || !IsContinuation(in[i + 1]) ||
          !IsContinuation(in[i + 2])) {
        return std::string();
      }
      put((first & 0x0Fu) << 12 | (in[i + 1] & 0x3Fu) << 6 | (in[i + 2] & 0x3Fu));
      i += 3;
    }
  }
  text.resize(written);
  return text;
}

}  // namespace

std::string Utf8ToSystemText(std::string_view utf8) { return ReadUtf8Page(utf8, false); }

std::string Utf8PageToLosslessGbk(std::string_view utf8) { return ReadUtf8Page(utf8, true); }

}  // namespace pagewick
