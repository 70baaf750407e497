/*
 * Picks the encoding a page is read in, then turns its bytes into lossless GBK by a UTF-8 or a GBK
 * route, either as a new string or in place.
 */
#include "fetch/page_text.h"

#include "base/lossless_gbk.h"
#include "fetch/text_encoding.h"

namespace pagewick {

SiteEncoding EncodingFor(EncodingChoice choice, bool rulesUtf8, std::string_view contentType,
                         std::string_view page) {
  switch (choice) {
    case EncodingChoice::kUtf8: return SiteEncoding::kUtf8;
    case EncodingChoice::kGbk: return SiteEncoding::kGbk;
    case EncodingChoice::kAuto: return SniffCharset(contentType, page).encoding;
    // Leaves the switch so that the rules' flag decides below.
    case EncodingChoice::kRules: break;
  }
  return rulesUtf8 ? SiteEncoding::kUtf8 : SiteEncoding::kGbk;
}

std::string PageToLosslessGbk(std::string_view page, SiteEncoding encoding) {
  return encoding == SiteEncoding::kUtf8 ? Utf8PageToLosslessGbk(page) : WindowBytesToLossless(page);
}

bool MakePageLosslessGbk(std::string* page, SiteEncoding encoding) {
  if (encoding != SiteEncoding::kUtf8) return EscapeWindowBytes(page);
  *page = Utf8PageToLosslessGbk(*page);
  // The conversion returns only text, so the result is searched for codes separately.
  return HasLosslessCode(*page);
}

}  // namespace pagewick
