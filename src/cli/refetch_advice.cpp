/*
 * Builds the advice that ends a remark on stored chapters; the command line is only text here,
 * with the novel's name quoted so that it can be pasted into a shell.
 */
#include "cli/refetch_advice.h"

namespace pagewick {

std::string ShellWord(const std::string& text) {
  // Empty text counts as not plain, so it becomes '' and still stands as a word.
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
  // Nothing can be escaped inside single quotes, so a quote closes them, adds an escaped one and
  // reopens them: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string MovedChaptersText(size_t chapters) {
  return chapters == 1 ? "1 chapter moved to a new address"
                       : std::to_string(chapters) + " chapters moved to new addresses";
}

std::string RefetchCommandText(const UpdateRemark& remark, const std::string& novel) {
  const std::string command = "pagewick-cli refetch " + ShellWord(novel);
  switch (remark.kind) {
    case UpdateRemark::Kind::kStale:
      if (remark.places.empty()) return "";
      // Only the ends are named: places 3, 5 and 9 give 3-9.
      return "; `" + command + " " + std::to_string(remark.places.front()) + "-" +
             std::to_string(remark.places.back()) + "` fetches them again";
    case UpdateRemark::Kind::kLossy: return "; `" + command + "` fetches every character";
    default: return "";
  }
}

}  // namespace pagewick
