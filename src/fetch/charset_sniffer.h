// Tells whether a page is UTF-8 or GBK when the user lets the program
// decide (--encoding auto).
//
// Bad-input policy: every function reads any bytes without failing; a label
// or a page it cannot judge gives "no answer" and the next clue decides.
#ifndef PAGEWICK_FETCH_CHARSET_SNIFFER_H_
#define PAGEWICK_FETCH_CHARSET_SNIFFER_H_

#include <optional>
#include <string>
#include <string_view>

namespace pagewick {

enum class SiteEncoding { kUtf8, kGbk };

// Where a guess came from.
enum class CharsetClue { kHeader, kMeta, kContent };

struct CharsetGuess {
  SiteEncoding encoding;
  CharsetClue clue;
};

// "utf-8"/"utf8" give kUtf8; "gbk", "gb2312", "gb18030", "x-gbk", "cp936",
// "windows-936", "euc-cn" give kGbk (ASCII case ignored, blanks and quotes
// around it dropped); any other label gives no answer.
std::optional<SiteEncoding> EncodingForLabel(std::string_view label);

// The charset parameter of a Content-Type value ("text/html; charset=GBK"
// gives "GBK"), "" when there is none.
std::string CharsetParameter(std::string_view contentType);

// The charset of the first <meta> tag that names one in the first 64 KiB
// of `page`: <meta charset="..."> or <meta http-equiv=... content="...;
// charset=...">. "" when there is none.
std::string MetaCharset(std::string_view page);

// True when `text` is well-formed UTF-8 (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool IsWellFormedUtf8(std::string_view text);

// The response's charset, else the <meta> charset, else UTF-8 when the page
// is well-formed UTF-8 and GBK when it is not.
CharsetGuess SniffCharset(std::string_view contentType, std::string_view page);

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_CHARSET_SNIFFER_H_
