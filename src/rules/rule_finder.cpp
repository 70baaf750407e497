#include "rules/rule_finder.h"

#include <algorithm>
#include <map>
#include <set>

#include "rules/chapter_link_scanner.h"
#include "rules/chapter_list.h"
#include "rules/html_outline.h"
#include "rules/marker_search.h"
#include "rules/markers.h"
#include "rules/page_chain.h"

namespace pagewick {

namespace {

constexpr size_t kNpos = std::string_view::npos;
constexpr size_t kMaxMarker = 160;     // bytes

// "下一页" and, as sites in traditional script write it, "下一頁", in GBK.
constexpr const char* kNextPage[] = {"\xCF\xC2\xD2\xBB\xD2\xB3", "\xCF\xC2\xD2\xBB\xED\x93"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r' || c == '\0' || c == '\v' || c == '\f'; }

bool IsMetacharacter(char c) {
  return std::string_view("\\*+?{^.$|()[").find(c) != kNpos;
}

bool IsItem(const std::string& name) {
  static const std::set<std::string> kItems = {"li", "dd", "dt", "td", "tr", "tbody", "thead",
                                               "th", "span", "p", "b", "strong", "em", "i",
                                               "font", "u", "small"};
  return kItems.count(name) != 0;
}

bool IsTextWrapper(const std::string& name) {
  static const std::set<std::string> kWrappers = {"span", "b", "strong", "em", "i", "font", "u", "small"};
  return kWrappers.count(name) != 0;
}

// A link of a list page.
struct Link {
  size_t element;           // index in the outline
  size_t valueBegin, valueEnd;  // of its href value, page offsets
  std::string key;          // its shape: the tag path
};

std::string ShapeOf(const HtmlOutline& outline, size_t index, std::string_view page) {
  std::string key;
  for (int e = outline.elements[index].parent; e >= 0; e = outline.elements[e].parent) {
    const OutlineElement& el = outline.elements[e];
    // A wrapper of text is no step of the list's structure: sites hide
    // the longer half of a list in a <span> their script opens.
    if (IsTextWrapper(el.name)) continue;
    std::string step = el.name;
    if (!IsItem(el.name)) {
      // Containers are told apart by their class and id; rows and items
      // not, as sites alternate their classes.
      const std::string_view tag = page.substr(el.start, el.openEnd - el.start);
      for (const char* attribute : {"class", "id"}) {
        size_t b = 0, v = 0;
        if (AttributeOf(tag, attribute, &b, &v)) {
          step += std::string(attribute[0] == 'c' ? "." : "#") + std::string(tag.substr(b, v - b));
        }
      }
    }
    key = step + ">" + key;
  }
  // Not the link's own attributes: a list marks some of its links (a
  // title, a class for the newest, a target) and they are chapters all the
  // same.
  return key;
}

std::vector<Link> LinksOf(const HtmlOutline& outline, std::string_view page) {
  std::vector<Link> links;
  for (size_t i = 0; i < outline.elements.size(); ++i) {
    const OutlineElement& e = outline.elements[i];
    if (e.name != "a") continue;
    const std::string_view tag = page.substr(e.start, e.openEnd - e.start);
    size_t b = 0, v = 0;
    if (!AttributeOf(tag, "href", &b, &v) || v == b) continue;
    const std::string_view href = tag.substr(b, v - b);
    if (href[0] == '#' || href.rfind("javascript:", 0) == 0) continue;
    links.push_back({i, e.start + b, e.start + v, ShapeOf(outline, i, page)});
  }
  return links;
}

std::string SchemeAndHost(std::string_view address) {
  const size_t scheme = address.find("://");
  if (scheme == kNpos) return "";
  const size_t path = address.find('/', scheme + 3);
  return std::string(address.substr(0, path == kNpos ? address.size() : path));
}

// How many bytes at the start of `href` name the site `host` ("host" or
// "host:port"): "http://host", "https://host" or "//host" before a "/";
// 0 when it names none.
size_t OwnSiteLength(std::string_view href, std::string_view host) {
  for (std::string_view scheme : {"http://", "https://", "//"}) {
    if (href.substr(0, scheme.size()) != scheme) continue;
    const std::string_view rest = href.substr(scheme.size());
    if (rest.substr(0, host.size()) == host && rest.size() > host.size() && rest[host.size()] == '/') {
      return scheme.size() + host.size();
    }
  }
  return 0;
}

// Whether the addresses are of the list's own site, some with its name
// and some without ("/b/1.html" and "http://host/b/2.html"), as a block of
// the newest chapters may write them: a prefix cannot make both whole.
bool MixesOwnSite(const std::vector<std::string>& hrefs, std::string_view host) {
  if (host.empty()) return false;
  bool named = false, rooted = false;
  for (const std::string& href : hrefs) {
    if (OwnSiteLength(href, host) > 0) {
      named = true;
    } else if (href[0] == '/' && (href.size() < 2 || href[1] != '/')) {
      rooted = true;
    } else {
      return false;
    }
  }
  return named && rooted;
}

std::string PrefixFor(const std::vector<std::string>& hrefs, std::string_view listAddress) {
  auto all = [&](auto test) { return std::all_of(hrefs.begin(), hrefs.end(), test); };
  if (all([](const std::string& h) { return h.rfind("http://", 0) == 0 || h.rfind("https://", 0) == 0; })) {
    return "";
  }
  const std::string site = SchemeAndHost(listAddress);
  if (all([](const std::string& h) { return h.rfind("//", 0) == 0; })) {
    return site.substr(0, site.find("://") + 1);
  }
  if (all([](const std::string& h) { return h[0] == '/'; })) return site;
  std::string folder(listAddress.substr(0, listAddress.find_first_of("?#")));
  const size_t slash = folder.rfind('/');
  if (slash != kNpos && slash + 1 > site.size()) folder.resize(slash + 1);
  else folder = site + "/";
  return folder;
}

// The content of <meta property="name" content="..."> on the page, as
// markers around it; disabled when the page has none.
MarkerPair MetaMarkers(std::string_view page, std::string_view property) {
  const std::string start = "<meta property=\"" + std::string(property) + "\" content=\"";
  MarkerPair pair;
  const int32_t p = MarkerPos(start, page);
  if (p == 0) return pair;
  const size_t from = static_cast<size_t>(p) - 1 + start.size();
  const size_t close = page.find('"', from);
  if (close == kNpos || close == from) return pair;
  pair.start = start;
  pair.end = "\"";
  return pair;
}

std::string NovelName(std::string_view page, const HtmlOutline& outline) {
  const MarkerPair meta = MetaMarkers(page, "og:novel:book_name");
  if (meta.enabled()) return TrimmedText(TextBetween(page, meta.start, meta.end));
  for (const char* heading : {"h1", "title"}) {
    for (const OutlineElement& e : outline.elements) {
      if (e.name != heading) continue;
      std::string text = PlainText(page.substr(e.openEnd, e.closeStart - e.openEnd));
      // A page title goes on with the site's name: "书名最新章节_站名".
      for (const char* cut : {"_", "-", "|", " ", "\xD7\xEE\xD0\xC2\xD5\xC2\xBD\xDA" /*最新章节*/,
                              "\xC8\xAB\xCE\xC4\xD4\xC4\xB6\xC1" /*全文阅读*/,
                              "\xD7\xEE\xD0\xC2\xD5\xC2\xB9\x9D" /*最新章節*/,
                              "\xC8\xAB\xCE\xC4\xE9\x86\xD7\x78" /*全文閱讀*/}) {
        const int32_t at = MarkerPos(cut, text);
        if (at > 1) text.resize(static_cast<size_t>(at) - 1);
      }
      // "《书名》" keeps only the name.
      if (text.rfind("\xA1\xB6", 0) == 0) {
        const int32_t close = MarkerPos("\xA1\xB7", text);
        if (close > 3) text = text.substr(2, static_cast<size_t>(close) - 3);
      }
      if (!text.empty()) return text;
    }
  }
  return "";
}

// The next-page link of `page`: the markers around its address, from the
// href of the first link whose text holds 下一页 and whose address is not
// one of `notPages` once joined to `prefix`.
struct NextLink {
  size_t valueBegin = kNpos, valueEnd = kNpos;
};

// `address` without a last "index.html" (index.htm, index.php, ...): the
// folder's own page, as its links name it either way.
std::string_view WithoutIndexFile(std::string_view address) {
  const size_t slash = address.rfind('/');
  if (slash == kNpos || address.compare(slash + 1, 6, "index.") != 0) return address;
  return address.substr(0, slash + 1);
}

NextLink FindNextLink(std::string_view page, std::string_view prefix,
                      const std::set<std::string>& notPages) {
  const HtmlOutline outline = OutlineOf(page);
  for (const Link& link : LinksOf(outline, page)) {
    const OutlineElement& a = outline.elements[link.element];
    const std::string text = PlainText(page.substr(a.openEnd, a.closeStart - a.openEnd));
    if (MarkerPos(kNextPage[0], text) == 0 && MarkerPos(kNextPage[1], text) == 0) continue;
    const std::string address =
        std::string(prefix) + std::string(page.substr(link.valueBegin, link.valueEnd - link.valueBegin));
    if (notPages.count(address) || notPages.count(std::string(WithoutIndexFile(address)))) continue;
    return {link.valueBegin, link.valueEnd};
  }
  return {};
}

NextPageMarkers NextMarkersAround(const std::vector<std::string>& pages,
                                  const std::vector<NextLink>& links) {
  std::vector<MarkerTarget> starts, ends;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (links[i].valueBegin == kNpos) continue;
    starts.push_back({pages[i], 0, links[i].valueBegin, links[i].valueBegin});
  }
  NextPageMarkers markers;
  if (starts.empty()) return markers;
  markers.start = ShortestStartMarker(starts);
  if (markers.start.empty()) return markers;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (links[i].valueBegin == kNpos) continue;
    ends.push_back({pages[i], links[i].valueBegin, links[i].valueEnd, links[i].valueEnd});
  }
  markers.end = ShortestEndMarker(ends);
  if (markers.end.empty()) markers.start.clear();
  return markers;
}

// The addresses the scan of `region` with the link markers gives.
std::vector<std::string> ScannedLinks(const std::string& region, std::string_view start,
                                      std::string_view end, size_t group = 0) {
  std::vector<std::string> links;
  ChapterLinkScanner scanner(region, start, end, {}, group);
  std::string matched;
  while (scanner.NextMatch(&matched)) links.push_back(scanner.LastAddress(""));
  return links;
}

using Members = std::vector<std::vector<const Link*>>;

// The shortest text of the pages that ends at `before(p, link)` for every
// member `link` of page p, holds no line end or metacharacter, reads as a
// rule (holds "=", and begins a tag or a word, or as far back as the
// members share) and passes `fits`; "" when none does.
template <class Before, class Fits>
std::string SharedStart(const std::vector<std::string>& pages, const Members& members,
                        Before before, Fits fits) {
  const std::string_view page0 = pages[0];
  const size_t model = before(0, members[0][0]);
  for (size_t k = 1; k <= kMaxMarker && k <= model; ++k) {
    const char c = page0[model - k];
    if (IsLineEnd(c) || IsMetacharacter(c)) break;
    bool shared = true;
    for (size_t p = 0; p < pages.size() && shared; ++p) {
      for (const Link* link : members[p]) {
        const size_t at = before(p, link);
        if (at < k || pages[p][at - k] != c) {
          shared = false;
          break;
        }
      }
    }
    if (!shared) break;
    const std::string candidate(page0.substr(model - k, k));
    // Whole names and tags read as a rule: "href=\"", "<dd><a href=\"".
    const size_t at = model - k;
    const char previous = at > 0 ? page0[at - 1] : ' ';
    const bool lastShared = [&] {
      if (at == 0) return true;
      for (size_t p = 0; p < pages.size(); ++p) {
        for (const Link* link : members[p]) {
          const size_t end = before(p, link);
          if (end <= k || pages[p][end - k - 1] != previous) return true;
        }
      }
      return false;
    }();
    if (candidate.find('=') == kNpos ||
        !(candidate[0] == '<' || IsBlank(previous) || lastShared)) {
      continue;
    }
    if (fits(candidate)) return candidate;
  }
  return "";
}

struct LinkMarkers {
  std::string start, end;
  size_t group = 0;  // 地址分组; 0 when the address is cut between the markers
};

// Markers of literal text, when every member's address stands between the
// same texts: the byte after it, and the text before it.
LinkMarkers LiteralLinkMarkers(const std::vector<std::string>& pages, const Members& members,
                               const std::string& region, const std::vector<std::string>& expected) {
  const Link& model = *members[0][0];
  const std::string_view page0 = pages[0];
  LinkMarkers markers;
  const std::string end(1, model.valueEnd < page0.size() ? page0[model.valueEnd] : '>');
  if (IsMetacharacter(end[0])) return markers;
  for (size_t p = 0; p < pages.size(); ++p) {
    for (const Link* link : members[p]) {
      if (link->valueEnd >= pages[p].size() || pages[p][link->valueEnd] != end[0]) return markers;
    }
  }
  markers.start = SharedStart(
      pages, members, [](size_t, const Link* link) { return link->valueBegin; },
      [&](const std::string& candidate) { return ScannedLinks(region, candidate, end) == expected; });
  if (!markers.start.empty()) markers.end = end;
  return markers;
}

bool IsQuote(char c) { return c == '"' || c == '\''; }

// The bytes of `set` as a pattern that matches any one of them: the byte
// itself, or a class; `optional` makes it match nothing as well. The bytes
// are quotes, blanks and ">", which stand for themselves in a class.
std::string AnyOf(const std::set<char>& set, bool optional) {
  if (set.empty()) return "";
  std::string pattern = set.size() == 1 ? std::string(1, *set.begin())
                                        : "[" + std::string(set.begin(), set.end()) + "]";
  return optional ? pattern + "?" : pattern;
}

// Markers whose pattern covers addresses written in more than one form,
// in double quotes, single quotes or none, the address taken from the
// group around the pattern's lazy run: "<a href=[\"'](" and ")[\"']".
// `sitePattern`, when given, stands before the group and takes the site's
// name off the addresses that hold it. Nothing when the members take one
// form only and no site is to be taken off (the literal markers are the
// rule for those) or an address ends otherwise than an attribute does.
LinkMarkers GroupLinkMarkers(const std::vector<std::string>& pages, const Members& members,
                             const std::string& region, const std::vector<std::string>& expected,
                             std::string_view sitePattern) {
  LinkMarkers markers;
  std::set<char> opens, closes;
  bool unquoted = false;
  for (size_t p = 0; p < pages.size(); ++p) {
    for (const Link* link : members[p]) {
      const std::string_view page = pages[p];
      if (link->valueBegin == 0 || link->valueEnd >= page.size()) return markers;
      const char open = page[link->valueBegin - 1];
      const char close = page[link->valueEnd];
      if (IsQuote(open)) {
        if (close != open) return markers;
        opens.insert(open);
      } else if (close == '>' || close == ' ' || close == '\t') {
        unquoted = true;
      } else {
        return markers;
      }
      closes.insert(close);
    }
  }
  if (opens.size() + (unquoted ? 1 : 0) < 2 && closes.size() < 2 && sitePattern.empty()) {
    return markers;
  }
  const std::string end = ")" + AnyOf(closes, false);
  const std::string open = AnyOf(opens, unquoted) + std::string(sitePattern) + "(";
  const std::string start = SharedStart(
      pages, members,
      [&](size_t p, const Link* link) {
        return link->valueBegin - (IsQuote(pages[p][link->valueBegin - 1]) ? 1 : 0);
      },
      [&](const std::string& candidate) {
        return ScannedLinks(region, candidate + open, end, 1) == expected;
      });
  if (start.empty()) return markers;
  markers.start = start + open;
  markers.end = end;
  markers.group = 1;
  return markers;
}

// The last number of an address ("/b/12/345.html": 345), -1 for none.
long LastNumber(std::string_view address) {
  const size_t end = address.find_last_of("0123456789");
  if (end == kNpos) return -1;
  size_t begin = end;
  while (begin > 0 && address[begin - 1] >= '0' && address[begin - 1] <= '9') --begin;
  if (end + 1 - begin > 15) return -1;
  return std::stol(std::string(address.substr(begin, end + 1 - begin)));
}

// Whether more neighbours of the list go down in number than up: a list
// given newest first.
bool RunsNewestFirst(const std::vector<FoundChapter>& chapters) {
  size_t up = 0, down = 0;
  for (size_t i = 1; i < chapters.size(); ++i) {
    const long before = LastNumber(chapters[i - 1].address), after = LastNumber(chapters[i].address);
    if (before < 0 || after < 0) continue;
    if (after > before) ++up;
    if (after < before) ++down;
  }
  return down > up;
}

// The units a chapter's number is counted in after 第: 章节回话卷, and
// 節話 of traditional script.
constexpr const char* kChapterUnits[] = {"\xD5\xC2", "\xBD\xDA", "\xBB\xD8", "\xBB\xB0",
                                         "\xBE\xED", "\xB9\x9D", "\xD4\x92"};

// "第十二章 ...", "第3节", "012 ...": a chapter's name, not a book's.
bool ReadsAsChapter(std::string_view text) {
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') return true;
  const int32_t di = MarkerPos("\xB5\xDA", text);  // 第
  if (di == 0) return false;
  const std::string_view rest = text.substr(static_cast<size_t>(di) + 1);
  for (const char* unit : kChapterUnits) {
    const int32_t at = MarkerPos(unit, rest);
    if (at > 0 && at <= 24) return true;
  }
  return false;
}

// The number a chapter's link text gives it: "012 ...", "第12章",
// "第一千二百零三章" (figures or Chinese numerals between 第 and a unit
// of 章节回话卷); -1 for none.
long ChapterNumberOf(std::string_view text) {
  constexpr long kMost = 100000000;
  const auto figures = [&](std::string_view digits, size_t* length) {
    long value = 0;
    size_t i = 0;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) {
      value = std::min(kMost, value * 10 + (digits[i] - '0'));
    }
    *length = i;
    return value;
  };
  size_t length = 0;
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') return figures(text, &length);
  const int32_t di = MarkerPos("\xB5\xDA", text);  // 第
  if (di == 0) return -1;
  std::string_view rest = text.substr(static_cast<size_t>(di) + 1);
  long value = figures(rest, &length);
  if (length == 0) {
    // 零一二三四五六七八九, 两, and 〇 for a zero.
    static const char* const kDigits[] = {"\xC1\xE3", "\xD2\xBB", "\xB6\xFE", "\xC8\xFD", "\xCB\xC4",
                                          "\xCE\xE5", "\xC1\xF9", "\xC6\xDF", "\xB0\xCB", "\xBE\xC5"};
    long section = 0, digit = 0;  // below 万; the digit not yet given a unit
    bool previousDigit = false;
    while (length + 1 < rest.size()) {
      const std::string_view c = rest.substr(length, 2);
      long d = -1;
      for (long k = 0; k < 10; ++k) {
        if (c == kDigits[k]) d = k;
      }
      if (c == "\xC1\xBD") d = 2;
      if (c == "\xA9\x96") d = 0;
      long unit = 0;
      if (c == "\xCA\xAE") unit = 10;     // 十
      if (c == "\xB0\xD9") unit = 100;    // 百
      if (c == "\xC7\xA7") unit = 1000;   // 千
      if (c == "\xCD\xF2") unit = 10000;  // 万
      if (d < 0 && unit == 0) break;
      if (d >= 0) {
        // Digits in a row read as figures do: 一二零三.
        digit = std::min(kMost, previousDigit ? digit * 10 + d : d);
        previousDigit = true;
      } else if (unit == 10000) {
        value = std::min(kMost, (value + section + digit) * unit);
        section = digit = 0;
        previousDigit = false;
      } else {
        section = std::min(kMost, section + (digit == 0 && !previousDigit ? 1 : digit) * unit);
        digit = 0;
        previousDigit = false;
      }
      length += 2;
    }
    value = std::min(kMost, value + section + digit);
  }
  if (length == 0) return -1;
  rest.remove_prefix(length);
  for (const char* unit : kChapterUnits) {
    if (rest.substr(0, 2) == unit) return value;
  }
  return -1;
}

// Whether the chapter numbers of a run of links jump as a box of other
// books' newest chapters does ("第1203章", "第八十七章", "第455章"): of at
// least two neighbours that both carry a number, fewer than half step by
// at most one. A book's own chapters, a volume or its newest chapters
// above the list, go on by one, or stay, as parts of one chapter do.
bool NumbersJump(const std::vector<long>& numbers) {
  size_t pairs = 0, onward = 0;
  for (size_t i = 1; i < numbers.size(); ++i) {
    if (numbers[i - 1] < 0 || numbers[i] < 0) continue;
    ++pairs;
    onward += std::labs(numbers[i] - numbers[i - 1]) <= 1;
  }
  return pairs >= 2 && onward * 2 < pairs;
}

// The volume names between groups of the list's links: elements inside
// the one that holds the links, of one tag and class, each holding no link
// of the list. Set only when the list read with them has at least two
// volumes, each with chapters, and as many chapters as without.
void FindVolumes(std::string_view page, const HtmlOutline& outline,
                 const std::vector<const Link*>& members, const std::string& region,
                 SerialRules* rules) {
  if (members.size() < 2) return;
  const auto& elements = outline.elements;
  std::set<int> around;
  for (int e = static_cast<int>(members.front()->element); e >= 0; e = elements[e].parent) around.insert(e);
  int common = static_cast<int>(members.back()->element);
  while (common >= 0 && !around.count(common)) common = elements[common].parent;
  if (common < 0) return;
  const OutlineElement& holder = elements[common];
  std::vector<size_t> starts;
  for (const Link* link : members) starts.push_back(elements[link->element].start);
  std::map<std::string, std::vector<size_t>> headings;  // open tag -> elements
  std::set<size_t> candidates;
  for (size_t i = static_cast<size_t>(common) + 1; i < elements.size(); ++i) {
    const OutlineElement& e = elements[i];
    if (e.start >= holder.closeStart) break;
    if (e.name == "a" || e.name == "script" || e.name == "style") continue;
    const auto inside = std::lower_bound(starts.begin(), starts.end(), e.start);
    if (inside != starts.end() && *inside < e.closeEnd) continue;  // holds a link of the list
    const std::string text = PlainText(page.substr(e.openEnd, e.closeStart - e.openEnd));
    if (text.empty()) continue;
    candidates.insert(i);
    if (e.parent >= 0 && candidates.count(static_cast<size_t>(e.parent))) {
      // A row that only wraps its cell: the cell is the heading a reader marks.
      const OutlineElement& parent = elements[e.parent];
      if (PlainText(page.substr(parent.openEnd, parent.closeStart - parent.openEnd)) != text) continue;
      std::vector<size_t>& wrapped = headings[std::string(page.substr(parent.start, parent.openEnd - parent.start))];
      wrapped.erase(std::remove(wrapped.begin(), wrapped.end(), static_cast<size_t>(e.parent)), wrapped.end());
    }
    headings[std::string(page.substr(e.start, e.openEnd - e.start))].push_back(i);
  }
  const ChapterList plain = ReadChapterList(region, rules->site, rules->book);
  for (const auto& [tag, found] : headings) {
    if (found.size() < 2 || tag.find_first_of("\r\n") != std::string::npos) continue;
    BookRules book = rules->book;
    book.volume.start = tag;
    book.volume.end = "</" + elements[found[0]].name + ">";
    const ChapterList read = ReadChapterList(region, rules->site, book);
    // A heading that each list page repeats over its part ("章节目录") names
    // no volume: volumes have names of their own.
    std::set<std::string> names;
    for (const ListedVolume& volume : read.volumes) names.insert(volume.name);
    if (names.size() >= 2 && read.chapters.size() == plain.chapters.size()) {
      rules->book.volume = book.volume;
      return;
    }
  }
}

// A list over several pages that shows the newest chapters on each of
// its pages, above or below the page's part: the block of links that
// stands on every page, in one order, first (or last) among `picked`
// (indices into `links`, per page). Left out of `picked`, so the list's
// markers cut the pages' own parts, as a reader cuts them.
void LeaveOutRepeatedBlock(const std::vector<std::string>& pages,
                           const std::vector<std::vector<Link>>& links,
                           std::vector<std::vector<size_t>>* picked) {
  if (pages.size() < 2) return;
  const auto href = [&](size_t p, size_t i) {
    const Link& link = links[p][i];
    return std::string_view(pages[p]).substr(link.valueBegin, link.valueEnd - link.valueBegin);
  };
  std::map<std::string_view, size_t> pagesOf;
  for (size_t p = 0; p < pages.size(); ++p) {
    std::set<std::string_view> seen;
    for (size_t i : (*picked)[p]) seen.insert(href(p, i));
    for (std::string_view address : seen) ++pagesOf[address];
  }
  const std::vector<size_t>& firstPage = (*picked)[0];
  const auto onEveryPage = [&](size_t i) { return pagesOf[href(0, i)] == pages.size(); };
  const size_t repeated = static_cast<size_t>(std::count_if(firstPage.begin(), firstPage.end(), onEveryPage));
  if (repeated == 0 || repeated == firstPage.size()) return;
  const bool above = std::all_of(firstPage.begin(), firstPage.begin() + repeated, onEveryPage);
  const bool below = std::all_of(firstPage.end() - repeated, firstPage.end(), onEveryPage);
  if (above == below) return;
  // Every page must hold the block where the first page does.
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::vector<size_t>& page = (*picked)[p];
    if (page.size() <= repeated) return;
    for (size_t k = 0; k < repeated; ++k) {
      const size_t mine = above ? page[k] : page[page.size() - repeated + k];
      const size_t model = above ? firstPage[k] : firstPage[firstPage.size() - repeated + k];
      if (href(p, mine) != href(0, model)) return;
    }
  }
  for (std::vector<size_t>& page : *picked) {
    if (above) page.erase(page.begin(), page.begin() + repeated);
    else page.erase(page.end() - repeated, page.end());
  }
}

// The element a link of a list belongs to: its nearest ancestor that is
// no item (the <ul> of an <li>, the <table> of a <td>), -1 for none.
int ContainerOf(const HtmlOutline& outline, size_t element) {
  int e = outline.elements[element].parent;
  while (e >= 0 && IsItem(outline.elements[e].name)) e = outline.elements[e].parent;
  return e;
}

// The folder of an address: up to its last "/" but a final one
// ("/b/12/345/" and "/b/12/346.html" both "/b/12/").
std::string_view FolderOf(std::string_view href) {
  while (!href.empty() && href.back() == '/') href.remove_suffix(1);
  const size_t slash = href.rfind('/');
  return slash == kNpos ? std::string_view() : href.substr(0, slash + 1);
}

// Which links of `shape` belong to the book's list, page by page: those of
// every container (a <ul>, a <dl>, a table) in which most addresses lie in
// a folder of the container whose texts read as chapters most often on the
// first page, and whose chapter numbers do not jump. A block of
// recommended books or of other books' chapters may take the very shape
// of the list, in a container of the same class; its addresses lead
// elsewhere, or, where a site keeps every book's chapters in one folder,
// its numbers jump from book to book. A volume of its own container stays.
std::vector<std::vector<bool>> OfTheBook(const std::vector<std::string>& pages,
                                         const std::vector<HtmlOutline>& outlines,
                                         const std::vector<std::vector<Link>>& links,
                                         const std::string& shape, std::string_view host) {
  // An address with the site's name lies in the folder of its path.
  const auto href = [&](size_t p, const Link& link) {
    std::string_view value =
        std::string_view(pages[p]).substr(link.valueBegin, link.valueEnd - link.valueBegin);
    if (!host.empty()) value.remove_prefix(OwnSiteLength(value, host));
    return value;
  };
  // The first page's containers: chapter-like texts and links of each.
  std::map<int, std::pair<size_t, size_t>> counts;
  for (const Link& link : links[0]) {
    if (link.key != shape) continue;
    const OutlineElement& a = outlines[0].elements[link.element];
    auto& [chapterLike, all] = counts[ContainerOf(outlines[0], link.element)];
    ++all;
    chapterLike += ReadsAsChapter(PlainText(std::string_view(pages[0]).substr(a.openEnd, a.closeStart - a.openEnd)));
  }
  int main = -1;
  std::pair<size_t, size_t> most{0, 0};
  for (const auto& [container, count] : counts) {
    if (count > most) {
      most = count;
      main = container;
    }
  }
  std::set<std::string_view> folders;
  for (const Link& link : links[0]) {
    if (link.key == shape && ContainerOf(outlines[0], link.element) == main) {
      folders.insert(FolderOf(href(0, link)));
    }
  }
  std::vector<std::vector<bool>> listed(pages.size());
  for (size_t p = 0; p < pages.size(); ++p) {
    std::map<int, std::pair<size_t, size_t>> inFolder;  // links in a folder of the list, links
    std::map<int, std::vector<long>> numbers;
    for (const Link& link : links[p]) {
      if (link.key != shape) continue;
      const int container = ContainerOf(outlines[p], link.element);
      auto& [within, all] = inFolder[container];
      ++all;
      within += folders.count(FolderOf(href(p, link)));
      const OutlineElement& a = outlines[p].elements[link.element];
      numbers[container].push_back(
          ChapterNumberOf(PlainText(std::string_view(pages[p]).substr(a.openEnd, a.closeStart - a.openEnd))));
    }
    for (const Link& link : links[p]) {
      const int container = ContainerOf(outlines[p], link.element);
      const auto& [within, all] = inFolder[container];
      listed[p].push_back(link.key == shape &&
                          ((p == 0 && container == main) ||
                           (within * 2 > all && !NumbersJump(numbers[container]))));
    }
  }
  return listed;
}

}  // namespace

std::vector<size_t> SamplePlaces(size_t size, size_t count) {
  std::vector<size_t> places;
  if (size == 0 || count == 0) return places;
  if (count == 1 || size == 1) return {0};
  for (size_t i = 0; i < count; ++i) {
    const size_t place = i * (size - 1) / (count - 1);
    if (places.empty() || places.back() != place) places.push_back(place);
  }
  return places;
}

ListFinding FindListRules(const std::vector<std::string>& pages, std::string_view listAddress) {
  ListFinding finding;
  SiteRules& site = finding.rules.site;
  site = SiteRules();
  site.novelName.clear();
  site.listAddress = std::string(listAddress);
  site.listStart = site.listEnd = site.chapterStart = site.chapterEnd = "";
  site.titleStart = site.titleEnd = site.bodyStart = site.bodyEnd = "";
  site.chapterPrefix.clear();
  if (pages.empty()) {
    finding.missing.push_back(MissingRule::kChapterList);
    return finding;
  }
  const HtmlOutline firstOutline = OutlineOf(pages[0]);
  site.novelName = NovelName(pages[0], firstOutline);
  if (site.novelName.empty()) finding.missing.push_back(MissingRule::kNovelName);

  // The chapter list: the shape of link that stands most often on the first page.
  std::vector<std::vector<Link>> links;
  std::vector<HtmlOutline> outlines;
  for (const std::string& page : pages) {
    outlines.push_back(page.data() == pages[0].data() ? firstOutline : OutlineOf(page));
    links.push_back(LinksOf(outlines.back(), page));
  }
  // A chapter list is the shape of link whose texts read as chapters most
  // often; a home page's or a search page's runs of books do not.
  std::map<std::string, std::pair<size_t, size_t>> shapes;  // chapter-like texts, links
  for (const Link& link : links[0]) {
    const OutlineElement& a = firstOutline.elements[link.element];
    auto& [chapterLike, count] = shapes[link.key];
    ++count;
    if (ReadsAsChapter(PlainText(std::string_view(pages[0]).substr(a.openEnd, a.closeStart - a.openEnd)))) {
      ++chapterLike;
    }
  }
  std::string shape;
  size_t most = 0;
  for (const auto& [key, counts] : shapes) {
    if (counts.first > most && counts.first * 2 >= counts.second) {
      most = counts.first;
      shape = key;
    }
  }
  // A list of chapters holds more than a page's menu does.
  constexpr size_t kFewestChapters = 3;
  if (most < kFewestChapters) {
    finding.missing.push_back(MissingRule::kChapterList);
    return finding;
  }

  const std::string site0 = SchemeAndHost(listAddress);
  const std::string host = site0.empty() ? "" : site0.substr(site0.find("://") + 3);
  const std::vector<std::vector<bool>> listed = OfTheBook(pages, outlines, links, shape, host);

  // Per page: its members, and the stretch the list region may start and end in.
  std::vector<std::vector<size_t>> picked(pages.size());
  for (size_t p = 0; p < pages.size(); ++p) {
    for (size_t i = 0; i < links[p].size(); ++i) {
      if (links[p][i].key == shape && listed[p][i]) picked[p].push_back(i);
    }
  }
  LeaveOutRepeatedBlock(pages, links, &picked);
  std::vector<std::vector<const Link*>> members(pages.size());
  std::vector<MarkerTarget> startTargets, endTargets;
  std::vector<std::string> hrefs;
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::vector<Link>& all = links[p];
    if (picked[p].empty()) continue;  // a further page without the list
    for (size_t i : picked[p]) {
      members[p].push_back(&all[i]);
      hrefs.emplace_back(pages[p].substr(all[i].valueBegin, all[i].valueEnd - all[i].valueBegin));
    }
    const size_t first = picked[p].front(), last = picked[p].back();
    const auto& elements = outlines[p].elements;
    const size_t firstStart = elements[all[first].element].start;
    const size_t lastEnd = elements[all[last].element].closeEnd;
    const size_t before = first > 0 ? elements[all[first - 1].element].closeEnd : 0;
    const size_t after = last + 1 < all.size() ? elements[all[last + 1].element].start
                                               : pages[p].size();
    startTargets.push_back({pages[p], 0, before, firstStart});
    endTargets.push_back({pages[p], 0, lastEnd, after});
  }
  site.chapterPrefix = PrefixFor(hrefs, listAddress);
  // Addresses with and without the site's name: the site is the prefix,
  // and the link pattern takes the name off those that hold it.
  const bool mixesSite = MixesOwnSite(hrefs, host);
  if (mixesSite) site.chapterPrefix = site0;
  const auto addressOf = [&](size_t p, const Link* link) {
    std::string_view href =
        std::string_view(pages[p]).substr(link->valueBegin, link->valueEnd - link->valueBegin);
    if (mixesSite) href.remove_prefix(OwnSiteLength(href, host));
    return std::string(href);
  };

  // The list region is best cut at the element that holds every link, or
  // one around it: that is where a reader puts the markers.
  std::vector<size_t> opens, closes;
  if (!members[0].empty()) {
    const auto& elements = outlines[0].elements;
    std::vector<int> chain;
    for (int e = static_cast<int>(members[0].front()->element); e >= 0; e = elements[e].parent) {
      chain.push_back(e);
    }
    const size_t lastStart = elements[members[0].back()->element].start;
    for (int e : chain) {
      if (elements[e].start > 0 && elements[e].closeEnd > lastStart &&
          static_cast<size_t>(e) != members[0].front()->element) {
        opens.push_back(elements[e].openEnd);
        closes.push_back(elements[e].closeStart);
      }
    }
  }
  site.listStart = ShortestStartMarker(startTargets, opens);
  if (!site.listStart.empty()) {
    for (MarkerTarget& t : endTargets) {
      const int32_t p = MarkerPos(site.listStart, t.page);
      t.from = static_cast<size_t>(p) - 1 + site.listStart.size();
    }
    site.listEnd = ShortestEndMarker(endTargets, closes);
  }
  if (site.listStart.empty() || site.listEnd.empty()) {
    site.listStart.clear();
    site.listEnd.clear();
    finding.missing.push_back(MissingRule::kListMarkers);
    return finding;
  }
  const std::string region = JoinListRegions(pages, site.listStart, site.listEnd);

  // The link markers: the text every member's address follows, grown until
  // the scan finds exactly the members; the byte that ends the address.
  std::vector<std::string> expected;
  for (size_t p = 0; p < pages.size(); ++p) {
    for (const Link* link : members[p]) expected.push_back(addressOf(p, link));
  }
  std::string sitePattern;
  if (mixesSite) {
    sitePattern = "(?:https?:)?(?://";
    for (char c : host) {
      if (IsMetacharacter(c) || c == ')') sitePattern += '\\';
      sitePattern += c;
    }
    sitePattern += ")?";
  }
  LinkMarkers markers;
  if (!mixesSite) markers = LiteralLinkMarkers(pages, members, region, expected);
  if (markers.start.empty()) {
    markers = GroupLinkMarkers(pages, members, region, expected, sitePattern);
  }
  if (markers.start.empty()) {
    finding.missing.push_back(MissingRule::kLinkMarkers);
    return finding;
  }
  site.chapterStart = markers.start;
  site.chapterEnd = markers.end;
  finding.rules.book.cleanup.addressGroup = markers.group;

  // A link that stands twice (the newest chapters above or below the list)
  // is read once, where the list's own run has it.
  std::vector<FoundChapter> all;
  std::vector<std::string> addresses;
  for (size_t p = 0; p < pages.size(); ++p) {
    for (const Link* link : members[p]) {
      const OutlineElement& a = outlines[p].elements[link->element];
      all.push_back({site.chapterPrefix + addressOf(p, link),
                     PlainText(std::string_view(pages[p]).substr(a.openEnd, a.closeStart - a.openEnd))});
      addresses.push_back(all.back().address);
    }
  }
  const std::vector<size_t> kept = KeptPlaces(addresses);
  for (size_t i = 0; i < all.size(); ++i) {
    if (kept[i] == i) {
      finding.chapters.push_back(std::move(all[i]));
    } else {
      finding.rules.book.cleanup.dedupe = true;
    }
  }

  FindVolumes(pages[0], outlines[0], members[0], region, &finding.rules);
  if (RunsNewestFirst(finding.chapters)) {
    finding.rules.book.cleanup.newestFirst = true;
    std::reverse(finding.chapters.begin(), finding.chapters.end());
  }

  // The list's next page.
  std::set<std::string> notPages;
  for (const FoundChapter& chapter : finding.chapters) notPages.insert(chapter.address);
  notPages.insert(std::string(listAddress));
  std::vector<NextLink> next;
  for (const std::string& page : pages) next.push_back(FindNextLink(page, site.chapterPrefix, notPages));
  if (next[0].valueBegin != kNpos) finding.rules.paging.list = NextMarkersAround(pages, next);

  BookRules& book = finding.rules.book;
  book.author = MetaMarkers(pages[0], "og:novel:author");
  book.description = MetaMarkers(pages[0], "og:description");
  book.cover = MetaMarkers(pages[0], "og:image");
  return finding;
}

NextPageMarkers FindChapterNextMarkers(const std::vector<std::string>& firstPages,
                                       std::string_view prefix,
                                       const std::vector<std::string>& notPages) {
  const std::set<std::string> excluded(notPages.begin(), notPages.end());
  std::vector<NextLink> next;
  bool any = false;
  for (const std::string& page : firstPages) {
    next.push_back(FindNextLink(page, prefix, excluded));
    any = any || next.back().valueBegin != kNpos;
  }
  if (!any) return {};
  return NextMarkersAround(firstPages, next);
}

}  // namespace pagewick
