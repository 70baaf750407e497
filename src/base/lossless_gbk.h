// Lossless GBK: the text form in which the engine keeps a novel's text.
//
// It is the window's GBK text, byte for byte, wherever the window's text can
// hold the page's characters. Every other character (one GBK lacks, one
// beyond U+FFFF, or one the window would write as another) is a four-byte
// code in its place: a lead byte 0x81-0xFE, a digit 0x30-0x39, a lead byte,
// a digit, carrying the character's Unicode code point
//   ((b1 - 0x81) * 10 + (b2 - 0x30)) * 1260 + (b3 - 0x81) * 10 + (b4 - 0x30).
// Such a code reads as two GBK characters to the marker search (a lead byte
// always takes the byte after it), and no GBK marker can match inside it
// (no GBK character has a digit as its second byte), so the window's rules
// cut and clean this text exactly as they cut the window's. From it:
//   - LosslessGbkToGbk gives the window's bytes ("?" where the window has
//     "?"), so the window's novel file is made without fetching again;
//   - LosslessGbkToUtf8 gives every character of the page.
// Bytes that are no GBK character stay as they are, as in the window.
#ifndef PAGEWICK_BASE_LOSSLESS_GBK_H_
#define PAGEWICK_BASE_LOSSLESS_GBK_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace pagewick {

// The window's GBK bytes of the UTF-16 unit `unit` (one or two bytes, "?"
// when GBK lacks it), written at `out` (always two bytes written; the
// second may be scrap). Returns how many count, and sets *exact to whether
// those bytes read back as `unit`. Fast: a table filled on first use, safe
// from several threads.
size_t WindowGbkOf(char16_t unit, unsigned char* out, bool* exact);

// Appends the four-byte code of `codePoint` (at most U+10FFFF).
void AppendLosslessCode(std::string* text, char32_t codePoint);

// When text[at..] begins with a four-byte code, returns its code point;
// else returns -1. `at` must be a character boundary.
long LosslessCodeAt(std::string_view text, size_t at);

// The window's bytes: each four-byte code becomes what the window makes of
// its character (its GBK bytes, or "?"); every other byte stays. Never fails.
std::string LosslessGbkToGbk(std::string_view text);

// UTF-8 with every character kept: GBK codes as code page 936 reads them
// (the unassigned two-byte codes as its private-use characters), four-byte
// codes as their code points, and U+FFFD for a byte that starts no
// character. Never fails.
std::string LosslessGbkToUtf8(std::string_view text);

// UTF-8 text (a setup.ini value, converted text) as lossless GBK: each
// character as the window writes it when that is exact, else as its
// four-byte code. A malformed sequence becomes U+FFFD's code, one per byte.
// Never fails.
std::string Utf8ToLosslessGbk(std::string_view utf8);

// Whether the text holds a four-byte code: the window's text would differ.
bool HasLosslessCode(std::string_view text);

}  // namespace pagewick

#endif  // PAGEWICK_BASE_LOSSLESS_GBK_H_
