// The reader's book through the engine's update: a site with ad lines, a
// page counter in a title, a placeholder chapter the site fills later, the
// newest chapters above the full list, volumes, author, description and a
// cover, against a private nginx.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/lossless_gbk.h"
#include "download/serial_update.h"
#include "support/epubcheck.h"
#include "support/file_bytes.h"
#include "support/site_setup.h"
#include "support/temp_folder.h"
#include "support/tls_nginx.h"
#include "wrap/zip_archive.h"

namespace pagewick {
namespace {

// A 1x1 grey PNG.
const std::string kPng(
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00"
    "\x00\x01\x08\x00\x00\x00\x00\x3A\x7E\x9B\x55\x00\x00\x00\x0A\x49\x44\x41\x54\x78\x9C\x63"
    "\x60\x00\x00\x00\x02\x00\x01\x48\xAF\xA4\x71\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60"
    "\x82",
    67);

// Title and body go in as raw HTML, so callers can put breaks and entities into them.
std::string Page(const std::string& title, const std::string& body) {
  return "<html><head><meta charset=\"utf-8\"></head><body><h2>" + title +
         "</h2><div class=\"cont\">" + body +
         "</div><div class=\"chapter_Turnpage\"></div></body></html>";
}

// A test gets its own site folder, server and store. Within a test the store stays the same from
// one Update to the next, so a later call shows what was kept; the book goes to a new file each
// time. Tests may change rules_, request_ or the served files between calls.
class ReaderBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder();
    work_ = MakeTempFolder();
    ASSERT_EQ(::system(("mkdir -p " + root_ + "/book").c_str()), 0);
    // Has to run before the rules are made, because they hold the server's address.
    nginx_ = std::make_unique<TlsNginx>(root_);
    rules_ = ReaderSiteRules(nginx_->HttpsUrl(""), nginx_->HttpsUrl("/book/index.html"));
    CleanupRules& cleanup = rules_.book.cleanup;
    cleanup.titlePageCounter = true;
    cleanup.dedupe = true;
    // The phrase is converted from this source's UTF-8 to lossless GBK. It need not be the whole
    // body: chapter 3 has other words before it and still counts as a placeholder.
    cleanup.placeholders = {Utf8ToLosslessGbk("请稍后刷新")};
    // Cuts "cover.png" out of the list page; being relative, it resolves beside index.html to
    // /book/cover.png.
    rules_.book.cover = {"<img src=\"", "\""};
    request_.storePath = work_ + "/store";
    // The server's certificate is private, so without its CA file the HTTPS requests would fail.
    settings_.http.extraCaFile = nginx_->caFile();

    std::string list =
        "<html><head><meta charset=\"utf-8\"></head><body><b>某人</b>"
        "<p class=\"intro\">一段<i>简介</i></p><img src=\"cover.png\">"
        "<div class=\"booklist\">\r\n";
    // The newest chapters above the full list.
    list += "<li><a href=\"/book/5.html\">5</a></li>\r\n<li><a href=\"/book/4.html\">4</a></li>\r\n";
    list += "<h3 class=\"vol\">第一卷 起</h3>\r\n";
    // With the two links above this makes seven links to five chapters. The second heading comes
    // before chapter 4, so volume one holds chapters 1 to 3 and volume two holds 4 and 5.
    for (int n = 1; n <= 5; ++n) {
      if (n == 4) list += "<h3 class=\"vol\">第二卷 承</h3>\r\n";
      list += "<li><a href=\"/book/" + std::to_string(n) + ".html\">" + std::to_string(n) +
              "</a></li>\r\n";
    }
    Serve("/book/index.html", list + "</div><div class=\"tishi\"></div></body></html>");
    Serve("/book/cover.png", kPng);
    // Carries a page counter, entities used as indent, a whole ad line and an ad phrase at the end
    // of a real line; the expected books keep only the two paragraphs.
    Serve("/book/1.html", Page("第1章 开端(1/2)", "&nbsp;&nbsp;甲段落<br />本站域名 abc.com 请收藏<br />&emsp;乙段落广告词<br />"));
    Serve("/book/2.html", Page("第2章 相遇 【2/3】", "丙<br /><br />丁"));
    Serve("/book/3.html", Page("第3章 等待", "本章未完，请稍后刷新"));
    Serve("/book/4.html", Page("第4章 头发", "她的头发很长"));
    Serve("/book/5.html", Page("第5章 发展", "事情的发展"));
  }

  // The path starts with "/" and its folder must exist. Serving a path again replaces the page,
  // which is how a test lets the site fill in a chapter.
  void Serve(const std::string& path, const std::string& bytes) {
    WriteFileBytes(root_ + path, bytes);
  }

  UpdateResult Update(BookFormat format, TextLayout layout, const std::string& convert = "") {
    BookRequest book;
    book.format = format;
    book.layout = layout;
    book.convert = convert;
    // Counting up gives each call a new file, so a test that reads path_ sees what the latest
    // Update wrote and not an older book.
    book.path = work_ + "/book-" + std::to_string(++books_) + BookFileEnding(format);
    path_ = book.path;
    const std::atomic<bool> cancel{false};
    UpdateListener quiet;
    return UpdateSerial(rules_, request_, book, settings_, quiet, cancel);
  }

  // The chapter pages asked for since the last call.
  std::vector<std::string> ChapterRequests() {
    const std::string log = nginx_->AccessLog();
    // Reads only what the log gained since the last call, then moves seen_ to its end. Calling it
    // and dropping the result therefore clears earlier requests before the next check.
    std::istringstream lines(log.substr(seen_));
    seen_ = log.size();
    std::vector<std::string> asked;
    std::string line;
    while (std::getline(lines, line)) {
      // The path is the text up to the line's first blank. The list page and the cover are left
      // out, so an empty result means no chapter was fetched, not that the site was left alone.
      const std::string path = line.substr(0, line.find(' '));
      if (path != "/book/index.html" && path != "/book/cover.png") asked.push_back(path);
    }
    return asked;
  }

  std::string root_, work_, path_;
  std::unique_ptr<TlsNginx> nginx_;
  SerialRules rules_;
  UpdateRequest request_;
  FetchSettings settings_;
  size_t seen_ = 0;
  int books_ = 0;
};

// The book layout in UTF-8: volume headings on their own, a blank line between blocks, paragraphs
// indented by two full-width blanks, and no blank line at the end. The empty line in chapter 2 is
// dropped.
const char kBook[] =
    "第一卷 起\n"
    "\n"
    "第1章 开端\n"
    "　　甲段落\n"
    "　　乙段落\n"
    "\n"
    "第2章 相遇\n"
    "　　丙\n"
    "　　丁\n"
    "\n"
    "第3章 等待\n"
    "　　本章未完，请稍后刷新\n"
    "\n"
    "第二卷 承\n"
    "\n"
    "第4章 头发\n"
    "　　她的头发很长\n"
    "\n"
    "第5章 发展\n"
    "　　事情的发展\n";

TEST_F(ReaderBookTest, TheBookLayoutIsCleanAndThePlaceholderIsFetchedUntilFilled) {
  const UpdateResult first = Update(BookFormat::kTxtUtf8, TextLayout::kBook);
  ASSERT_EQ(first.outcome, UpdateOutcome::kComplete) << first.detail;
  EXPECT_EQ(ReadFileBytes(path_), kBook);
  EXPECT_EQ(first.listed, 5u);  // the newest block left out
  ASSERT_EQ(first.placeholders.size(), 1u);
  EXPECT_EQ(first.placeholders[0].place, 3u);
  EXPECT_EQ(first.placeholders[0].title, "第3章 等待");
  // This also takes the five requests off the log, so that the next check sees only the second
  // update's.
  EXPECT_EQ(ChapterRequests().size(), 5u);

  // The next update fetches the placeholder again, and only it.
  const UpdateResult again = Update(BookFormat::kTxtUtf8, TextLayout::kBook);
  EXPECT_EQ(again.outcome, UpdateOutcome::kComplete);
  EXPECT_EQ(ChapterRequests(), std::vector<std::string>{"/book/3.html"});
  EXPECT_EQ(again.placeholders.size(), 1u);

  // The site gives the chapter: it replaces the placeholder.
  Serve("/book/3.html", Page("第3章 等待", "终于来了"));
  const UpdateResult filled = Update(BookFormat::kTxtUtf8, TextLayout::kBook);
  EXPECT_EQ(ChapterRequests(), std::vector<std::string>{"/book/3.html"});
  EXPECT_TRUE(filled.placeholders.empty());
  std::string book = kBook;
  // find and replace count bytes: the ten characters of the old text are 30 bytes in UTF-8, so the
  // length is taken from the string itself.
  book.replace(book.find("本章未完，请稍后刷新"), std::string("本章未完，请稍后刷新").size(),
               "终于来了");
  EXPECT_EQ(ReadFileBytes(path_), book);
  // Once the chapter is real it is kept like the others, so this update asks for no chapter at
  // all.
  Update(BookFormat::kTxtUtf8, TextLayout::kBook);
  EXPECT_TRUE(ChapterRequests().empty());
}

// Here "\n\r" is the line break, volume headings are absent and chapters follow each other with
// nothing between. Chapter 1 ends in a break because its page ends in one, and the double break of
// chapter 2 stays. "&emsp;" stays as text, while the title counters and ads are still removed.
TEST_F(ReaderBookTest, TheWindowLayoutKeepsTheWindowsArrangementWithTheRulesApplied) {
  ASSERT_EQ(Update(BookFormat::kTxt, TextLayout::kWindow).outcome, UpdateOutcome::kComplete);
  const std::string window = LosslessGbkToGbk(Utf8ToLosslessGbk(
      "第1章 开端\n\r甲段落\n\r&emsp;乙段落\n\r"
      "第2章 相遇\n\r丙\n\r\n\r丁"
      "第3章 等待\n\r本章未完，请稍后刷新"
      "第4章 头发\n\r她的头发很长"
      "第5章 发展\n\r事情的发展"));
  EXPECT_EQ(ReadFileBytes(path_), window);
}

// The character 发 shows the need for phrases: it becomes 髮 in 头发 (hair) but 發 in 发展 (development),
// which a character by character table cannot tell apart.
TEST_F(ReaderBookTest, ScriptConversionIsPhraseByPhraseAndNeverReachesTheStore) {
  ASSERT_EQ(Update(BookFormat::kTxtUtf8, TextLayout::kBook, "s2t").outcome,
            UpdateOutcome::kComplete);
  const std::string traditional = ReadFileBytes(path_);
  EXPECT_NE(traditional.find("第4章 頭髮\n　　她的頭髮很長\n"), std::string::npos) << traditional;
  EXPECT_NE(traditional.find("　　事情的發展\n"), std::string::npos) << traditional;
  // Drops the first update's requests, so the check below covers only the second.
  ChapterRequests();
  // The same store gives the simplified book again, with nothing fetched
  // but the placeholder.
  ASSERT_EQ(Update(BookFormat::kTxtUtf8, TextLayout::kBook).outcome, UpdateOutcome::kComplete);
  EXPECT_EQ(ReadFileBytes(path_), kBook);
  EXPECT_EQ(ChapterRequests(), std::vector<std::string>{"/book/3.html"});
}

// Both places are inclusive. Volume one's heading stands before chapter 1 on the site, yet it
// opens the book that starts at chapter 2, because that chapter belongs to it.
TEST_F(ReaderBookTest, ARangeWritesItsVolumeFirstAndFetchesOnlyItsChapters) {
  request_.firstPlace = 2;
  request_.lastPlace = 4;
  ASSERT_EQ(Update(BookFormat::kTxtUtf8, TextLayout::kBook).outcome, UpdateOutcome::kComplete);
  EXPECT_EQ(ReadFileBytes(path_),
            "第一卷 起\n\n第2章 相遇\n　　丙\n　　丁\n\n第3章 等待\n　　本章未完，请稍后刷新\n\n"
            "第二卷 承\n\n第4章 头发\n　　她的头发很长\n");
  EXPECT_EQ(ChapterRequests(),
            (std::vector<std::string>{"/book/2.html", "/book/3.html", "/book/4.html"}));
  request_.firstPlace = 5;
  // 0 leaves the end open, so the range runs from chapter 5 to the last chapter.
  request_.lastPlace = 0;
  ASSERT_EQ(Update(BookFormat::kTxtUtf8, TextLayout::kBook).outcome, UpdateOutcome::kComplete);
  EXPECT_EQ(ReadFileBytes(path_), "第二卷 承\n\n第5章 发展\n　　事情的发展\n");
  // The placeholder outside the range is not fetched.
  EXPECT_EQ(ChapterRequests(), std::vector<std::string>{"/book/5.html"});
}

TEST_F(ReaderBookTest, TheEpubNestsChaptersUnderVolumesWithAuthorDescriptionAndCover) {
  const UpdateResult result = Update(BookFormat::kEpub, TextLayout::kWindow, "s2t");
  ASSERT_EQ(result.outcome, UpdateOutcome::kComplete) << result.detail;
  // The streamed part is evaluated only when the check fails, which is when remarks has a front to
  // read.
  EXPECT_TRUE(result.remarks.empty()) << static_cast<int>(result.remarks.front().kind);
  std::string opf, nav, chapter4;
  bool cover = false;
  // Entries are recognised by part of their name or by their content, so the test does not depend
  // on exact file names. The cover must match the served PNG byte for byte.
  for (const ZipEntry& entry : ReadZip(path_)) {
    if (entry.name.find(".opf") != std::string::npos) opf = entry.bytes;
    if (entry.name.find("nav") != std::string::npos) nav = entry.bytes;
    if (entry.bytes.find("她的頭髮很長") != std::string::npos) chapter4 = entry.bytes;
    cover = cover || entry.bytes == kPng;
  }
  EXPECT_NE(opf.find(">某人</dc:creator>"), std::string::npos) << opf;
  // The description loses its inner <i> tags and is converted too: 简介 becomes 簡介.
  EXPECT_NE(opf.find("一段簡介</dc:description>"), std::string::npos) << opf;
  EXPECT_TRUE(cover);
  EXPECT_NE(chapter4.find("<p>她的頭髮很長</p>"), std::string::npos) << chapter4;
  // Volume 2 holds chapters 4 and 5 in the contents.
  const size_t volume2 = nav.find("第二卷 承");
  ASSERT_NE(volume2, std::string::npos) << nav;
  EXPECT_LT(nav.find("第3章 等待"), volume2);
  EXPECT_GT(nav.find("第4章 頭髮"), volume2);
  EXPECT_NE(nav.find("<ol>", volume2), std::string::npos);
  bool skipped = false;
  EXPECT_EQ(EpubCheck(path_, &skipped), "");
}

}  // namespace
}  // namespace pagewick
