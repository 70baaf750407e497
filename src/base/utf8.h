// The rules of well-formed UTF-8 (RFC 3629), once for every layer.
#ifndef PAGEWICK_BASE_UTF8_H_
#define PAGEWICK_BASE_UTF8_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace pagewick {

// The length of the well-formed UTF-8 sequence at text[at] (no overlong
// forms, no surrogates, nothing past U+10FFFF), with its code point in
// *code; 0 when none starts there. `at` must be inside `text`.
size_t DecodeUtf8(std::string_view text, size_t at, char32_t* code);

// Appends the UTF-8 bytes of `code` (at most U+10FFFF).
void AppendUtf8(std::string* out, char32_t code);

}  // namespace pagewick

#endif  // PAGEWICK_BASE_UTF8_H_
