/*
 * Decodes, encodes and displays UTF-8 one code point at a time, keeping no state between calls.
 * VisibleText handles ASCII itself and passes other bytes to DecodeUtf8; a length of 0 makes it
 * escape one byte and retry at the next.
 */
#include "base/utf8.h"

namespace pagewick {

size_t DecodeUtf8(std::string_view text, size_t at, char32_t* code) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char c = byte(at);
  if (c < 0x80) {
    *code = c;
    return 1;
  }
  size_t length = 0;
  // The second byte's range narrows where a wider one would be overlong, a
  // surrogate or past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    *code = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    *code = c & 0x0Fu;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    *code = c & 0x07u;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    // 80 to BF only continue a sequence, C0 and C1 could only start overlong forms, and F5 to FF
    // lie past U+10FFFF.
    return 0;
  }
  // The length test must come first, since it keeps the reads after it inside the text. On a
  // return of 0, *code may already hold the lead byte's bits.
  if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) return 0;
  // Each step adds six bits: E4 B8 AD goes 0x4, 0x138, 0x4E2D. The second byte has already passed
  // its narrower range.
  for (size_t i = 1; i < length; ++i) {
    if (i > 1 && (byte(at + i) < 0x80 || byte(at + i) > 0xBF)) return 0;
    *code = (*code << 6) | (byte(at + i) & 0x3Fu);
  }
  return length;
}

void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    *out += static_cast<char>(c);
  } else if (c < 0x800) {
    *out += static_cast<char>(0xC0 | (c >> 6));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out += static_cast<char>(0xE0 | (c >> 12));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (c >> 18));
    *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

bool IsBidiFormat(char32_t code) {
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string VisibleText(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        shown += "\\x";
        shown += kHex[byte >> 4];
        shown += kHex[byte & 15];
      } else {
        shown += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    char32_t code = 0;
    const size_t length = DecodeUtf8(text, at, &code);
    if (length == 0) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
      // Only one byte is passed over, so a character after a cut-off sequence still shows: E4 41
      // gives "\xE4A".
      ++at;
      continue;
    }
    if ((code >= 0x80 && code <= 0x9F) || IsBidiFormat(code)) {
      shown += "\\u";
      // Four digits are enough, as no code escaped here exceeds U+2069.
      for (int shift = 12; shift >= 0; shift -= 4) shown += kHex[(code >> shift) & 15];
    } else {
      shown.append(text.substr(at, length));
    }
    at += length;
  }
  return shown;
}

}  // namespace pagewick
