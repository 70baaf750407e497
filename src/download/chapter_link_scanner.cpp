/*
 * Finds the chapter links of a list region one at a time with a pattern built from two markers,
 * and makes a page address from each match. The search position is kept between calls, so
 * NextMatch walks the region from front to back.
 */
#include "download/chapter_link_scanner.h"

#include <cstdio>
#include <utility>

#include "base/failure.h"
#include "rules/markers.h"

namespace pagewick {

ChapterLinkScanner::ChapterLinkScanner(std::string listRegion,
                                       std::string_view startMarker,
                                       std::string_view endMarker, Pump pump)
    : subject_(std::move(listRegion)), pump_(std::move(pump)) {
  // The 3 is the length of ".*?". The markers go in unescaped, so pattern characters in them act
  // as such.
  pattern_.reserve(startMarker.size() + 3 + endMarker.size());
  pattern_.append(startMarker);
  pattern_.append(".*?");
  pattern_.append(endMarker);
}

bool ChapterLinkScanner::NextMatch(std::string* matched) {
  // Compiled on the first call, so a bad pattern raises here and not in the constructor.
  if (regex_ == nullptr) {
    auto regex = std::make_unique<Regex>(pattern_);
    if (!regex->ok()) {
      // PCRE2's error texts are short ASCII sentences.
      char message[512];
      std::snprintf(message, sizeof message,
                    "TPerlRegEx.Compile() - Error in regex at offset %d: %s",
                    static_cast<int>(regex->error_offset()),
                    regex->error_text().c_str());
      throw Failure(message);
    }
    regex_ = std::move(regex);
  }
  RegexMatch match;
  if (!regex_->Search(subject_, position_, &scratch_, &match)) return false;
  // The engine refuses empty matches; stepping past one anyway keeps a
  // pattern that escapes that rule (e.g. through \K) from looping.
  position_ = match.end > match.start ? match.end : match.start + 1;
  // The length is guarded because \K can put the start past the end, and the difference would wrap
  // to a huge count.
  matched->assign(subject_, match.start,
                  match.end > match.start ? match.end - match.start : 0);
  return true;
}

std::string ChapterUrlFor(std::string_view prefix, std::string_view matchedText,
                          std::string_view startMarker,
                          std::string_view endMarker) {
  std::string url(prefix);
  url.append(TextBetween(matchedText, startMarker, endMarker));
  return url;
}

}  // namespace pagewick
