/*
 * Tests whether a line of GBK text carries a site's marks, and works out from page titles which
 * names a site uses for itself. LooksLikeSiteText stops at the first sign it finds: a host name, a
 * fixed phrase, then one of the given names. SiteNamesOf makes a list of the kind that test takes
 * as its second argument. The phrase search and the title split both step over two-byte characters
 * whole, so a trail byte is not taken for a bracket or a separator.
 */
#include "rules/site_lines.h"

#include <algorithm>
#include <set>

#include "base/text_codec.h"

namespace pagewick {

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A host name: letters, digits and hyphens, a dot, and a top-level part of
// two to six ASCII letters that no letter or digit follows ("m.yundu.com").
bool HoldsHostName(std::string_view line) {
  for (size_t dot = line.find('.'); dot != std::string_view::npos; dot = line.find('.', dot + 1)) {
    if (dot == 0 || !IsAsciiAlnum(line[dot - 1])) continue;
    size_t end = dot + 1;
    while (end < line.size() && IsAsciiAlpha(line[end])) ++end;
    const size_t top = end - dot - 1;
    // In "m.yundu.com" the first dot already settles it: "yundu" has five letters and a dot behind
    // it. "3.14" has no letter after its dot, so the search goes on to the next dot.
    if (top < 2 || top > 6 || (end < line.size() && IsAsciiAlnum(line[end]))) continue;
    return true;
  }
  return false;
}

// The phrases and brackets, as GBK bytes, made once.
const std::vector<std::string>& SitePhrases() {
  // Built on the first call and shared by later ones. The literals are UTF-8 while the lines are
  // GBK, hence the conversion before any comparison.
  static const std::vector<std::string> phrases = [] {
    std::vector<std::string> out = {"www.", "WWW.", "http", "HTTP", "[", "]"};
    for (const char* utf8 :
         {"本站", "网址", "域名", "首发", "最快更新", "最新章节", "全文阅读", "免费阅读", "无弹窗",
          "手机版", "手机阅读", "加入书签", "收藏本站", "推荐票", "月票", "章节错误", "举报",
          "本章未完", "点击下一页", "请记住", "小说网", "书友", "【", "】", "〖", "〗", "［", "］"}) {
      out.push_back(Utf8ToGbk(utf8));
    }
    return out;
  }();
  return phrases;
}

// Whether `needle` stands in `text` at a GBK character boundary.
bool HoldsAtBoundary(std::string_view text, std::string_view needle) {
  // An empty name would match at position 0 of any line and mark the whole chapter as the site's.
  if (needle.empty()) return false;
  for (size_t i = 0; i + needle.size() <= text.size();) {
    if (text.compare(i, needle.size(), needle) == 0) return true;
    // A trail byte can equal "[" (0x5B) or "]" (0x5D), so a lead byte takes its trail byte along.
    // A four-byte code is passed in two such steps. A lead byte at the very end counts alone.
    i += static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
  }
  return false;
}

}  // namespace

bool LooksLikeSiteText(std::string_view line, const std::vector<std::string>& siteNames) {
  if (HoldsHostName(line)) return true;
  for (const std::string& phrase : SitePhrases()) {
    if (HoldsAtBoundary(line, phrase)) return true;
  }
  return std::any_of(siteNames.begin(), siteNames.end(),
                     [&](const std::string& name) { return HoldsAtBoundary(line, name); });
}

std::vector<std::string> SiteNamesOf(const std::vector<std::string>& titles,
                                     std::string_view novelName) {
  // With a single title every part would count as common, the chapter's own name included.
  if (titles.size() < 2) return {};
  const auto partsOf = [](std::string_view title) {
    std::set<std::string> parts;
    size_t from = 0;
    // The loop runs one step past the last byte, so the end of the title closes the last part just
    // as a separator does.
    for (size_t i = 0; i <= title.size();) {
      const bool lead = i < title.size() && static_cast<unsigned char>(title[i]) >= 0x81;
      const bool split = i == title.size() || title[i] == '_' || title[i] == '-' || title[i] == '|' ||
                         title[i] == ' ';
      if (split) {
        // Four bytes are two Chinese characters. The test also drops the empty parts between
        // neighbouring separators.
        if (i - from >= 4) parts.insert(std::string(title.substr(from, i - from)));
        from = i + 1;
        ++i;
      } else {
        i += lead && i + 1 < title.size() ? 2 : 1;
      }
    }
    return parts;
  };
  std::set<std::string> common = partsOf(titles.front());
  for (size_t i = 1; i < titles.size(); ++i) {
    const std::set<std::string> parts = partsOf(titles[i]);
    std::set<std::string> kept;
    // Both inputs must be sorted, which std::set ensures. A part survives only while each title so
    // far holds it, so chapter names that differ fall out.
    std::set_intersection(common.begin(), common.end(), parts.begin(), parts.end(),
                          std::inserter(kept, kept.begin()));
    common = std::move(kept);
  }
  // Only a part equal to the whole novel name goes; a part that merely contains it stays.
  common.erase(std::string(novelName));
  return std::vector<std::string>(common.begin(), common.end());
}

}  // namespace pagewick
