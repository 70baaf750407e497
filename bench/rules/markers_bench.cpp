#include <benchmark/benchmark.h>

#include <string>

#include "rules/markers.h"

namespace pagewick {
namespace {

constexpr size_t kMegabyte = 1 << 20;

// 1 MB of GBK Chinese prose: every character two lead-set bytes, with a
// full stop and a line break now and then, as a chapter list or body is.
std::string ChineseText(size_t size) {
  // 的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会
  static const char kCharacters[] =
      "\xB5\xC4\xD2\xBB\xCA\xC7\xC1\xCB\xCE\xD2\xB2\xBB\xC8\xCB\xD4\xDA"
      "\xCB\xFB\xD3\xD0\xD5\xE2\xB8\xF6\xC9\xCF\xC3\xC7\xC0\xB4\xB5\xBD"
      "\xCA\xB1\xB4\xF3\xB5\xD8\xCE\xAA\xD7\xD3\xD6\xD0\xC4\xE3\xCB\xB5"
      "\xC9\xFA\xB9\xFA\xC4\xEA\xD7\xC5\xBE\xCD\xC4\xC7\xBA\xCD\xD2\xAA"
      "\xCB\xFD\xB3\xF6\xD2\xB2\xB5\xC3\xC0\xEF\xBA\xF3\xD7\xD4\xD2\xD4"
      "\xBB\xE1";
  const size_t count = (sizeof kCharacters - 1) / 2;
  std::string text;
  text.reserve(size + 8);
  unsigned state = 1;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    const size_t i = (state >> 16) % count;
    text.append(kCharacters + 2 * i, 2);
    if ((state >> 8) % 40 == 0) text.append("\xA1\xA3\r\n");  // 。
  }
  return text;
}

void BM_MarkerPosAbsent(benchmark::State& state) {
  const std::string text = ChineseText(kMegabyte);
  for (auto _ : state) {
    benchmark::DoNotOptimize(MarkerPos("</div>", text));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_MarkerPosAbsent);

// A Chinese marker (第一千章) that stands once, at the end, so the boundary
// cursor crosses the whole megabyte before the hit is accepted.
void BM_MarkerPosChinese(benchmark::State& state) {
  const std::string marker = "\xB5\xDA\xD2\xBB\xC7\xA7\xD5\xC2";
  const std::string text = ChineseText(kMegabyte) + marker;
  for (auto _ : state) {
    benchmark::DoNotOptimize(MarkerPos(marker, text));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_MarkerPosChinese);

// The worst case for the boundary rule: 啊 (B0 A1) repeated, searched for
// “ (A1 B0), which occurs straddling every pair of characters and only once
// on a boundary, at the very end.
void BM_MarkerPosStraddling(benchmark::State& state) {
  std::string text;
  for (size_t i = 0; i < kMegabyte / 2; ++i) text.append("\xB0\xA1");
  text.append("\xA1\xB0");
  for (auto _ : state) {
    benchmark::DoNotOptimize(MarkerPos("\xA1\xB0", text));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_MarkerPosStraddling);

// One "<br />" in every 60 bytes of Chinese text.
void BM_ReplaceEvery(benchmark::State& state) {
  const std::string chinese = ChineseText(kMegabyte);
  std::string text;
  for (size_t i = 0; i + 54 <= chinese.size(); i += 54) {
    text.append(chinese, i, 54);
    text.append("<br />");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReplaceEvery(text, "<br />", kNovelLineBreak));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ReplaceEvery);

void BM_TextBetween(benchmark::State& state) {
  const std::string text =
      "<div id=\"list\">" + ChineseText(kMegabyte) + "</div>";
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextBetween(text, "<div id=\"list\">", "</div>"));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_TextBetween);

}  // namespace
}  // namespace pagewick
