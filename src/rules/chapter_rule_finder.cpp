// The chapter half of the rule finder: title and body markers, line
// breaks, the site's own lines, page counters.
#include "rules/rule_finder.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <unordered_map>

#include "rules/chapter_text_cleaner.h"
#include "rules/html_outline.h"
#include "rules/marker_search.h"
#include "rules/markers.h"

namespace pagewick {

namespace {

constexpr size_t kNpos = std::string_view::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool IsInline(const std::string& name) {
  static const std::set<std::string> kInline = {"p", "br", "span", "font", "b", "strong",
                                                "i", "em", "u", "small", "center"};
  return kInline.count(name) != 0;
}

// A start tag the browser does not show: style="display:none" and the
// like, or the class sites hide their watermarks with ("hide", "hidden").
bool IsHidden(std::string_view tag) {
  size_t b = 0, e = 0;
  if (AttributeOf(tag, "class", &b, &e)) {
    const std::string_view classes = tag.substr(b, e - b);
    for (size_t at = 0; at < classes.size();) {
      while (at < classes.size() && IsBlank(classes[at])) ++at;
      size_t end = at;
      while (end < classes.size() && !IsBlank(classes[end])) ++end;
      const std::string_view name = classes.substr(at, end - at);
      if (name == "hide" || name == "hidden") return true;
      at = end;
    }
  }
  if (!AttributeOf(tag, "style", &b, &e)) return false;
  std::string style;
  for (char c : tag.substr(b, e - b)) {
    if (!IsBlank(c)) style.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return style.find("display:none") != std::string::npos ||
         style.find("visibility:hidden") != std::string::npos;
}

// The bytes of `line` a reader sees as text: the blanks a site indents its
// lines with ("&emsp;&emsp;", "&nbsp;", "　") left out.
size_t ShownSize(std::string_view line) {
  size_t size = line.size();
  for (const std::string_view blank : {"&emsp;", "&ensp;", "&nbsp;", "&#12288;", "\xA1\xA1"}) {
    for (size_t at = line.find(blank); at != kNpos; at = line.find(blank, at + blank.size())) {
      size -= blank.size();
    }
  }
  return size;
}

bool HasPageCounter(std::string_view title) {
  const size_t slash = title.rfind('/');
  if (slash == kNpos || slash == 0 || slash + 1 >= title.size()) return false;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return digit(title[slash - 1]) && digit(title[slash + 1]);
}

std::string_view StartTag(std::string_view page, const OutlineElement& e) {
  return page.substr(e.start, e.openEnd - e.start);
}

// Where the markup without text that ends at `at` begins: tags and blanks
// only, back to the text before them.
size_t MarkupBefore(std::string_view page, size_t at) {
  size_t i = at;
  while (i > 0) {
    if (IsBlank(page[i - 1])) {
      --i;
    } else if (page[i - 1] == '>') {
      const size_t open = page.rfind('<', i - 1);
      if (open == kNpos) break;
      i = open;
    } else {
      break;
    }
  }
  return i;
}

// Where the markup without text that begins at `at` ends.
size_t MarkupAfter(std::string_view page, size_t at) {
  size_t i = at;
  while (i < page.size()) {
    if (IsBlank(page[i])) {
      ++i;
    } else if (page[i] == '<') {
      const size_t close = page.find('>', i);
      if (close == kNpos) break;
      i = close + 1;
    } else {
      break;
    }
  }
  return i;
}

// The stretch of element `index` that holds its text: its content, less
// the blocks that stand before the first text and after the last (a
// heading, a line of date and author, a box of ads beside the story in
// one element), which a reader leaves outside the body markers.
void StoryStretch(std::string_view page, const HtmlOutline& outline, size_t index, size_t* from,
                  size_t* to) {
  const OutlineElement& e = outline.elements[index];
  *from = e.openEnd;
  *to = e.closeStart;
  std::vector<const OutlineElement*> blocks;
  for (size_t i = index + 1; i < outline.elements.size() && outline.elements[i].start < e.closeStart; ++i) {
    const OutlineElement& child = outline.elements[i];
    if (child.parent == static_cast<int>(index) && !IsInline(child.name) && child.closeEnd <= e.closeStart) {
      blocks.push_back(&child);
    }
  }
  if (blocks.empty()) return;
  // Gap g stands between block g - 1 and block g.
  const auto gapBegin = [&](size_t g) { return g == 0 ? e.openEnd : blocks[g - 1]->closeEnd; };
  const auto gapEnd = [&](size_t g) { return g == blocks.size() ? e.closeStart : blocks[g]->start; };
  size_t first = kNpos, last = kNpos;
  for (size_t g = 0; g <= blocks.size(); ++g) {
    if (gapEnd(g) <= gapBegin(g) || PlainText(page.substr(gapBegin(g), gapEnd(g) - gapBegin(g))).empty()) continue;
    if (first == kNpos) first = g;
    last = g;
  }
  if (first == kNpos) return;
  *from = gapBegin(first);
  *to = gapEnd(last);
}

}  // namespace

void FindChapterRules(const std::vector<SampledChapter>& chapters, ListFinding* finding) {
  SiteRules& site = finding->rules.site;
  std::vector<const std::string*> pages;
  for (const SampledChapter& chapter : chapters) {
    for (const std::string& page : chapter.pages) pages.push_back(&page);
  }
  if (pages.empty()) {
    finding->missing.push_back(MissingRule::kChapterPages);
    return;
  }

  // The title: the link's text found again on the chapter's first page,
  // standing alone between tags, outside the page's <title> where it can.
  std::vector<MarkerTarget> titleStarts, titleEnds;
  for (const SampledChapter& chapter : chapters) {
    if (chapter.pages.empty() || chapter.linkText.empty()) continue;
    const std::string_view page = chapter.pages[0];
    const HtmlOutline outline = OutlineOf(page);
    size_t best = kNpos, bestEnd = kNpos;
    int bestRank = 99;
    for (const OutlineElement& e : outline.elements) {
      if (e.name == "a" || e.name == "script" || e.name == "option" || e.closeStart <= e.openEnd) continue;
      const std::string_view inner = page.substr(e.openEnd, e.closeStart - e.openEnd);
      const size_t at = inner.find(chapter.linkText);
      if (at == kNpos) continue;
      const bool alone = TrimmedText(inner) == chapter.linkText;
      const bool heading = e.name.size() == 2 && e.name[0] == 'h' && e.name[1] >= '1' && e.name[1] <= '3';
      int rank = 5;
      if (alone && heading) rank = 0;
      else if (alone && e.name != "title") rank = 1;
      else if (heading) rank = 2;
      else if (e.name == "title") rank = 3;
      else if (inner.find('<') == kNpos) rank = 4;
      if (rank >= bestRank) continue;
      bestRank = rank;
      if (rank == 0 || rank == 1 || rank == 2) {
        best = e.openEnd;
        bestEnd = e.closeStart;
      } else {
        best = e.openEnd + at;
        bestEnd = best + chapter.linkText.size();
      }
    }
    if (best == kNpos) continue;
    titleStarts.push_back({page, 0, best, best});
    titleEnds.push_back({page, 0, bestEnd, bestEnd});
  }
  if (!titleStarts.empty()) site.titleStart = ShortestStartMarker(titleStarts);
  if (!site.titleStart.empty()) {
    for (MarkerTarget& t : titleEnds) {
      t.from = static_cast<size_t>(MarkerPos(site.titleStart, t.page)) - 1 + site.titleStart.size();
    }
    site.titleEnd = ShortestEndMarker(titleEnds);
  }
  if (site.titleStart.empty() || site.titleEnd.empty()) {
    site.titleStart.clear();
    site.titleEnd.clear();
    finding->missing.push_back(MissingRule::kTitle);
  }

  // The body: on every page the element that holds the most text, its
  // paragraphs and line breaks counted with it; the element most pages
  // choose, by its start tag, on a page where a short chapter (a wedge, a
  // note of the author's) holds less text than the site's own notice.
  struct BodyChoice {
    HtmlOutline outline;
    std::vector<size_t> text;
    size_t best = kNpos;
  };
  std::vector<BodyChoice> choices(pages.size());
  std::map<std::string_view, size_t> chosenTags;
  for (size_t p = 0; p < pages.size(); ++p) {
    BodyChoice& choice = choices[p];
    choice.outline = OutlineOf(*pages[p]);
    const auto& elements = choice.outline.elements;
    choice.text.assign(elements.size(), 0);
    for (size_t i = elements.size(); i-- > 0;) {
      choice.text[i] += elements[i].ownText;
      if (IsInline(elements[i].name) && elements[i].parent >= 0) choice.text[elements[i].parent] += choice.text[i];
    }
    for (size_t i = 0; i < elements.size(); ++i) {
      const std::string& name = elements[i].name;
      if (IsInline(name) || name == "html" || name == "body" || name == "head" || name == "title" ||
          name == "a" || name == "script" || name == "style") {
        continue;
      }
      if (choice.best == kNpos || choice.text[i] > choice.text[choice.best]) choice.best = i;
    }
    if (choice.best != kNpos) ++chosenTags[StartTag(*pages[p], elements[choice.best])];
  }
  std::string_view mostChosen;
  size_t chosenBy = 0;
  for (const auto& [tag, count] : chosenTags) {
    if (count > chosenBy) {
      chosenBy = count;
      mostChosen = tag;
    }
  }
  std::vector<MarkerTarget> bodyStarts, bodyEnds;
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::string& page = *pages[p];
    BodyChoice& choice = choices[p];
    if (choice.best == kNpos) continue;
    const auto& elements = choice.outline.elements;
    if (chosenBy * 2 > pages.size() && StartTag(page, elements[choice.best]) != mostChosen) {
      for (size_t i = 0; i < elements.size(); ++i) {
        if (StartTag(page, elements[i]) == mostChosen && choice.text[i] > 0) {
          choice.best = i;
          break;
        }
      }
    }
    size_t from = 0, to = 0;
    StoryStretch(page, choice.outline, choice.best, &from, &to);
    bodyStarts.push_back({page, 0, MarkupBefore(page, from), from});
    bodyEnds.push_back({page, 0, to, MarkupAfter(page, to)});
  }
  // The story's own edges first; the tags around them where a marker at
  // the edge would stand earlier on the page, or span a line end.
  if (!bodyStarts.empty()) site.bodyStart = ShortestStartMarker(bodyStarts, {bodyStarts[0].hi});
  if (!site.bodyStart.empty()) {
    for (MarkerTarget& t : bodyEnds) {
      t.from = static_cast<size_t>(MarkerPos(site.bodyStart, t.page)) - 1 + site.bodyStart.size();
    }
    site.bodyEnd = ShortestEndMarker(bodyEnds, {bodyEnds[0].lo});
  }
  if (site.bodyStart.empty() || site.bodyEnd.empty()) {
    site.bodyStart.clear();
    site.bodyEnd.clear();
    finding->missing.push_back(MissingRule::kBody);
    return;
  }

  // The line-break marker the bodies use most.
  std::map<std::string, size_t> breaks;
  for (const std::string* page : pages) {
    const std::string body = TextBetween(*page, site.bodyStart, site.bodyEnd);
    for (const char* marker : {"<br />", "<br/>", "<br>", "</p>", "<BR>"}) {
      size_t n = 0;
      for (size_t at = body.find(marker); at != kNpos; at = body.find(marker, at + 1)) ++n;
      breaks[marker] += n;
    }
  }
  site.lineBreak = "<br />";
  size_t mostBreaks = 0;
  for (const auto& [marker, count] : breaks) {
    if (count > mostBreaks) {
      mostBreaks = count;
      site.lineBreak = marker;
    }
  }

  size_t sampled = 0;
  for (const SampledChapter& chapter : chapters) sampled += chapter.pages.empty() ? 0 : 1;
  // A script inside the body leaves its code in the text once its tags go;
  // so does a hidden element its watermark.
  std::set<std::string> scriptCodes;
  if (sampled >= 2) {
    std::map<std::string, size_t> scripts;
    for (const SampledChapter& chapter : chapters) {
      std::set<std::string> codes;
      for (const std::string& page : chapter.pages) {
        const std::string body = TextBetween(page, site.bodyStart, site.bodyEnd);
        const HtmlOutline outline = OutlineOf(body);
        for (const OutlineElement& e : outline.elements) {
          if (e.name != "script" && e.name != "style" && !IsHidden(body.substr(e.start, e.openEnd - e.start))) {
            continue;
          }
          const std::string code = TrimmedText(std::string_view(body).substr(e.openEnd, e.closeStart - e.openEnd));
          if (!code.empty() && code.find_first_of("\r\n|") == kNpos) codes.insert(code);
        }
      }
      for (const std::string& code : codes) ++scripts[code];
    }
    for (const auto& [code, count] : scripts) {
      if (count * 2 >= sampled) scriptCodes.insert(code);
    }
  }

  // Lines that stand in most chapters are the site's, not the story's.
  std::unordered_map<std::string, size_t> lineChapters;
  for (const SampledChapter& chapter : chapters) {
    if (chapter.pages.empty()) continue;
    std::set<std::string> lines;
    for (const std::string& page : chapter.pages) {
      const std::string body = CleanChapterText(TextBetween(page, site.bodyStart, site.bodyEnd), site.lineBreak);
      size_t from = 0;
      while (from <= body.size()) {
        size_t to = body.find_first_of("\r\n", from);
        if (to == kNpos) to = body.size();
        std::string line = TrimmedText(std::string_view(body).substr(from, to - from));
        // A line is judged as the book will have it: without the code glued to it.
        if (!scriptCodes.count(line)) {
          for (const std::string& code : scriptCodes) line = ReplaceEvery(line, code, "");
          line = TrimmedText(line);
        }
        // Twelve bytes: six Chinese characters. Shorter lines ("……") stand in stories too.
        const size_t shown = ShownSize(line);
        if ((shown >= 12 && line.size() < 2047) || scriptCodes.count(line)) {
          lines.insert(std::move(line));
        }
        from = to + 1;
      }
    }
    for (const std::string& line : lines) ++lineChapters[line];
  }
  if (sampled >= 3) {
    const size_t needed = (sampled * 2 + 2) / 3;
    std::vector<std::string> junk;
    for (const auto& [line, count] : lineChapters) {
      if (count >= needed && line.find('|') == kNpos) junk.push_back(line);
    }
    std::sort(junk.begin(), junk.end());
    finding->rules.book.cleanup.dropLines = junk;
  }
  // Code glued to a story line goes as text; alone on its line, the line goes.
  for (const std::string& code : scriptCodes) {
    const auto& lines = finding->rules.book.cleanup.dropLines;
    if (std::find(lines.begin(), lines.end(), code) == lines.end()) {
      finding->rules.book.cleanup.dropText.push_back(code);
    }
  }

  for (const SampledChapter& chapter : chapters) {
    if (chapter.pages.size() < 2) continue;
    const std::string title = TextBetween(chapter.pages[0], site.titleStart, site.titleEnd);
    if (HasPageCounter(title)) finding->rules.book.cleanup.titlePageCounter = true;
  }
  FindPlaceholderRules(chapters, finding);
}

}  // namespace pagewick
