/*
 * Builds the pages of seventeen invented novel sites in memory, with hand-written rules for
 * reading each. A builder starts from Novel, writes the list page or pages, then the chapter
 * pages, and last the handRules, whose markers must repeat the markup above them letter for
 * letter. Text is put together in UTF-8; GBK sites convert each finished page with Utf8ToGbk,
 * while handRules stay UTF-8. Chapter text depends on the chapter number, so the sites differ in
 * layout far more than in story. SiteTemplates calls the builders and fills {BASE} into their
 * rules.
 */
#include "support/site_templates.h"

#include <algorithm>

#include "base/text_codec.h"

namespace pagewick {

namespace {

// Both name tables are sized by it, so raising it without adding names leaves null pointers for
// Title to append. Other code leans on the value too: DefinitionListVolumes has three volume names
// for blocks of ten, and NewestFirstOverPages cuts the list into two equal halves.
constexpr int kChapters = 30;

// No name occurs twice, so a name tells its chapter even without the number. The boxes of other
// books' updates borrow from this table, so a name found there can equal one of the novel's own.
const char* const kNames[kChapters] = {
    "初入江湖", "雨夜来客", "旧城南门", "渡口", "灯下对弈", "孤舟",   "山寺钟声", "北风",
    "故人书",   "雪夜",     "破庙",     "长街", "秋水",     "归雁",   "断桥",     "月下",
    "酒旗",     "寒江",     "青石巷",   "远山", "春雷",     "夜行人", "烽火",     "小楼",
    "残局",     "问剑",     "天明",     "别离", "回乡",     "尾声"};

// Keeps the order of kNames: entry 4 is 燈下對弈 here and 灯下对弈 there. Some entries, such as 渡口, are
// the same in both scripts.
const char* const kTraditionalNames[kChapters] = {
    "初入江湖", "雨夜來客", "舊城南門", "渡口", "燈下對弈", "孤舟",   "山寺鐘聲", "北風",
    "故人書",   "雪夜",     "破廟",     "長街", "秋水",     "歸雁",   "斷橋",     "月下",
    "酒旗",     "寒江",     "青石巷",   "遠山", "春雷",     "夜行人", "烽火",     "小樓",
    "殘局",     "問劍",     "天明",     "別離", "回鄉",     "尾聲"};

std::string N(int n) { return std::to_string(n); }

// n runs from 1 to kChapters while the table starts at 0: Title(5) takes entry 4 and gives 第5章
// 灯下对弈. An n of 0 or 31 would read outside the table.
std::string Title(int n) { return "第" + N(n) + "章 " + kNames[n - 1]; }
std::string TraditionalTitle(int n) { return "第" + N(n) + "章 " + kTraditionalNames[n - 1]; }

// The story of chapter n: lines of its own, and the short lines of
// dialogue that stand in many chapters, as they do in a story.
std::vector<std::string> Story(int n) {
  // The lines are HTML, not plain text: the sixth ends in &hellip; entities that a reader has to
  // decode. The two lines of dialogue are the same in every chapter, so repeating across pages
  // does not mark a line as the site's own.
  std::vector<std::string> lines = {
      "天色将晚，" + std::string(kNames[n - 1]) + "这一夜，镇上的灯一盏接一盏亮了起来。",
      "“嗯。”",
      "他把剑放在桌上，看着窗外的雨，想起" + N(n * 3) + "年前离开家乡的那个早晨。",
      "老板娘端来一壶酒，笑道：“客官，这是今年新酿的，第" + N(n) + "坛。”",
      "“多谢。”",
      "远处传来几声犬吠，街上的" + N(n + 2) + "个行人渐渐少了，只剩下檐下的雨声&hellip;&hellip;",
  };
  // Gives chapters different lengths: six fixed lines, n % 4 more and a closing one make 7 to 10.
  // Chapter 4 has 7 lines, chapter 3 has 10. Builders that insert something after the third or
  // fourth line rely on the fixed six.
  for (int k = 0; k < n % 4; ++k) {
    lines.push_back("第" + N(n) + "夜的第" + N(k + 1) + "更，风把门吹开了一条缝，烛火晃了晃，又稳住了。");
  }
  // Holds n + 100, so chapter 1 ends on 101 and chapter 30 on 130. No two chapters share this
  // line, and a body cut short lacks it.
  lines.push_back("这一章的最后，他终于明白了" + N(n + 100) + "这个数字的意思。");
  return lines;
}

// Five fixed lines, n % 3 more and a closing one make 6 to 8. TraditionalTitleOnly cuts them over
// two pages, so even the shortest chapter has three lines on each.
std::vector<std::string> TraditionalStory(int n) {
  std::vector<std::string> lines = {
      "天色將晚，" + std::string(kTraditionalNames[n - 1]) + "這一夜，鎮上的燈一盞接一盞亮了起來。",
      "「嗯。」",
      "他把劍放在桌上，看著窗外的雨，想起" + N(n * 3) + "年前離開家鄉的那個早晨。",
      "老闆娘端來一壺酒，笑道：「客官，這是今年新釀的，第" + N(n) + "罈。」",
      "「多謝。」",
  };
  for (int k = 0; k < n % 3; ++k) {
    lines.push_back("第" + N(n) + "夜的第" + N(k + 1) + "更，風把門吹開了一條縫，燭火晃了晃，又穩住了。");
  }
  lines.push_back("這一章的最後，他終於明白了" + N(n + 100) + "這個數字的意思。");
  return lines;
}

// Holds eight titles, the number that the loops in BookBox and OneFolderForEveryBook write out as
// 8; a shorter table would be read past its end.
const char* const kBooks[] = {"万古剑尊", "星河彼岸", "我在江湖做掌柜", "长安夜雨", "山海行",
                              "凡人问道", "大明小吏", "重生之锦绣"};

// A block of books in the site's own box, of the same shape as the list.
std::string BookBox(const std::string& head, const std::string& itemOpen, const std::string& folder,
                    const std::string& itemClose) {
  // `head` opens the box and its list, but nothing here closes them: the callers add the closing
  // tags. With the folder /t1/book/ the links run from /t1/book/60/ to /t1/book/67/, addresses of
  // books and not of chapters.
  std::string box = head;
  for (int b = 0; b < 8; ++b) {
    box += itemOpen + "<a href=\"" + folder + N(60 + b) + "/\">" + kBooks[b] + "</a>" + itemClose + "\n";
  }
  return box;
}

// A block of other books' newest chapters: they read as chapters too.
std::string UpdatesBox(const std::string& itemOpen, const std::string& folder,
                       const std::string& itemClose) {
  std::string box;
  for (int b = 0; b < 8; ++b) {
    // Runs from 800 to 1059, far above the novel's own 30 chapters. With the folder /t1/book/ the
    // second item links /t1/book/41/837.html and reads 第837章 渡口, so its title has the form of a
    // real chapter of the list and just the number and folder differ.
    const int chapter = 800 + b * 37;
    box += itemOpen + "<a href=\"" + folder + N(40 + b) + "/" + N(chapter) + ".html\">第" + N(chapter) +
           "章 " + kNames[b * 3] + "</a>" + itemClose + "\n";
  }
  return box;
}

// A template's novel of kChapters chapters, its files still to come.
SiteLayout Novel(const char* name, const char* listPath) {
  SiteLayout site;
  site.name = name;
  site.listPath = listPath;
  // Counts chapters, not files: the two templates that spread a chapter over two pages store 60
  // chapter files and still say 30 here.
  site.chapters = kChapters;
  return site;
}

void Replace(std::string* text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
  // again without end. `from` must not be empty, since an empty string is found at every position.
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

// A modern template in UTF-8 whose boxes all look alike: the site's newest
// updates of other books above the list and the books it recommends below
// it, in the same box, list and item as the chapters.
SiteLayout SameShapeBoxes() {
  SiteLayout site = Novel("same_shape_boxes_utf8", "/t1/book/301/");
  const std::string header =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"UTF-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n";
  const std::string top =
      "<div class=\"header\"><div class=\"logo\"><a href=\"/t1/\">八一中文网</a></div>\n"
      "<ul class=\"nav\"><li><a href=\"/t1/\">首页</a></li><li><a href=\"/t1/sort/1/\">玄幻</a></li>"
      "<li><a href=\"/t1/sort/2/\">仙侠</a></li><li><a href=\"/t1/sort/3/\">都市</a></li>"
      "<li><a href=\"/t1/top/\">排行榜</a></li></ul></div>\n";
  const std::string foot =
      "<div class=\"footer\"><p>本站所有小说为转载作品，所有章节均由网友上传，转载至本站只是为了宣传，"
      "让更多读者欣赏。</p><p>Copyright &copy; 2026 八一中文网 All Rights Reserved.</p></div>\n"
      "<script src=\"/t1/js/tongji.js\"></script>\n</body>\n</html>\n";
  // Three blocks share the list class txt-list and plain <li> items: other books' updates, the
  // chapters, and the recommended books. The line 最后更新 above the chapters also shows the last
  // title, but as text without a link.
  std::string list = header +
      "<title>青灯录最新章节_青灯录全文免费阅读_八一中文网</title>\n"
      "<meta name=\"keywords\" content=\"青灯录,青灯录最新章节\">\n</head>\n<body>\n" + top +
      "<div class=\"container\">\n"
      "<div class=\"box\"><div class=\"hd\"><h2>最近更新</h2></div><ul class=\"txt-list\">\n" +
      UpdatesBox("<li>", "/t1/book/", "</li>") + "</ul></div>\n"
      "<div class=\"book-info\"><h1>青灯录</h1><p>作者：周子衿</p><p>状态：连载中</p>"
      "<p>最后更新：" + Title(kChapters) + "</p></div>\n"
      "<div class=\"box\"><div class=\"hd\"><h2>《青灯录》正文</h2></div><ul class=\"txt-list\">\n";
  for (int n = 1; n <= kChapters; ++n) {
    // Chapter n is file 5200 + n, from 5201.html to 5230.html. The address begins at the root of
    // the site, which decides the prefix the rules need.
    list += "<li><a href=\"/t1/book/301/" + N(5200 + n) + ".html\">" + Title(n) + "</a></li>\n";
  }
  list += "</ul></div>\n" +
          BookBox("<div class=\"box\"><div class=\"hd\"><h2>猜你喜欢</h2></div><ul class=\"txt-list\">\n",
                  "<li>", "/t1/book/", "</li>") +
          "</ul></div>\n</div>\n" + foot;
  // Pages and rules link the list by its folder, while the file is kept under index.html, so
  // listPath has to end in a slash for the two to join.
  site.files[site.listPath + "index.html"] = list;
  for (int n = 1; n <= kChapters; ++n) {
    // The neighbours are the numbers on either side: chapter 2, file 5202, points to 5201 and
    // 5203. The row is kept in a string because the page shows it both above and below the story,
    // outside the body element each time.
    const std::string tools = "<div class=\"tools\"><a href=\"/t1/book/301/" + N(5199 + n) +
                              ".html\">上一章</a> <a href=\"/t1/book/301/\">目录</a> <a href=\"/t1/book/301/" +
                              N(5201 + n) + ".html\">下一章</a></div>\n";
    std::string page = header + "<title>" + Title(n) + "_青灯录_八一中文网</title>\n</head>\n<body>\n" + top +
                       "<div class=\"reader\">\n<div class=\"crumbs\"><a href=\"/t1/\">首页</a> &gt; "
                       "<a href=\"/t1/book/301/\">青灯录</a> &gt; " + Title(n) + "</div>\n"
                       "<h1 class=\"chapter-title\">" + Title(n) + "</h1>\n" + tools +
                       "<div id=\"chaptercontent\">\n<p>天才一秒记住本站地址：www.81zw.test，最快更新！无广告！</p>\n";
    // Each line closes with </p>, the line mark of the rules. The slogan put in front is a <p> of
    // the same kind, so no tag sets it apart and the rules have to drop it by its words.
    for (const std::string& line : Story(n)) page += "<p>" + line + "</p>\n";
    page += "</div>\n" + tools +
            BookBox("<div class=\"box\"><div class=\"hd\"><h2>猜你喜欢</h2></div><ul class=\"txt-list\">\n",
                    "<li>", "/t1/book/", "</li>") +
            "</ul></div>\n</div>\n" + foot;
    site.files["/t1/book/301/" + N(5200 + n) + ".html"] = page;
  }
  // The list starts at the heading 《青灯录》正文, as the markup of the boxes is no help in telling them
  // apart. From there the first </ul> ends the chapters, before the recommended books. Links start
  // at the root, so the prefix is {BASE} alone.
  site.handRules =
      "[配置文件]\n小说名称=青灯录\n网站编码=utf-8\n章节补全地址={BASE}\n章节列表={BASE}/t1/book/301/\n"
      "列表开始=<h2>《青灯录》正文</h2>\n列表结束=</ul>\n章节开始=<li><a href=\"\n章节结束=\"\n"
      "标题开始=<h1 class=\"chapter-title\">\n标题结束=</h1>\n正文开始=<div id=\"chaptercontent\">\n"
      "正文结束=</div>\n换行标记=</p>\n"
      "[净化]\n删除行=天才一秒记住本站地址\n";
  return site;
}

// A GBK template that shows the newest chapters, newest first, in the same
// box as the whole list below them; a script and a line of the site's own
// inside the body.
SiteLayout NewestInSameBox() {
  SiteLayout site = Novel("newest_same_box_gbk", "/t2/7/7325/");
  const std::string head =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">\n";
  const std::string top =
      "<div class=\"top\"><a href=\"/t2/\">笔趣阁</a> <a href=\"/t2/xuanhuan/\">玄幻小说</a> "
      "<a href=\"/t2/xiuzhen/\">修真小说</a> <a href=\"/t2/history/\">历史小说</a></div>\n"
      "<div class=\"search\"><form action=\"/t2/search.php\"><input name=\"q\"></form></div>\n";
  // The author stands in a meta tag of the list page, where the [书籍] rules look for it; the
  // chapter pages are built without that tag.
  std::string list = head + "<title>寒山旧事(沈砚)最新章节_寒山旧事全文阅读_笔趣阁</title>\n"
      "<meta property=\"og:novel:book_name\" content=\"寒山旧事\"/>\n"
      "<meta property=\"og:novel:author\" content=\"沈砚\"/>\n</head>\n<body>\n" + top +
      "<div class=\"book\"><div class=\"info\"><h2>寒山旧事</h2><div class=\"small\"><span>作者：沈砚</span>"
      "<span>分类：武侠小说</span></div></div></div>\n"
      "<h2 class=\"layout-tit\">《寒山旧事》最新章节</h2>\n<div class=\"section-box\"><ul class=\"section-list fix\">\n";
  // Runs from 30 down to 25. These six chapters come again in the whole list below with the same
  // address and title, so a reader that takes in both blocks meets them twice.
  for (int n = kChapters; n > kChapters - 6; --n) {
    list += "<li><a href=\"" + N(n + 900) + ".html\">" + Title(n) + "</a></li>\n";
  }
  list += "</ul></div>\n<h2 class=\"layout-tit\">《寒山旧事》正文</h2>\n"
          "<div class=\"section-box\"><ul class=\"section-list fix\">\n";
  for (int n = 1; n <= kChapters; ++n) {
    list += "<li><a href=\"" + N(n + 900) + ".html\">" + Title(n) + "</a></li>\n";
  }
  list += "</ul></div>\n<div class=\"footer\">本站小说均来自网络 笔趣阁 版权所有</div>\n</body>\n</html>\n";
  // Converted once the page is complete, so that tags and text are all in the encoding the meta
  // tag names. Adding UTF-8 text after this point would mix two encodings in one file.
  site.files[site.listPath + "index.html"] = Utf8ToGbk(list);
  for (int n = 1; n <= kChapters; ++n) {
    const std::string pager = "<div class=\"section-opt\"><a href=\"" + N(n + 899) +
                              ".html\">上一章</a> &larr; <a href=\"/t2/7/7325/\">章节列表</a> &rarr; <a href=\"" +
                              N(n + 901) + ".html\">下一章</a></div>\n";
    std::string page = head + "<title>" + Title(n) + "_寒山旧事_笔趣阁</title>\n</head>\n<body>\n" + top +
                       "<div class=\"reader-main\">\n<h1 class=\"title\">" + Title(n) + "</h1>\n" + pager +
                       "<div class=\"content\" id=\"content\">\n";
    const std::vector<std::string> lines = Story(n);
    for (size_t i = 0; i < lines.size(); ++i) {
      // Two breaks follow each line, while the rules name a single <br /> as the line mark, so
      // cutting there leaves an empty piece after every line of the story.
      page += "&nbsp;&nbsp;&nbsp;&nbsp;" + lines[i] + "<br /><br />\n";
      // Falls after the third line, inside the body. Story gives at least seven lines, so every
      // chapter page has the script between two lines of story.
      if (i == 2) page += "<script>read3();</script>\n";
    }
    page += "&nbsp;&nbsp;&nbsp;&nbsp;一秒记住【笔趣阁 www.biqu.test】，精彩小说无弹窗免费阅读！<br /><br />\n"
            "</div>\n" + pager + "</div>\n<div class=\"footer\">本站小说均来自网络 笔趣阁 版权所有</div>\n"
            "</body>\n</html>\n";
    site.files["/t2/7/7325/" + N(n + 900) + ".html"] = Utf8ToGbk(page);
  }
  // Both headings are the same kind of <h2>, so the list starts at 正文</h2>, below the newest six.
  // The links are bare file names, so the prefix carries the folder: {BASE}/t2/7/7325/ joined with
  // 901.html gives chapter 1. The two texts under 删除行 stand for the script and the site's closing
  // line.
  site.handRules =
      "[配置文件]\n小说名称=寒山旧事\n网站编码=gb2312\n章节补全地址={BASE}/t2/7/7325/\n章节列表={BASE}/t2/7/7325/\n"
      "列表开始=正文</h2>\n列表结束=</ul>\n章节开始=<li><a href=\"\n章节结束=\"\n"
      "标题开始=<h1 class=\"title\">\n标题结束=</h1>\n正文开始=<div class=\"content\" id=\"content\">\n"
      "正文结束=</div>\n换行标记=<br />\n"
      "[净化]\n删除行=一秒记住【笔趣阁|read3();\n"
      "[书籍]\n作者开始=<meta property=\"og:novel:author\" content=\"\n作者结束=\"\n";
  return site;
}

// An old GBK template: a table of four chapters a row under rows that name
// the volumes, the last row of a volume filled with empty cells; chapter
// pages whose 上一页/下一页 links go from chapter to chapter, the last one
// back to the list's index.html.
SiteLayout TableOfVolumes() {
  SiteLayout site = Novel("table_volume_rows_gbk", "/t3/html/3/3456/");
  const std::string head =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
      "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />\n";
  const std::string top =
      "<div id=\"header\"><div class=\"logo\"><a href=\"/t3/\">书海阁</a></div>"
      "<div class=\"link\"><a href=\"/t3/modules/article/bookcase.php\">我的书架</a> | "
      "<a href=\"/t3/register.php\">注册</a></div></div>\n"
      "<div id=\"adtop\"><script src=\"/t3/ad/top.js\"></script></div>\n";
  std::string list = head + "<title>北海牧歌 - 书海阁</title>\n</head>\n<body>\n" + top +
      "<div class=\"main\">\n<div id=\"bookinfo\"><h1>北海牧歌</h1>作者：<a href=\"/t3/author/12.html\">陈默</a>"
      "</div>\n<table cellspacing=\"1\" cellpadding=\"0\" bgcolor=\"#E4E4E4\" id=\"at\">\n";
  // The last chapter of each volume, in rising order: 1 to 14 and 15 to 30. The final entry has to
  // be kChapters, or the list would end before the novel does.
  const int volumeEnd[] = {14, kChapters};
  const char* const volumes[] = {"第一卷 风雪", "第二卷 牧歌"};
  int n = 1;
  for (int v = 0; v < 2; ++v) {
    list += "<tr><td class=\"vcss\" colspan=\"4\">" + std::string(volumes[v]) + "</td></tr>\n";
    while (n <= volumeEnd[v]) {
      list += "<tr>";
      // n moves on with every cell, the empty ones too. The fourth row of the first volume starts
      // at 13: it holds chapters 13 and 14 and two empty cells, and leaves n at 17.
      for (int cell = 0; cell < 4; ++cell, ++n) {
        if (n <= volumeEnd[v]) {
          list += "<td class=\"ccss\"><a href=\"" + N(n + 1000) + ".html\">" + Title(n) + "</a></td>";
        } else {
          list += "<td class=\"ccss\">&nbsp;</td>";
        }
      }
      list += "</tr>\n";
      // Takes back the steps spent on empty cells: 17 becomes 15, so the second volume opens with
      // chapter 15. Without this, chapters 15 and 16 would be missing from the list. The second
      // volume fills its four rows exactly, leaves n at 31 and needs no correction.
      if (n > volumeEnd[v] + 1) n = volumeEnd[v] + 1;
    }
  }
  list += "</table>\n</div>\n<div id=\"footer\">书海阁 版权所有 Copyright &copy; 2008-2026</div>\n</body>\n</html>\n";
  site.files[site.listPath + "index.html"] = Utf8ToGbk(list);
  for (n = 1; n <= kChapters; ++n) {
    // Chapter 5, file 1005.html, points to 1004.html and 1006.html. At both ends of the book the
    // link leads to the list instead, so following 下一页 from chapter 30 gives the list page and not
    // another chapter.
    const std::string next = n == kChapters ? "index.html" : N(n + 1001) + ".html";
    const std::string previous = n == 1 ? "index.html" : N(n + 999) + ".html";
    const std::string links = "<dd id=\"footlink\"><a href=\"" + previous + "\">上一页</a>"
                              "<a href=\"index.html\">返回目录</a><a href=\"" + next + "\">下一页</a></dd>\n";
    std::string page = head + "<title>北海牧歌 " + Title(n) + " - 书海阁</title>\n</head>\n<body>\n" + top +
                       "<div id=\"amain\"><dl>\n<dd id=\"path\"><a href=\"/t3/\">书海阁</a> &gt; "
                       "<a href=\"index.html\">北海牧歌</a></dd>\n<dd><h1>" + Title(n) + "</h1></dd>\n" + links +
                       "<dd id=\"contents\">&nbsp;&nbsp;&nbsp;&nbsp;看最新章节请到书海阁 www.shuhai.test<br />\n";
    // The breaks stand before a line here, not after it: the site's notice opens the element, and
    // the last line of the story gets its break from the text added after the loop.
    for (const std::string& line : Story(n)) page += "<br />\n&nbsp;&nbsp;&nbsp;&nbsp;" + line;
    page += "<br />\n</dd>\n" + links + "</dl></div>\n"
            "<div id=\"footer\">书海阁 版权所有 Copyright &copy; 2008-2026</div>\n</body>\n</html>\n";
    site.files["/t3/html/3/3456/" + N(n + 1000) + ".html"] = Utf8ToGbk(page);
  }
  // The list runs from the table's id to </table>, and inside it the empty cells hold no <a
  // href=", so they yield no chapter. Volume names are told from chapters by the class vcss of
  // their cell. The body starts at its own id because other <dd> elements stand before it.
  site.handRules =
      "[配置文件]\n小说名称=北海牧歌\n网站编码=gb2312\n章节补全地址={BASE}/t3/html/3/3456/\n"
      "章节列表={BASE}/t3/html/3/3456/\n列表开始=id=\"at\">\n列表结束=</table>\n章节开始=<a href=\"\n章节结束=\"\n"
      "标题开始=<h1>\n标题结束=</h1>\n正文开始=<dd id=\"contents\">\n正文结束=</dd>\n换行标记=<br />\n"
      "[净化]\n删除行=看最新章节请到书海阁\n"
      "[分卷]\n卷名开始=<td class=\"vcss\" colspan=\"4\">\n卷名结束=</td>\n";
  return site;
}

// A newer template minified to one line, in UTF-8: a definition list with
// the newest chapters first, most of the list inside a hidden span the
// page's script opens, "href =" as the site writes it; a body with
// scripts, a hidden watermark and the site's own lines; book information
// in meta tags.
SiteLayout MinifiedHiddenSpan(const std::string& base) {
  // `base` is needed for the cover picture, whose address is written out in full in the list
  // page's meta tag; the other links of the site start at the root.
  SiteLayout site = Novel("minified_dd_hide_utf8", "/t4/58/58123/");
  const std::string top =
      "<div class=\"header\"><div class=\"wrap\"><div class=\"logo\"><a href=\"/t4/\" title=\"笔趣阁\">笔趣阁</a>"
      "</div><div class=\"search\"><form action=\"/t4/s\"><input name=\"q\"></form></div></div></div>"
      "<div class=\"nav\"><ul><li><a href=\"/t4/\">首页</a></li><li><a href=\"/t4/bookcase/\">我的书架</a></li>"
      "<li><a href=\"/t4/xuanhuan/\">玄幻</a></li><li><a href=\"/t4/wuxia/\">武侠</a></li></ul></div>";
  // Writes the space in "href =" for all three runs of the list. The start marker of the rules has
  // the same space, and would match none of these links without it.
  const auto item = [](int n) {
    return "<dd><a href =\"/t4/58/58123/" + N(n) + ".html\">" + Title(n) + "</a></dd>";
  };
  // The link to the last chapter in the book's information is written with a plain href=, unlike
  // the links of the list, and stands above the list.
  std::string list =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>雾港_雾港最新章节_雾港全文阅读 - 笔趣阁</title>"
      "<meta property=\"og:novel:book_name\" content=\"雾港\"><meta property=\"og:novel:author\" content=\"白鹭\">"
      "<meta property=\"og:description\" content=\"一座被雾封住的港口，一个回来寻找父亲的年轻人。\">"
      "<meta property=\"og:image\" content=\"" + base + "/t4/cover/58123.jpg\"></head><body>" + top +
      "<div class=\"book\"><div class=\"info\"><h1>雾港</h1><div class=\"small\"><span>作者：白鹭</span>"
      "<span class=\"last\">最新：<a href=\"/t4/58/58123/" + N(kChapters) + ".html\">" + Title(kChapters) +
      "</a></span></div></div></div><div class=\"listmain\"><dl><dt>雾港最新章节</dt>";
  // The newest six, 30 down to 25, come in the same <dl> as the full list. What divides the two is
  // the <dt> 雾港正文卷, where the rules start reading.
  for (int n = kChapters; n > kChapters - 6; --n) list += item(n);
  list += "<dt>雾港正文卷</dt>";
  for (int n = 1; n <= 10; ++n) list += item(n);
  // Chapters 1 to 10 stand in the open and 11 to 30 inside the span. All of them are in the page
  // as served, so no script has to run to read the list, but a reader that skips hidden elements
  // would get ten chapters.
  list += "<span class=\"dd_hide\">";
  for (int n = 11; n <= kChapters; ++n) list += item(n);
  // This link to a script stands inside the range of the list, before </dl>. It is written href=
  // without the space, so the chapter marker <a href =" passes it by.
  list += "</span><dd class=\"more pc_none\"><a href=\"javascript:dd_show()\">&lt;&lt;---展开全部章节---&gt;&gt;</a>"
          "</dd></dl></div><div class=\"footer\"><p>本站所有小说均来源于网络</p></div>"
          "<script>var _hmt = _hmt || [];</script></body></html>";
  site.files[site.listPath + "index.html"] = list;
  for (int n = 1; n <= kChapters; ++n) {
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Title(n) + "_雾港_笔趣阁</title></head><body>" +
        top + "<div class=\"book reader\"><div class=\"path\"><a href=\"/t4/\">笔趣阁</a> &gt; <a href=\"/t4/58/58123/\">"
        "雾港</a></div><div class=\"content\"><h1 class=\"wap_none\">" + Title(n) + "</h1>"
        "<div class=\"Readarea ReadAjax_content\" id=\"chaptercontent\">";
    const std::vector<std::string> lines = Story(n);
    for (size_t i = 0; i < lines.size(); ++i) {
      page += "&emsp;&emsp;" + lines[i];
      // The watermark is added to the fourth line before its breaks, so it shares a line with the
      // story. That is why the rules remove it as text under 删除文字: dropping the whole line would
      // lose a sentence of the chapter.
      if (i == 3) page += "<span style=\"display:none\">wugang.bqg.test</span>";
      page += "<br /><br />";
      if (i == 1) page += "<script>chaptererror();</script>";
    }
    // The site's own line ends at </div> with no break after it. It follows the last break of the
    // story, so it is a line of its own and can be dropped whole.
    page += "请收藏本站：https://www.bqg.test。笔趣阁手机版：https://m.bqg.test </div>"
            "<div class=\"Readpage pagedown\"><a href=\"/t4/58/58123/" + N(n - 1) + ".html\" id=\"pb_prev\">上一章</a>"
            "<a href=\"/t4/58/58123/\" id=\"pb_mulu\">目录</a><a href=\"/t4/58/58123/" + N(n + 1) +
            ".html\" id=\"pb_next\">下一章</a></div></div></div><div class=\"footer\"><p>本站所有小说均来源于网络</p>"
            "</div></body></html>";
    site.files["/t4/58/58123/" + N(n) + ".html"] = page;
  }
  // Author, description and cover are read from meta tags of the list page, where each value ends
  // at the next quotation mark. The list ends at </dl> and not at a tag of the items, as the span
  // would otherwise get in the way.
  site.handRules =
      "[配置文件]\n小说名称=雾港\n网站编码=utf-8\n章节补全地址={BASE}\n章节列表={BASE}/t4/58/58123/\n"
      "列表开始=<dt>雾港正文卷</dt>\n列表结束=</dl>\n章节开始=<a href =\"\n章节结束=\"\n"
      "标题开始=<h1 class=\"wap_none\">\n标题结束=</h1>\n正文开始=id=\"chaptercontent\">\n正文结束=</div>\n"
      "换行标记=<br />\n"
      "[净化]\n删除行=请收藏本站：\n删除文字=wugang.bqg.test|chaptererror();\n"
      "[书籍]\n作者开始=<meta property=\"og:novel:author\" content=\"\n作者结束=\"\n"
      "简介开始=<meta property=\"og:description\" content=\"\n简介结束=\"\n"
      "封面开始=<meta property=\"og:image\" content=\"\n封面结束=\"\n";
  return site;
}

// A site in traditional script, UTF-8: the chapter's title only in the
// page's <title>, each chapter over two pages linked by 下一頁, the first
// ending on the site's 本章未完 line; the novel's name only in the list
// page's <title>.
SiteLayout TraditionalTitleOnly() {
  SiteLayout site = Novel("traditional_title_only_paged_utf8", "/t5/book/2345/");
  const std::string top =
      "<div class=\"top\"><a href=\"/t5/\">小說狂人</a> <a href=\"/t5/rank/\">排行榜</a> "
      "<a href=\"/t5/full/\">全本小說</a></div>\n";
  std::string list =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>長夜行最新章節列表_長夜行全文閱讀_小說狂人</title>\n</head>\n<body>\n" + top +
      "<div class=\"intro\">作者：蘇遠 | 狀態：連載</div>\n<div class=\"book-list\">\n<h3>章節目錄</h3>\n<ul>\n";
  // The title stands twice in a link, as its attribute and as its text. The chapter page has no
  // heading element at all, so its <title> is the one place there that names the chapter.
  for (int n = 1; n <= kChapters; ++n) {
    list += "<li><a href=\"/t5/book/2345/" + N(n) + ".html\" title=\"" + TraditionalTitle(n) + "\">" +
            TraditionalTitle(n) + "</a></li>\n";
  }
  list += "</ul>\n</div>\n<div class=\"foot\">小說狂人 版權所有</div>\n</body>\n</html>\n";
  site.files[site.listPath + "index.html"] = list;
  for (int n = 1; n <= kChapters; ++n) {
    const std::vector<std::string> lines = TraditionalStory(n);
    // Rounds down, so with an odd count the second page gets the extra line: chapter 4 has seven
    // lines and is cut into three and four, chapter 5 has eight and is cut into four and four.
    const size_t half = lines.size() / 2;
    for (int part = 1; part <= 2; ++part) {
      // The second page puts (2/2) right behind the chapter's title, before the first " - ". The
      // title taken from the first page is free of it, as in 第3章 舊城南門.
      std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + TraditionalTitle(n) +
                         (part == 2 ? "(2/2)" : "") + " - 長夜行 - 小說狂人</title>\n</head>\n<body>\n" + top +
                         "<div class=\"nr_page\"><a href=\"/t5/book/2345/\">章節目錄</a></div>\n<div id=\"nr1\">\n";
      for (size_t i = part == 1 ? 0 : half; i < (part == 1 ? half : lines.size()); ++i) {
        page += "<p>" + lines[i] + "</p>\n";
      }
      // The notice is a <p> inside the body element like the story's lines, so it lands in the
      // middle of the joined chapter unless the rules drop it.
      if (part == 1) page += "<p class=\"tip\">本章未完，點擊下一頁繼續閱讀</p>\n";
      // Chapter 3 goes from 3.html to 3_2.html and from there to 4.html; 30_2.html leads back to
      // the list. Both pages use the id pb_next, so the marker also matches on the second page,
      // where the link is to another chapter. The address or the words of the link tell the two
      // cases apart.
      const std::string next = part == 1 ? "/t5/book/2345/" + N(n) + "_2.html"
                                         : n == kChapters ? std::string("/t5/book/2345/")
                                                          : "/t5/book/2345/" + N(n + 1) + ".html";
      page += "</div>\n<div class=\"nr_page\"><a href=\"/t5/book/2345/\">目錄</a> <a id=\"pb_next\" href=\"" + next +
              "\">" + (part == 1 ? "下一頁" : "下一章") + "</a></div>\n</body>\n</html>\n";
      site.files["/t5/book/2345/" + N(n) + (part == 1 ? "" : "_2") + ".html"] = page;
    }
  }
  // The title runs from <title> to the first " - ", which cuts off the names of book and site.
  // That end marker is written in quotation marks because it begins and ends with a space.
  site.handRules =
      "[配置文件]\n小说名称=長夜行\n网站编码=utf-8\n章节补全地址={BASE}\n章节列表={BASE}/t5/book/2345/\n"
      "列表开始=<div class=\"book-list\">\n列表结束=</ul>\n章节开始=<a href=\"\n章节结束=\"\n"
      "标题开始=<title>\n标题结束=\" - \"\n正文开始=<div id=\"nr1\">\n正文结束=</div>\n换行标记=</p>\n"
      "[分页]\n章节下页开始=<a id=\"pb_next\" href=\"\n章节下页结束=\"\n"
      "[净化]\n删除行=本章未完，點擊下一頁繼續閱讀\n";
  return site;
}

// A GBK template whose chapter links change their attributes: the last
// chapters marked new with a class of their own.
SiteLayout ChangingLinkAttributes() {
  SiteLayout site = Novel("changing_link_attributes_gbk", "/t6/0/812/");
  const std::string head =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">\n";
  const std::string top =
      "<nav class=\"navbar\"><a class=\"navbar-brand\" href=\"/t6/\">顶点小说</a><ul class=\"nav\">"
      "<li><a href=\"/t6/class/1/\">玄幻</a></li><li><a href=\"/t6/class/2/\">修真</a></li></ul></nav>\n";
  std::string list = head + "<title>无尽长阶_无尽长阶最新章节_顶点小说</title>\n</head>\n<body>\n" + top +
      "<div class=\"panel bookinfo\"><h1 class=\"bookTitle\">无尽长阶</h1><p class=\"booktag\">作者：何远舟</p></div>\n"
      "<div class=\"panel\" id=\"list-chapterAll\">\n<div class=\"panel-heading\">正文</div>\n"
      "<dl class=\"panel-body panel-chapterlist\">\n";
  for (int n = 1; n <= kChapters; ++n) {
    // Chapters 28 to 30 get class="new" behind the title attribute, so what stands between the
    // address and the link's text is not the same in all links. The href comes first in each of
    // them, and a marker that ends there fits all thirty.
    list += "<dd class=\"col-md-3\"><a href=\"" + N(n + 44000) + ".html\" title=\"" + Title(n) + "\"" +
            (n > kChapters - 3 ? " class=\"new\"" : "") + ">" + Title(n) + "</a></dd>\n";
  }
  list += "</dl>\n</div>\n<div class=\"footer\">顶点小说 www.dingdian.test</div>\n</body>\n</html>\n";
  site.files[site.listPath + "index.html"] = Utf8ToGbk(list);
  for (int n = 1; n <= kChapters; ++n) {
    std::string page = head + "<title>" + Title(n) + "_无尽长阶_顶点小说</title>\n</head>\n<body>\n" + top +
                       "<div class=\"panel\">\n<div class=\"readTitle\">" + Title(n) + "</div>\n"
                       "<div class=\"panel-body\" id=\"htmlContent\">";
    // Lines follow each other with no newline between them, so <br> is all that parts them. It has
    // no slash here, and the line mark in the rules has to be written the same way.
    for (const std::string& line : Story(n)) page += "&nbsp;&nbsp;&nbsp;&nbsp;" + line + "<br><br>";
    page += "&nbsp;&nbsp;&nbsp;&nbsp;顶点小说手机版阅读网址：m.dingdian.test</div>\n"
            "<ul class=\"pager\"><li><a href=\"" + N(n + 43999) + ".html\">上一章</a></li><li><a href=\"./\">"
            "章节目录</a></li><li><a href=\"" + N(n + 44001) + ".html\">下一章</a></li></ul>\n</div>\n"
            "<div class=\"footer\">顶点小说 www.dingdian.test</div>\n</body>\n</html>\n";
    site.files["/t6/0/812/" + N(n + 44000) + ".html"] = Utf8ToGbk(page);
  }
  // The chapter's title is in a div and not in a heading, so the title marker names the class
  // readTitle. The links are bare file names such as 44001.html, which the folder in the prefix
  // completes.
  site.handRules =
      "[配置文件]\n小说名称=无尽长阶\n网站编码=gb2312\n章节补全地址={BASE}/t6/0/812/\n章节列表={BASE}/t6/0/812/\n"
      "列表开始=<dl class=\"panel-body panel-chapterlist\">\n列表结束=</dl>\n章节开始=<a href=\"\n章节结束=\"\n"
      "标题开始=<div class=\"readTitle\">\n标题结束=</div>\n正文开始=id=\"htmlContent\">\n正文结束=</div>\n"
      "换行标记=<br>\n"
      "[净化]\n删除行=顶点小说手机版阅读网址\n";
  return site;
}

// A GBK template for phones: the list over three pages, each page with the
// newest chapters above its part of the list in a block of the same shape
// and a pager whose last page links to itself; chapters over two pages
// whose titles carry the page counter, the first ending on 本章未完.
SiteLayout PhonePagedGbk() {
  SiteLayout site = Novel("phone_paged_list_and_chapters_gbk", "/t7/book/5566/");
  const std::string head =
      "<!DOCTYPE html><html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1.0,user-scalable=no\">";
  const std::string top =
      "<header class=\"channelHeader\"><a href=\"javascript:history.go(-1);\" class=\"iconback\">返回</a>"
      "<span class=\"title\">望川亭</span><a href=\"/t7/\" class=\"iconhome\">首页</a></header>\n";
  const std::string foot =
      "<footer><p><a href=\"/t7/\">首页</a> | <a href=\"/t7/bookcase/\">书架</a> | <a href=\"/t7/top/\">排行</a></p>"
      "<p>手机书趣阁 m.shuqu.test</p></footer></body></html>\n";
  const int perPage = 12;
  // Rounds up: (30 + 11) / 12 gives 3 pages, the last with the six chapters 25 to 30.
  const int listPages = (kChapters + perPage - 1) / perPage;
  // The later pages are folders beside the first and not below it: page 2 is /t7/book/5566_2/. A
  // reader can't take listPath as the common start of all list pages.
  const auto pageAddress = [](int page) {
    return page == 1 ? std::string("/t7/book/5566/") : "/t7/book/5566_" + N(page) + "/";
  };
  for (int page = 1; page <= listPages; ++page) {
    std::string list = head + "<title>望川亭最新章节列表_望川亭全文阅读_手机书趣阁</title></head><body>\n" + top +
        "<div class=\"synopsisArea\"><div class=\"synopsisArea_detail\"><img src=\"/t7/cover/5566.jpg\">"
        "<p class=\"author\">作者：江离</p><p>类别：仙侠</p><p>状态：连载中</p></div></div>\n"
        "<div class=\"recommend\"><h2>《望川亭》最新章节</h2><div id=\"chapterlist\" class=\"directoryArea\">\n";
    // Every list page repeats chapters 30 to 27 here, so over three pages their links come four
    // times in all. The block has the same id and class as the real part of the list, which leaves
    // the heading to tell them apart.
    for (int n = kChapters; n > kChapters - 4; --n) {
      list += "<p><a href=\"/t7/book/5566/" + N(n) + ".html\">" + Title(n) + "</a></p>\n";
    }
    list += "</div></div>\n<div class=\"recommend\"><h2>《望川亭》章节目录</h2>"
            "<div id=\"chapterlist\" class=\"directoryArea\">\n";
    // Page 2 holds chapters 13 to 24. The std::min matters on page 3, where page * perPage is 36
    // and would run past the last chapter.
    for (int n = (page - 1) * perPage + 1; n <= std::min(kChapters, page * perPage); ++n) {
      list += "<p><a href=\"/t7/book/5566/" + N(n) + ".html\">" + Title(n) + "</a></p>\n";
    }
    // Keeps the links within 1 and listPages: page 1 names itself as the page before, and page 3
    // names itself as the next. Whoever follows 下一页 must stop at an address already read, as the
    // link does not go away on the last page.
    list += "</div></div>\n<div class=\"page\"><a href=\"" + pageAddress(std::max(1, page - 1)) +
            "\">上一页</a><select onchange=\"self.location.href=options[selectedIndex].value\">";
    for (int other = 1; other <= listPages; ++other) {
      list += "<option value=\"" + pageAddress(other) + "\"" + (other == page ? " selected" : "") + ">第" +
              N(other) + "页</option>";
    }
    list += "</select><a href=\"" + pageAddress(std::min(listPages, page + 1)) + "\">下一页</a></div>\n" + foot;
    site.files[pageAddress(page) + "index.html"] = Utf8ToGbk(list);
  }
  for (int n = 1; n <= kChapters; ++n) {
    const std::vector<std::string> lines = Story(n);
    const size_t half = lines.size() / 2;
    for (int part = 1; part <= 2; ++part) {
      const std::string self = "/t7/book/5566/" + N(n) + (part == 1 ? "" : "_2") + ".html";
      // The second page goes back to the first page of its own chapter. The first page goes back
      // to the opening page of the chapter before, not to that chapter's second page.
      const std::string previous = part == 2 ? "/t7/book/5566/" + N(n) + ".html"
                                             : "/t7/book/5566/" + N(n - 1) + ".html";
      // Chapter 7 goes from 7.html to 7_2.html and then to 8.html, and the last chapter ends at
      // the list. The link stands in the same place on both pages; its words change from 下一页 to
      // 下一章.
      const std::string next = part == 1 ? "/t7/book/5566/" + N(n) + "_2.html"
                                          : n == kChapters ? std::string("/t7/book/5566/")
                                                           : "/t7/book/5566/" + N(n + 1) + ".html";
      const std::string pager = "<div class=\"Readpage\"><a href=\"" + previous + "\">" +
                                (part == 1 ? "上一章" : "上一页") + "</a><a href=\"/t7/book/5566/\">目录</a>"
                                "<a href=\"" + next + "\">" + (part == 1 ? "下一页" : "下一章") + "</a></div>\n";
      // The heading carries the page counter, as in 第3章 旧城南门(1/2), while the <title> does not. The
      // rules read the heading, which is what 标题去页码=1 is there for.
      std::string page = head + "<title>" + Title(n) + "_望川亭_手机书趣阁</title></head><body>\n" + top +
                         "<h1 class=\"title\">" + Title(n) + "(" + N(part) + "/2)</h1>\n" + pager +
                         "<div id=\"nr1\" class=\"Readarea\">";
      for (size_t i = part == 1 ? 0 : half; i < (part == 1 ? half : lines.size()); ++i) {
        page += lines[i] + "<br/><br/>";
      }
      // Both pages end on a line of the site's inside the body element, each with words of its
      // own, so 删除行 names two texts.
      page += part == 1 ? "（本章未完，请点击下一页继续阅读）" : "手机阅读本站：m.shuqu.test，书友最值得收藏！";
      page += "</div>\n" + pager + foot;
      site.files[self] = Utf8ToGbk(page);
    }
  }
  // The list starts at 章节目录</h2>, below the newest four. The next list page is the link right
  // behind </select>, since the link before the menu goes back. The next page of a chapter is the
  // link after 目录, for the same reason.
  site.handRules =
      "[配置文件]\n小说名称=望川亭\n网站编码=gb2312\n章节补全地址={BASE}\n章节列表={BASE}/t7/book/5566/\n"
      "列表开始=章节目录</h2>\n列表结束=</div>\n章节开始=<p><a href=\"\n章节结束=\"\n"
      "标题开始=<h1 class=\"title\">\n标题结束=</h1>\n正文开始=<div id=\"nr1\" class=\"Readarea\">\n正文结束=</div>\n"
      "换行标记=<br/>\n"
      "[分页]\n章节下页开始=目录</a><a href=\"\n章节下页结束=\"\n"
      "列表下页开始=</select><a href=\"\n列表下页结束=\"\n"
      "[净化]\n删除行=本章未完，请点击下一页继续阅读|手机阅读本站：\n标题去页码=1\n";
  return site;
}

// A definition list of volumes, each under its <dt>, below the newest
// chapters under a <dt> of their own; UTF-8.
SiteLayout DefinitionListVolumes() {
  SiteLayout site = Novel("dl_volumes_newest_above_utf8", "/t8/4_4821/");
  const std::string head = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
  const std::string top =
      "<div id=\"wrapper\">\n<div class=\"header\"><div class=\"header_logo\"><a href=\"/t8/\">新笔趣阁</a></div>"
      "<script>login();</script></div>\n<div class=\"nav\"><ul><li><a href=\"/t8/\">首页</a></li>"
      "<li><a href=\"/t8/xuanhuanxiaoshuo/\">玄幻小说</a></li><li><a href=\"/t8/xiuzhenxiaoshuo/\">修真小说</a></li>"
      "</ul></div>\n";
  std::string list = head + "<title>断章_断章最新章节_新笔趣阁</title>\n"
      "<meta property=\"og:novel:book_name\" content=\"断章\"/>\n</head>\n<body>\n" + top +
      "<div class=\"box_con\"><div id=\"maininfo\"><div id=\"info\"><h1>断章</h1>"
      "<p>作&nbsp;&nbsp;&nbsp;&nbsp;者：柳下</p><p>最后更新：2026-12-30</p></div>"
      "<div id=\"intro\"><p>江湖之大，一章一章写不完。</p></div></div></div>\n"
      "<div class=\"box_con\">\n<div id=\"list\">\n<dl>\n<dt>《断章》最新章节（提示：已启用缓存技术，最新章节可能会延时显示，"
      "登录书架即可实时查看。）</dt>\n";
  // Runs from 30 down to 22: nine chapters that stand again under their volumes, inside the same
  // <dl>.
  for (int n = kChapters; n > kChapters - 9; --n) {
    list += "<dd><a href=\"/t8/4_4821/" + N(7000 + n) + ".html\">" + Title(n) + "</a></dd>\n";
  }
  const char* const volumes[] = {"第一卷 少年游", "第二卷 江湖远", "第三卷 归去来"};
  for (int n = 1; n <= kChapters; ++n) {
    // True for n of 1, 11 and 21, which take volumes 0, 1 and 2. The heading has to be written
    // before the chapter's link, since a chapter belongs to the last <dt> above it.
    if ((n - 1) % 10 == 0) list += "<dt>" + std::string(volumes[(n - 1) / 10]) + "</dt>\n";
    list += "<dd><a href=\"/t8/4_4821/" + N(7000 + n) + ".html\">" + Title(n) + "</a></dd>\n";
  }
  list += "</dl>\n</div>\n</div>\n<div class=\"footer\"><div class=\"footer_cont\"><p>本站所有小说为转载作品</p>"
          "</div></div>\n</div>\n</body>\n</html>\n";
  site.files[site.listPath + "index.html"] = list;
  for (int n = 1; n <= kChapters; ++n) {
    const std::string bottom = "<div class=\"bottem2\"><a href=\"/t8/4_4821/" + N(6999 + n) +
                               ".html\">上一章</a> &larr; <a href=\"/t8/4_4821/\">章节目录</a> &rarr; "
                               "<a href=\"/t8/4_4821/" + N(7001 + n) + ".html\">下一章</a></div>\n";
    std::string page = head + "<title>" + Title(n) + "_断章_新笔趣阁</title>\n</head>\n<body>\n" + top +
                       "<div class=\"content_read\"><div class=\"box_con\">\n<div class=\"con_top\">"
                       "<a href=\"/t8/\">新笔趣阁</a> &gt; <a href=\"/t8/4_4821/\">断章</a> &gt; " + Title(n) +
                       "</div>\n<div class=\"bookname\"><h1>" + Title(n) + "</h1>\n" + bottom +
                       "</div>\n<div id=\"content\">";
    for (const std::string& line : Story(n)) page += "&nbsp;&nbsp;&nbsp;&nbsp;" + line + "<br /><br />";
    // The reminder is wrapped in <p> inside the body, though the story's lines are parted by <br
    // />. It follows the last break, so it still makes a line of its own.
    page += "<p>新笔趣阁提醒您：看完记得收藏【新笔趣阁】，下次我更新您才方便继续阅读哦，期待精彩继续！</p></div>\n" +
            bottom + "</div></div>\n</div>\n</body>\n</html>\n";
    site.files["/t8/4_4821/" + N(7000 + n) + ".html"] = page;
  }
  // The range begins at the list's element, so it takes in the newest nine as well: chapters 22 to
  // 30 are met twice, which 去重=1 is set for. The volume marker <dt> fits the heading of the newest
  // chapters too, not just the three volumes.
  site.handRules =
      "[配置文件]\n小说名称=断章\n网站编码=utf-8\n章节补全地址={BASE}\n章节列表={BASE}/t8/4_4821/\n"
      "列表开始=<div id=\"list\">\n列表结束=</dl>\n章节开始=<dd><a href=\"\n章节结束=\"\n"
      "标题开始=<h1>\n标题结束=</h1>\n正文开始=<div id=\"content\">\n正文结束=</div>\n换行标记=<br />\n"
      "[净化]\n删除行=新笔趣阁提醒您\n去重=1\n[分卷]\n卷名开始=<dt>\n卷名结束=</dt>\n";
  return site;
}

// A GBK template whose chapter title stands only in the page's <title>,
// after the book's name: "书名 第N章 名 - 站名"; the page's <h1> names the
// book.
SiteLayout TitleAfterBookName() {
  SiteLayout site = Novel("title_after_book_name_gbk", "/t9/xs/1234/");
  const std::string head = "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\n";
  const std::string top = "<div class=\"top\"><a href=\"/t9/\">看书网</a> | <a href=\"/t9/new/\">最近更新</a></div>\n";
  std::string list = head + "<title>烟雨楼 全文阅读 - 看书网</title>\n</head>\n<body>\n" + top +
                     "<h1>烟雨楼</h1>\n<div class=\"mulu\">\n<ul>\n";
  for (int n = 1; n <= kChapters; ++n) {
    // The text of a link has newlines and spaces on both sides, so a title taken from it needs
    // trimming before it can equal the one on the chapter page. The title attribute holds the same
    // words without them.
    list += "  <li>\n    <a href=\"/t9/xs/1234/" + N(n + 300) + ".htm\" title=\"" + Title(n) + "\">\n      " +
            Title(n) + "\n    </a>\n  </li>\n";
  }
  list += "</ul>\n</div>\n<div class=\"foot\">看书网 kanshu.test</div>\n</body>\n</html>\n";
  site.files[site.listPath + "index.html"] = Utf8ToGbk(list);
  for (int n = 1; n <= kChapters; ++n) {
    // The <title> of chapter 5 is 烟雨楼 第5章 灯下对弈 - 看书网. The <h1> gives the book's name on every
    // chapter page, so a reader that trusts the heading would give all chapters one title.
    std::string page = head + "<title>烟雨楼 " + Title(n) + " - 看书网</title>\n</head>\n<body>\n" + top +
                       "<h1>烟雨楼</h1>\n<div class=\"page\"><a href=\"/t9/xs/1234/" + N(n + 299) +
                       ".htm\">上一章</a> <a href=\"/t9/xs/1234/\">目录</a> <a href=\"/t9/xs/1234/" + N(n + 301) +
                       ".htm\">下一章</a></div>\n<div class=\"text\">\n";
    // The indent is two ideographic spaces in the text itself, where other templates write
    // entities such as &nbsp; or &emsp;.
    for (const std::string& line : Story(n)) page += "<p>　　" + line + "</p>\n";
    page += "</div>\n<div class=\"foot\">看书网 kanshu.test</div>\n</body>\n</html>\n";
    site.files["/t9/xs/1234/" + N(n + 300) + ".htm"] = Utf8ToGbk(page);
  }
  // The book's name belongs to the title's start marker, so that what is left is the chapter's
  // title. Both title markers are in quotation marks, as a space at their end is part of what has
  // to match.
  site.handRules =
      "[配置文件]\n小说名称=烟雨楼\n网站编码=gb2312\n章节补全地址={BASE}\n章节列表={BASE}/t9/xs/1234/\n"
      "列表开始=<div class=\"mulu\">\n列表结束=</ul>\n章节开始=<a href=\"\n章节结束=\"\n"
      "标题开始=\"<title>烟雨楼 \"\n标题结束=\" - \"\n正文开始=<div class=\"text\">\n正文结束=</div>\n换行标记=</p>\n";
  return site;
}

// A GBK template whose story stands in the same element as the heading,
// a line of the chapter's date and author and a box of the site's ads.
SiteLayout StoryBesideItsHeading() {
  SiteLayout site = Novel("story_beside_heading_gbk", "/t10/book/55821/");
  const std::string head =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" />\n";
  std::string list = head + "<title>孤灯(陆一舟)最新章节_孤灯全文阅读_六九书吧</title>\n</head>\n<body>\n"
      "<div class=\"header\"><a href=\"/t10/\">六九书吧</a></div>\n<div class=\"container\">\n"
      "<div class=\"mybox\"><div class=\"tabs\"><h1>孤灯</h1></div>\n<div id=\"catalog\">\n<ul>\n";
  for (int n = 1; n <= kChapters; ++n) {
    // The chapters are kept under /t10/txt/55821/ and not below the list's /t10/book/55821/, and
    // their addresses have no file extension. Chapter 1 is /t10/txt/55821/31000001.
    list += "<li data-num=\"" + N(n) + "\"><a href=\"/t10/txt/55821/" + N(n + 31000000) + "\">" + Title(n) +
            "</a></li>\n";
  }
  list += "</ul>\n</div>\n</div>\n</div>\n<div class=\"footer\">六九书吧</div>\n</body>\n</html>\n";
  site.files[site.listPath + "index.html"] = Utf8ToGbk(list);
  // The month is 10 + n % 3 and the day 10 + n % 19, so they stay within 10 to 12 and 10 to 28:
  // two digits without padding, and a real date in any of these months. Chapter 20 is dated
  // 2026-12-11.
  for (int n = 1; n <= kChapters; ++n) {
    // Heading, date line, ad box and story are all children of txtnav. No element holds the story
    // alone, so reading the whole element brings the others along with it.
    std::string page = head + "<title>" + Title(n) + "-孤灯-六九书吧</title>\n</head>\n<body>\n"
        "<div class=\"header\"><a href=\"/t10/\">六九书吧</a></div>\n<div class=\"container\">\n"
        "<div class=\"mybox\">\n<div class=\"txtnav\">\n<h1 class=\"hide720\">" + Title(n) + "</h1>\n"
        "<div class=\"txtinfo hide720\"><span>2026-" + N(10 + n % 3) + "-" + N(10 + n % 19) +
        "</span> <span>作者：陆一舟</span></div>\n<div id=\"txtright\"><script>loadAdv(2, 0);</script></div>\n";
    for (const std::string& line : Story(n)) page += "&emsp;&emsp;" + line + "<br />\n";
    page += "<div class=\"bottom-ad\"><script>loadAdv(3, 0);</script></div>\n</div>\n"
            "<div class=\"page1\"><a href=\"/t10/txt/55821/" + N(n + 30999999) + "\">上一章</a>"
            "<a href=\"/t10/book/55821/\">目录</a><a href=\"/t10/txt/55821/" + N(n + 31000001) +
            "\">下一章</a></div>\n</div>\n</div>\n<div class=\"footer\">六九书吧</div>\n</body>\n</html>\n";
    site.files["/t10/txt/55821/" + N(n + 31000000)] = Utf8ToGbk(page);
  }
  // The body starts behind the first ad box, whose script is the last thing before the story, and
  // ends where the second box opens. The numbers in loadAdv(2, 0) differ from those of the second
  // box, so the start marker fits one place.
  site.handRules =
      "[配置文件]\n小说名称=孤灯\n网站编码=gb2312\n章节补全地址={BASE}\n章节列表={BASE}/t10/book/55821/\n"
      "列表开始=<div id=\"catalog\">\n列表结束=</ul>\n章节开始=<a href=\"\n章节结束=\"\n"
      "标题开始=<h1 class=\"hide720\">\n标题结束=</h1>\n正文开始=loadAdv(2, 0);</script></div>\n"
      "正文结束=<div class=\"bottom-ad\">\n换行标记=<br />\n";
  return site;
}

// An old GBK template in upper case with unquoted attributes: a table of
// chapters, <BR> between lines.
SiteLayout UpperCaseUnquoted() {
  SiteLayout site = Novel("upper_case_unquoted_gbk", "/t11/Book/88/");
  // The pages of this site end their lines with a carriage return and a newline, while the other
  // templates use a newline alone.
  const std::string head = "<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=Content-Type CONTENT=\"text/html; charset=gb2312\">\r\n";
  std::string list = head + "<TITLE>白鹿原上</TITLE>\r\n</HEAD>\r\n<BODY BGCOLOR=#FFFFFF>\r\n"
      "<CENTER><A HREF=/t11/>文学城</A> | <A HREF=/t11/new.htm>新书</A></CENTER>\r\n"
      "<CENTER><FONT SIZE=5><B>白鹿原上</B></FONT></CENTER><HR>\r\n<TABLE WIDTH=90% ALIGN=CENTER>\r\n";
  // Three chapters make a row, and thirty fill ten rows. The second test of the inner loop guards
  // a last row with fewer than three, which would come up if kChapters stopped being a multiple of
  // 3.
  for (int n = 1; n <= kChapters; n += 3) {
    list += "<TR>";
    for (int k = n; k < n + 3 && k <= kChapters; ++k) {
      // Without quotation marks the address ends at the > of the tag, as in <A HREF=1.htm>, so the
      // rules give > as the end of a link where the other sites give a quotation mark.
      list += "<TD WIDTH=33%><A HREF=" + N(k) + ".htm>" + Title(k) + "</A></TD>";
    }
    list += "</TR>\r\n";
  }
  list += "</TABLE>\r\n<HR><CENTER>文学城 版权所有</CENTER>\r\n</BODY>\r\n</HTML>\r\n";
  site.files[site.listPath + "index.html"] = Utf8ToGbk(list);
  for (int n = 1; n <= kChapters; ++n) {
    std::string page = head + "<TITLE>" + Title(n) + "</TITLE>\r\n</HEAD>\r\n<BODY BGCOLOR=#FFFFFF>\r\n"
        "<CENTER><H2>" + Title(n) + "</H2></CENTER>\r\n<HR>\r\n<DIV ID=content>\r\n";
    for (const std::string& line : Story(n)) page += "　　" + line + "<BR>\r\n";
    page += "</DIV>\r\n<HR>\r\n<CENTER><A HREF=" + N(n - 1) + ".htm>上一章</A> | <A HREF=index.html>目录</A> | "
            "<A HREF=" + N(n + 1) + ".htm>下一章</A></CENTER>\r\n</BODY>\r\n</HTML>\r\n";
    site.files["/t11/Book/88/" + N(n) + ".htm"] = Utf8ToGbk(page);
  }
  // The markers are in upper case like the tags. The range starts at the table because the links
  // at the top of the page are written <A HREF= as well.
  site.handRules =
      "[配置文件]\n小说名称=白鹿原上\n网站编码=gb2312\n章节补全地址={BASE}/t11/Book/88/\n章节列表={BASE}/t11/Book/88/\n"
      "列表开始=<TABLE WIDTH=90% ALIGN=CENTER>\n列表结束=</TABLE>\n章节开始=<A HREF=\n章节结束=>\n"
      "标题开始=<H2>\n标题结束=</H2>\n正文开始=<DIV ID=content>\n正文结束=</DIV>\n换行标记=<BR>\n";
  return site;
}

// A UTF-8 template that hides its watermark by a class of its style sheet,
// inside a story line, and puts a box of its app between two lines.
SiteLayout WatermarkByClass() {
  SiteLayout site = Novel("watermark_by_class_utf8", "/t12/novel/9/");
  // The style rule is part of both list and chapter pages. It is the one thing that says the
  // watermark is hidden: the span itself carries a class and no style of its own.
  const std::string head =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<style>.hide{display:none}</style>\n";
  std::string list = head + "<title>书林夜话 - 书林网</title>\n</head>\n<body>\n"
      "<div class=\"nav\"><a href=\"/t12/\">书林网</a><a href=\"/t12/app/\">APP下载</a></div>\n"
      "<div class=\"detail\"><h1>书林夜话</h1><p class=\"author\">作者：许九</p></div>\n"
      "<div class=\"catalog\"><ul>\n";
  for (int n = 1; n <= kChapters; ++n) {
    list += "<li><a href=\"/t12/novel/9/c" + N(n) + ".html\">" + Title(n) + "</a></li>\n";
  }
  list += "</ul></div>\n<div class=\"copyright\">书林网 shulin.test</div>\n</body>\n</html>\n";
  site.files[site.listPath + "index.html"] = list;
  for (int n = 1; n <= kChapters; ++n) {
    std::string page = head + "<title>" + Title(n) + " - 书林夜话 - 书林网</title>\n</head>\n<body>\n"
        "<div class=\"nav\"><a href=\"/t12/\">书林网</a><a href=\"/t12/app/\">APP下载</a></div>\n"
        "<div class=\"read\"><h2 class=\"chapter\">" + Title(n) + "</h2>\n<div id=\"BookText\">\n";
    const std::vector<std::string> lines = Story(n);
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string line = lines[i];
      // Puts the span before the first comma of the third line: 他把剑放在桌上, the watermark, then
      // ，看着窗外的雨. The line has to contain that comma, since insert throws when find returns npos.
      if (i == 2) line.insert(line.find("，"), "<span class=\"hide\">书林网首发</span>");
      page += "<p>" + line + "</p>\n";
      // The box is a div inside the body, after the fourth line, so the first </div> behind the
      // start of the body closes the box and not the story.
      if (i == 3) page += "<div class=\"ad_in\"><a href=\"/t12/app/\">下载书林APP，免费听全本</a></div>\n";
    }
    page += "</div>\n<div class=\"pages\"><a href=\"/t12/novel/9/c" + N(n - 1) + ".html\">上一章</a>"
            "<a href=\"/t12/novel/9/\">目录</a><a href=\"/t12/novel/9/c" + N(n + 1) + ".html\">下一章</a></div>\n"
            "</div>\n<div class=\"copyright\">书林网 shulin.test</div>\n</body>\n</html>\n";
    site.files["/t12/novel/9/c" + N(n) + ".html"] = page;
  }
  // The body ends at <div class="pages"> for the sake of the app's box: ending at </div> would
  // keep four lines of each chapter. The box is dropped as a line, the watermark as text, because
  // it stands within a sentence.
  site.handRules =
      "[配置文件]\n小说名称=书林夜话\n网站编码=utf-8\n章节补全地址={BASE}\n章节列表={BASE}/t12/novel/9/\n"
      "列表开始=<div class=\"catalog\">\n列表结束=</ul>\n章节开始=<a href=\"\n章节结束=\"\n"
      "标题开始=<h2 class=\"chapter\">\n标题结束=</h2>\n正文开始=<div id=\"BookText\">\n"
      "正文结束=<div class=\"pages\">\n"
      "换行标记=</p>\n"
      "[净化]\n删除行=下载书林APP\n删除文字=书林网首发\n";
  return site;
}

// A GBK list whose links were written by hand over the years: some with a
// title, some with it before the address, some opening a new window.
SiteLayout HandWrittenLinks() {
  SiteLayout site = Novel("hand_written_links_gbk", "/t13/wx/31/");
  const std::string head = "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">\n";
  std::string list = head + "<title>剑外书-古风阁</title>\n</head>\n<body>\n"
      "<p class=\"nav\"><a href=\"/t13/\">古风阁</a> &gt; <a href=\"/t13/wx/\">武侠</a></p>\n"
      "<div class=\"zhangjie\">\n<ul>\n";
  for (int n = 1; n <= kChapters; ++n) {
    const std::string address = "/t13/wx/31/" + N(n) + ".html";
    // The four forms take turns by chapter number: chapter 1 is plain, 2 has its title before the
    // address, 3 opens a new window and 4 has its title after the address. Eight of the thirty
    // links, 2, 6 and so on up to 30, do not begin with <a href=".
    switch (n % 4) {
      case 0: list += "<li><a href=\"" + address + "\" title=\"" + Title(n) + "\">" + Title(n) + "</a></li>\n"; break;
      case 1: list += "<li><a href=\"" + address + "\">" + Title(n) + "</a></li>\n"; break;
      case 2: list += "<li><a title=\"" + Title(n) + "\" href=\"" + address + "\">" + Title(n) + "</a></li>\n"; break;
      default: list += "<li><a href=\"" + address + "\" target=\"_blank\">" + Title(n) + "</a></li>\n"; break;
    }
  }
  list += "</ul>\n</div>\n<p class=\"foot\">古风阁</p>\n</body>\n</html>\n";
  site.files[site.listPath + "index.html"] = Utf8ToGbk(list);
  for (int n = 1; n <= kChapters; ++n) {
    // These pages hold no links from chapter to chapter; the way to the other chapters is through
    // the list.
    std::string page = head + "<title>" + Title(n) + "-剑外书-古风阁</title>\n</head>\n<body>\n"
        "<p class=\"nav\"><a href=\"/t13/\">古风阁</a> &gt; <a href=\"/t13/wx/31/\">剑外书</a></p>\n"
        "<h3 align=\"center\">" + Title(n) + "</h3>\n<div class=\"zw\">\n";
    for (const std::string& line : Story(n)) page += "<p>　　" + line + "</p>\n";
    page += "</div>\n<p class=\"foot\">古风阁</p>\n</body>\n</html>\n";
    site.files["/t13/wx/31/" + N(n) + ".html"] = Utf8ToGbk(page);
  }
  // The link marker is href=" without the <a, the part that all four forms share. With <a href="
  // the chapters whose title comes first would be left out. The links in the page's nav line stand
  // above the start of the list.
  site.handRules =
      "[配置文件]\n小说名称=剑外书\n网站编码=gb2312\n章节补全地址={BASE}\n章节列表={BASE}/t13/wx/31/\n"
      "列表开始=<div class=\"zhangjie\">\n列表结束=</ul>\n章节开始=href=\"\n章节结束=\"\n"
      "标题开始=<h3 align=\"center\">\n标题结束=</h3>\n正文开始=<div class=\"zw\">\n正文结束=</div>\n换行标记=</p>\n";
  return site;
}

// A UTF-8 template whose first chapter is a short wedge of two lines, and
// whose pages end on a long notice of the site's: on that page the notice
// holds more text than the story.
SiteLayout ShortFirstChapter() {
  SiteLayout site = Novel("short_first_chapter_utf8", "/t14/b/606/");
  const std::string head = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n";
  // Stands on the list page and on every chapter page, outside the element of the story, so a
  // reader that picks the block with the most text can be led to it on the first chapter.
  const std::string notice =
      "<div class=\"notice\"><p>温馨提示：本站所有小说均来自互联网，版权归原作者所有，如有侵犯您的权益，请来信告知，"
      "我们会在三个工作日内删除。本站不提供任何下载服务，请支持正版阅读，感谢您对本站的支持与厚爱！</p></div>\n";
  std::string list = head + "<title>野渡_野渡最新章节_清风小说</title>\n</head>\n<body>\n"
      "<div class=\"nav\"><a href=\"/t14/\">清风小说</a></div>\n<h1>野渡</h1>\n<div id=\"chapters\"><ul>\n";
  // Moves the numbers on by one: page 1 is 楔子, page 2 is 第1章 初入江湖 and page 30 is 第29章 回乡. The
  // number in a title therefore differs from the number in the file's name.
  const auto title = [](int n) { return n == 1 ? std::string("楔子") : Title(n - 1); };
  for (int n = 1; n <= kChapters; ++n) {
    list += "<li><a href=\"/t14/b/606/" + N(n) + ".html\">" + title(n) + "</a></li>\n";
  }
  list += "</ul></div>\n" + notice + "</body>\n</html>\n";
  site.files[site.listPath + "index.html"] = list;
  for (int n = 1; n <= kChapters; ++n) {
    std::string page = head + "<title>" + title(n) + "_野渡_清风小说</title>\n</head>\n<body>\n"
        "<div class=\"nav\"><a href=\"/t14/\">清风小说</a></div>\n<div class=\"chapter\"><h2>" + title(n) + "</h2>\n"
        "<div class=\"txt\" id=\"txt\">\n";
    if (n == 1) {
      page += "<p>夜。</p>\n<p>渡口无人，明白了" + N(kChapters + 100) + "。</p>\n";
    } else {
      // The story goes by the page's number and not by its title: page 2, headed 第1章, holds
      // Story(2).
      for (const std::string& line : Story(n)) page += "<p>" + line + "</p>\n";
    }
    page += "</div>\n</div>\n" + notice + "</body>\n</html>\n";
    site.files["/t14/b/606/" + N(n) + ".html"] = page;
  }
  // The body is found by its class and id, not by its length, so the short first chapter is read
  // by the same marker as the long ones.
  site.handRules =
      "[配置文件]\n小说名称=野渡\n网站编码=utf-8\n章节补全地址={BASE}\n章节列表={BASE}/t14/b/606/\n"
      "列表开始=<div id=\"chapters\">\n列表结束=</ul>\n章节开始=<a href=\"\n章节结束=\"\n"
      "标题开始=<h2>\n标题结束=</h2>\n正文开始=<div class=\"txt\" id=\"txt\">\n正文结束=</div>\n换行标记=</p>\n";
  return site;
}

// A GBK list given newest first over two pages, as sites of serials that
// put the latest on top do.
SiteLayout NewestFirstOverPages() {
  SiteLayout site = Novel("newest_first_paged_gbk", "/t15/n/77/");
  const std::string head = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\">\n";
  for (int page = 1; page <= 2; ++page) {
    std::string list = head + "<title>春山录章节目录_春山录最新章节 - 追书阁</title>\n</head>\n<body>\n"
        "<div class=\"top\"><a href=\"/t15/\">追书阁</a></div>\n<div class=\"bookhead\"><h1>春山录</h1></div>\n"
        "<div class=\"order\"><span>倒序排列</span></div>\n<ul class=\"chapter-list\">\n";
    // Page 1 runs from 30 down to 16 and page 2 from 15 down to 1. This needs an even kChapters:
    // with 31 the first page would end at 17, the second would start at 15, and chapter 16 would
    // be on neither.
    const int high = page == 1 ? kChapters : kChapters / 2;
    for (int n = high; n > high - kChapters / 2; --n) {
      list += "<li><a href=\"/t15/n/77/" + N(n) + ".html\">" + Title(n) + "</a></li>\n";
    }
    list += "</ul>\n<div class=\"listpage\">";
    // The one link of the pager means something different on each page: on page 1 it goes on to
    // p2.html, on page 2 it goes back to the first.
    list += page == 1 ? "<span>1/2</span><a href=\"/t15/n/77/p2.html\">下一页</a>"
                      : "<a href=\"/t15/n/77/\">上一页</a><span>2/2</span>";
    list += "</div>\n<div class=\"foot\">追书阁</div>\n</body>\n</html>\n";
    // The second page is a file beside the chapters in the list's folder, so a file there is not
    // sure to be a chapter.
    site.files[page == 1 ? "/t15/n/77/index.html" : "/t15/n/77/p2.html"] = Utf8ToGbk(list);
  }
  for (int n = 1; n <= kChapters; ++n) {
    std::string page = head + "<title>" + Title(n) + " - 春山录 - 追书阁</title>\n</head>\n<body>\n"
        "<div class=\"top\"><a href=\"/t15/\">追书阁</a></div>\n<div class=\"article\">\n<h1>" + Title(n) + "</h1>\n"
        "<div class=\"article-content\">\n";
    for (const std::string& line : Story(n)) page += "<p>" + line + "</p>\n";
    page += "</div>\n<div class=\"article-nav\"><a href=\"/t15/n/77/" + N(n - 1) + ".html\">上一章</a>"
            "<a href=\"/t15/n/77/\">目录</a><a href=\"/t15/n/77/" + N(n + 1) + ".html\">下一章</a></div>\n"
            "</div>\n<div class=\"foot\">追书阁</div>\n</body>\n</html>\n";
    site.files["/t15/n/77/" + N(n) + ".html"] = Utf8ToGbk(page);
  }
  // The marker for the next list page includes 1/2, so it fits the first page and finds nothing on
  // the second, where the reading ends. Both pages run downwards, so the joined list goes from 30
  // to 1 and 倒序=1 asks for it to be turned round.
  site.handRules =
      "[配置文件]\n小说名称=春山录\n网站编码=gb2312\n章节补全地址={BASE}\n章节列表={BASE}/t15/n/77/\n"
      "列表开始=<ul class=\"chapter-list\">\n列表结束=</ul>\n章节开始=<a href=\"\n章节结束=\"\n"
      "标题开始=<h1>\n标题结束=</h1>\n正文开始=<div class=\"article-content\">\n正文结束=</div>\n换行标记=</p>\n"
      "[分页]\n列表下页开始=<span>1/2</span><a href=\"\n列表下页结束=\"\n"
      "[净化]\n倒序=1\n";
  return site;
}

// A UTF-8 template over HTTPS whose links leave out the scheme
// ("//host/..."), with the newest chapters above volumes of a list each in
// a list of its own.
SiteLayout SchemeLessVolumes(const std::string& base) {
  SiteLayout site = Novel("scheme_less_volumes_utf8", "/t17/html/42/");
  const std::string host = "//" + base.substr(base.find("://") + 3);
  const auto item = [&](int n) {
    return "<li><a href=\"" + host + "/t17/html/42/" + N(n) + ".html\">" + Title(n) + "</a></li>\n";
  };
  std::string list = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>北渡_北渡最新章节_墨书</title>\n"
      "</head>\n<body>\n<div class=\"top\"><a href=\"" + host + "/t17/\">墨书</a></div>\n<h1>北渡</h1>\n"
      "<div class=\"catalog\">\n<h3>最新章节</h3><ul class=\"cl\">\n";
  // Runs from 30 down to 26, in a <ul> of the same class as those of the volumes, under an <h3>
  // like theirs.
  for (int n = kChapters; n > kChapters - 5; --n) list += item(n);
  list += "</ul>\n";
  const char* const volumes[] = {"上卷 雪", "下卷 春"};
  for (int v = 0; v < 2; ++v) {
    list += "<h3>" + std::string(volumes[v]) + "</h3><ul class=\"cl\">\n";
    // The product is taken before the division: volume 0 gives 1 to 15, volume 1 gives 16 to 30,
    // with no chapter left out or given twice between them.
    for (int n = v * kChapters / 2 + 1; n <= (v + 1) * kChapters / 2; ++n) list += item(n);
    list += "</ul>\n";
  }
  list += "</div>\n<div class=\"foot\">墨书</div>\n</body>\n</html>\n";
  site.files[site.listPath + "index.html"] = list;
  for (int n = 1; n <= kChapters; ++n) {
    std::string page = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + Title(n) +
        "_北渡_墨书</title>\n</head>\n<body>\n<div class=\"top\"><a href=\"" + host + "/t17/\">墨书</a></div>\n"
        "<div class=\"chapter\"><h1>" + Title(n) + "</h1>\n<div class=\"content\">\n";
    for (const std::string& line : Story(n)) page += "<p>" + line + "</p>\n";
    page += "</div>\n<div class=\"foot\">墨书</div>\n</div>\n</body>\n</html>\n";
    site.files["/t17/html/42/" + N(n) + ".html"] = page;
  }
  // The prefix is the bare scheme with its colon, https:, which joined with
  // //host/t17/html/42/1.html gives a full address. The list ends at the foot of the page, since
  // the first </ul> would close the newest five. Those five are met twice in that range, hence
  // 去重=1.
  site.handRules =
      "[配置文件]\n小说名称=北渡\n网站编码=utf-8\n章节补全地址=" + base.substr(0, base.find(':') + 1) +
      "\n章节列表={BASE}/t17/html/42/\n"
      "列表开始=<div class=\"catalog\">\n列表结束=<div class=\"foot\">\n章节开始=<a href=\"\n章节结束=\"\n"
      "标题开始=<h1>\n标题结束=</h1>\n正文开始=<div class=\"content\">\n正文结束=</div>\n换行标记=</p>\n"
      "[净化]\n去重=1\n[分卷]\n卷名开始=<h3>\n卷名结束=</h3>\n";
  return site;
}

// A GBK template that keeps every book's chapters in one folder: beside
// the list, a box of the site's newest chapters of other books, in the
// very box, list and item of the list and in the same folder, their
// numbers written in figures or in Chinese.
SiteLayout OneFolderForEveryBook() {
  SiteLayout site = Novel("one_folder_for_every_book_gbk", "/t18/book/512/");
  const std::string head =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">\n";
  const std::string top = "<div class=\"nav\"><a href=\"/t18/\">书海阁</a> <a href=\"/t18/sort/1/\">武侠</a> "
                          "<a href=\"/t18/top/\">排行</a></div>\n";
  const std::string foot = "<div class=\"foot\">书海阁 版权所有</div>\n</body>\n</html>\n";
  // One form of address serves this novel's chapters and those of the other books, so nothing in a
  // path tells which book a chapter belongs to.
  const auto address = [](int id) { return "/t18/read/" + N(id) + ".html"; };
  // Chapter 1 is 70324 and chapter 2 is 70337: thirteen apart, so adding one to an address does
  // not lead to the next chapter. The numbers end at 70701, below the 90000 where the other books
  // begin, so no page overwrites another in site.files.
  const auto chapterId = [](int n) { return 70311 + n * 13; };
  // Goes side by side with the loops over b, one entry for each of the eight books. As some
  // numbers are in Chinese, as in 第八十七章, a reader that knows figures alone would not see those
  // titles as chapters.
  const char* const kNumbers[] = {"1203", "八十七", "455", "二千三百一十", "96", "七百三十一", "1502", "三百一十八"};
  std::string updates;
  for (int b = 0; b < 8; ++b) {
    updates += "<li><a href=\"" + address(90000 + b * 211) + "\">第" + kNumbers[b] + "章 " + kNames[b * 3 + 1] +
               "</a></li>\n";
  }
  // Makes the chapter pages of all books, so that the novel's pages and the others' differ in
  // title, book, story and links but not in their markup. `tools` is placed above and below the
  // story.
  const auto page = [&](const std::string& book, const std::string& title, int n, const std::string& tools) {
    std::string text = head + "<title>" + title + "_" + book + "_书海阁</title>\n</head>\n<body>\n" + top +
                       "<div class=\"read\">\n<h1>" + title + "</h1>\n" + tools + "<div id=\"txt\">\n";
    for (const std::string& line : Story(n)) text += "　　" + line + "<br/>\n";
    return text + "</div>\n" + tools + "</div>\n" + foot;
  };
  std::string list = head + "<title>雁回书最新章节_书海阁</title>\n</head>\n<body>\n" + top +
                     "<div class=\"wrap\">\n<div class=\"box\"><h2>最近更新</h2><ul class=\"list\">\n" + updates +
                     "</ul></div>\n<div class=\"box\"><h2>《雁回书》章节列表</h2><ul class=\"list\">\n";
  for (int n = 1; n <= kChapters; ++n) {
    list += "<li><a href=\"" + address(chapterId(n)) + "\">" + Title(n) + "</a></li>\n";
  }
  list += "</ul></div>\n</div>\n" + foot;
  site.files[site.listPath + "index.html"] = Utf8ToGbk(list);
  for (int n = 1; n <= kChapters; ++n) {
    // The neighbours go through chapterId as well, so they stay thirteen apart like the chapters
    // themselves: chapter 2 links 70324 and 70350.
    const std::string tools = "<p class=\"tools\"><a href=\"" + address(chapterId(n - 1)) +
                              "\">上一章</a> <a href=\"/t18/book/512/\">目录</a> <a href=\"" +
                              address(chapterId(n + 1)) + "\">下一章</a></p>\n";
    site.files[address(chapterId(n))] = Utf8ToGbk(page("雁回书", Title(n), n, tools));
  }
  // The other books' chapters are there to be read, as on the site.
  for (int b = 0; b < 8; ++b) {
    const std::string title = "第" + std::string(kNumbers[b]) + "章 " + kNames[b * 3 + 1];
    // The address repeats the sum used for `updates`, so every link in that box has its page.
    // Story b * 3 + 2 goes with name b * 3 + 1, as names count from 0: for b = 1 both the title
    // and the first line of the story say 灯下对弈.
    site.files[address(90000 + b * 211)] =
        Utf8ToGbk(page(kBooks[b], title, b * 3 + 2, "<p class=\"tools\"><a href=\"/t18/\">目录</a></p>\n"));
  }
  // The heading 章节列表</h2> is the one marker that parts the novel's list from the box above it; the
  // first </ul> after it ends the list.
  site.handRules =
      "[配置文件]\n小说名称=雁回书\n网站编码=gb2312\n章节补全地址={BASE}\n章节列表={BASE}/t18/book/512/\n"
      "列表开始=章节列表</h2>\n列表结束=</ul>\n章节开始=<li><a href=\"\n章节结束=\"\n"
      "标题开始=<h1>\n标题结束=</h1>\n正文开始=<div id=\"txt\">\n正文结束=</div>\n换行标记=<br/>\n";
  return site;
}

}  // namespace

std::vector<SiteTemplate> SiteTemplates(const std::string& httpBase, const std::string& httpsBase) {
  // MinifiedHiddenSpan and SchemeLessVolumes write addresses of the server into their pages, so
  // the base handed to them must be the one that t.https selects below. Otherwise their pages and
  // their rules would name different servers.
  std::vector<SiteTemplate> templates = {
      {SameShapeBoxes(), false},          {NewestInSameBox(), true},
      {TableOfVolumes(), false},          {MinifiedHiddenSpan(httpsBase), true},
      {TraditionalTitleOnly(), false},    {ChangingLinkAttributes(), true, true},
      {PhonePagedGbk(), false},           {DefinitionListVolumes(), true},
      {TitleAfterBookName(), true},       {StoryBesideItsHeading(), false},
      {UpperCaseUnquoted(), false},       {WatermarkByClass(), false},
      {HandWrittenLinks(), true},         {ShortFirstChapter(), false},
      {NewestFirstOverPages(), true},     {SchemeLessVolumes(httpsBase), true},
      {OneFolderForEveryBook(), false},
  };
  // Done here in one place, so that a builder needs no base for its rules: {BASE}/t2/7/7325/
  // becomes an address on the server chosen for that site. It changes handRules alone, so a {BASE}
  // written into a page would be served as it stands.
  for (SiteTemplate& t : templates) Replace(&t.site.handRules, "{BASE}", t.https ? httpsBase : httpBase);
  return templates;
}

}  // namespace pagewick
