// Wraps iconv.
//
// The tool keeps all of its text as GBK bytes (code page 936). These
// conversions are used only at the edges: widget text, file names, and the
// conversion of downloaded UTF-16 characters.
#ifndef PAGEWICK_BASE_TEXT_CODEC_H_
#define PAGEWICK_BASE_TEXT_CODEC_H_

#include <string>
#include <string_view>

namespace pagewick {

// UTF-8 to GBK. A character that GBK lacks, and a malformed UTF-8
// sequence, each become one "?". Never fails.
std::string Utf8ToGbk(std::string_view utf8);

// GBK to UTF-8. A byte that does not start a valid GBK character becomes
// U+FFFD and the conversion goes on with the next byte, so nothing is
// dropped silently. Zero bytes pass through. Never fails.
std::string GbkToUtf8(std::string_view gbk);

// UTF-16 code units to GBK, unit by unit: each unit gives one or two bytes,
// or "?" when GBK lacks the character. Every surrogate unit, paired or not,
// is a character GBK lacks. U+0000 gives a zero byte. Never fails.
std::string Utf16ToGbk(std::u16string_view utf16);

// GBK to UTF-8 as code page 936 reads it: like GbkToUtf8, except that the
// 2,149 two-byte codes GBK leaves unassigned (the user-defined areas
// AAA1-AFFE, F8A1-FEFE and A140-A7A0, and the scattered holes such as A2AB)
// become the private-use characters U+E000 to U+E864 instead of U+FFFD.
// Never fails.
std::string GbkToUtf8WithPrivateUse(std::string_view gbk);

// The inverse edge: like Utf8ToGbk, except that U+E000 to U+E864 become
// their two-byte codes again, so that any valid GBK text survives a round
// trip through both. Never fails.
std::string Utf8ToGbkWithPrivateUse(std::string_view utf8);
// UTF-8 to GB18030, which encodes every Unicode character: GBK's two-byte
// codes where GBK has the character, four-byte codes (lead byte, digit,
// lead byte, digit) for the rest. A malformed UTF-8 sequence becomes one
// "?". Never fails.
std::string Utf8ToGb18030(std::string_view utf8);

// GB18030 to UTF-8. A byte that does not start a valid GB18030 character
// becomes U+FFFD and the conversion goes on with the next byte. Never fails.
std::string Gb18030ToUtf8(std::string_view gb18030);

}  // namespace pagewick

#endif  // PAGEWICK_BASE_TEXT_CODEC_H_
