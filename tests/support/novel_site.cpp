#include "support/novel_site.h"

#include <sys/stat.h>

#include <fstream>
#include <random>
#include <stdexcept>

#include "base/text_codec.h"

namespace pagewick {

namespace {

struct Piece {
  const char* html;  // UTF-8 as written here
  const char* text;  // what the reader keeps of it
};

// Body pieces: plain words, markup that goes, entities that turn into
// characters. No piece ends in a way that could join the next one into a
// new tag or entity.
const Piece kWords[] = {
    {"他抬起头，看着远处的山。", "他抬起头，看着远处的山。"},
    {"陈二狗没有说话", "陈二狗没有说话"},
    {"夜色渐深", "夜色渐深"},
    {"Hello 123", "Hello 123"},
    {"风吹过树林，发出沙沙的声响", "风吹过树林，发出沙沙的声响"},
    {"“真的吗？”", "“真的吗？”"},
};
const Piece kExtras[] = {
    {"&ldquo;走吧&rdquo;", "“走吧”"},
    {"&hellip;", "..."},
    {"&mdash;", "——"},
    {"A&amp;B", "A&B"},
    {"1 &lt; 2", "1 < 2"},
    {"&gt;", ">"},
    {"&quot;引&quot;", "\"引\""},
    {"&#183;", "·"},
    {"<b>重</b>", "重"},
    {"<span class=\"x\">字</span>", "字"},
    {"<p>", ""},
    {"&copy;", "&copy;"},  // not one of the entities the cleaning knows
};

std::string G(const std::string& utf8) { return Utf8ToGbk(utf8); }

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

NovelSite MakeNovelSite(int chapterCount, unsigned seed) {
  std::mt19937 random(seed);
  NovelSite site;
  std::string list_items;
  for (int n = 1; n <= chapterCount; ++n) {
    NovelChapter chapter;
    chapter.path = "/book/" + std::to_string(n) + ".html";
    // Tags inside the title markers stay in the title.
    const std::string title_utf8 =
        "第" + std::to_string(n) + "章 " +
        (n % 7 == 3 ? std::string("<span>夜行</span>") : std::string("山路漫漫"));
    chapter.title = G(title_utf8);
    std::string body_html;
    std::string body_text;
    const int lines = 3 + static_cast<int>(random() % 5);
    for (int line = 0; line < lines; ++line) {
      // Each line: an indent of four &nbsp;, words and extras, the marker.
      body_html += "&nbsp;&nbsp;&nbsp;&nbsp;";
      const int pieces = 1 + static_cast<int>(random() % 4);
      for (int p = 0; p < pieces; ++p) {
        const Piece& word = kWords[random() % std::size(kWords)];
        body_html += word.html;
        body_text += word.text;
        if (random() % 2) {
          const Piece& extra = kExtras[random() % std::size(kExtras)];
          body_html += extra.html;
          body_text += extra.text;
        }
      }
      // The line-break marker becomes LF CR; the page's own LF stays.
      body_html += "<br />\n";
      body_text += "\n\r\n";
    }
    chapter.page = G("<html>\r\n<head><meta charset=\"gbk\"><title>" + title_utf8 +
                     "</title></head>\r\n<body>\r\n<h2>" + title_utf8 +
                     "</h2>\r\n<div class=\"cont\">" + body_html +
                     "</div>\r\n<div class=\"chapter_Turnpage\"><a href=\"/book/index.html\">目录</a></div>\r\n"
                     "</body>\r\n</html>\r\n");
    chapter.expected = chapter.title + "\n\r" + G(body_text + "\r\n");  // "</div>" goes, its CR LF stays
    list_items += "<li><a href=\"" + chapter.path + "\">第" + std::to_string(n) + "章</a></li>\r\n";
    site.chapters.push_back(std::move(chapter));
  }
  site.list_page = G("<html>\r\n<head><meta charset=\"gbk\"><title>陈二狗的妖孽人生</title></head>\r\n"
                     "<body>\r\n<div class=\"booklist\">\r\n<ul>\r\n" + list_items +
                     "</ul>\r\n</div>\r\n<div class=\"tishi\">本站提示</div>\r\n</body>\r\n</html>\r\n");
  return site;
}

std::string NovelSite::ExpectedNovel() const {
  std::string novel;
  for (const auto& chapter : chapters) novel += chapter.expected;
  return novel;
}

void NovelSite::WriteTo(const std::string& root) const {
  for (const char* encoding : {"gbk", "utf8"}) {
    const std::string folder = root + "/" + encoding;
    ::mkdir(folder.c_str(), 0755);
    ::mkdir((folder + "/book").c_str(), 0755);
    const bool utf8 = std::string(encoding) == "utf8";
    auto encode = [&](const std::string& gbk) {
      return utf8 ? Replace(GbkToUtf8(gbk), "charset=\"gbk\"", "charset=\"utf-8\"") : gbk;
    };
    WriteFile(folder + "/book/index.html", encode(list_page));
    for (const auto& chapter : chapters) WriteFile(folder + chapter.path, encode(chapter.page));
  }
}

}  // namespace pagewick
