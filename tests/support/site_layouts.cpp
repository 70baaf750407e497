/*
 * Builds six made-up novel sites as in-memory files, each with twelve chapters and a set of
 * extraction rules written by hand for its markup. The builders join their pages as UTF-8 from the
 * same titles and story lines; the GBK sites convert a finished page as a whole before storing it,
 * while the rules stay UTF-8. Rules carry the mark {BASE}, filled in after all the builders have
 * run; pages that need absolute links take the base address while they are built. Files are keyed
 * by path, and a lookup needs the exact key.
 */
#include "support/site_layouts.h"

#include "base/text_codec.h"

namespace pagewick {

namespace {

// The builders lean on this number: the table site needs a multiple of 3 to fill its rows, and the
// mixed-quotes site changes its style after chapters 6 and 10.
constexpr int kChapters = 12;

// Title wraps at a literal 12, so the length here and that number must change together.
const char* const kNames[] = {"启程", "山雨", "旧友", "夜渡", "孤城", "风起",
                              "归途", "长歌", "故人", "雪落", "破晓", "远行"};

// The story lines of chapter n: unique to it, but for a short line that
// stands in several chapters, as dialogue does.
std::vector<std::string> StoryLines(int n) {
  // The order counts: VolumesUtf8 puts its watermark on index 1, the line all chapters share. The
  // numbers keep the other lines apart, such as 7 and 14 in the third line of chapters 1 and 2.
  std::vector<std::string> lines = {
      "第" + std::to_string(n) + "章里，他们沿着河岸走了很久，直到天色渐暗。",
      "“走吧。”",
      "风从山谷里吹来，带着" + std::to_string(n * 7) + "年前的味道。",
      "他说：“明天&hellip;&hellip;再说。”她笑了，没有回答第" + std::to_string(n) + "句。",
  };
  // Chapters 3, 6, 9 and 12 get a fifth line, which gives the two-page site an odd count to split.
  if (n % 3 == 0) lines.push_back("夜里下了一场雨，第" + std::to_string(n) + "次醒来时灯还亮着。");
  return lines;
}

// n counts from 1: chapter 1 takes kNames[0], chapter 12 takes kNames[11]. At n = 0 the remainder
// is -1, an index before the array.
std::string Title(int n) { return "第" + std::to_string(n) + "章 " + kNames[(n - 1) % 12]; }

void Replace(std::string* text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that contains the searched
  // string is not replaced again. The searched string must not be empty: it would match at every
  // position and the loop would not end.
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

// A biquge-like site in GBK: a definition list with the newest chapters
// above the full list, a sidebar of book links, and a body with a script
// and a line of the site's own.
SiteLayout DefinitionListGbk(const std::string&) {
  SiteLayout site;
  site.name = "dl_gbk_newest_block";
  site.listPath = "/book/12/";
  site.chapters = kChapters;
  std::string list =
      "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
      "charset=gbk\" />\n<title>山河旧梦最新章节_山河旧梦全文阅读_笔下文学</title>\n"
      "<meta property=\"og:novel:book_name\" content=\"山河旧梦\"/>\n"
      "<meta property=\"og:novel:author\" content=\"林三\"/>\n</head>\n<body>\n"
      "<div class=\"nav\"><ul><li><a href=\"/\">首页</a></li><li><a href=\"/sort/1/\">玄幻</a></li>"
      "<li><a href=\"/sort/2/\">武侠</a></li><li><a href=\"/sort/3/\">都市</a></li></ul></div>\n"
      "<div id=\"info\"><h1>山河旧梦</h1><p>作者：林三</p></div>\n"
      "<div class=\"box_con\">\n<div id=\"list\">\n<dl>\n<dt>《山河旧梦》最新章节</dt>\n";
  // Chapters 12, 11 and 10, with the same addresses as in the full list below. Both blocks stand
  // between the list markers of the rules, so these three are met twice, and first in falling
  // order; hence 去重=1.
  for (int n = kChapters; n > kChapters - 3; --n) {
    list += "<dd><a href=\"/book/12/" + std::to_string(n) + ".html\">" + Title(n) + "</a></dd>\n";
  }
  list += "<dt>《山河旧梦》正文</dt>\n";
  for (int n = 1; n <= kChapters; ++n) {
    list += "<dd><a href=\"/book/12/" + std::to_string(n) + ".html\">" + Title(n) + "</a></dd>\n";
  }
  list += "</dl>\n</div>\n</div>\n<div class=\"side\"><ul>";
  // These read like chapter titles but lead to books 21 to 26. They stand after the closing dl
  // tag, outside the range the rules mark, so a reader that goes by link text alone picks up six
  // wrong entries.
  for (int b = 1; b <= 6; ++b) {
    list += "<li><a href=\"/book/" + std::to_string(b + 20) + "/\">第" + std::to_string(b) +
            "章也是书名</a></li>";
  }
  list += "</ul></div>\n</body></html>\n";
  site.files[site.listPath + "index.html"] = Utf8ToGbk(list);
  for (int n = 1; n <= kChapters; ++n) {
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
        "charset=gbk\" />\n<title>" + Title(n) + "_山河旧梦_笔下文学</title>\n</head>\n<body>\n"
        "<div class=\"nav\"><ul><li><a href=\"/\">首页</a></li></ul></div>\n"
        "<div class=\"content_read\"><div class=\"box_con\">\n<div class=\"bookname\">\n<h1>" +
        Title(n) + "</h1>\n<div class=\"bottem1\"><a href=\"/book/12/\">章节目录</a> "
        "<a href=\"/book/12/" + std::to_string(n + 1) + ".html\">下一章</a></div>\n</div>\n"
        "<div id=\"content\">";
    for (const std::string& line : StoryLines(n)) page += "&nbsp;&nbsp;&nbsp;&nbsp;" + line + "<br /><br />";
    // The script and the site's line each end in a break tag of their own, so they become separate
    // lines when the body is split there. 删除行 names a piece of each, and no story line holds
    // either piece.
    page += "<script>app2();</script><br />&nbsp;&nbsp;&nbsp;&nbsp;本站网址：www.bixia.com，最快更新！<br />";
    page += "</div>\n<div class=\"bottem2\"><a href=\"/book/12/\">章节目录</a></div>\n</div></div>\n</body></html>\n";
    site.files["/book/12/" + std::to_string(n) + ".html"] = Utf8ToGbk(page);
  }
  // One key=value pair a line, with a start and an end marker around the wanted text. The links
  // begin with a slash, so the completion address is the bare base. The body may hold no div of
  // its own, since its end marker is a closing div.
  site.handRules =
      "[配置文件]\n小说名称=山河旧梦\n网站编码=gb2312\n章节补全地址={BASE}\n章节列表={BASE}/book/12/\n"
      "列表开始=<div id=\"list\">\n列表结束=</dl>\n章节开始=<dd><a href=\"\n章节结束=\"\n"
      "标题开始=<h1>\n标题结束=</h1>\n正文开始=<div id=\"content\">\n正文结束=</div>\n换行标记=<br />\n"
      "[净化]\n删除行=本站网址|app2();\n去重=1\n"
      "[书籍]\n作者开始=<meta property=\"og:novel:author\" content=\"\n作者结束=\"\n";
  return site;
}

// An older site in UTF-8: a table of three chapters a row, newest first,
// with absolute addresses, a block of recommended books in a table of the same shape,
// the title only in the page's <title>, paragraphs in <p>.
SiteLayout TableUtf8(const std::string& base) {
  SiteLayout site;
  site.name = "table_utf8_title_only";
  site.listPath = "/novel/88/";
  site.chapters = kChapters;
  std::string list =
      "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
      "<title>北境书 - 无名书屋</title>\n</head>\n<body>\n"
      "<div class=\"top\"><a href=\"/\">首页</a> | <a href=\"/top/\">排行</a></div>\n"
      "<table class=\"css\" cellspacing=\"1\">\n<tbody>\n";
  // Four rows: 12 11 10, then 9 8 7, 6 5 4 and 3 2 1. With a count that is not a multiple of 3 the
  // inner loop would reach k = 0 and Title would index before its array.
  for (int n = kChapters; n >= 1; n -= 3) {
    list += "<tr>";
    for (int k = n; k > n - 3; --k) {
      list += "<td class=\"L\"><a href=\"" + base + "/novel/88/" + std::to_string(1000 + k) +
              ".html\" title=\"" + Title(k) + "\">" + Title(k) + "</a></td>";
    }
    list += "</tr>\n";
  }
  list += "</tbody>\n</table>\n<div class=\"hot\"><table><tr>";
  // The cells have the class and the wording of chapter cells but hold book addresses. The table
  // around them tells them apart: it lacks the css class and opens after the chapter table has
  // closed.
  for (int b = 1; b <= 4; ++b) {
    list += "<td class=\"L\"><a href=\"" + base + "/novel/" + std::to_string(b) + "/\">第" +
            std::to_string(b) + "章也是书名</a></td>";
  }
  list += "</tr></table></div>\n</body>\n</html>\n";
  site.files[site.listPath + "index.html"] = list;
  for (int n = 1; n <= kChapters; ++n) {
    std::string page =
        "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
        "<title>" + Title(n) + "_北境书_无名书屋</title>\n</head>\n<body>\n"
        "<div class=\"top\"><a href=\"/\">首页</a> | <a href=\"/novel/88/\">返回目录</a></div>\n"
        "<div id=\"BookText\">\n";
    for (const std::string& line : StoryLines(n)) page += "<p>" + line + "</p>\n";
    page += "</div>\n<div class=\"foot\">无名书屋 版权所有</div>\n</body>\n</html>\n";
    site.files["/novel/88/" + std::to_string(1000 + n) + ".html"] = page;
  }
  // The links are already absolute, so the completion address stays empty. The title is the page
  // title up to the first underscore: 第1章 启程_北境书_无名书屋 gives 第1章 启程, so chapter names must not
  // contain one. 倒序=1 goes with the newest-first table.
  site.handRules =
      "[配置文件]\n小说名称=北境书\n网站编码=utf-8\n章节补全地址=\n章节列表={BASE}/novel/88/\n"
      "列表开始=<table class=\"css\"\n列表结束=</table>\n章节开始=<td class=\"L\"><a href=\"\n章节结束=\"\n"
      "标题开始=<title>\n标题结束=_\n正文开始=<div id=\"BookText\">\n正文结束=</div>\n换行标记=</p>\n"
      "[净化]\n倒序=1\n";
  return site;
}

// A newer site in GBK, minified to one line: a plain list whose items
// alternate their classes, over two list pages, and chapters over two
// pages whose titles carry the page counter, each page ending on a line of
// the site's own.
SiteLayout PagedListGbk(const std::string&) {
  SiteLayout site;
  site.name = "ul_gbk_paged_minified";
  site.listPath = "/html/7/";
  site.chapters = kChapters;
  // The class flips between odd and even, so a marker holding the whole li tag would match only
  // half of the chapters; the rules start at the link instead.
  const auto item = [](int n) {
    return "<li class=\"" + std::string(n % 2 ? "odd" : "even") + "\"><a href=\"/html/7/" +
           std::to_string(n) + ".html\">" + Title(n) + "</a></li>";
  };
  const std::string head =
      "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>石桥记全文阅读-云读网</title></head><body>"
      "<div class=\"header\"><a href=\"/\">云读网</a></div><div class=\"info\"><h1>石桥记</h1></div>"
      "<div class=\"list\"><ul>";
  std::string first = head, second = head;
  // Chapters 1 to 6 go on the first list page and 7 to 12 on the second, so index.html alone
  // yields half of the book.
  for (int n = 1; n <= kChapters / 2; ++n) first += item(n);
  for (int n = kChapters / 2 + 1; n <= kChapters; ++n) second += item(n);
  first += "</ul></div><div class=\"page\"><a href=\"/html/7/index_2.html\">下一页</a></div></body></html>";
  // The way back uses the same markup as the way forward, so the list-next rule finds an address
  // on the last page too. A reader that follows it must stop at a page it has already read, or it
  // circles.
  second += "</ul></div><div class=\"page\"><a href=\"/html/7/\">上一页</a></div></body></html>";
  site.files["/html/7/index.html"] = Utf8ToGbk(first);
  site.files["/html/7/index_2.html"] = Utf8ToGbk(second);
  for (int n = 1; n <= kChapters; ++n) {
    const std::vector<std::string> lines = StoryLines(n);
    for (int part = 1; part <= 2; ++part) {
      std::string page = "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>" + Title(n) +
                         "-石桥记-云读网</title></head><body><div class=\"header\"><a href=\"/\">云读网</a></div>"
                         "<h1 class=\"t\">" + Title(n) + "（" + std::to_string(part) + "/2）</h1><div id=\"txt\">";
      // Integer division: four lines split 2 and 2, five split 2 and 3. The parts joined in order
      // restore the chapter.
      const size_t half = lines.size() / 2;
      for (size_t i = part == 1 ? 0 : half; i < (part == 1 ? half : lines.size()); ++i) {
        page += "　　" + lines[i] + "<br/>";
      }
      page += "　　请记住本书首发域名：yundu.com。手机版阅读网址：m.yundu.com<br/></div><div class=\"pager\">"
              "<a href=\"/html/7/\">目录</a>";
      // Both parts use the same link id, so the id does not tell a chapter's second page from the
      // next chapter. The chain runs 3.html, 3_2.html, 4.html, and 12_2.html leads back to the
      // list; the address and the label show where a chapter ends.
      const std::string next = part == 1 ? "/html/7/" + std::to_string(n) + "_2.html"
                                         : n == kChapters ? std::string("/html/7/")
                                                          : "/html/7/" + std::to_string(n + 1) + ".html";
      page += "<a id=\"pb_next\" href=\"" + next + "\">" + (part == 1 ? "下一页" : "下一章") +
              "</a></div></body></html>";
      site.files["/html/7/" + std::to_string(n) + (part == 1 ? "" : "_2") + ".html"] = Utf8ToGbk(page);
    }
  }
  // The counter sits inside the h1 that the title rule reads: chapter 1 gives 第1章 启程（1/2）, and
  // 标题去页码=1 is set for that.
  site.handRules =
      "[配置文件]\n小说名称=石桥记\n网站编码=gb2312\n章节补全地址={BASE}\n章节列表={BASE}/html/7/\n"
      "列表开始=<div class=\"list\">\n列表结束=</ul>\n章节开始=<a href=\"\n章节结束=\"\n"
      "标题开始=<h1 class=\"t\">\n标题结束=</h1>\n正文开始=<div id=\"txt\">\n正文结束=</div>\n换行标记=<br/>\n"
      "[分页]\n章节下页开始=<a id=\"pb_next\" href=\"\n章节下页结束=\"\n"
      "列表下页开始=<div class=\"page\"><a href=\"\n列表下页结束=\"\n"
      "[净化]\n删除行=请记住本书首发域名\n标题去页码=1\n";
  return site;
}

// A site in UTF-8 with volumes: each in a block of its own with a heading,
// relative addresses in single quotes, the newest chapters in a last block
// of the same shape below the list, the title in an <h3> and paragraphs,
// one with a hidden watermark.
SiteLayout VolumesUtf8(const std::string&) {
  SiteLayout site;
  site.name = "volumes_utf8_newest_below";
  site.listPath = "/read/5/";
  site.chapters = kChapters;
  // Bare file names: 3.html stands for /read/5/3.html, so the completion address in the rules
  // carries the folder as well as the base.
  const auto item = [](int n) {
    return "<li><a href='" + std::to_string(n) + ".html'>" + Title(n) + "</a></li>\n";
  };
  std::string list =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>灯下集_灯下集最新章节</title>\n"
      "</head>\n<body>\n<div class=\"top\"><a href=\"/\">书城</a></div>\n<h1>灯下集</h1>\n"
      "<div class=\"listmain\">\n";
  const char* const volumes[] = {"第一卷 春", "第二卷 夏"};
  for (int v = 0; v < 2; ++v) {
    list += "<div class=\"volume\"><h2 class=\"vt\">" + std::string(volumes[v]) + "</h2><ul>\n";
    // Volume 0 covers 1 to 6 and volume 1 covers 7 to 12.
    for (int n = v * kChapters / 2 + 1; n <= (v + 1) * kChapters / 2; ++n) list += item(n);
    list += "</ul></div>\n";
  }
  list += "<div class=\"volume\"><h2 class=\"vt\">最新章节</h2><ul>\n";
  // Chapters 10 to 12 again, under a heading of the same class as the volume names. The list range
  // runs on to the foot and takes this block in, so the volume-name rule matches its heading too.
  for (int n = kChapters - 2; n <= kChapters; ++n) list += item(n);
  list += "</ul></div>\n</div>\n<div class=\"foot\">灯下书城</div>\n</body>\n</html>\n";
  site.files[site.listPath + "index.html"] = list;
  for (int n = 1; n <= kChapters; ++n) {
    std::string page =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + Title(n) +
        " - 灯下集</title>\n</head>\n<body>\n<div class=\"top\"><a href=\"/\">书城</a></div>\n"
        "<div class=\"title\"><h3>" + Title(n) + "</h3></div>\n<div class=\"chapter-content\" id=\"cc\">\n";
    // A watermark the page hides, inside a story line.
    const std::vector<std::string> lines = StoryLines(n);
    for (size_t i = 0; i < lines.size(); ++i) {
      // Once the tags are stripped, the hidden name is left glued to the shared short line. The
      // rules therefore list it under 删除文字 and not 删除行: the line itself belongs to the story.
      page += "<p>" + lines[i] + (i == 1 ? "<span style=\"display: none\">dengxia.net</span>" : "") + "</p>\n";
    }
    page += "</div>\n<div class=\"foot\"><a href='/read/5/'>目录</a></div>\n</body>\n</html>\n";
    site.files["/read/5/" + std::to_string(n) + ".html"] = page;
  }
  site.handRules =
      "[配置文件]\n小说名称=灯下集\n网站编码=utf-8\n章节补全地址={BASE}/read/5/\n章节列表={BASE}/read/5/\n"
      "列表开始=<div class=\"listmain\">\n列表结束=<div class=\"foot\">\n章节开始=<a href='\n章节结束='\n"
      "标题开始=<h3>\n标题结束=</h3>\n正文开始=id=\"cc\">\n正文结束=</div>\n换行标记=</p>\n"
      "[净化]\n删除文字=dengxia.net\n去重=1\n[分卷]\n卷名开始=<h2 class=\"vt\">\n卷名结束=</h2>\n";
  return site;
}

// A site in GBK whose list was written by two generations of its
// software: the older chapters' addresses in double quotes, the newer ones
// in single quotes, the newest without quotes and marked with a class of
// their own, and above them all the three newest again with the site's
// name in their addresses; its readers' rules take the address from the
// pattern's group (地址分组).
SiteLayout MixedQuotesGbk(const std::string& base) {
  SiteLayout site;
  site.name = "ul_gbk_mixed_quotes";
  site.listPath = "/txt/31/";
  site.chapters = kChapters;
  std::string list =
      "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">\n"
      "<title>雾港夜航_雾港夜航最新章节_墨池书阁</title>\n</head>\n<body>\n"
      "<div class=\"nav\"><a href='/'>首页</a> <a href=\"/top/\">排行</a></div>\n"
      "<h1>雾港夜航</h1>\n<div class=\"mulu\"><ul>\n";
  // Chapters 12, 11 and 10 with the base in front. The list below gives them without it, so the
  // two forms compare equal only after the base is cut off or added.
  for (int n = kChapters; n > kChapters - 3; --n) {
    list += "<li><a href=\"" + base + "/txt/31/" + std::to_string(500 + n) + ".html\">" + Title(n) +
            "</a></li>\n";
  }
  for (int n = 1; n <= kChapters; ++n) {
    const std::string address = "/txt/31/" + std::to_string(500 + n) + ".html";
    // Addresses 501 to 506 get double quotes, 507 to 510 single quotes, 511 and 512 none. An
    // unquoted address ends at the blank before the class, so a rule that waits for a quote runs
    // past it.
    const std::string quoted = n <= 6    ? "\"" + address + "\""
                               : n <= 10 ? "'" + address + "'"
                                         : address + " class=\"new\"";
    list += "<li><a href=" + quoted + ">" + Title(n) + "</a></li>\n";
  }
  list += "</ul></div>\n<div class=\"foot\">墨池书阁</div>\n</body>\n</html>\n";
  site.files[site.listPath + "index.html"] = Utf8ToGbk(list);
  for (int n = 1; n <= kChapters; ++n) {
    std::string page =
        "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">\n"
        "<title>" + Title(n) + "_雾港夜航_墨池书阁</title>\n</head>\n<body>\n"
        "<div class=\"nav\"><a href='/'>首页</a></div>\n<h2>" + Title(n) + "</h2>\n<div id=\"nr\">";
    for (const std::string& line : StoryLines(n)) page += "　　" + line + "<br>";
    page += "</div>\n<div class=\"foot\"><a href='/txt/31/'>目录</a></div>\n</body>\n</html>\n";
    site.files["/txt/31/" + std::to_string(500 + n) + ".html"] = Utf8ToGbk(page);
  }
  // The two link markers form a pattern only together: the start opens the group and the end
  // closes it. The optional base stands outside the group, so both links to chapter 12 give
  // /txt/31/512.html and count as one for 去重=1. The closing set includes a blank for the unquoted
  // addresses.
  site.handRules =
      "[配置文件]\n小说名称=雾港夜航\n网站编码=gb2312\n章节补全地址={BASE}\n章节列表={BASE}/txt/31/\n"
      "列表开始=<div class=\"mulu\">\n列表结束=</ul>\n章节开始=<li><a href=[\"']?(?:{BASE})?(\n章节结束=)[ \"'>]\n"
      "标题开始=<h2>\n标题结束=</h2>\n正文开始=<div id=\"nr\">\n正文结束=</div>\n换行标记=<br>\n"
      "[净化]\n地址分组=1\n去重=1\n";
  return site;
}

// A site in UTF-8 whose newest chapter is not typed in yet: its page
// holds the site's placeholder line where the story will stand.
SiteLayout PlaceholderUtf8(const std::string&) {
  SiteLayout site;
  site.name = "div_utf8_placeholder";
  site.listPath = "/b/77/";
  site.chapters = kChapters;
  std::string list =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>潮声_潮声最新章节_青灯阁</title>\n"
      "</head>\n<body>\n<div class=\"header\"><a href=\"/\">青灯阁</a></div>\n<h1>潮声</h1>\n"
      "<div class=\"catalog\">\n";
  for (int n = 1; n <= kChapters; ++n) {
    list += "<p><a href=\"/b/77/" + std::to_string(n) + ".html\">" + Title(n) + "</a></p>\n";
  }
  list += "</div>\n<div class=\"footer\">青灯阁 版权所有</div>\n</body>\n</html>\n";
  site.files[site.listPath + "index.html"] = list;
  for (int n = 1; n <= kChapters; ++n) {
    std::string page =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + Title(n) +
        "_潮声_青灯阁</title>\n</head>\n<body>\n<div class=\"header\"><a href=\"/\">青灯阁</a></div>\n"
        "<div class=\"reader\"><h1 class=\"chapter\">" + Title(n) + "</h1>\n<div id=\"chaptercontent\">";
    // The list and the title of chapter 12 look like those of the others; only the body shows that
    // the story is not there.
    if (n == kChapters) {
      page += "正在手打中，请稍等片刻，内容更新后，请重新刷新页面，即可获取最新更新！";
    } else {
      for (const std::string& line : StoryLines(n)) page += "<p>" + line + "</p>";
      // A chapter's text is far longer than a placeholder line.
      for (int k = 1; k <= 6; ++k) {
        // k and n together make each of these paragraphs unique, so none passes for a line the
        // site repeats.
        page += "<p>潮水第" + std::to_string(k) + "次涨起来的时候，第" + std::to_string(n) +
                "章里的渔船还没有回来，码头上只剩下一盏摇晃的灯。</p>";
      }
    }
    page += "</div>\n<div class=\"nav\"><a href=\"/b/77/\">目录</a></div></div>\n</body>\n</html>\n";
    site.files["/b/77/" + std::to_string(n) + ".html"] = page;
  }
  site.handRules =
      "[配置文件]\n小说名称=潮声\n网站编码=utf-8\n章节补全地址={BASE}\n章节列表={BASE}/b/77/\n"
      "列表开始=<div class=\"catalog\">\n列表结束=</div>\n章节开始=<p><a href=\"\n章节结束=\"\n"
      "标题开始=<h1 class=\"chapter\">\n标题结束=</h1>\n正文开始=<div id=\"chaptercontent\">\n正文结束=</div>\n"
      "换行标记=</p>\n[净化]\n占位文字=正在手打中\n";
  return site;
}

}  // namespace

std::vector<SiteLayout> SiteLayouts(const std::string& base) {
  std::vector<SiteLayout> layouts = {DefinitionListGbk(base), TableUtf8(base), PagedListGbk(base),
                                        VolumesUtf8(base), MixedQuotesGbk(base),
                                        PlaceholderUtf8(base)};
  // Only the rules are filled in here. The base must not end in a slash, since paths such as
  // /book/12/ follow the mark directly.
  for (SiteLayout& layout : layouts) Replace(&layout.handRules, "{BASE}", base);
  return layouts;
}

std::string HomePage() {
  std::string page =
      "<html><head><meta charset=\"utf-8\"><title>笔下文学_好看的小说</title></head><body>"
      "<div class=\"nav\"><a href=\"/sort/1/\">玄幻</a><a href=\"/sort/2/\">武侠</a></div><ul class=\"hot\">";
  // Reads kNames[1] to kNames[10], so the array needs at least 11 entries. The links lead to whole
  // books and none is worded like a chapter.
  for (int b = 1; b <= 10; ++b) {
    page += "<li><a href=\"/book/" + std::to_string(b) + "/\">好书" + kNames[b] + "</a></li>";
  }
  return page + "</ul></body></html>";
}

std::string LayoutFile(const SiteLayout& layout, const std::string& path) {
  // /book/12/ alone finds nothing; the list page is stored as /book/12/index.html. An unknown path
  // gives an empty string, just as an empty file would.
  const auto found = layout.files.find(path);
  return found == layout.files.end() ? "" : found->second;
}

}  // namespace pagewick
