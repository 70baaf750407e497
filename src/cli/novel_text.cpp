#include "cli/novel_text.h"

#include "base/text_codec.h"
#include "rules/chapter.h"
#include "fetch/text_encoding.h"

namespace pagewick {

namespace {

// The page as GB18030 text for the UTF-8 file. GB18030 agrees with GBK on
// every two-byte code GBK has and keeps the rule the marker search relies
// on (a second byte never starts a character), so the rules' GBK markers
// and the cleaning's GBK replacements work on it unchanged; its four-byte
// codes carry what GBK lacks.
std::string PageToGb18030(std::string_view page, SiteEncoding encoding) {
  if (encoding == SiteEncoding::kUtf8) {
    // A page the window would read differently (or empty) is read as the
    // window reads it, so both files hold the same text.
    if (IsWellFormedUtf8(page)) return Utf8ToGb18030(page);
    return Utf8ToGb18030(GbkToUtf8(Utf8ToSystemText(page)));
  }
  // Through Unicode because the one byte 0x80 (the euro sign of code page
  // 936) is no GB18030 character.
  return Utf8ToGb18030(GbkToUtf8(page));
}

}  // namespace

std::string PageText(std::string_view page, SiteEncoding encoding, OutputFormat format) {
  if (format == OutputFormat::kTxtUtf8) return PageToGb18030(page, encoding);
  return encoding == SiteEncoding::kUtf8 ? Utf8ToSystemText(page) : std::string(page);
}

const char* TextFormName(OutputFormat format) {
  return format == OutputFormat::kTxtUtf8 ? "gb18030" : "gbk";
}

std::string TextToUtf8(std::string_view text, OutputFormat format) {
  return format == OutputFormat::kTxtUtf8 ? Gb18030ToUtf8(text) : GbkToUtf8(text);
}

std::string FileBytesOf(std::string text, OutputFormat format) {
  if (format != OutputFormat::kTxtUtf8) return text;
  return WithLfLineEnds(Gb18030ToUtf8(text));
}

std::string NovelText::AppendPage(std::string_view page, SiteEncoding encoding,
                                  const SiteRules& rules) {
  const ChapterText chapter = CutChapter(PageText(page, encoding, format_), rules);
  AppendChapter(&text_, chapter);
  return TextToUtf8(chapter.title, format_);
}

std::string NovelText::TakeFileBytes() {
  std::string text = std::move(text_);
  text_.clear();
  return FileBytesOf(std::move(text), format_);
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
