#include "large_novel_site.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "base/text_codec.h"

namespace pagewick {

namespace {

struct Piece {
  const char* html;  // UTF-8 as written here
  const char* text;  // what a reader keeps of it
};

const Piece kWords[] = {
    {"他抬起头，看着远处的山。", "他抬起头，看着远处的山。"},
    {"陈二狗没有说话，只是默默地点了一根烟。", "陈二狗没有说话，只是默默地点了一根烟。"},
    {"夜色渐深，城市的灯火一盏一盏亮了起来。", "夜色渐深，城市的灯火一盏一盏亮了起来。"},
    {"风吹过树林，发出沙沙的声响", "风吹过树林，发出沙沙的声响"},
    {"“真的吗？”", "“真的吗？”"},
    {"他在上海待了3年零2个月。", "他在上海待了3年零2个月。"},
};
// Markup that goes and entities that turn into characters. None can join a
// neighbour into a new tag or entity.
const Piece kExtras[] = {
    {"&ldquo;走吧&rdquo;", "“走吧”"},
    {"&hellip;", "..."},
    {"&mdash;", "——"},
    {"<b>重</b>", "重"},
    {"&quot;引&quot;", "\"引\""},
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

LargeNovelSite WriteLargeNovelSite(const std::string& root, int chapterCount,
                                   const std::vector<int>& listSizes) {
  ::mkdir(root.c_str(), 0755);
  const std::string book = root + "/book";
  ::mkdir(book.c_str(), 0755);
  std::mt19937 random(7);
  LargeNovelSite site;
  site.expected.emplace_back();
  std::vector<std::string> list_items;
  for (int n = 1; n <= chapterCount; ++n) {
    const std::string number = std::to_string(n);
    const std::string title = "第" + number + "章 山路漫漫";
    std::string body_html;
    std::string body_text;
    const int lines = 25 + static_cast<int>(random() % 30);
    for (int line = 0; line < lines; ++line) {
      body_html += "&nbsp;&nbsp;&nbsp;&nbsp;";
      const int pieces = 1 + static_cast<int>(random() % 5);
      for (int p = 0; p < pieces; ++p) {
        const Piece& word = kWords[random() % std::size(kWords)];
        body_html += word.html;
        body_text += word.text;
        if (random() % 4 == 0) {
          const Piece& extra = kExtras[random() % std::size(kExtras)];
          body_html += extra.html;
          body_text += extra.text;
        }
      }
      // The line-break marker becomes LF CR; the page's own LF stays.
      body_html += "<br />\n";
      body_text += "\n\r\n";
    }
    const std::string previous = n > 1 ? std::to_string(n - 1) : number;
    const std::string next = n < chapterCount ? std::to_string(n + 1) : number;
    const std::string page = Utf8ToGbk(
        "<!DOCTYPE html>\r\n<html>\r\n<head><meta charset=\"gbk\"><title>" + title +
        "_陈二狗的妖孽人生</title>\r\n"
        "<link rel=\"stylesheet\" href=\"/css/style.css\" />\r\n"
        "<script type=\"text/javascript\" src=\"/js/common.js\"></script></head>\r\n"
        "<body>\r\n<div class=\"nav\"><a href=\"/\">首页</a> &gt; <a href=\"/book/index.html\">"
        "陈二狗的妖孽人生</a> &gt; " + title + "</div>\r\n"
        "<h2>" + title + "</h2>\r\n<div class=\"cont\">" + body_html + "</div>\r\n"
        "<div class=\"chapter_Turnpage\"><a href=\"/book/" + previous + ".html\">上一章</a> "
        "<a href=\"/book/index.html\">目录</a> <a href=\"/book/" + next + ".html\">下一章</a></div>\r\n"
        "<div class=\"footer\">本站所有小说均来自网友上传，仅供试读。</div>\r\n</body>\r\n</html>\r\n");
    WriteFile(book + "/" + number + ".html", page);
    site.page_bytes += page.size();
    // "</div>" before the end marker goes; its CR LF stays.
    Digest digest = site.expected.back();
    digest.Add(Utf8ToGbk(title + "\n\r" + body_text + "\r\n"));
    site.expected.push_back(digest);
    list_items.push_back("<li><a href=\"/book/" + number + ".html\">" + title + "</a></li>\r\n");
  }
  for (int size : listSizes) {
    std::string items;
    for (int n = 0; n < size && n < chapterCount; ++n) items += list_items[n];
    WriteFile(book + "/index-" + std::to_string(size) + ".html",
              Utf8ToGbk("<html>\r\n<head><meta charset=\"gbk\"><title>陈二狗的妖孽人生</title></head>\r\n"
                        "<body>\r\n<div class=\"booklist\">\r\n<ul>\r\n" + items +
                        "</ul>\r\n</div>\r\n<div class=\"tishi\">本站提示</div>\r\n</body>\r\n</html>\r\n"));
  }
  return site;
}

}  // namespace pagewick
