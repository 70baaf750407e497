/*
 * Turns the rules that shape chapter text into key=value lines and reads such text back. Addresses
 * of chapters with older text can be appended, one line each, and splitting takes them off again.
 * Values and addresses pass through OneLine first, so a line feed always ends an entry; key lookup
 * and splitting both rely on that.
 */
#include "store/stored_rules.h"

#include <string_view>
#include <utility>

#include "base/one_line.h"

namespace pagewick {

namespace {

constexpr char kOldText[] = "old text=";
// Said by every text of rules that follow a chapter's pages since their
// bodies are joined as lines.
constexpr char kJoinedAsLines[] = "pages joined=lines\n";

// The value of `key` in a ShapingRulesText, "" when it has none.
std::string_view ValueOf(std::string_view text, std::string_view key) {
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    // The size test comes first so that line[key.size()] exists; the '=' test keeps a key from
    // matching a longer one that begins with it.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      return line.substr(key.size() + 1);
    }
    at = end + 1;
  }
  return {};
}

}  // namespace

std::string ShapingRulesText(const SiteRules& rules, const PagingRules& paging,
                             EncodingChoice encoding) {
  // Indexed by the numeric value of EncodingChoice, so the order must follow its enumerators.
  static const char* const kEncodings[] = {"rules", "utf-8", "gbk", "auto"};
  const std::pair<const char*, std::string> values[] = {
      {"encoding", kEncodings[static_cast<int>(encoding)]},
      {"site encoding", rules.utf8 ? "utf-8" : "gbk"},
      {"title start", rules.titleStart},
      {"title end", rules.titleEnd},
      {"body start", rules.bodyStart},
      {"body end", rules.bodyEnd},
      {"line break", rules.lineBreak},
      {"chapter next start", paging.chapter.start},
      {"chapter next end", paging.chapter.end},
  };
  std::string text;
  for (const auto& [key, value] : values) {
    text += key;
    text += '=';
    text += OneLine(value);
    text += '\n';
  }
  if (paging.chapter.enabled()) text += kJoinedAsLines;
  return text;
}

bool JoinedPagesWithoutLines(std::string_view saved) {
  if (ValueOf(saved, "pages joined") == "lines") return false;
  return !ValueOf(saved, "chapter next start").empty() &&
         !ValueOf(saved, "chapter next end").empty();
}

std::string SavedRulesText(const std::string& shaping, const std::vector<std::string>& stale) {
  std::string text = shaping;
  // `shaping` must end in a line feed, or SplitSavedRules() would not find the first address line.
  for (const std::string& address : stale) text += kOldText + OneLine(address) + "\n";
  return text;
}

std::string SplitSavedRules(const std::string& saved, std::vector<std::string>* stale) {
  const std::string marker = std::string("\n") + kOldText;
  size_t at = saved.find(marker);
  if (at == std::string::npos) return saved;
  // For "a=b", LF, "old text=X", LF, `at` is 3: the shaping part keeps its LF, and the loop starts
  // at 4, on the first address line.
  const std::string shaping = saved.substr(0, at + 1);
  for (++at; at < saved.size();) {
    size_t end = saved.find('\n', at);
    if (end == std::string::npos) end = saved.size();
    const std::string_view line(saved.data() + at, end - at);
    if (line.substr(0, marker.size() - 1) == kOldText) {
      stale->push_back(FromOneLine(line.substr(marker.size() - 1)));
    }
    at = end + 1;
  }
  return shaping;
}

}  // namespace pagewick
