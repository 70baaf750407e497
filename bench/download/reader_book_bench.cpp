// Prints what the reader's book costs in a whole update, side by side with
// the same update without it, both through the engine against a loopback
// nginx serving a 5,000-chapter novel of ordinary chapters:
//  - a first download with the rules of [净化] (ad lines, words, page
//    counters, duplicates, placeholders) next to one without (target: at
//    most 10 % more);
//  - the EPUB of the whole novel written from the store with s2t next to
//    without (target: at most 2x).
// Each figure is the best of three, every run with a store of its own.
//
// Usage: reader_book_bench [chapters]   (default 5000)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "base/lossless_gbk.h"
#include "base/text_codec.h"
#include "download/serial_update.h"
#include "support/file_bytes.h"
#include "support/nginx_server.h"
#include "support/novel_site.h"
#include "support/site_setup.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Writes `chapters` dressed chapters, each with an ad line in its text and
// a page counter in its title, and their list, below `root`/book.
void WriteSite(const std::string& root, int chapters) {
  std::system(("mkdir -p '" + root + "/book'").c_str());
  std::mt19937 random(7);
  NovelSiteShape shape;
  shape.dressed = true;
  shape.min_lines = 20;
  shape.line_spread = 20;
  std::string items;
  const std::string ad = Utf8ToGbk("本站域名 www.example.com 请收藏<br />");
  const std::string counter = Utf8ToGbk("（1/1）");
  for (int n = 1; n <= chapters; ++n) {
    NovelChapter chapter = MakeNovelChapter(n, chapters, random, shape);
    std::string page = chapter.page;
    const size_t title = page.find("</h2>");
    if (title != std::string::npos) page.insert(title, counter);
    const size_t body = page.find("<div class=\"cont\">");
    if (body != std::string::npos) page.insert(body + 18, ad);
    WriteFileBytes(root + chapter.path, page);
    items += NovelListItem(n);
  }
  WriteFileBytes(root + "/book/index.html", NovelListPage(items));
}

struct Run {
  double seconds = 1e9;
  UpdateOutcome outcome = UpdateOutcome::kRefused;
};

Run Best(const SerialRules& rules, const BookRequest& book, const std::string& work,
         bool fetch) {
  Run best;
  for (int round = 0; round < 3; ++round) {
    UpdateRequest request;
    request.storePath = work + "/store-" + (fetch ? std::to_string(round) : std::string("kept"));
    std::system(("rm -f '" + request.storePath + "'*").c_str());
    if (!fetch) {
      // Fill the store once, untimed; then only the book is timed.
      UpdateListener quiet;
      const std::atomic<bool> cancel{false};
      BookRequest txt = book;
      txt.format = BookFormat::kTxt;
      txt.path = work + "/fill.txt";
      txt.convert.clear();
      FetchSettings settings;
      UpdateSerial(rules, request, txt, settings, quiet, cancel);
    }
    FetchSettings settings;
    settings.policy.parallel = 4;
    UpdateListener quiet;
    const std::atomic<bool> cancel{false};
    const auto start = Clock::now();
    const UpdateResult result = UpdateSerial(rules, request, book, settings, quiet, cancel);
    const double seconds = Since(start);
    if (seconds < best.seconds) best = {seconds, result.outcome};
  }
  return best;
}

}  // namespace
}  // namespace pagewick

int main(int argc, char** argv) {
  using namespace pagewick;
  const int chapters = argc > 1 ? std::atoi(argv[1]) : 5000;
  const std::string root = MakeTempFolder();
  const std::string work = MakeTempFolder();
  WriteSite(root, chapters);
  NginxServer nginx = NginxServer::Start(root);

  SerialRules plain;
  plain.site = GbkSiteRules(nginx.Url(""), nginx.Url("/book/index.html"));
  SerialRules cleaned = plain;
  CleanupRules& cleanup = cleaned.book.cleanup;
  cleanup.dropLines = {Utf8ToLosslessGbk("本站域名"), Utf8ToLosslessGbk("请收藏本站")};
  cleanup.dropText = {Utf8ToLosslessGbk("笔趣阁"), Utf8ToLosslessGbk("手机阅读")};
  cleanup.titlePageCounter = true;
  cleanup.dedupe = true;
  cleanup.placeholders = {Utf8ToLosslessGbk("请稍后刷新"), Utf8ToLosslessGbk("本章未完")};
  cleanup.minimumCharacters = 20;

  BookRequest txt;
  txt.format = BookFormat::kTxtUtf8;
  txt.path = work + "/book.txt";
  std::printf("%d chapters from a loopback nginx, -j 4, best of 3\n", chapters);
  const Run without = Best(plain, txt, work, true);
  const Run with = Best(cleaned, txt, work, true);
  std::printf("  %-34s %8.2f s\n", "download, txt-utf8", without.seconds);
  std::printf("  %-34s %8.2f s   %.2fx (target <= 1.10)\n", "download with [净化], txt-utf8",
              with.seconds, with.seconds / without.seconds);

  BookRequest epub;
  epub.format = BookFormat::kEpub;
  epub.path = work + "/book.epub";
  BookRequest converted = epub;
  converted.convert = "s2t";
  const Run plainEpub = Best(cleaned, epub, work, false);
  const Run s2tEpub = Best(cleaned, converted, work, false);
  std::printf("  %-34s %8.2f s\n", "EPUB from the store", plainEpub.seconds);
  std::printf("  %-34s %8.2f s   %.2fx (target <= 2)\n", "EPUB from the store, s2t",
              s2tEpub.seconds, s2tEpub.seconds / plainEpub.seconds);
  if (without.outcome != UpdateOutcome::kComplete || with.outcome != UpdateOutcome::kComplete ||
      plainEpub.outcome != UpdateOutcome::kComplete ||
      s2tEpub.outcome != UpdateOutcome::kComplete) {
    std::printf("  (a run did not complete: the figures are not to be trusted)\n");
  }
  return 0;
}
