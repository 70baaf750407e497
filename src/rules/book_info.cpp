#include "rules/book_info.h"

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
  return info;
}

}  // namespace pagewick
