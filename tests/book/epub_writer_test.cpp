#include "book/epub_writer.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/failure.h"
#include "wrap/zip_archive.h"
#include "support/printable.h"
#include "support/file_bytes.h"

namespace pagewick {
namespace {

TEST(ChapterLinesTest, SplitsAtEveryKindOfBreakAndDropsEmptyLines) {
  struct {
    std::string body;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\x0A\x0D" "b", {"a", "b"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"\x0A\x0D\x0A\x0D" "a\x0A\x0D\x0A\x0D\x0A\x0D", {"a"}},
      {"a\n\nb", {"a", "b"}},        // two breaks, the empty line between dropped
      {"a\n\r\rb", {"a", "b"}},      // LF CR, then CR
      {"a\r\n\nb", {"a", "b"}},      // CR LF, then LF
      {"", {}},
      {"\r", {}},
      {"   ", {"   "}},
      {"\xB5\xDA\x0A\x0D\xD2\xBB", {"\xB5\xDA", "\xD2\xBB"}},
      {std::string("x\0y\nz", 5), {std::string("x\0y", 3), "z"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.lines, ChapterLines(c.body)) << Hex(c.body);
  }
}

TEST(XmlTextTest, EscapesConvertsAndDropsWhatXmlForbids) {
  struct {
    std::string gbk;
    std::string xml;
  } cases[] = {
      {"<p class=\"a\">&amp;'</p>", "&lt;p class=&quot;a&quot;&gt;&amp;amp;'&lt;/p&gt;"},
      {"]]>", "]]&gt;"},
      {"\xB2\xE2\xCA\xD4", "\xE6\xB5\x8B\xE8\xAF\x95"},  // 测试
      {std::string("\x01" "a\0b\x1F\tc\x7F" "d\x0B\x0C", 11), "ab\tcd"},
      {"\x0A\x0D", "\x0A\x0D"},
      {"\xFF" "a\xB2", "\xEF\xBF\xBD" "a\xEF\xBF\xBD"},  // invalid and cut-off GBK
      {"\x80", "\xE2\x82\xAC"},                         // the euro sign of code page 936
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(c.xml), Hex(XmlText(c.gbk))) << Hex(c.gbk);
  }
}

TEST(EpubIdentifierTest, IsAStableWellFormedUuidPerListAddress) {
  const std::string id = EpubIdentifierFor("http://127.0.0.1/book/");
  EXPECT_EQ(id, EpubIdentifierFor("http://127.0.0.1/book/"));
  EXPECT_NE(id, EpubIdentifierFor("http://127.0.0.1/book2/"));
  ASSERT_EQ(45u, id.size()) << id;
  EXPECT_EQ("urn:uuid:", id.substr(0, 9));
  for (size_t i = 9; i < id.size(); ++i) {
    const bool dash = i == 17 || i == 22 || i == 27 || i == 32;
    EXPECT_EQ(dash, id[i] == '-') << id;
    if (!dash) {
      EXPECT_NE(std::string::npos, std::string("0123456789abcdef").find(id[i])) << id;
    }
  }
  EXPECT_EQ('5', id[23]) << id;                                    // version
  EXPECT_NE(std::string::npos, std::string("89ab").find(id[28])) << id;  // variant
}

class EpubWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pagewick-epub-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
  }
  void TearDown() override {
    std::system(("chmod -R u+w '" + folder_ + "'; rm -rf '" + folder_ + "'").c_str());
  }
  std::string Read(const std::string& path) const {
    return ReadFileBytes(path);
  }
  static EpubMetadata Metadata(std::string title) {
    EpubMetadata metadata;
    metadata.title = std::move(title);
    metadata.identifier = EpubIdentifierFor("http://127.0.0.1/book/");
    metadata.modified = 1700000000;  // 2023-11-14T22:13:20Z
    return metadata;
  }
  // Runs epubcheck on `path`; "" when it reports nothing, else its report.
  // Sets *skipped when epubcheck is not installed.
  static std::string EpubCheck(const std::string& path, bool* skipped) {
    const char* candidates[] = {"/usr/bin/epubcheck", "/usr/local/bin/epubcheck"};
    std::string program;
    for (const char* candidate : candidates) {
      if (access(candidate, X_OK) == 0 || access(candidate, R_OK) == 0) {
        program = candidate;
        break;
      }
    }
    *skipped = program.empty();
    if (program.empty()) return "";
    // Debian installs the program as a link to its jar, which runs directly
    // only where binfmt_misc knows jars.
    char real[PATH_MAX];
    std::string command = "'" + program + "'";
    if (realpath(program.c_str(), real) != nullptr) {
      const std::string target = real;
      if (target.size() > 4 && target.compare(target.size() - 4, 4, ".jar") == 0) {
        // Quick start-up settings: the check is short, the JIT's later tiers
        // would never pay off.
        command = "java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -jar '" + target + "'";
      }
    }
    const std::string report = path + ".report";
    const int status = std::system((command + " '" + path + "' > '" + report + "' 2>&1").c_str());
    std::ifstream in(report, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const bool clean = status == 0 &&
                       text.find("No errors or warnings detected") != std::string::npos &&
                       text.find("WARNING") == std::string::npos &&
                       text.find("ERROR") == std::string::npos;
    return clean ? "" : "exit status " + std::to_string(status) + "\n" + text;
  }
  std::string folder_;
};

TEST_F(EpubWriterTest, WritesTheMimetypeFirstAndStoredThenEveryDocument) {
  const std::string path = folder_ + "book.epub";
  EpubWriter writer(path, Metadata("\xB2\xE2\xCA\xD4<&>"));  // 测试<&>
  writer.AddChapter("\xB5\xDA\xD2\xBB\xD5\xC2", "line 1\x0A\x0D\x0A\x0D" "a<b>&c\x0A\x0D");
  writer.AddChapter("", "");
  writer.Finish();

  // A reader finds the type at a fixed place: the name at offset 30 of the
  // file, the content right behind it (no extra field, not compressed).
  const std::string raw = Read(path);
  ASSERT_GT(raw.size(), 58u);
  EXPECT_EQ("PK\x03\x04", raw.substr(0, 4));
  EXPECT_EQ("mimetypeapplication/epub+zip", raw.substr(30, 28));

  const std::vector<ZipEntry> entries = ReadZip(path);
  std::vector<std::string> names;
  for (const ZipEntry& entry : entries) names.push_back(entry.name);
  EXPECT_EQ((std::vector<std::string>{"mimetype", "META-INF/container.xml",
                                      "OEBPS/c00001.xhtml", "OEBPS/c00002.xhtml",
                                      "OEBPS/nav.xhtml", "OEBPS/content.opf"}),
            names);
  ASSERT_EQ(6u, entries.size());
  EXPECT_TRUE(entries[0].stored);
  EXPECT_FALSE(entries[2].stored);

  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
      "xml:lang=\"zh\" lang=\"zh\">\n<head>\n<title>";
  EXPECT_EQ(head + "\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0</title>\n</head>\n"
                   "<body>\n<section>\n<h1>\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0</h1>\n"
                   "<p>line 1</p>\n<p>a&lt;b&gt;&amp;c</p>\n</section>\n</body>\n</html>\n",
            entries[2].bytes);
  // An empty title becomes 第2章.
  EXPECT_EQ(head + "\xE7\xAC\xAC" "2\xE7\xAB\xA0</title>\n</head>\n"
                   "<body>\n<section>\n<h1>\xE7\xAC\xAC" "2\xE7\xAB\xA0</h1>\n"
                   "</section>\n</body>\n</html>\n",
            entries[3].bytes);
  const std::string title = "\xE6\xB5\x8B\xE8\xAF\x95&lt;&amp;&gt;";
  EXPECT_EQ(head + title + "</title>\n</head>\n<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>" +
                title + "</h1>\n<ol>\n"
                "<li><a href=\"c00001.xhtml\">\xE7\xAC\xAC\xE4\xB8\x80\xE7\xAB\xA0</a></li>\n"
                "<li><a href=\"c00002.xhtml\">\xE7\xAC\xAC" "2\xE7\xAB\xA0</a></li>\n"
                "</ol>\n</nav>\n</body>\n</html>\n",
            entries[4].bytes);
  const std::string& package = entries[5].bytes;
  for (const std::string& piece :
       {"<dc:identifier id=\"book-id\">" + EpubIdentifierFor("http://127.0.0.1/book/") +
            "</dc:identifier>",
        "<dc:title>" + title + "</dc:title>", std::string("<dc:language>zh</dc:language>"),
        std::string("<meta property=\"dcterms:modified\">2023-11-14T22:13:20Z</meta>"),
        std::string("<spine>\n<itemref idref=\"c1\"/>\n<itemref idref=\"c2\"/>\n</spine>")}) {
    EXPECT_NE(std::string::npos, package.find(piece)) << piece << "\n" << package;
  }
}

TEST_F(EpubWriterTest, EpubcheckFindsNothingToReport) {
  const std::string control_title("\x01\xB5\xDA\x00" "3<", 6);
  struct {
    const char* name;
    std::string title;
    std::vector<std::pair<std::string, std::string>> chapters;
  } books[] = {
      {"plain", "\xB2\xE2\xCA\xD4",
       {{"\xB5\xDA\xD2\xBB\xD5\xC2", "\xA1\xA1\xA1\xA1line one\x0A\x0D\x0A\x0Dline two"},
        {"Chapter 2", "only one line"}}},
      {"hostile", "",
       {{control_title, std::string("<script>x</script>\x0A\x0D&nbsp;\x0B\x7F\xFF\x0A\x0D]]>\"'", 37)},
        {"   ", "\x0A\x0D\x0A\x0D"},
        {"<h1>T</h1>", ""}}},
      {"empty", "\xBF\xD5", {}},
  };
  for (const auto& book : books) {
    const std::string path = folder_ + book.name + ".epub";
    EpubWriter writer(path, Metadata(book.title));
    for (const auto& chapter : book.chapters) writer.AddChapter(chapter.first, chapter.second);
    writer.Finish();
    bool skipped = false;
    const std::string report = EpubCheck(path, &skipped);
    if (skipped) GTEST_SKIP() << "epubcheck is not installed; books were not validated";
    EXPECT_EQ("", report) << book.name;
  }
}

TEST_F(EpubWriterTest, AFailedOrUnfinishedBookLeavesTheOldFile) {
  const std::string path = folder_ + "book.epub";
  std::string failure;
  {
    EpubWriter writer(path, Metadata("old"));
    writer.Finish();
  }
  const std::string old = Read(path);
  {
    EpubWriter writer(folder_ + "twice.epub", Metadata("twice"));
    writer.Finish();
    for (int call = 0; call < 2; ++call) {
      failure.clear();
      try {
        call == 0 ? writer.AddChapter("T", "B") : writer.Finish();
      } catch (const Failure& error) {
        failure = error.message();
      }
      EXPECT_EQ("Cannot write " + folder_ + "twice.epub: the archive is already written", failure);
    }
  }
  {
    EpubWriter writer(path, Metadata("new"));
    writer.AddChapter("T", "B");
  }  // never finished
  EXPECT_TRUE(old == Read(path));

  failure.clear();
  try {
    EpubWriter writer(folder_ + "missing/book.epub", Metadata("x"));
    writer.Finish();
  } catch (const Failure& error) {
    failure = error.message();
  }
  EXPECT_EQ(0u, failure.find("Cannot write " + folder_ + "missing/book.epub: ")) << failure;

  // A folder where the book should go: the rename over it is refused, and
  // the folder stays as it was.
  ASSERT_EQ(0, mkdir((folder_ + "folder.epub").c_str(), 0700));
  failure.clear();
  try {
    EpubWriter writer(folder_ + "folder.epub", Metadata("new"));
    writer.AddChapter("T", "B");
    writer.Finish();
  } catch (const Failure& error) {
    failure = error.message();
  }
  EXPECT_EQ(0u, failure.find("Cannot write " + folder_ + "folder.epub: ")) << failure;
  struct stat info;
  ASSERT_EQ(0, stat((folder_ + "folder.epub").c_str(), &info));
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_TRUE(old == Read(path));
}

}  // namespace
}  // namespace pagewick
