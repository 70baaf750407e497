#include "cli/novel_text.h"

#include "base/text_codec.h"
#include "download/chapter.h"
#include "fetch/text_encoding.h"

namespace pagewick {

std::string NovelText::AppendPage(std::string_view page, SiteEncoding encoding,
                                  const SiteRules& rules) {
  const std::string gbk =
      encoding == SiteEncoding::kUtf8 ? Utf8ToSystemText(page) : std::string(page);
  const ChapterText chapter = CutChapter(gbk, rules);
  AppendChapter(&text_, chapter);
  return GbkToUtf8(chapter.title);
}

std::string NovelText::FileBytes() const {
  if (format_ == OutputFormat::kTxt) return text_;
  return WithLfLineEnds(GbkToUtf8(text_));
}

std::string WithLfLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r') {
      out += c;
      continue;
    }
    out += '\n';
    // The other half of a two-byte line end belongs to this one.
    if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r') && text[i + 1] != c) ++i;
  }
  return out;
}

}  // namespace pagewick
