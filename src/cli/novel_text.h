// The collected text of a download in the form the chosen file needs.
#ifndef PAGEWICK_CLI_NOVEL_TEXT_H_
#define PAGEWICK_CLI_NOVEL_TEXT_H_

#include <string>
#include <string_view>

#include "cli/cli_options.h"
#include "rules/chapter.h"
#include "fetch/charset_sniffer.h"
#include "settings/site_rules.h"

namespace pagewick {

// The page (as it came from the site, read in `encoding`) as the text the
// rules work on for `format`: GBK for txt and epub (for a UTF-8 page exactly
// what the window makes of it), GB18030 for txt-utf8 (see novel_text.cpp).
std::string PageText(std::string_view page, SiteEncoding encoding, OutputFormat format);

// The name of the text form of `format`: "gbk" or "gb18030".
const char* TextFormName(OutputFormat format);

// Text of the form of `format` (see PageText) shown as UTF-8.
std::string TextToUtf8(std::string_view text, OutputFormat format);

// The file bytes of a novel text (title, LF CR, body per chapter) of the
// form of `format`, for txt and txt-utf8 as TakeFileBytes() describes.
std::string FileBytesOf(std::string text, OutputFormat format);

class NovelText {
 public:
  explicit NovelText(OutputFormat format) : format_(format) {}

  // Cuts title and body out of `page` (as it came from the site, read in
  // `encoding`) with `rules` and appends them as the window does. Returns
  // the title in UTF-8.
  std::string AppendPage(std::string_view page, SiteEncoding encoding, const SiteRules& rules);

  // The bytes of the file, taken out of this object (which is empty
  // afterwards), so the text is never held twice:
  //  txt:      the GBK text, byte for byte the window's novel file;
  //  txt-utf8: the same text in UTF-8 with every line end (LF CR, CR LF, LF
  //            or CR alone) written as one LF, keeping every character of a
  //            UTF-8 site that GBK lacks (where the txt file has "?").
  std::string TakeFileBytes();

 private:
  OutputFormat format_;
  std::string text_;  // GBK for txt, GB18030 for txt-utf8; LF CR line breaks
};

// `text` with every LF CR, CR LF, lone LF and lone CR as one LF.
std::string WithLfLineEnds(std::string_view text);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_NOVEL_TEXT_H_
