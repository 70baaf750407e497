#include "rules/book_info.h"

#include "base/lossless_gbk.h"
#include "rules/chapter_cleanup.h"
#include "rules/markers.h"
#include "rules/text_blanks.h"
#include "rules/window_reading.h"

namespace pagewick {
namespace {

// TextBetween begins a cut past a missing start marker anyway, which would
// take any text for a book's information.
std::string CutAsIs(std::string_view page, const MarkerPair& markers) {
  if (!markers.enabled() || MarkerPos(markers.start, page) == 0) return "";
  return TextBetween(page, markers.start, markers.end);
}

std::string Cut(std::string_view page, const MarkerPair& markers) {
  const bool coded = HasLosslessCode(page) || HasLosslessCode(markers.start) ||
                     HasLosslessCode(markers.end);
  return ReadTextAsWindow(coded, [&](bool window) {
    return window ? CutAsIs(LosslessGbkToGbk(page), {LosslessGbkToGbk(markers.start),
                                                      LosslessGbkToGbk(markers.end)})
                  : CutAsIs(page, markers);
  });
}

}  // namespace

BookInfo CutBookInfo(std::string_view listPage, const BookRules& rules) {
  BookInfo info;
  info.author = CleanLabel(Cut(listPage, rules.author), rules.cleanup);
  info.description = CleanLabel(Cut(listPage, rules.description), rules.cleanup);
  info.coverAddress = std::string(TrimBlanks(Cut(listPage, rules.cover)));
  info.status = CleanLabel(Cut(listPage, rules.status), rules.cleanup);
  return info;
}

bool StatusSaysFinished(std::string_view status) {
  // UTF-8 finds a character only where it begins, which a search in GBK
  // bytes would not.
  const std::string text = LosslessGbkToUtf8(status);
  for (const std::string_view word : {"完本", "完结"}) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      const std::string_view before = std::string_view(text).substr(0, at);
      if (before.size() < 3 || before.substr(before.size() - 3) != "未") return true;
    }
  }
  return false;
}

}  // namespace pagewick
