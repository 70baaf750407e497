// The site encoding conversion: UTF-8 pages to the tool's GBK text.
#ifndef PAGEWICK_FETCH_TEXT_ENCODING_H_
#define PAGEWICK_FETCH_TEXT_ENCODING_H_

#include <string>
#include <string_view>

namespace pagewick {

// Decodes `utf8` unit by unit, each unit's length set by its first byte:
//   0x00-0x7F one byte; 0x80-0x9F and 0xC0-0xDF two; 0xA0-0xBF and 0xE0-0xFF
//   three, every byte after the first in 0x80-0xBF (overlong forms,
//   surrogates and stray first bytes are read as they come).
// A first byte 0xF0-0xF4 followed by three bytes 0x80-0xBF is one character
// beyond U+FFFF and becomes "?". Each character then becomes its GBK bytes,
// or "?" when GBK lacks it.
// Policy for bad input: a unit cut off by the end of the text or holding a
// byte outside 0x80-0xBF after its first gives empty text for the whole
// page, which tells the user that the encoding choice is wrong. Never fails.
std::string Utf8ToSystemText(std::string_view utf8);

// The same walk giving lossless GBK (base/lossless_gbk.h): where the window
// writes "?" for a character, or another character, the character's
// four-byte code instead; LosslessGbkToGbk of the result is exactly
// Utf8ToSystemText(utf8). Surrogate units stay "?". Empty text for a
// malformed unit, as above. Never fails.
std::string Utf8PageToLosslessGbk(std::string_view utf8);

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_TEXT_ENCODING_H_
