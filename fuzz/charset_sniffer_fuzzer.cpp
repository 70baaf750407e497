// Fuzz target: the charset sniffing of --encoding auto, and the GB18030
// carrying of the UTF-8 novel file.
//
// Every label found consists of label characters only; a guess from the
// header or the <meta> tag has a label that names UTF-8 or GBK; a guess from
// the content is UTF-8 exactly when the page is well-formed UTF-8. Text that
// is well-formed UTF-8 comes back unchanged through GB18030.
//
// Input: the Content-Type value, then the page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/text_codec.h"
#include "fetch/charset_sniffer.h"
#include "fuzz_input.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool AllLabelChars(const std::string& label) {
  for (char c : label) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.' || c == ':';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pagewick::FuzzInput input(data, size);
  const std::string contentType = input.Field();
  const std::string page = input.Rest();

  const std::string parameter = pagewick::CharsetParameter(contentType);
  const std::string meta = pagewick::MetaCharset(page);
  Check(AllLabelChars(parameter));
  Check(AllLabelChars(meta));

  const pagewick::CharsetGuess guess = pagewick::SniffCharset(contentType, page);
  const bool wellFormed = pagewick::IsWellFormedUtf8(page);
  switch (guess.clue) {
    case pagewick::CharsetClue::kHeader:
      Check(pagewick::EncodingForLabel(parameter) == guess.encoding);
      break;
    case pagewick::CharsetClue::kMeta:
      Check(!pagewick::EncodingForLabel(parameter));
      Check(pagewick::EncodingForLabel(meta) == guess.encoding);
      break;
    case pagewick::CharsetClue::kContent:
      Check(!pagewick::EncodingForLabel(parameter) && !pagewick::EncodingForLabel(meta));
      Check((guess.encoding == pagewick::SiteEncoding::kUtf8) == wellFormed);
      break;
  }
  if (wellFormed) Check(pagewick::Gb18030ToUtf8(pagewick::Utf8ToGb18030(page)) == page);
  return 0;
}
