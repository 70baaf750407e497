// The window against the engine on one random site: a list page and its
// chapter pages, UTF-8 or GBK, made of pieces chosen to trouble a text form
// (characters GBK lacks inside tags, links and markers, entities, stray lead
// bytes, bytes that look like the engine's codes, line ends of every kind),
// and rules whose markers may hold "?" or a character GBK lacks.
//
// The window's path is the window's own code: its page text, ListRegion,
// the link scan with ChapterUrlFor, CutChapter and AppendChapter on its GBK
// bytes (with the companion's one deviation: a page whose markers do not
// fit gives no chapter, or no title). The engine's path is the stored one: MakePageLosslessGbk,
// JoinListRegions, ReadChapterList, the chapter addresses as requested,
// CutChapterPages, then the txt and txt-utf8 texts of the book. Shared by the
// seeded test and the fuzz target; header-only so that the fuzz build,
// which links only the core library, can use it.
#ifndef PAGEWICK_TESTS_SUPPORT_WINDOW_DIFFERENTIAL_H_
#define PAGEWICK_TESTS_SUPPORT_WINDOW_DIFFERENTIAL_H_

#include <cstddef>
#include <string>
#include <vector>

#include "base/lossless_gbk.h"
#include "base/utf8.h"
#include "book/book_format.h"
#include "book/book_text.h"
#include "fetch/charset_sniffer.h"
#include "fetch/page_text.h"
#include "fetch/text_encoding.h"
#include "rules/chapter.h"
#include "rules/chapter_cleanup.h"
#include "rules/chapter_link_scanner.h"
#include "rules/chapter_list.h"
#include "rules/page_chain.h"
#include "rules/paged_chapter.h"
#include "rules/rule_steps.h"

namespace pagewick {
namespace differential {

struct Site {
  bool utf8 = true;                // the pages' encoding
  std::string list;                // the list page's bytes
  std::vector<std::string> pages;  // the chapter pages' bytes, in fetch order
  SiteRules rules;                 // as the engine holds them (lossless)
  CleanupRules cleanup;            // as the engine holds them (lossless)
};

// Builds a site from `pick(n)`, which returns a number below n.
template <class Pick>
Site MakeSite(Pick pick) {
  Site site;
  site.utf8 = pick(2) == 0;
  static const char* const kCommon[] = {
      "a", "12", "?", " ", "<b>", "</b>", "<br>", "<br/>", "\r\n", "\n", "\r", "&nbsp;",
      "&amp;", "&lt;", "&hellip;", "&#183;", "&ldquo;", "<", ">", "1 < 2 ", " 3 > 2", "\"",
      "=", ".html", "</h2>", "<h2>", "\t", "x.y"};
  // 甲, 乙, 第 and the full-width space.
  static const char* const kChineseUtf8[] = {"\xE7\x94\xB2", "\xE4\xB9\x99", "\xE7\xAC\xAC",
                                             "\xE3\x80\x80"};
  static const char* const kChineseGbk[] = {"\xBC\xD7", "\xD2\xD2", "\xB5\xDA", "\xA1\xA1"};
  // Characters GBK lacks, or that the window writes otherwise: 😀 😱 한,
  // U+C4E0, 𠀋, ₩, U+00A0, ·.
  static const char* const kLacking[] = {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\xB1",
                                         "\xED\x95\x9C",     "\xEC\x93\xA0",
                                         "\xF0\xA0\x80\x8B", "\xE2\x82\xA9",
                                         "\xC2\xA0",         "\xC2\xB7"};
  // A GBK page's own bytes that look like codes or are no characters.
  static const char* const kRawGbk[] = {"\x81\x30\x84\x32", "\x94\x39\xFC\x36",
                                        "\xB0" "1\xB0" "2",  "\x81",
                                        "\x90\x36\x9F\x32", "\x86\x30\x89\x32",
                                        "\x81\r\n",         "\xFE" "9",
                                        "\x85",             "\x81\x7F"};
  auto any = [&](const char* const* list, size_t n) { return std::string(list[pick(n)]); };
  auto piece = [&]() -> std::string {
    switch (pick(6)) {
      case 0:
      case 1: return any(kCommon, sizeof kCommon / sizeof *kCommon);
      case 2: return site.utf8 ? any(kChineseUtf8, 4) : any(kChineseGbk, 4);
      case 3:
      case 4:
        return site.utf8 ? any(kLacking, sizeof kLacking / sizeof *kLacking)
                         : any(kRawGbk, sizeof kRawGbk / sizeof *kRawGbk);
      default: {
        // Inside a tag.
        const std::string inner = site.utf8 ? any(kLacking, sizeof kLacking / sizeof *kLacking)
                                            : any(kRawGbk, sizeof kRawGbk / sizeof *kRawGbk);
        return pick(2) == 0 ? "<img alt=\"" + inner + "\">" : "<span title=\"" + inner + "\">";
      }
    }
  };
  auto run = [&](size_t most) {
    std::string text;
    for (size_t k = pick(most + 1); k > 0; --k) text += piece();
    return text;
  };

  // One statement per choice: the order of the picks is the same for every
  // compiler, so a seed or a fuzz input makes the same site everywhere.
  const size_t links = 1 + pick(4);
  site.list = "<html>";
  site.list += run(3);
  site.list += "<ul>";
  for (size_t i = 0; i < links; ++i) {
    site.list += run(2);
    site.list += "<a href=\"" + std::to_string(i + 1);
    site.list += run(1);
    site.list += ".html\">";
    site.list += run(2);
    site.list += "</a>";
    if (pick(2) == 0) site.list += "\n";
  }
  site.list += "</ul>";
  site.list += run(2);
  for (size_t i = 0; i < links + 1; ++i) {
    std::string page = run(2);
    page += "<h2>";
    page += run(3);
    page += "</h2>";
    page += run(1);
    page += "<div id=c>";
    page += run(8);
    page += "</div>";
    page += run(2);
    site.pages.push_back(std::move(page));
  }

  // The rules as a setup.ini in UTF-8 gives them: a character GBK lacks is
  // a code, which the window reads as "?".
  auto rule = [](const std::string& utf8) { return Utf8ToLosslessGbk(utf8); };
  static const char* const kLinks[][2] = {
      {"href=\"", "\\.html"}, {"<a href=\"", "\""},     {"href=\"", ".\\.html"},
      {"href=\"\\d", "\\?"},  {"href=\".{2}", "\">"},   {"<a href=\"", "\\?\\.html"}};
  const auto& link = kLinks[pick(6)];
  SiteRules& r = site.rules;
  r.utf8 = site.utf8;
  r.chapterPrefix =
      rule(pick(4) == 0 ? "http://127.0.0.1/\xF0\x9F\x98\x80/" : "http://127.0.0.1/b/");
  r.listAddress = rule("http://127.0.0.1/b/");
  r.listStart = rule("<ul>");
  r.listEnd = rule("</ul>");
  r.chapterStart = rule(link[0]);
  r.chapterEnd = rule(link[1]);
  static const char* const kTitleEnds[] = {"</h2>", "?</h2>", "\xF0\x9F\x98\x80</h2>", "?"};
  r.titleStart = rule("<h2>");
  r.titleEnd = rule(kTitleEnds[pick(4)]);
  r.bodyStart = rule("<div id=c>");
  r.bodyEnd = rule(pick(3) == 0 ? "?</div>" : "</div>");
  static const char* const kBreaks[] = {"<br>", "<br/>", "\r\n", "?"};
  r.lineBreak = rule(kBreaks[pick(4)]);
  static const char* const kPhrases[] = {"?", "\xF0\x9F\x98\x80", "a", "&nbsp;",
                                         "\xE7\x94\xB2?"};
  if (pick(2) == 0) site.cleanup.dropText.push_back(rule(kPhrases[pick(5)]));
  if (pick(2) == 0) site.cleanup.dropLines.push_back(rule(kPhrases[pick(5)]));
  if (pick(2) == 0) site.cleanup.placeholders.push_back(rule(kPhrases[pick(5)]));
  return site;
}

// What one path made of a site.
struct Made {
  std::vector<std::string> addresses;  // the chapter addresses as requested
  std::string txt;                     // the novel file's bytes
  std::string utf8;                    // the novel's text as UTF-8
  std::vector<std::string> cleaned;    // per chapter: title, body after the cleanup
};

inline Made ThroughWindow(const Site& site) {
  auto text = [&](const std::string& page) {
    return site.utf8 ? Utf8ToSystemText(page) : page;
  };
  SiteRules rules = site.rules;
  for (std::string* t : {&rules.chapterPrefix, &rules.listAddress, &rules.listStart,
                         &rules.listEnd, &rules.chapterStart, &rules.chapterEnd, &rules.titleStart,
                         &rules.titleEnd, &rules.bodyStart, &rules.bodyEnd, &rules.lineBreak}) {
    *t = LosslessGbkToGbk(*t);
  }
  CleanupRules cleanup = site.cleanup;
  for (auto* list : {&cleanup.dropText, &cleanup.dropLines, &cleanup.placeholders}) {
    for (std::string& t : *list) t = WindowBytesToLossless(LosslessGbkToGbk(t));
  }
  Made made;
  std::string sealed;
  ChapterLinkScanner scanner(ListRegion(text(site.list), rules), rules.chapterStart,
                             rules.chapterEnd, {});
  std::string match;
  while (made.addresses.size() < site.pages.size() && scanner.NextMatch(&match)) {
    made.addresses.push_back(
        ChapterUrlFor(rules.chapterPrefix, match, rules.chapterStart, rules.chapterEnd));
    const std::string page = text(site.pages[made.addresses.size() - 1]);
    // Where the markers do not fit the page the companion keeps no cut of
    // it: no chapter without both body markers, an empty title without
    // both title markers.
    if (FindMarkerPair(page, rules.bodyStart, rules.bodyEnd) != MarkerMiss::kNone) continue;
    ChapterText chapter = CutChapter(page, rules);
    if (FindMarkerPair(page, rules.titleStart, rules.titleEnd) != MarkerMiss::kNone) {
      chapter.title.clear();
    }
    AppendChapter(&made.txt, chapter);
    // The file read as the book reads it: a lone lead byte that ends a
    // chapter's text stands alone, the next text's bytes read on.
    for (std::string_view piece : {std::string_view(chapter.title),
                                   std::string_view(kNovelLineBreak),
                                   std::string_view(chapter.body)}) {
      std::string lossless = WindowBytesToLossless(piece);
      SealLoneLeadByte(&lossless);
      sealed += lossless;
    }
    // The cleanup is the engine's own: here it reads the window's bytes,
    // held so that no code stands in them.
    const CleanedChapter cleaned = CleanUpChapter(WindowBytesToLossless(chapter.title),
                                                  WindowBytesToLossless(chapter.body), cleanup);
    made.cleaned.push_back(LosslessGbkToGbk(cleaned.title));
    made.cleaned.push_back(LosslessGbkToGbk(cleaned.body));
    made.cleaned.push_back(std::to_string(static_cast<int>(cleaned.placeholder)));
  }
  made.utf8 = LosslessGbkToUtf8(sealed);
  return made;
}

inline Made ThroughEngine(const Site& site) {
  const SiteEncoding encoding = site.utf8 ? SiteEncoding::kUtf8 : SiteEncoding::kGbk;
  Made made;
  const std::string region = JoinListRegions({PageToLosslessGbk(site.list, encoding)},
                                             site.rules.listStart, site.rules.listEnd);
  const ChapterList list = ReadChapterList(region, site.rules, BookRules{});
  std::string stored;
  for (const ListedChapter& chapter : list.chapters) {
    if (made.addresses.size() == site.pages.size()) break;
    made.addresses.push_back(LosslessGbkToGbk(chapter.address));
    // As a download makes its pages: in their own buffers, the word on
    // codes taken from the making.
    std::vector<std::string> pages = {site.pages[made.addresses.size() - 1]};
    const bool coded = MakePageLosslessGbk(&pages.front(), encoding);
    const FittedChapter fitted = CutChapterPages(pages, site.rules, coded);
    if (fitted.misfit != BodyMisfit::kNone) continue;
    const ChapterText& text = fitted.text;
    AppendChapter(&stored, text);
    const CleanedChapter cleaned = CleanUpChapter(text.title, text.body, site.cleanup);
    made.cleaned.push_back(LosslessGbkToGbk(cleaned.title));
    made.cleaned.push_back(LosslessGbkToGbk(cleaned.body));
    made.cleaned.push_back(std::to_string(static_cast<int>(cleaned.placeholder)));
  }
  made.txt = TextFileBytes(stored, BookFormat::kTxt);
  made.utf8 = LosslessGbkToUtf8(stored);
  return made;
}

// Whether the engine's UTF-8 text is the window's wherever the window's
// holds its character: character for character, the same, or one that the
// window writes as the window's character there ("?" for one GBK lacks).
inline bool SameWhereTheWindowHoldsIt(const std::string& window, const std::string& engine) {
  auto windowBytes = [](const std::string& utf8) {
    return LosslessGbkToGbk(Utf8ToLosslessGbk(utf8));
  };
  size_t w = 0;
  size_t e = 0;
  while (w < window.size() && e < engine.size()) {
    char32_t cw = 0;
    char32_t ce = 0;
    const size_t nw = DecodeUtf8(window, w, &cw);
    const size_t ne = DecodeUtf8(engine, e, &ce);
    if (nw == 0 || ne == 0) return false;
    const std::string sw = window.substr(w, nw);
    const std::string se = engine.substr(e, ne);
    if (sw != se && windowBytes(se) != windowBytes(sw)) return false;
    w += nw;
    e += ne;
  }
  return w == window.size() && e == engine.size();
}

}  // namespace differential
}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_WINDOW_DIFFERENTIAL_H_
