/*
 * Generates chapter pages and a list page in GBK and, next to each chapter page, the text a
 * download should keep of it. Markup and kept text come in pairs and are appended in the same
 * steps, so page and expectation cannot drift apart. MakeNovelSite() draws its chapters in order
 * from one seeded generator, which makes a chapter depend on the draws of those before it.
 * WriteTo() and RedesignBodies() then work on the finished GBK strings.
 */
#include "support/novel_site.h"

#include <sys/stat.h>

#include <fstream>
#include <random>
#include <stdexcept>

#include "base/text_codec.h"

namespace pagewick {

namespace {

// The two strings are equal for plain words; for {"<p>", ""} the page gains a tag and the expected
// text gains nothing.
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
  // A failed open is caught here too, since writing to a stream that did not open leaves it in a
  // failed state.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

// The order of draws is part of the result: one more or one fewer changes the rest of the site for
// the same seed. line_spread, piece_spread and extra_one_in are divisors here and must be at least
// 1.
NovelChapter MakeNovelChapter(int n, int chapterCount, std::mt19937& random,
                              const NovelSiteShape& shape) {
  NovelChapter chapter;
  const std::string number = std::to_string(n);
  chapter.path = "/book/" + number + ".html";
  // Tags inside the title markers stay in the title.
  const std::string title_utf8 =
      "第" + number + "章 " +
      (n % 7 == 3 ? std::string("<span>夜行</span>") : std::string("山路漫漫"));
  // Chapters 3, 10, 17 and so on carry the <span>, and the expected title keeps it.
  chapter.title = G(title_utf8);
  std::string body_html;
  std::string body_text;
  // The default shape gives 3 + 0..4, so 3 to 7 lines, each with 1 + 0..3 words.
  const int lines = shape.min_lines + static_cast<int>(random() % shape.line_spread);
  for (int line = 0; line < lines; ++line) {
    // Each line: an indent of four &nbsp;, words and extras, the marker.
    body_html += "&nbsp;&nbsp;&nbsp;&nbsp;";
    const int pieces = 1 + static_cast<int>(random() % shape.piece_spread);
    for (int p = 0; p < pieces; ++p) {
      const Piece& word = kWords[random() % std::size(kWords)];
      body_html += word.html;
      body_text += word.text;
      // The last of the draws, so that the default sites stay as they were.
      if (random() % shape.extra_one_in == static_cast<unsigned>(shape.extra_one_in - 1)) {
        // With extra_one_in at 4, only remainder 3 of 0..3 leads here, about one word in four; at
        // 1 an extra follows each word.
        const Piece& extra = kExtras[random() % std::size(kExtras)];
        body_html += extra.html;
        body_text += extra.text;
      }
    }
    // The line-break marker becomes LF CR; the page's own LF stays.
    body_html += "<br />\n";
    // LF CR stands for the <br />, the second LF is the page's own. The indent adds nothing here
    // because the cleaning drops &nbsp;.
    body_text += "\n\r\n";
  }
  std::string head = "<html>\r\n<head><meta charset=\"gbk\"><title>" + title_utf8;
  std::string nav;
  std::string turn_page = "<a href=\"/book/index.html\">目录</a>";
  std::string footer;
  if (shape.dressed) {
    head = "<!DOCTYPE html>\r\n" + head +
           "_陈二狗的妖孽人生</title>\r\n<link rel=\"stylesheet\" href=\"/css/style.css\" />\r\n"
           "<script type=\"text/javascript\" src=\"/js/common.js\"></script>";
    nav = "<div class=\"nav\"><a href=\"/\">首页</a> &gt; <a href=\"/book/index.html\">"
          "陈二狗的妖孽人生</a> &gt; " + title_utf8 + "</div>\r\n";
    // The ends link to themselves: of 3 chapters, the first has 1 as its previous and the third
    // has 3 as its next.
    const std::string previous = n > 1 ? std::to_string(n - 1) : number;
    const std::string next = n < chapterCount ? std::to_string(n + 1) : number;
    turn_page = "<a href=\"/book/" + previous + ".html\">上一章</a> " + turn_page +
                " <a href=\"/book/" + next + ".html\">下一章</a>";
    footer = "<div class=\"footer\">本站所有小说均来自网友上传，仅供试读。</div>\r\n";
  } else {
    head += "</title>";
  }
  chapter.page = G(head + "</head>\r\n<body>\r\n" + nav + "<h2>" + title_utf8 +
                   "</h2>\r\n<div class=\"cont\">" + body_html +
                   "</div>\r\n<div class=\"chapter_Turnpage\">" + turn_page + "</div>\r\n" +
                   footer + "</body>\r\n</html>\r\n");
  // The title is GBK already and must not be converted again, so only the body passes through G().
  chapter.expected = chapter.title + "\n\r" + G(body_text + "\r\n");  // "</div>" goes, its CR LF stays
  return chapter;
}

std::string NovelListItem(int n) {
  const std::string number = std::to_string(n);
  return "<li><a href=\"/book/" + number + ".html\">" + G("第" + number + "章") + "</a></li>\r\n";
}

std::string NovelListPage(const std::string& items) {
  // The items arrive in GBK, so the frame is converted around them and joined afterwards.
  return G("<html>\r\n<head><meta charset=\"gbk\"><title>陈二狗的妖孽人生</title></head>\r\n"
           "<body>\r\n<div class=\"booklist\">\r\n<ul>\r\n") +
         items + G("</ul>\r\n</div>\r\n<div class=\"tishi\">本站提示</div>\r\n</body>\r\n</html>\r\n");
}

NovelSite MakeNovelSite(int chapterCount, unsigned seed) {
  return MakeNovelSite(chapterCount, seed, NovelSiteShape());
}

NovelSiteShape RealPageShape() {
  NovelSiteShape shape;
  // This makes 250 to 349 lines of 1 to 5 words, with an extra after about a quarter of the words.
  shape.min_lines = 250;
  shape.line_spread = 100;
  shape.piece_spread = 5;
  shape.extra_one_in = 4;
  shape.dressed = true;
  return shape;
}

NovelSite MakeNovelSite(int chapterCount, unsigned seed, const NovelSiteShape& shape) {
  std::mt19937 random(seed);
  NovelSite site;
  std::string list_items;
  // chapterCount enters a chapter only through the links of a dressed page, so an undressed site
  // with the same seed and a higher count begins with the same chapters.
  for (int n = 1; n <= chapterCount; ++n) {
    site.chapters.push_back(MakeNovelChapter(n, chapterCount, random, shape));
    list_items += NovelListItem(n);
  }
  site.list_page = NovelListPage(list_items);
  return site;
}

std::string NovelSite::ExpectedNovel() const {
  std::string novel;
  // No separator is needed, as each expected text ends with the CR LF that followed its body.
  for (const auto& chapter : chapters) novel += chapter.expected;
  return novel;
}

void NovelSite::WriteTo(const std::string& root) const {
  for (const char* encoding : {"gbk", "utf8"}) {
    // `root` must exist already. The mkdir results are not looked at: a folder that is there is
    // fine, and one that could not be made shows when WriteFile() throws.
    const std::string folder = root + "/" + encoding;
    ::mkdir(folder.c_str(), 0755);
    ::mkdir((folder + "/book").c_str(), 0755);
    const bool utf8 = std::string(encoding) == "utf8";
    auto encode = [&](const std::string& gbk) {
      // The declared charset has to change along with the bytes, or a reader that trusts the meta
      // tag would decode UTF-8 as GBK.
      return utf8 ? Replace(GbkToUtf8(gbk), "charset=\"gbk\"", "charset=\"utf-8\"") : gbk;
    };
    WriteFile(folder + "/book/index.html", encode(list_page));
    for (const auto& chapter : chapters) WriteFile(folder + chapter.path, encode(chapter.page));
  }
}

void RedesignBodies(NovelSite* site, const std::string& bodyStart) {
  for (NovelChapter& chapter : site->chapters) {
    // The search runs over GBK bytes, so a marker beyond ASCII must be given in GBK. Only its
    // first occurrence on a page is replaced, and `expected` stays because the text itself does
    // not change. When a page lacks the marker, the chapters before it have been altered already.
    const size_t at = chapter.page.find(bodyStart);
    if (at == std::string::npos) throw std::logic_error("no body start on " + chapter.path);
    chapter.page.replace(at, bodyStart.size(), "<div id=\"chaptercontent\">");
  }
}

}  // namespace pagewick
