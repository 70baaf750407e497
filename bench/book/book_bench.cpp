// book_bench: what the book's rules cost, side by side with what they add
// to.
//  - The 净化 cleanup over the chapters of a 5,000-chapter novel next to the
//    window's cut and cleaning alone of the same pages, and next to the
//    text work a run does per chapter (the page read, cut and cleaned), per
//    chapter.
//  - Writing a 5,000-chapter EPUB from cleaned text with s2t next to
//    without: OpenCC per paragraph, and once per chapter on the paragraphs
//    joined by LF.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "book/book_layout.h"
#include "book/epub_writer.h"
#include "fetch/text_encoding.h"
#include "rules/chapter.h"
#include "rules/chapter_cleanup.h"
#include "settings/site_rules.h"
#include "support/novel_site.h"
#include "wrap/opencc.h"

namespace pagewick {
namespace {

constexpr int kChapters = 5000;

// A site's pages of chapters of a few KB, as the download benchmark makes
// them, with what such sites add: an advertising line and a "continue"
// line in the text, a page counter in the title.
struct Novel {
  std::vector<std::string> pages;         // GBK
  std::vector<std::string> utf8Pages;     // the same pages as a UTF-8 site sends them
  std::vector<ChapterText> cleaned;       // the window's cut and cleaning
  size_t textBytes = 0;
};

const Novel& TheNovel() {
  static const Novel novel = [] {
    NovelSiteShape shape;
    shape.min_lines = 38;
    shape.line_spread = 30;
    shape.piece_spread = 5;
    shape.extra_one_in = 4;
    shape.dressed = true;
    std::mt19937 random(7);
    const std::string ad = Utf8ToGbk("本站域名 www.example.com 请收藏<br />\n");
    const std::string more = Utf8ToGbk("本章未完，点击下一页继续阅读<br />\n");
    const SiteRules rules = DefaultSiteRules();
    Novel result;
    for (int n = 1; n <= kChapters; ++n) {
      std::string page = MakeNovelChapter(n, kChapters, random, shape).page;
      // Into the text, after its third line and at its end.
      size_t at = 0;
      for (int line = 0; line < 3 && at != std::string::npos; ++line) {
        at = page.find("<br />\n", at);
        if (at != std::string::npos) at += 7;
      }
      if (at != std::string::npos) page.insert(at, ad);
      page.insert(page.find("</div>", page.find("class=\"cont\"")), more);
      page.insert(page.find("</h2>"), "(1/2)");
      result.utf8Pages.push_back(GbkToUtf8(page));
      result.pages.push_back(page);
      result.cleaned.push_back(CutChapter(page, rules));
      result.textBytes += result.cleaned.back().body.size();
    }
    return result;
  }();
  return novel;
}

CleanupRules Cleanup() {
  CleanupRules rules;
  rules.dropLines = {Utf8ToGbk("本站域名"), Utf8ToGbk("点击下一页继续阅读")};
  rules.dropText = {Utf8ToGbk("（本章完）"), Utf8ToGbk("笔趣阁")};
  rules.titlePageCounter = true;
  rules.placeholders = {Utf8ToGbk("请稍后刷新"), Utf8ToGbk("正在手打中")};
  rules.minimumCharacters = 50;
  return rules;
}

void PerChapter(benchmark::State& state) {
  state.counters["s/chapter"] = benchmark::Counter(
      static_cast<double>(kChapters),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The window's cut and cleaning of every page: what each chapter costs
// without the book's rules.
void BM_CutAndClean5000(benchmark::State& state) {
  const Novel& novel = TheNovel();
  const SiteRules rules = DefaultSiteRules();
  for (auto _ : state) {
    for (const std::string& page : novel.pages) benchmark::DoNotOptimize(CutChapter(page, rules));
  }
  PerChapter(state);
}
BENCHMARK(BM_CutAndClean5000)->Unit(benchmark::kMillisecond);

// The same with the cleanup after it.
void BM_CutCleanAndCleanUp5000(benchmark::State& state) {
  const Novel& novel = TheNovel();
  const SiteRules rules = DefaultSiteRules();
  const CleanupRules cleanup = Cleanup();
  size_t removed = 0;
  for (auto _ : state) {
    removed = 0;
    for (const std::string& page : novel.pages) {
      ChapterText text = CutChapter(page, rules);
      const CleanedChapter chapter =
          CleanUpChapter(std::move(text.title), std::move(text.body), cleanup);
      removed += chapter.removedLines.size();
      benchmark::DoNotOptimize(chapter.body.data());
    }
  }
  PerChapter(state);
  state.counters["lines removed"] = static_cast<double>(removed);
}
BENCHMARK(BM_CutCleanAndCleanUp5000)->Unit(benchmark::kMillisecond);

// What a run does with each page of a UTF-8 site before it stores the
// chapter: the page read into lossless GBK, cut and cleaned. Fetching and
// storing come on top of this in a real run.
void BM_ReadCutAndClean5000(benchmark::State& state) {
  const Novel& novel = TheNovel();
  const SiteRules rules = DefaultSiteRules();
  for (auto _ : state) {
    for (const std::string& page : novel.utf8Pages) {
      benchmark::DoNotOptimize(CutChapter(Utf8PageToLosslessGbk(page), rules));
    }
  }
  PerChapter(state);
}
BENCHMARK(BM_ReadCutAndClean5000)->Unit(benchmark::kMillisecond);

void BM_ReadCutCleanAndCleanUp5000(benchmark::State& state) {
  const Novel& novel = TheNovel();
  const SiteRules rules = DefaultSiteRules();
  const CleanupRules cleanup = Cleanup();
  for (auto _ : state) {
    for (const std::string& page : novel.utf8Pages) {
      ChapterText text = CutChapter(Utf8PageToLosslessGbk(page), rules);
      benchmark::DoNotOptimize(
          CleanUpChapter(std::move(text.title), std::move(text.body), cleanup));
    }
  }
  PerChapter(state);
}
BENCHMARK(BM_ReadCutCleanAndCleanUp5000)->Unit(benchmark::kMillisecond);

// The cleanup alone, on text already cut and cleaned.
void BM_CleanUpOnly5000(benchmark::State& state) {
  const Novel& novel = TheNovel();
  const CleanupRules cleanup = Cleanup();
  for (auto _ : state) {
    for (const ChapterText& text : novel.cleaned) {
      benchmark::DoNotOptimize(CleanUpChapter(text.title, text.body, cleanup));
    }
  }
  PerChapter(state);
}
BENCHMARK(BM_CleanUpOnly5000)->Unit(benchmark::kMillisecond);

enum class Convert { kNone, kPerParagraph, kPerChapter };

void WriteBook(benchmark::State& state, Convert convert) {
  const Novel& novel = TheNovel();
  const std::string path = "/tmp/pagewick-book-bench-" + std::to_string(::getpid()) + ".epub";
  ScriptConverter s2t("s2t");
  for (auto _ : state) {
    EpubMetadata metadata;
    metadata.title = "bench";
    metadata.identifier = EpubIdentifierFor("http://127.0.0.1/book/");
    EpubWriter book(path, std::move(metadata));
    for (const ChapterText& text : novel.cleaned) {
      std::string title = LosslessGbkToUtf8(text.title);
      std::vector<std::string> paragraphs = BookParagraphs(text.body);
      for (std::string& paragraph : paragraphs) paragraph = LosslessGbkToUtf8(paragraph);
      if (convert == Convert::kPerParagraph) {
        title = s2t.Convert(title);
        for (std::string& paragraph : paragraphs) paragraph = s2t.Convert(paragraph);
      } else if (convert == Convert::kPerChapter) {
        // Paragraphs hold no line end, so LF parts them again after.
        std::string joined = title;
        for (const std::string& paragraph : paragraphs) joined += "\n" + paragraph;
        const std::string converted = s2t.Convert(joined);
        size_t start = converted.find('\n');
        title = converted.substr(0, start);
        for (std::string& paragraph : paragraphs) {
          const size_t end = converted.find('\n', start + 1);
          paragraph = converted.substr(start + 1, end - start - 1);
          start = end;
        }
      }
      book.AddChapter(title, paragraphs);
    }
    book.Finish();
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * novel.textBytes);
}

void BM_Epub5000(benchmark::State& state) { WriteBook(state, Convert::kNone); }
BENCHMARK(BM_Epub5000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Epub5000S2tPerParagraph(benchmark::State& state) {
  WriteBook(state, Convert::kPerParagraph);
}
BENCHMARK(BM_Epub5000S2tPerParagraph)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Epub5000S2tPerChapter(benchmark::State& state) { WriteBook(state, Convert::kPerChapter); }
BENCHMARK(BM_Epub5000S2tPerChapter)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pagewick
