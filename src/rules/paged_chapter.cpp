#include "rules/paged_chapter.h"

#include "rules/chapter_text_cleaner.h"
#include "rules/markers.h"

namespace pagewick {

std::string JoinedChapterBody(const std::vector<std::string>& pages,
                              std::string_view bodyStart, std::string_view bodyEnd,
                              std::string_view lineBreakMarker) {
  // Cleaning page by page keeps every page's text exactly as a one-page
  // chapter would give it, and lets stored pages be cut again one by one.
  std::string body;
  for (const std::string& page : pages) {
    body += CleanChapterText(TextBetween(page, bodyStart, bodyEnd), lineBreakMarker);
  }
  return body;
}

}  // namespace pagewick
