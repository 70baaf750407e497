#include "cli/refetch_advice.h"

namespace pagewick {

std::string ShellWord(const std::string& text) {
  bool plain = !text.empty();
  for (unsigned char c : text) {
    // Bytes of UTF-8 sequences are letters to a shell.
    const bool safe = c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '/' ||
                      c == ',' || c == ':' || c == '+' || c == '=' || c == '@';
    plain = plain && safe;
  }
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string MovedChaptersText(size_t chapters) {
  return chapters == 1 ? "1 chapter moved to a new address"
                       : std::to_string(chapters) + " chapters moved to new addresses";
}

std::string RefetchAdviceText(const RefetchAdvice& advice, const std::string& novel) {
  const std::string command = "pagewick-cli refetch " + ShellWord(novel);
  if (advice.reason == RefetchReason::kGbkOnly) {
    return std::to_string(advice.chapters) +
           " chapters were stored by an earlier Pagewick in GBK only, so characters GBK lacks "
           "show as \"?\" in them; " +
           (novel.empty() ? "run again with --fresh to fetch every character"
                          : "`" + command + "` fetches every character");
  }
  const size_t first = advice.places.empty() ? 1 : advice.places.front();
  const size_t last = advice.places.empty() ? advice.listed : advice.places.back();
  std::string text = "the rules that shape the text changed since " +
                     std::to_string(advice.chapters) +
                     " of the stored chapters were fetched, and their pages were not kept";
  if (novel.empty()) {
    return text + " (--keep-pages): chapters " + PlaceRanges(advice.places) +
           " still have the old text; run again with --fresh to fetch every chapter again, or "
           "--refresh " + std::to_string(advice.listed + 1 - first) +
           " to fetch the chapters from " + std::to_string(first) + " on";
  }
  return text + ": chapters " + PlaceRanges(advice.places) + " still have the old text; `" +
         command + " " + std::to_string(first) + "-" + std::to_string(last) +
         "` fetches them again";
}

}  // namespace pagewick
