// A fetched page as the engine's text: the site encoding chosen, and the
// page read in it as lossless GBK (base/lossless_gbk.h).
#ifndef PAGEWICK_FETCH_PAGE_TEXT_H_
#define PAGEWICK_FETCH_PAGE_TEXT_H_

#include <string>
#include <string_view>

#include "fetch/charset_sniffer.h"

namespace pagewick {

// How the encoding of a page is chosen. kRules: the site encoding of the
// rules (网站编码); kAuto: SniffCharset of each page.
enum class EncodingChoice { kRules, kUtf8, kGbk, kAuto };

// The encoding a page is read in under `choice`.
SiteEncoding EncodingFor(EncodingChoice choice, bool rulesUtf8, std::string_view contentType,
                         std::string_view page);

// The page as lossless GBK: a GBK page's bytes as they came (a lead byte
// and a digit as their raw pair's code); a UTF-8 page
// read as the window reads it (Utf8ToSystemText), every character the
// window would lose kept as its four-byte code. So LosslessGbkToGbk of the
// result is exactly the window's text of the page. Never fails.
std::string PageToLosslessGbk(std::string_view page, SiteEncoding encoding);

// *page = PageToLosslessGbk(*page, encoding), in the page's own buffer
// when a GBK page has nothing to escape (most have not). Returns whether
// the text holds a code (HasLosslessCode), so that a reader need not look
// again. Never fails.
bool MakePageLosslessGbk(std::string* page, SiteEncoding encoding);

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_PAGE_TEXT_H_
