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
#include "rules/site_lines.h"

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

// `text` without the characters the engine keeps as four-byte codes
// (those GBK lacks): a lead byte 0x86-0xFE and a digit, twice.
std::string WithoutCodes(std::string_view text) {
  std::string out;
  const auto isLead = [](char c) { return static_cast<unsigned char>(c) >= 0x86 && c != '\xFF'; };
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < text.size();) {
    if (i + 3 < text.size() && isLead(text[i]) && isDigit(text[i + 1]) && isLead(text[i + 2]) &&
        isDigit(text[i + 3])) {
      i += 4;
    } else if (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size()) {
      out.append(text.substr(i, 2));
      i += 2;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

bool IsFrame(const std::string& name) {
  return name == "html" || name == "body" || name == "head" || name == "title" || name == "a" ||
         name == "script" || name == "style";
}

// The lines of a chapter's known body that a page's source can show as
// they are: trimmed, of six characters or more, without the characters
// that markup writes otherwise (entities, tags), not the title's.
std::vector<std::string> KnownLines(const SampledChapter& chapter) {
  std::vector<std::string> lines;
  const std::string title = TrimmedText(chapter.knownTitle);
  const std::string_view body = chapter.knownBody;
  size_t from = 0;
  while (from < body.size()) {
    size_t to = body.find_first_of("\r\n", from);
    if (to == kNpos) to = body.size();
    std::string line = TrimmedText(body.substr(from, to - from));
    if (line.size() >= 12 && line.find_first_of("<>&\"'") == kNpos && line != title) {
      lines.push_back(std::move(line));
    }
    from = to + 1;
  }
  return lines;
}

// The innermost element (neither inline nor frame) that holds every line
// of `lines` the page shows; kNpos when it shows none of them, only one of
// several, or only a frame holds them all.
size_t ElementHolding(std::string_view page, const HtmlOutline& outline,
                      const std::vector<std::string>& lines) {
  size_t first = kNpos, last = 0, shown = 0;
  for (const std::string& line : lines) {
    const size_t at = page.find(line);
    if (at == kNpos) continue;
    ++shown;
    first = std::min(first, at);
    last = std::max(last, at + line.size());
  }
  // One line alone may stand in a paragraph's own element, or elsewhere.
  if (shown == 0 || (shown == 1 && lines.size() > 1)) return kNpos;
  size_t best = kNpos;
  for (size_t i = 0; i < outline.elements.size(); ++i) {
    const OutlineElement& e = outline.elements[i];
    if (e.openEnd > first || e.closeStart < last || IsInline(e.name)) continue;
    best = i;  // later in document order and holding them: further inside
  }
  if (best != kNpos && IsFrame(outline.elements[best].name)) return kNpos;
  return best;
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
  // A title the store holds is the page's own text, where the link's may
  // differ from it (a character left out, a volume put before it).
  std::vector<MarkerTarget> titleStarts, titleEnds;
  for (const SampledChapter& chapter : chapters) {
    if (chapter.pages.empty()) continue;
    const std::string_view page = chapter.pages[0];
    const HtmlOutline outline = OutlineOf(page);
    size_t best = kNpos, bestEnd = kNpos;
    const std::string known = TrimmedText(chapter.knownTitle);
    const std::string& wanted =
        !known.empty() && page.find(known) != kNpos ? known : chapter.linkText;
    if (wanted.empty()) continue;
    int bestRank = 99;
    for (const OutlineElement& e : outline.elements) {
      if (e.name == "a" || e.name == "script" || e.name == "option" || e.closeStart <= e.openEnd) continue;
      const std::string_view inner = page.substr(e.openEnd, e.closeStart - e.openEnd);
      size_t at = inner.find(wanted);
      // A list may leave out what GBK lacks (an emoji the heading holds):
      // the heading's text without such characters is the link's then.
      const bool alone = at != kNpos ? TrimmedText(inner) == wanted
                                     : e.name != "title" && inner.find('<') == kNpos &&
                                           WithoutCodes(TrimmedText(inner)) == wanted;
      if (at == kNpos && !alone) continue;
      if (at == kNpos) at = 0;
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
        bestEnd = best + wanted.size();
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

  // The body: on every page the element that holds the known text of its
  // chapter, else the one that holds the most text, its paragraphs and
  // line breaks counted with it; the element most pages choose, by its
  // start tag, on a page where a short chapter (a wedge, a note of the
  // author's) holds less text than the site's own notice.
  struct BodyChoice {
    HtmlOutline outline;
    std::vector<size_t> text;
    size_t best = kNpos;
    bool known = false;  // chosen by the known text
  };
  std::vector<BodyChoice> choices(pages.size());
  std::vector<std::vector<std::string>> knownLines(pages.size());
  for (size_t c = 0, p = 0; c < chapters.size(); ++c) {
    const std::vector<std::string> lines = KnownLines(chapters[c]);
    for (size_t k = 0; k < chapters[c].pages.size(); ++k) knownLines[p++] = lines;
  }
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
    const size_t holding = ElementHolding(*pages[p], choice.outline, knownLines[p]);
    if (holding != kNpos) {
      choice.best = holding;
      choice.known = true;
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
    if (!choice.known && chosenBy * 2 > pages.size() && StartTag(page, elements[choice.best]) != mostChosen) {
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

  // Lines that stand in most chapters may be the site's: those that read
  // as the site's text, are a link's text or stand before or after the
  // story on every page are, the others are the story's own refrains. A
  // line of a known body is the story's.
  struct PageLines {
    bool first = false;
    std::vector<std::string> lines;  // as the book will have them, blank ones left out
  };
  std::vector<PageLines> pageLines;
  std::unordered_map<std::string, size_t> lineChapters;
  std::set<std::string> onFirstPages, knownStory, linkTexts;
  std::vector<std::string> titles;
  for (const SampledChapter& chapter : chapters) {
    if (chapter.pages.empty()) continue;
    for (const std::string& line : KnownLines(chapter)) knownStory.insert(line);
    titles.push_back(TrimmedText(TextBetween(chapter.pages[0], "<title>", "</title>")));
    std::set<std::string> lines;
    for (size_t p = 0; p < chapter.pages.size(); ++p) {
      PageLines shown;
      shown.first = p == 0;
      const std::string source = TextBetween(chapter.pages[p], site.bodyStart, site.bodyEnd);
      // A link inside the story leads to the site's own pages.
      for (const OutlineElement& e : OutlineOf(source).elements) {
        if (e.name != "a" || e.closeStart <= e.openEnd) continue;
        const std::string text =
            TrimmedText(CleanChapterText(source.substr(e.openEnd, e.closeStart - e.openEnd), site.lineBreak));
        if (!text.empty()) linkTexts.insert(text);
      }
      const std::string body = CleanChapterText(source, site.lineBreak);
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
        const size_t shownSize = ShownSize(line);
        if ((shownSize >= 12 && line.size() < 2047) || scriptCodes.count(line)) {
          lines.insert(line);
          if (p == 0) onFirstPages.insert(line);
        }
        if (!line.empty()) shown.lines.push_back(std::move(line));
        from = to + 1;
      }
      pageLines.push_back(std::move(shown));
    }
    for (const std::string& line : lines) ++lineChapters[line];
  }
  // A line no first page shows is judged by the chapters whose further
  // pages were fetched.
  size_t paged = 0;
  for (const SampledChapter& chapter : chapters) paged += chapter.followed && chapter.pages.size() > 1;
  const auto repeated = [&](const std::string& line) {
    const auto found = lineChapters.find(line);
    if (found == lineChapters.end()) return false;
    const size_t of = onFirstPages.count(line) ? sampled : paged;
    return of >= 3 && found->second >= (of * 2 + 2) / 3;
  };
  // Where each repeated line stands: before or after every story line of a
  // page, or among them on some page.
  std::set<std::string> amongStory, outsideStory;
  for (const PageLines& shown : pageLines) {
    size_t firstStory = kNpos, lastStory = 0;
    for (size_t i = 0; i < shown.lines.size(); ++i) {
      if (repeated(shown.lines[i])) continue;
      firstStory = std::min(firstStory, i);
      lastStory = i;
    }
    for (size_t i = 0; i < shown.lines.size(); ++i) {
      if (!repeated(shown.lines[i])) continue;
      const bool outside = firstStory != kNpos && (i < firstStory || i > lastStory);
      (outside ? outsideStory : amongStory).insert(shown.lines[i]);
    }
  }
  const std::vector<std::string> siteNames = SiteNamesOf(titles, site.novelName);
  std::vector<std::string> junk;
  for (const auto& [line, count] : lineChapters) {
    if (!repeated(line) || line.find('|') != kNpos || knownStory.count(line)) continue;
    const bool outside = outsideStory.count(line) && !amongStory.count(line);
    if (scriptCodes.count(line) || outside || linkTexts.count(line) || LooksLikeSiteText(line, siteNames)) {
      junk.push_back(line);
    }
  }
  std::sort(junk.begin(), junk.end());
  finding->rules.book.cleanup.dropLines = junk;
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
