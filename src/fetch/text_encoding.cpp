#include "fetch/text_encoding.h"

#include <cstddef>

#include "base/text_codec.h"

namespace pagewick {

namespace {

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

}  // namespace

std::string Utf8ToSystemText(std::string_view utf8) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t size = utf8.size();
  std::u16string units;
  units.reserve(size);
  size_t i = 0;
  while (i < size) {
    const unsigned char first = bytes[i];
    if (first < 0x80) {
      units += static_cast<char16_t>(first);
      ++i;
    } else if (first >= 0xF0 && first <= 0xF4 && i + 3 < size &&
               IsContinuation(bytes[i + 1]) && IsContinuation(bytes[i + 2]) &&
               IsContinuation(bytes[i + 3])) {
      // A character beyond U+FFFF: GBK has none of them.
      units += u'?';
      i += 4;
    } else if (first <= 0x9F || (first >= 0xC0 && first <= 0xDF)) {
      if (i + 1 >= size || !IsContinuation(bytes[i + 1])) return std::string();
      units += static_cast<char16_t>((first & 0x1F) << 6 | (bytes[i + 1] & 0x3F));
      i += 2;
    } else {
      if (i + 2 >= size || !IsContinuation(bytes[i + 1]) ||
          !IsContinuation(bytes[i + 2])) {
        return std::string();
      }
      units += static_cast<char16_t>((first & 0x0F) << 12 |
                                     (bytes[i + 1] & 0x3F) << 6 |
                                     (bytes[i + 2] & 0x3F));
      i += 3;
    }
  }
  return Utf16ToGbk(units);
}

}  // namespace pagewick
