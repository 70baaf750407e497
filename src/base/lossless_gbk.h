// Lossless GBK: the text form in which the engine keeps a novel's text.
//
// It is the window's GBK text, byte for byte, wherever the window's text
// holds the page's own character. Two things stand in a four-byte code
// instead: a character the window cannot hold as it is (one GBK lacks, one
// beyond U+FFFF, one the window writes as another), and a raw lead byte
// followed by a digit (a GBK page's own bytes that would read as a code).
// A code is a lead byte 0x86-0xFE, a digit, a lead byte 0x86-0xFE, a digit,
// carrying the value
//   ((b1 - 0x86) * 10 + (b2 - 0x30)) * 1210 + (b3 - 0x86) * 10 + (b4 - 0x30):
// a code point up to U+10FFFF, 0x110000 + (lead - 0x81) * 10 + digit for a
// raw pair, or 0x1104EC + (lead - 0x81) for a lone lead byte that ends a
// text (SealLoneLeadByte), so that a text joined after it reads on as the
// window's bytes do. No code byte is a line end (0x85 is never one), and at a
// character boundary a lead byte and a digit always begin a code.
//
// The rules never judge this text by its codes: each rule reads the
// window's bytes (LosslessGbkToGbk) and what it gives is kept with the real
// characters only where the same rule on this text gives those very bytes
// (rules/window_reading.h). From it:
//   - LosslessGbkToGbk gives the window's bytes ("?" where the window has
//     "?", a page's raw pair as it came), so the window's novel file is
//     made without fetching again;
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

// When text[at..] begins with the four-byte code of a character, returns its
// code point; else (a raw pair's code too) returns -1. `at` must be a
// character boundary.
long LosslessCodeAt(std::string_view text, size_t at);

// The window's bytes: each character's code becomes what the window makes
// of its character (its GBK bytes, or "?"), each raw pair's code the two
// bytes it stands for; every other byte stays. Never fails.
std::string LosslessGbkToGbk(std::string_view text);

// The part of `text` whose window bytes are exactly
// LosslessGbkToGbk(text).substr(windowBegin, windowSize): each unit of the
// text stands for its window bytes (a character's code for "?" or its GBK
// pair, a raw pair's code for its two bytes, every other byte for itself),
// so a cut made on the window's bytes keeps the real characters in it.
// Sets *begin and *size and returns true when both ends of the window's
// part fall between units; returns false when one falls inside a unit's
// window bytes (the second byte of a pair) or past the end.
bool LosslessPartOfWindowPart(std::string_view text, size_t windowBegin, size_t windowSize,
                              size_t* begin, size_t* size);

// UTF-8 with every character kept: GBK codes as code page 936 reads them
// (the unassigned two-byte codes as its private-use characters), four-byte
// codes as their code points, two raw pairs in a row as the GB18030
// four-byte character they spell, and U+FFFD for a byte that starts no
// character (a lead byte before a byte that is no trail byte, a raw pair's
// lead byte among them). Never fails.
std::string LosslessGbkToUtf8(std::string_view text);

// UTF-8 text (a setup.ini value, converted text) as lossless GBK: each
// character as the window writes it when that is exact, else as its
// four-byte code. A malformed sequence becomes U+FFFD's code, one per byte.
// Never fails.
std::string Utf8ToLosslessGbk(std::string_view utf8);

// Window bytes (a GBK page, a GBK setting, the window's result of a rule)
// as lossless GBK: each lead byte followed by a digit at a character
// boundary becomes its raw pair's code, every other byte stays. So
// LosslessGbkToGbk gives `bytes` back exactly. Never fails.
std::string WindowBytesToLossless(std::string_view bytes);

// *bytes = WindowBytesToLossless(*bytes), without a copy when nothing is
// to escape. Returns whether anything was: exactly when the text now holds
// a code (HasLosslessCode).
bool EscapeWindowBytes(std::string* bytes);

// Escapes each lead byte followed by a digit that is no code (a rule that
// deletes bytes, as tag removal does, can join them), keeping every code:
// so the raw pairs read as the window's bytes do. Never fails.
void EscapeRawPairs(std::string* text);

// When `text` ends in a lead byte that stands alone (nothing after it to
// take), puts its code in its place: the texts joined after it then read
// as their own bytes, as the window's joined bytes do. The window's bytes
// of the text stay the same; the UTF-8 reading shows U+FFFD, as before.
void SealLoneLeadByte(std::string* text);

// Whether the text holds a four-byte code: a rule could read it otherwise
// than the window's bytes.
bool HasLosslessCode(std::string_view text);

}  // namespace pagewick

#endif  // PAGEWICK_BASE_LOSSLESS_GBK_H_
