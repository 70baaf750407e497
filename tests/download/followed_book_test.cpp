// The book a download writes while its chapters arrive, through the
// engine's update against a private nginx: in every format and layout, with
// cleanup, a conversion and volumes, with a chapter that fails, after an
// earlier run, for an unchanged book and for one that would get shorter, it
// is byte for byte the book written once the chapters are in, and nothing
// but the book and its store is left in its folder.
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "download/serial_update.h"
#include "support/file_bytes.h"
#include "support/nginx_server.h"
#include "support/site_setup.h"
#include "support/temp_folder.h"
#include "wrap/zip_archive.h"

namespace pagewick {
namespace {

constexpr int kChapters = 40;
constexpr int kFailing = 23;  // the chapter whose page is missing in kFailing

std::string Page(int n) {
  std::string body;
  for (int line = 0; line < 4 + n % 5; ++line) {
    body += "&nbsp;&nbsp;头发" + std::to_string(n) + "的第" + std::to_string(line) +
            "段，后来发现广告词了<br />";
    if (line == 1) body += "本站域名 abc.com 请收藏<br />";
  }
  return "<html><head><meta charset=\"utf-8\"></head><body><h2>第" + std::to_string(n) +
         "章 头发" + std::to_string(n) + "</h2><div class=\"cont\">" + body +
         "</div><div class=\"chapter_Turnpage\"></div></body></html>";
}

// A list of `count` chapters, with the page `inserted` (if any) before the
// fifth, its link's text `text`.
std::string ListPage(int count, const std::string& inserted = "",
                     const std::string& text = "插入") {
  std::string list =
      "<html><head><meta charset=\"utf-8\"></head><body><b>某人</b>"
      "<p class=\"intro\">一段简介</p><div class=\"booklist\">\r\n";
  for (int n = 1; n <= count; ++n) {
    if (n == 1 || n == 15 || n == 30) {
      list += "<h3 class=\"vol\">第" + std::to_string(n) + "卷</h3>\r\n";
    }
    if (n == 5 && !inserted.empty()) {
      list += "<li><a href=\"/book/" + inserted + ".html\">" + text + "</a></li>\r\n";
    }
    list += "<li><a href=\"/book/" + std::to_string(n) + ".html\">" + std::to_string(n) +
            "</a></li>\r\n";
  }
  return list + "</div><div class=\"tishi\"></div></body></html>";
}

enum class Scenario {
  kFresh,      // one download of the whole list
  kFailing,    // chapter kFailing cannot be had: the book ends before it
  kResume,     // an earlier run stored the first 15 chapters
  kUnchanged,  // a second run finds nothing new
  kShorter,    // a second run finds a new chapter before the fifth that fails
  kRepost,     // chapter 3 is listed again before the fifth, which 去重 finds
               // only once both are stored: the book is not the one followed
};

struct Case {
  const char* name;
  BookFormat format;
  TextLayout layout;
  const char* convert;
  Scenario scenario;
};

class FollowedBookTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder();
    ASSERT_EQ(::system(("mkdir -p " + root_ + "/book").c_str()), 0);
    nginx_ = std::make_unique<NginxServer>(NginxServer::Start(root_));
    for (int n = 1; n <= kChapters; ++n) Serve(n);
    rules_ = ReaderSiteRules(nginx_->Url(""), nginx_->Url("/book/index.html"));
    // Slow enough that the book is written while the chapters come, also
    // after a conversion's dictionaries took their time to load.
    settings_.policy.parallel = 4;
    settings_.policy.delay = std::chrono::milliseconds(*GetParam().convert != '\0' ? 25 : 3);
    settings_.policy.retries = 0;
  }

  void Serve(int n) { WriteFileBytes(root_ + "/book/" + std::to_string(n) + ".html", Page(n)); }
  void ServeList(const std::string& page) { WriteFileBytes(root_ + "/book/index.html", page); }

  UpdateResult Update(const std::string& folder, bool follow, size_t lastPlace = 0) {
    const Case& c = GetParam();
    UpdateRequest request;
    request.storePath = folder + "/store";
    request.followBook = follow;
    request.lastPlace = lastPlace;
    BookRequest book;
    book.format = c.format;
    book.layout = c.layout;
    book.convert = c.convert;
    book.onlyWhenChanged = true;
    book.path = BookPath(folder);
    const std::atomic<bool> cancel{false};
    UpdateListener quiet;
    return UpdateSerial(rules_, request, book, settings_, quiet, cancel);
  }

  std::string BookPath(const std::string& folder) const {
    return folder + "/book" + BookFileEnding(GetParam().format);
  }

  // The book's bytes; an EPUB's entries without the moment it was written.
  std::string Book(const std::string& folder) const {
    const std::string path = BookPath(folder);
    if (GetParam().format != BookFormat::kEpub) return ReadFileBytes(path);
    std::string all;
    for (const ZipEntry& entry : ReadZip(path)) {
      std::string bytes = entry.bytes;
      const std::string modified = "<meta property=\"dcterms:modified\">";
      const size_t at = bytes.find(modified);
      if (at != std::string::npos) {
        const size_t from = at + modified.size();
        bytes.erase(from, bytes.find('<', from) - from);
      }
      all += entry.name + (entry.stored ? " stored\n" : "\n") + bytes + "\n";
    }
    return all;
  }

  // Runs the case's scenario in `folder`: the last update's result.
  UpdateResult Run(const std::string& folder, bool follow) {
    ServeList(ListPage(kChapters));
    switch (GetParam().scenario) {
      case Scenario::kFresh:
        return Update(folder, follow);
      case Scenario::kRepost:
        rules_.book.cleanup.dedupe = true;
        WriteFileBytes(root_ + "/book/3b.html", Page(3));
        ServeList(ListPage(kChapters, "3b", "3"));
        return Update(folder, follow);
      case Scenario::kFailing: {
        const std::string page = root_ + "/book/" + std::to_string(kFailing) + ".html";
        std::remove(page.c_str());
        UpdateResult result = Update(folder, follow);
        Serve(kFailing);
        return result;
      }
      case Scenario::kResume:
        EXPECT_EQ(Update(folder, follow, 15).outcome, UpdateOutcome::kComplete);
        return Update(folder, follow);
      case Scenario::kUnchanged:
      case Scenario::kShorter: {
        EXPECT_EQ(Update(folder, follow).outcome, UpdateOutcome::kComplete);
        if (follow) {
          firstBook_ = Book(folder);
          stat(BookPath(folder).c_str(), &firstFile_);
        }
        if (GetParam().scenario == Scenario::kShorter) ServeList(ListPage(kChapters, "gone"));
        return Update(folder, follow);
      }
    }
    return {};
  }

  // The names in `folder`.
  static std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
    return names;
  }

  std::string root_;
  std::unique_ptr<NginxServer> nginx_;
  SerialRules rules_;
  FetchSettings settings_;
  // The book of the first of two followed runs, and its file.
  std::string firstBook_;
  struct stat firstFile_ {};
};

TEST_P(FollowedBookTest, IsTheBookWrittenOnceTheChaptersAreIn) {
  const Case& c = GetParam();
  const std::string followed = MakeTempFolder();
  const std::string whole = MakeTempFolder();
  const UpdateResult result = Run(followed, true);
  const std::string book = Book(followed);
  const UpdateResult reference = Run(whole, false);
  EXPECT_EQ(reference.followed, 0u);

  EXPECT_EQ(result.outcome, reference.outcome);
  EXPECT_EQ(result.written, reference.written);
  EXPECT_EQ(result.placeholders.size(), reference.placeholders.size());
  EXPECT_EQ(result.remarks.size(), reference.remarks.size());
  EXPECT_TRUE(book == Book(whole)) << book.size() << " bytes, the book written whole "
                                   << Book(whole).size();
  const std::string ending = BookFileEnding(c.format);
  EXPECT_EQ(Names(followed),
            (std::set<std::string>{"book" + ending, "store", "store-lock"}));

  switch (c.scenario) {
    case Scenario::kFresh:
    case Scenario::kResume:
      EXPECT_EQ(result.written, static_cast<size_t>(kChapters));
      EXPECT_GT(result.followed, 0u) << "nothing was written while the chapters came";
      break;
    case Scenario::kFailing:
      EXPECT_EQ(result.outcome, UpdateOutcome::kSomeFailed);
      EXPECT_EQ(result.written, static_cast<size_t>(kFailing - 1));
      EXPECT_GT(result.followed, 0u);
      EXPECT_LE(result.followed, static_cast<size_t>(kFailing - 1));
      break;
    case Scenario::kUnchanged: {
      // Nothing to fetch, nothing followed, the file not even replaced.
      EXPECT_EQ(result.followed, 0u);
      EXPECT_EQ(book, firstBook_);
      struct stat now {};
      stat(BookPath(followed).c_str(), &now);
      EXPECT_EQ(now.st_ino, firstFile_.st_ino);
      break;
    }
    case Scenario::kRepost:
      EXPECT_EQ(result.written, static_cast<size_t>(kChapters));
      break;
    case Scenario::kShorter:
      // The new chapter fails: the longer book stays as it was.
      EXPECT_EQ(result.outcome, UpdateOutcome::kSomeFailed);
      EXPECT_EQ(result.keptBook.chapters, static_cast<size_t>(kChapters));
      EXPECT_EQ(result.followed, 0u);
      EXPECT_TRUE(book == firstBook_);
      break;
  }
}

const Case kCases[] = {
    {"TxtWindow", BookFormat::kTxt, TextLayout::kWindow, "", Scenario::kFresh},
    {"TxtBook", BookFormat::kTxt, TextLayout::kBook, "", Scenario::kFresh},
    {"Utf8Window", BookFormat::kTxtUtf8, TextLayout::kWindow, "", Scenario::kFresh},
    {"Utf8Book", BookFormat::kTxtUtf8, TextLayout::kBook, "", Scenario::kFresh},
    {"Epub", BookFormat::kEpub, TextLayout::kBook, "", Scenario::kFresh},
    {"TxtBookConverted", BookFormat::kTxt, TextLayout::kBook, "s2t", Scenario::kFresh},
    {"Utf8WindowConverted", BookFormat::kTxtUtf8, TextLayout::kWindow, "s2t", Scenario::kFresh},
    {"EpubConverted", BookFormat::kEpub, TextLayout::kBook, "s2t", Scenario::kFresh},
    {"TxtWindowFailing", BookFormat::kTxt, TextLayout::kWindow, "", Scenario::kFailing},
    {"Utf8BookFailing", BookFormat::kTxtUtf8, TextLayout::kBook, "", Scenario::kFailing},
    {"EpubFailing", BookFormat::kEpub, TextLayout::kBook, "", Scenario::kFailing},
    {"TxtBookResumed", BookFormat::kTxt, TextLayout::kBook, "", Scenario::kResume},
    {"Utf8WindowResumed", BookFormat::kTxtUtf8, TextLayout::kWindow, "s2t", Scenario::kResume},
    {"EpubResumed", BookFormat::kEpub, TextLayout::kBook, "", Scenario::kResume},
    {"TxtWindowUnchanged", BookFormat::kTxt, TextLayout::kWindow, "", Scenario::kUnchanged},
    {"EpubUnchanged", BookFormat::kEpub, TextLayout::kBook, "", Scenario::kUnchanged},
    {"TxtBookShorter", BookFormat::kTxt, TextLayout::kBook, "", Scenario::kShorter},
    {"EpubShorter", BookFormat::kEpub, TextLayout::kBook, "", Scenario::kShorter},
    {"TxtBookRepost", BookFormat::kTxt, TextLayout::kBook, "", Scenario::kRepost},
    {"EpubRepost", BookFormat::kEpub, TextLayout::kBook, "", Scenario::kRepost},
};

INSTANTIATE_TEST_SUITE_P(Cases, FollowedBookTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace pagewick
