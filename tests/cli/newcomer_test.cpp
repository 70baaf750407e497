// pagewick-cli as a new user meets it: no rules at all, rules with a
// mistake the check must name, the progress of a paged site, and the
// messages of a command that cannot do what it was asked.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/text_codec.h"
#include "cli/cli_process.h"
#include "settings/ini_file.h"
#include "settings/paging_rules.h"
#include "support/file_bytes.h"
#include "support/nginx_server.h"
#include "support/paged_site.h"
#include "support/scripted_server.h"
#include "support/site_setup.h"

namespace pagewick {
namespace {

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// "\n"-framed, so that a part stands for whole lines.
bool HasLines(const std::string& report, const std::string& lines) {
  // The newline put before the report lets its very first line match, and the one after `lines`
  // keeps "links: 2" from matching "links: 25". A part may hold several lines; they must then
  // stand directly below one another. The report's last line matches only if it ends in a newline.
  return Has("\n" + report, "\n" + lines + "\n");
}

// A path without a slash comes back whole, since rfind then gives npos; the caller here passes a
// path with a folder.
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// A small GBK site: /list links chapters 1 to 4; /twice lists the newest
// two (newest first) above the full list; /old is a redirect to /list.
// Each chapter's body has twelve lines.
std::string ListPage(const std::vector<int>& chapters) {
  std::string page = "<html><head><title>" + Utf8ToGbk("小说目录") + "</title></head><ul>\r\n";
  for (int n : chapters) {
    // The order and the repeats of `chapters` are kept as given, so a caller lays out a doubled
    // list just by naming numbers twice. The addresses are relative to the site and need the
    // rules' prefix to be fetched.
    page += "<li><a href=\"/c/" + std::to_string(n) + ".html\">" + std::to_string(n) + "</a>\r\n";
  }
  return page + "</ul></html>";
}

std::string ChapterPage(int n) {
  std::string page = "<html><h1>" + Utf8ToGbk("第" + std::to_string(n) + "章") + "</h1><p>";
  for (int line = 1; line <= 12; ++line) {
    // The conditional yields a plain char pointer, so "line " has to be a std::string for the + to
    // join text. The break comes before each line but the first: twelve lines, eleven breaks, and
    // none at either end of the body.
    page += (line > 1 ? "<br>" : "") + std::string("line ") + std::to_string(line);
  }
  return page + "</p></html>";
}

std::map<std::string, Route> SmallSite() {
  std::map<std::string, Route> routes;
  routes["/list"] = {HttpResponse(ListPage({1, 2, 3, 4}))};
  // Links 1-2 are chapters 4 and 3, links 5-6 are 3 and 4: the same pair in reverse. The
  // duplicates test counts on exactly this order.
  routes["/twice"] = {HttpResponse(ListPage({4, 3, 1, 2, 3, 4}))};
  routes["/old"] = {
      "HTTP/1.1 301 Moved Permanently\r\nLocation: /list\r\nContent-Length: 0\r\n\r\n"};
  for (int n = 1; n <= 4; ++n) {
    routes["/c/" + std::to_string(n) + ".html"] = {HttpResponse(ChapterPage(n))};
  }
  return routes;
}

// Rules for the small site at `base`, GB2312, changed by `change`; an
// `encodingText` other than "gb2312" is written as 网站编码 as it stands.
std::string WriteRules(const std::string& folder, const std::string& base,
                       const std::string& list = "/list",
                       const std::function<void(SiteRules*)>& change = {},
                       const std::string& encodingText = "gb2312") {
  SiteRules rules = GbkSiteRules(base, base + list);
  rules.listStart = "<ul>";
  rules.listEnd = "</ul>";
  rules.chapterStart = "<a href=\"";
  rules.chapterEnd = "\">";
  rules.titleStart = "<h1>";
  rules.titleEnd = "</h1>";
  rules.bodyStart = "<p>";
  rules.bodyEnd = "</p>";
  rules.lineBreak = "<br>";
  // Runs after all the markers are set, so a case can override any of them. The test is needed
  // because calling an empty std::function throws.
  if (change) change(&rules);
  const std::string path = WriteSetupIni(folder, rules);
  if (encodingText != "gb2312") {
    // Written over the finished file, since SiteRules holds the encoding only as a flag and could
    // not carry a text such as "big5". Section and key are turned into GBK to match the bytes of
    // the file; the value goes in unconverted, which is enough for the ASCII texts used here.
    IniFile(path).WriteString(Utf8ToGbk("配置文件"), Utf8ToGbk("网站编码"), encodingText);
  }
  return path;
}

TEST(NewcomerTest, WithoutRulesNoSiteIsAskedAndTheMessageSaysWhereItLooked) {
  // Every request of the program goes through this proxy, so one to the
  // site of the window's built-in rules would show here.
  ScriptedServer proxy(Script::Bytes(HttpResponse("no", "404 Not Found")));
  CliStart start;
  // Run from a copy, because the program looks for setup.ini in its own folder and this test has
  // to decide whether one is there.
  start.program = CopyOfCli();
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    start.environment.push_back(std::string(name) + "=" + proxy.Url(""));
  }
  // Left empty so that no host is excepted from the proxy; an exception would let a request go out
  // without being counted here.
  start.environment.push_back("no_proxy=");
  start.environment.push_back("NO_PROXY=");
  const std::string windowRules = FolderOf(start.program) + "/setup.ini";
  const std::string work = MakeTempFolder();
  struct {
    std::vector<std::string> args;
    bool json;
  } cases[] = {
      {{"check"}, false},
      {{"check", "--json"}, true},
      {{"download"}, false},
      {{"download", "--json"}, true},
      {{"download", "-j", "8", "--format", "epub"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.json ? " --json" : ""));
    const CliRun run = RunCliFrom(start, c.args, work);
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    // With --json the message is the "error" field of the object on stdout, otherwise it is plain
    // text on stderr. A missing field gives "", so the checks below fail with a message instead of
    // throwing.
    const std::string said = c.json ? nlohmann::json::parse(run.out).value("error", "") : run.err;
    EXPECT_TRUE(Has(said, "no setup.ini: there is none at " + windowRules +
                              ", and no --rules FILE was given. Make one in the window"))
        << said;
    EXPECT_TRUE(Has(said, "SETUP.INI of \"man pagewick-cli\"")) << said;
    EXPECT_EQ(proxy.connection_count(), 0u);
  }
  // The message repeats the name as typed, not a full path. Comparing all of stderr also shows
  // that no "rules:" line is printed for a file that could not be read.
  const CliRun missing = RunCliFrom(start, {"check", "--rules", "nothere.ini"}, work);
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "pagewick-cli: the rules file nothere.ini does not exist\n");
  EXPECT_EQ(proxy.connection_count(), 0u);

  // A file that leaves out where to fetch from would fall back on the
  // built-in site as well.
  struct {
    std::string file;  // UTF-8
    // Which keys the message must name. A key that is present but empty, like 章节补全地址 in the second
    // case, counts as given, so only 章节列表 is lacking there.
    const char* lacking;
  } partial[] = {
      {"[配置文件]\r\n小说名称=n\r\n网站编码=gb2312\r\n", "章节补全地址 and 章节列表"},
      {"[配置文件]\r\n章节补全地址=\r\n", "章节列表"},
      {"[配置文件]\r\n章节列表=http://127.0.0.1:1/list\r\n", "章节补全地址"},
  };
  for (const auto& p : partial) {
    SCOPED_TRACE(p.lacking);
    // Each case replaces the file beside the program, so the rules are found without --rules and
    // the failure comes from their content alone.
    WriteFile(windowRules, Utf8ToGbk(p.file));
    for (const char* command : {"check", "download"}) {
      const CliRun run = RunCliFrom(start, {command}, work);
      EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
      EXPECT_EQ(run.err, "pagewick-cli: the rules file " + windowRules + " has no " + p.lacking +
                             " in its section [配置文件]; the window's built-in site would be "
                             "asked instead. See SETUP.INI in \"man pagewick-cli\"\n");
      EXPECT_EQ(proxy.connection_count(), 0u);
    }
  }

  // The window's setup.ini beside the program is read, and named; its
  // built-in site is then asked, through the proxy.
  IniFile windowFile(windowRules);
  // The file still holds the last partial case, whose 章节列表 points at 127.0.0.1. The defaults must
  // replace that value, or the request checked below would be for another address.
  WriteSiteRules(windowFile, DefaultSiteRules());
  // The proxy answers 404, so the list page fails and the status is 3. Without --retries 0 the
  // page would be tried again and the count of one connection below would not hold.
  const CliRun found = RunCliFrom(start, {"check", "--retries", "0"}, work);
  EXPECT_EQ(found.exitCode, 3) << found.out << found.err;
  EXPECT_EQ(found.err, "rules: " + windowRules + "\n");
  // Has to stop the test when it fails, because front() on an empty list of requests is undefined.
  ASSERT_EQ(proxy.connection_count(), 1u);
  // A proxy is sent the full address in the request line, which is how the built-in site can be
  // recognised without reaching it. rfind with position 0 tests for a prefix.
  EXPECT_EQ(proxy.Requests().front().rfind(
                "GET http://www.quanben.net/chenergoudeyaonierensheng/ HTTP/1.1\r\n", 0),
            0u)
      << proxy.Requests().front();
}

// Each case spoils at most one marker of rules that otherwise fit the site, so the report has to
// lay the failure on that marker. A missing list end spreads furthest: the region is empty, hence
// no links, no chapter markers and no sample chapter, and the FAILED line names each of these.
TEST(NewcomerTest, CheckReportsEveryMarkerAndFailsNamingAMissingOne) {
  ScriptedServer site(SmallSite());
  struct {
    const char* what;
    std::function<void(SiteRules*)> change;
    int exitCode;
    std::vector<std::string> lines;  // whole lines of the report, in order
  } cases[] = {
      {"right", {}, 0,
       {"Markers:", "  列表开始: found on the list page", "  列表结束: found on the list page",
        "  标题开始: found on the sample chapter", "  标题结束: found on the sample chapter",
        "  正文开始: found on the sample chapter", "  正文结束: found on the sample chapter",
        "OK"}},
      // The cut then starts two bytes into the page: the body would begin
      // with "tml>" and the title's markup.
      {"body start", [](SiteRules* r) { r->bodyStart = "<div id=\"content\">"; }, 1,
       {"  正文开始: NOT FOUND on the sample chapter", "  正文结束: found on the sample chapter",
        "FAILED: 正文开始 not found on the sample chapter"}},
      {"body end", [](SiteRules* r) { r->bodyEnd = "</div>"; }, 1,
       {"  正文结束: NOT FOUND on the sample chapter",
        "FAILED: 正文结束 not found on the sample chapter"}},
      {"title start", [](SiteRules* r) { r->titleStart = "<h2>"; }, 1,
       {"  标题开始: NOT FOUND on the sample chapter",
        "FAILED: 标题开始 not found on the sample chapter"}},
      {"list end", [](SiteRules* r) { r->listEnd = "</ol>"; }, 1,
       {"List region: 0 bytes", "Chapter links: 0",
        "Sample chapter 1: the list has no such chapter", "  列表结束: NOT FOUND on the list page",
        "  章节开始: NOT FOUND on the list region",
        "FAILED: 列表结束 not found on the list page; 章节开始 not found on the list region; "
        "章节结束 not found on the list region; no sample chapter"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string work = MakeTempFolder();
    const CliRun run =
        RunCli({"check", "--rules", WriteRules(work, site.Url(""), "/list", c.change)}, work);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    size_t from = 0;
    for (const std::string& line : c.lines) {
      // `at` is the newline before the line, and `from` then becomes the line's last character.
      // Take "OK" found at 10: its text is at 11 and 12, its closing newline at 13, and the next
      // search starts at 12. That newline can therefore also open the next line, while an earlier
      // line cannot match out of order.
      const size_t at = ("\n" + run.out).find("\n" + line + "\n", from);
      EXPECT_NE(at, std::string::npos) << "missing line: " << line << "\nreport:\n" << run.out;
      // After a miss the search position stays put, so the remaining lines are still looked for
      // and each missing one is reported by itself.
      if (at != std::string::npos) from = at + line.size();
    }
  }
}

TEST(NewcomerTest, CheckShowsTheBodysEndsTheListAddressReachedAndLinksListedTwice) {
  ScriptedServer site(SmallSite());
  const std::string work = MakeTempFolder();
  const CliRun run = RunCli({"check", "--rules", WriteRules(work, site.Url(""), "/old")}, work);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // The status and the size belong to the page at the end of the redirect, not to the empty 301
  // answer, while the heading keeps the address from the rules.
  EXPECT_TRUE(HasLines(run.out, "List page: " + site.Url("/old") + "\n" + "  status 200, " +
                                    std::to_string(ListPage({1, 2, 3, 4}).size()) +
                                    " bytes, encoding GBK (from the rules)\n" +
                                    "  redirected to " + site.Url("/list")))
      << run.out;
  // Nine lines of six bytes, three of seven, eleven breaks of two.
  EXPECT_TRUE(HasLines(run.out,
                       "  title: 第1章\n"
                       "  body: 97 bytes, 12 lines\n"
                       "    | line 1\n    | line 2\n    | line 3\n    | line 4\n    | line 5\n"
                       "    | ... (4 lines)\n"
                       "    | line 10\n    | line 11\n    | line 12"))
      << run.out;

  // Keys left out take the window's defaults, and the check says so first.
  const std::string partial = MakeTempFolder() + "/setup.ini";
  WriteFile(partial, Utf8ToGbk("[配置文件]\r\n网站编码=gb2312\r\n章节补全地址=" + site.Url("") +
                               "\r\n章节列表=" + site.Url("/list") +
                               "\r\n列表开始=<ul>\r\n列表结束=</ul>\r\n章节开始=<a href=\"\r\n"
                               "章节结束=\">\r\n标题开始=<h1>\r\n标题结束=</h1>\r\n"));
  const CliRun defaulted = RunCli({"check", "--rules", partial}, work);
  // The keys this file does hold have the values WriteRules uses with success, so what makes the
  // check fail is among the four defaults that stand in.
  EXPECT_EQ(defaulted.exitCode, 1) << defaulted.out;
  EXPECT_EQ(defaulted.out.rfind("Warning: the rules file has no 小说名称, 正文开始, 正文结束, "
                                "换行标记: the window's defaults stand in\n",
                                0),
            0u)
      << defaulted.out;

  const CliRun twice = RunCli({"check", "--rules", WriteRules(work, site.Url(""), "/twice")}, work);
  // A list that shows chapters twice is reported but passes. The links are 4, 3, 1, 2, 3, 4, so
  // the first one to come up again is chapter 3, at link 5, and it is the example named below.
  EXPECT_EQ(twice.exitCode, 0) << twice.out;
  EXPECT_TRUE(HasLines(twice.out,
                       "  duplicates: 2, e.g. " + site.Url("/c/3.html") + "\n" +
                           "  repeated block: links 1-2 stand again as links 5-6, in reverse "
                           "order\n"
                           "  the download takes each chapter once, at its first place: set "
                           "列表开始 and 列表结束 so that the region holds the list once"))
      << twice.out;
  // With 去重 the note names where each chapter is kept.
  const std::string deduped = WriteRules(work, site.Url(""), "/twice");
  // Appended as a section of its own at the end of the file, in GBK like the rest of it.
  WriteFile(deduped, ReadFileBytes(deduped) + Utf8ToGbk("[净化]\r\n去重=1\r\n"));
  const CliRun kept = RunCli({"check", "--rules", deduped}, work);
  EXPECT_EQ(kept.exitCode, 0) << kept.out;
  EXPECT_TRUE(HasLines(kept.out,
                       "  去重 takes each chapter once, at the place shown under \"Duplicates "
                       "left out\""))
      << kept.out;
  // The advice for rules without 去重 would contradict the note above, so it must be gone.
  EXPECT_EQ(kept.out.find("at its first place"), std::string::npos) << kept.out;
  // Chapter 4 stands at links 1 and 6. Once both repeats are left out, link 6 is the fourth
  // chapter remaining, and "place" counts among those, not among the links of the page.
  EXPECT_TRUE(HasLines(kept.out, "    link 1 left out: its chapter is kept at place 4")) << kept.out;

  // A chapter marker that lost its quote cuts the quote into every address.
  const CliRun odd = RunCli(
      {"check", "--rules",
       WriteRules(work, site.Url(""), "/list", [](SiteRules* r) { r->chapterStart = "<a href="; })},
      work);
  // The cut now runs from just after the equals sign to the closing marker and gives "/c/1.html
  // with its leading quote, which is then joined to the prefix as it is. Only the warning is
  // checked here, not the exit status.
  EXPECT_TRUE(HasLines(odd.out, "Warning: a chapter link holds quotes, blanks or markup: " +
                                    site.Url("\"/c/1.html") +
                                    " (章节开始 and 章节结束 cut more than the address; a marker "
                                    "that begins and ends with a quote loses both when setup.ini "
                                    "is read: put it in one more pair of quotes)"))
      << odd.out;
}

TEST(NewcomerTest, AnEncodingTextOtherThanGb2312IsNamedAsReadAsUtf8) {
  ScriptedServer site(SmallSite());
  struct {
    const char* text;
    int exitCode;
    // The text the report must begin with, not all of it: the GB2312 case stops after the part
    // that shows the comparison minds upper and lower case.
    const char* warning;  // "" for none
  } cases[] = {
      {"gbk", 1,
       "Warning: 网站编码=gbk is read as UTF-8: only the exact text gb2312 reads a site as GBK, "
       "so a GBK site wants 网站编码=gb2312"},
      {"GB2312", 1, "Warning: 网站编码=GB2312 is read as UTF-8: "},
      {"big5", 1, "Warning: 网站编码=big5 is no encoding the window knows: it is read as UTF-8"},
      {"gb2312", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string work = MakeTempFolder();
    const std::string rules = WriteRules(work, site.Url(""), "/list", {}, c.text);
    const CliRun run = RunCli({"check", "--rules", rules}, work);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    if (*c.warning) {
      EXPECT_EQ(run.out.rfind(c.warning, 0), 0u) << run.out;  // before anything else
    } else {
      EXPECT_FALSE(Has(run.out, "网站编码")) << run.out;
    }
    // The download says so too, at its end.
    const CliRun download = RunCli({"download", "--rules", rules, "--quiet"}, work);
    // Compares two truth values, so the note has to be there exactly when the check warned, and
    // absent for gb2312. The download's exit status is left open.
    EXPECT_EQ(Has(download.err, "note: 网站编码="), *c.warning != '\0') << download.err;
  }
}

TEST(NewcomerTest, CheckJsonIsTheReportAsOneObject) {
  ScriptedServer site(SmallSite());
  const std::string work = MakeTempFolder();
  // Two separate faults: a body marker the page lacks, which fails the check, and the text gbk,
  // which brings the warning. --encoding gbk below overrides how the pages are read, so the title
  // still comes out as 第1章, yet the warning about the file remains.
  const std::string rules = WriteRules(
      work, site.Url(""), "/list", [](SiteRules* r) { r->bodyStart = "<div>"; }, "gbk");
  const CliRun run = RunCli({"check", "--rules", rules, "--json", "--encoding", "gbk"}, work);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // One newline means the whole report is a single line, which a script can read as one record. It
  // stops the test because the parse that follows would throw on other output.
  ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  const nlohmann::json report = nlohmann::json::parse(run.out);
  // `report` is const, so [] with a key that is absent is undefined in nlohmann::json and does not
  // yield null; value(), used for the warning below, takes a default instead.
  EXPECT_EQ(report["rules"], rules);
  EXPECT_EQ(report["exit_code"], 1);
  EXPECT_EQ(report["passed"], false);
  EXPECT_EQ(report["list"]["status"], 200);
  EXPECT_EQ(report["links"]["count"], 4);
  EXPECT_EQ(report["links"]["addresses"][3], site.Url("/c/4.html"));
  EXPECT_EQ(report["sample"]["title"], "第1章");
  // Nothing is taken from a page without the body's start marker.
  EXPECT_EQ(report["sample"]["body_lines"], 0);
  EXPECT_TRUE(Has(report.value("encoding_warning", ""), "网站编码=gbk is read as UTF-8"));
  bool named = false;
  for (const nlohmann::json& marker : report["markers"]) {
    if (marker["key"] == "正文开始") {
      named = true;
      EXPECT_EQ(marker["found"], false);
      EXPECT_EQ(marker["where"], "sample chapter");
    } else {
      EXPECT_EQ(marker["found"], true) << marker;
    }
  }
  // Without this flag a report that left 正文开始 out altogether would pass the loop.
  EXPECT_TRUE(named);
  // The line naming the rules goes to stderr in JSON mode too, so stdout holds nothing but the
  // object.
  EXPECT_EQ(run.err, "rules: " + rules + "\n");
}

// The progress line of a paced run on a site whose chapters have 1 to 5
// pages: chapters done (never a chapter's place), pages per second as
// pages, and a time left that fits the run.
TEST(NewcomerTest, ProgressOnAPagedSiteCountsChaptersDoneAndPagesPerSecond) {
  const std::string root = MakeTempFolder();
  const PagedSite site = MakePagedSite();
  site.WriteTo(root);
  const NginxServer nginx = NginxServer::Start(root);
  const std::string work = MakeTempFolder();
  IniFile file(WriteSetupIni(work, GbkSiteRules(nginx.Url(""), nginx.Url("/book/index.html"))));
  const PagingRules paging = PagedSiteRules();
  file.WriteString(kPagingSection, kChapterNextStartKey, paging.chapter.start);
  file.WriteString(kPagingSection, kChapterNextEndKey, paging.chapter.end);
  file.WriteString(kPagingSection, kListNextStartKey, paging.list.start);
  file.WriteString(kPagingSection, kListNextEndKey, paging.list.end);
  // 100 ms between requests: at most 10 pages a second, 3.3 chapters.
  const CliRun run = RunCliOnTerminal(
      {"download", "--rules", file.path(), "--delay", "100", "-j", "4", "-o", "n.txt"}, work);
  ASSERT_EQ(run.exitCode, 0) << run.out;
  // On the terminal stderr shows up in the same stream as stdout, and each newline arrives as
  // "\r\n".
  EXPECT_EQ(run.out.rfind("rules: " + file.path() + "\r\n", 0), 0u) << run.out;
  size_t lastDone = 0, lines = 0;
  double lastRate = 0;
  // Every redraw begins with a carriage return and the code that erases to the end of the line,
  // four bytes together, which is why the text is taken from at + 4. It runs up to the next
  // carriage return: that of the following redraw, or of the "\r\n" that ends the last one.
  for (size_t at = run.out.find("\r\x1b[K"); at != std::string::npos;
       at = run.out.find("\r\x1b[K", at + 1)) {
    size_t done = 0, total = 0, failures = 0;
    double rate = 0;
    char eta[16] = "";
    const std::string line = run.out.substr(at + 4, run.out.find('\r', at + 4) - at - 4);
    SCOPED_TRACE(line);
    // A line such as "[3/15] 8.1 pages/s, ETA 0:04, failures 0" fills all five values. The width
    // 15 leaves room in `eta` for the closing zero byte.
    ASSERT_EQ(std::sscanf(line.c_str(), "[%zu/%zu] %lf pages/s, ETA %15[^,], failures %zu", &done,
                          &total, &rate, eta, &failures),
              5);
    ++lines;
    EXPECT_EQ(total, static_cast<size_t>(kPagedChapters));
    EXPECT_GE(done, lastDone);
    EXPECT_LE(rate, 13.0);  // the first request waits for none
    unsigned minutes = 0, seconds = 0;
    // "0:04" gives two numbers, thus 4 seconds; "--:--" gives none and falls to the else branch.
    // An unknown time left is accepted only until the first chapter is done.
    if (std::sscanf(eta, "%u:%u", &minutes, &seconds) == 2) {
      EXPECT_LE(minutes * 60 + seconds, 20u);  // the run takes about 5 s
    } else {
      EXPECT_STREQ(eta, "--:--");
      EXPECT_EQ(done, 0u);
    }
    lastDone = done;
    lastRate = rate;
  }
  // Guards the loop above, which would check nothing if no progress line had been drawn.
  EXPECT_GE(lines, 10u);
  EXPECT_EQ(lastDone, static_cast<size_t>(kPagedChapters));
  // 48 pages in about 5 s, where 15 chapters would give 3 a second.
  EXPECT_GE(lastRate, 6.0);
  EXPECT_LE(lastRate, 10.5);
  EXPECT_TRUE(Has(run.out, ", ETA 0:00, failures 0\r\n15 of 15 chapters written to n.txt in "))
      << run.out;
}

TEST(NewcomerTest, MessagesSayPlainlyWhatCannotBeDone) {
  ScriptedServer site(SmallSite());
  const std::string work = MakeTempFolder();
  const std::string rules = WriteRules(work, site.Url(""));
  // Put in another folder so that writing these rules leaves the ones above unchanged. The site
  // has no route for /gone, and the case that uses it expects a 404.
  const std::string gone = WriteRules(MakeTempFolder(), site.Url(""), "/gone");
  struct {
    std::vector<std::string> args;
    int exitCode;
    std::string said;        // on stderr, or stdout for --help
    std::string notSaid;     // "" for nothing
    // False demands that the command is refused before any request goes out. True only lifts that
    // demand; it does not check that a request was made.
    bool asks;               // whether the run may reach the site
  } cases[] = {
      {{"dowload"}, 2,
       "pagewick-cli: there is no command \"dowload\"; did you mean \"download\"?\n", "", false},
      {{"chekc", "--rules", rules}, 2, "did you mean \"check\"?", "", false},
      {{"download", "--rules", rules, "-o", "missing/n.txt"}, 2,
       "pagewick-cli: cannot write missing/n.txt: the folder missing does not exist\n",
       "0 of 0", false},
      {{"download", "--rules", rules, "-o", "."}, 2,
       "pagewick-cli: cannot write .: it is a folder; give a file name in it\n", "", false},
      {{"download", "--rules", rules, "-o", "-", "--format", "epub"}, 2,
       "cannot write /dev/stdout: it is not a regular file, and an EPUB book (a ZIP archive) "
       "needs one", "", false},
      {{"download", "--rules", rules, "-o", "/dev/stdout", "--json"}, 2,
       "", "", false},  // said in the JSON done event, checked below
      {{"download", "--rules", gone, "-o", "n.txt", "--retries", "0"}, 3,
       "pagewick-cli: the list page " + site.Url("/gone") + " could not be fetched: HTTP 404\n",
       "0 of 0", true},
      {{"download", "--help"}, 0,
       "--retries N                 further tries of a failing page, 0 to 100 (default 3)", "",
       false},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    // All cases share one server, so the count is compared with its value before the run and not
    // with zero.
    const size_t before = site.connection_count();
    const CliRun run = RunCli(c.args, work);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    const std::string& said = c.args.back() == "--help" ? run.out : run.err;
    EXPECT_TRUE(Has(said, c.said)) << said;
    if (!c.notSaid.empty()) {
      EXPECT_FALSE(Has(said, c.notSaid)) << said;
    }
    if (!c.asks) {
      EXPECT_EQ(site.connection_count(), before);
    }
    if (c.args.back() == "--json") {
      // In JSON mode the refusal is the "error" field on stdout. The empty `said` of this case
      // matches anything, so this is where its message is really tested.
      EXPECT_EQ(nlohmann::json::parse(run.out)["error"],
                "--json writes its events to stdout, so the book cannot go there too; give -o a "
                "file");
    }
  }
  const CliRun help = RunCli({"download", "--help"}, work);
  for (const char* part : {"pages in flight at once, 1 to 64 (default: the rules' [节奏] 同时请求, else 4)",
                           "seconds to wait for a connection (default 15)",
                           "seconds a page may send nothing before it fails (default 30)",
                           "--format txt|txt-utf8|epub", "(default txt)"}) {
    EXPECT_TRUE(Has(help.out, part)) << part << "\n" << help.out;
  }
}

TEST(NewcomerTest, ATxtBookGoesToStdoutAndEachFormatKeepsAFileOfItsOwn) {
  ScriptedServer site(SmallSite());
  const std::string work = MakeTempFolder();
  const std::string rules = WriteRules(work, site.Url(""));
  const CliRun toFile = RunCli({"download", "--rules", rules, "--quiet"}, work);
  ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
  const CliRun utf8 =
      RunCli({"download", "--rules", rules, "--quiet", "--format", "txt-utf8"}, work);
  ASSERT_EQ(utf8.exitCode, 0) << utf8.err;
  // Both files are read only after both downloads, so a UTF-8 run that wrote over n.txt would show
  // up here. The two formats also differ in their line breaks: "\n\r" in the plain one, "\n" in
  // the other.
  const std::string book = ReadFile(work + "/n.txt");
  EXPECT_TRUE(Has(book, "line 11\n\rline 12"));
  EXPECT_TRUE(Has(ReadFile(work + "/n.utf8.txt"), "line 11\nline 12"));

  // Scripts hear which rules a download read.
  const CliRun json = RunCli({"download", "--rules", rules, "--json"}, work);
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // The events come one object to a line; only the first line is parsed, because the whole output
  // is not a single JSON value.
  const nlohmann::json start = nlohmann::json::parse(json.out.substr(0, json.out.find('\n')));
  EXPECT_EQ(start["event"], "start");
  EXPECT_EQ(start["rules"], rules);

  for (const char* target : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(target);
    const CliRun run = RunCli({"download", "--rules", rules, "-o", target}, work);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Stdout must equal the file byte for byte, so any message mixed into it would fail. The
    // closing summary goes to stderr and calls the target /dev/stdout even when "-" was given.
    EXPECT_EQ(run.out, book);
    EXPECT_TRUE(Has(run.err, "4 of 4 chapters written to /dev/stdout in ")) << run.err;
  }
}

}  // namespace
}  // namespace pagewick
