#include <benchmark/benchmark.h>

#include <string>

#include "rules/chapter_link_scanner.h"
#include "rules/chapter_text_cleaner.h"

namespace pagewick {
namespace {

// A chapter body as sites send it: each paragraph indented with four
// "&nbsp;", ended by "<br />" and a page line end, with now and then a
// quotation in entities, an emphasis tag or an advertising span.
std::string ChapterBody(size_t size) {
  // 他说道今天的天气很好我们出去走走吧
  static const char kSentence[] =
      "\xCB\xFB\xCB\xB5\xB5\xC0\xBD\xF1\xCC\xEC\xB5\xC4\xCC\xEC\xC6\xF8"
      "\xBA\xDC\xBA\xC3\xCE\xD2\xC3\xC7\xB3\xF6\xC8\xA5\xD7\xDF\xD7\xDF"
      "\xB0\xC9";
  std::string body;
  body.reserve(size + 256);
  for (unsigned line = 0; body.size() < size; ++line) {
    body.append("&nbsp;&nbsp;&nbsp;&nbsp;");
    body.append(kSentence);
    if (line % 3 == 0) body.append("&ldquo;").append(kSentence).append("&rdquo;");
    if (line % 5 == 0) body.append("<b>").append(kSentence).append("</b>");
    if (line % 7 == 0) body.append("&hellip;&hellip;");
    if (line % 11 == 0) body.append("<span class=\"ad\">www.example.com</span>");
    body.append(kSentence);
    body.append("<br />\r\n");
  }
  return body;
}

void CleanBody(benchmark::State& state, size_t size) {
  const std::string body = ChapterBody(size);
  for (auto _ : state) {
    benchmark::DoNotOptimize(CleanChapterText(body, "<br />"));
  }
  state.SetBytesProcessed(state.iterations() * body.size());
  state.counters["bytes"] = static_cast<double>(body.size());
}

void BM_CleanChapterText20K(benchmark::State& state) {
  CleanBody(state, 20 * 1024);
}
BENCHMARK(BM_CleanChapterText20K);

void BM_CleanChapterText1M(benchmark::State& state) {
  CleanBody(state, 1024 * 1024);
}
BENCHMARK(BM_CleanChapterText1M);

// A list region of 5,000 chapter links, one per line, scanned to the end
// with the address made for each.
void BM_ChapterLinkScan(benchmark::State& state) {
  std::string list;
  for (int i = 1; i <= 5000; ++i) {
    // 第N章 标题
    list.append("<dd><a href=\"/book/12345/")
        .append(std::to_string(1000000 + i))
        .append(".html\">\xB5\xDA")
        .append(std::to_string(i))
        .append("\xD5\xC2 \xB1\xEA\xCC\xE2</a></dd>\r\n");
  }
  int64_t links = 0;
  for (auto _ : state) {
    ChapterLinkScanner scanner(list, "<a href=\"", "\">");
    std::string matched;
    while (scanner.NextMatch(&matched)) {
      benchmark::DoNotOptimize(
          ChapterUrlFor("http://www.example.com", matched, "<a href=\"", "\">"));
      ++links;
    }
  }
  state.SetBytesProcessed(state.iterations() * list.size());
  state.counters["links"] = static_cast<double>(links) / state.iterations();
}
BENCHMARK(BM_ChapterLinkScan);

}  // namespace
}  // namespace pagewick
