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

// `text` (UTF-8) with every character that would act on a screen rather
// than show made visible, so a text from a site or a name can neither move
// a terminal's cursor nor turn a line around: a C0 control or DEL as
// "\x1B", a C1 control or a bidirectional formatting character (U+061C,
// U+200E, U+200F, U+202A..U+202E, U+2066..U+2069) as "\u202E", a byte that
// starts no character as "\xFF". Never fails.
std::string VisibleText(std::string_view text);

}  // namespace pagewick

#endif  // PAGEWICK_BASE_UTF8_H_
