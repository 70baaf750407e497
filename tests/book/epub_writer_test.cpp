/*
 * Checks the making of EPUB books: the escaping of text for XML, the identifier derived from an
 * address, and the archive an EpubWriter leaves on disk. A writer takes its metadata at
 * construction, then chapters and volumes in reading order, then one Finish, which puts the book
 * at its path; without it no book appears there. The tests read the result back with ReadZip or as
 * raw bytes, and compare it with exact documents, with an archive made by libzip and with the
 * verdict of epubcheck. Each fixture test works in a temporary folder of its own.
 */
#include "book/epub_writer.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/failure.h"
#include "wrap/zip_archive.h"
#include "support/printable.h"
#include "support/epubcheck.h"
#include "support/file_bytes.h"

namespace pagewick {
namespace {

// Tab, LF and CR stay, while the other control characters go. DEL and the C1 controls are dropped
// as well, although XML 1.0 admits them. Malformed input is never dropped: each bad byte becomes a
// U+FFFD of its own, so the five bytes C0 AF ED A0 80 give five. The apostrophe stays bare, which
// is fine in text and in double-quoted attributes.
TEST(XmlTextTest, EscapesAndDropsWhatXmlForbids) {
  struct {
    std::string utf8;
    std::string xml;
  } cases[] = {
      {"<p class=\"a\">&amp;'</p>", "&lt;p class=&quot;a&quot;&gt;&amp;amp;'&lt;/p&gt;"},
      {"]]>", "]]&gt;"},
      {"\xE6\xB5\x8B\xE8\xAF\x95", "\xE6\xB5\x8B\xE8\xAF\x95"},  // 测试
      {std::string("\x01" "a\0b\x1F\tc\x7F" "d\x0B\x0C", 11), "ab\tcd"},
      {"\x0A\x0D", "\x0A\x0D"},
      {"\xC2\x85x\xC2\xA0", "x\xC2\xA0"},               // C1 control out, no-break space in
      {"\xEF\xBF\xBE\xEF\xBF\xBFy", "y"},                // U+FFFE, U+FFFF
      {"\xF0\xA0\xAE\xB7", "\xF0\xA0\xAE\xB7"},          // beyond U+FFFF
      // Malformed: a lone continuation, a cut sequence, an overlong form, a
      // surrogate, each byte one U+FFFD.
      {"\x80" "a\xE6\xB5", "\xEF\xBF\xBD" "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xC0\xAF\xED\xA0\x80",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Compared as hex, so that a failure shows control characters and malformed bytes readably.
    EXPECT_EQ(Hex(c.xml), Hex(XmlText(c.utf8))) << Hex(c.utf8);
  }
}

TEST(EpubIdentifierTest, IsAStableWellFormedUuidPerListAddress) {
  const std::string id = EpubIdentifierFor("http://127.0.0.1/book/");
  EXPECT_EQ(id, EpubIdentifierFor("http://127.0.0.1/book/"));
  EXPECT_NE(id, EpubIdentifierFor("http://127.0.0.1/book2/"));
  ASSERT_EQ(45u, id.size()) << id;
  EXPECT_EQ("urn:uuid:", id.substr(0, 9));
  for (size_t i = 9; i < id.size(); ++i) {
    // The prefix urn:uuid: takes 9 characters and the UUID 36, 45 in all. Its groups of 8, 4, 4, 4
    // and 12 digits put the dashes at 9 + 8 = 17, then at 22, 27 and 32.
    const bool dash = i == 17 || i == 22 || i == 27 || i == 32;
    EXPECT_EQ(dash, id[i] == '-') << id;
    if (!dash) {
      EXPECT_NE(std::string::npos, std::string("0123456789abcdef").find(id[i])) << id;
    }
  }
  // Version 5 is a UUID computed from a name by hashing, so the same address gives the same
  // identifier on every run. The version digit opens the third group, at 9 + 14 = 23, and the
  // variant digit the fourth, at 9 + 19 = 28.
  EXPECT_EQ('5', id[23]) << id;                                    // version
  EXPECT_NE(std::string::npos, std::string("89ab").find(id[28])) << id;  // variant
}

// Gives each test an empty folder, removed afterwards, and metadata with a fixed identifier and
// time, so that the books' bytes can be foretold.
class EpubWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, not a pointer to a literal, because mkdtemp writes the chosen name over
    // the X's.
    char pattern[] = "/tmp/pagewick-epub-XXXXXX";
    folder_ = std::string(mkdtemp(pattern)) + "/";
  }
  void TearDown() override {
    // Write permission is given back first, since rm cannot empty a folder that is not writable.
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
  std::string folder_;
};

// A 1x1 PNG and a 1x1 GIF.
const std::string kPng(
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00"
    "\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53\xDE\x00\x00\x00\x0C\x49\x44\x41\x54\x78\x9C\x63"
    "\xF8\xCF\xC0\x00\x00\x03\x01\x01\x00\xC9\xFE\x92\xEF\x00\x00\x00\x00\x49\x45\x4E\x44\xAE"
    "\x42\x60\x82", 69);
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00!\xF9\x04\x01\x00\x00\x00\x00,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 43);

using Paragraphs = std::vector<std::string>;

TEST_F(EpubWriterTest, WritesTheMimetypeFirstAndStoredThenEveryDocument) {
  const std::string path = folder_ + "book.epub";
  EpubMetadata metadata = Metadata("测试<&>");
  metadata.author = "陈<b>二狗</b>";
  metadata.description = "一个\"妖孽\"的人生";
  metadata.cover = kPng;
  EpubWriter writer(path, std::move(metadata));
  writer.AddChapter("序", {"line 1", "", "a<b>&c"});
  writer.AddVolume("第一卷");
  // An empty title still counts as a chapter, the second here, and so is shown as 第2章.
  writer.AddChapter("", {});
  writer.AddChapter("第二章", {"x"});
  // The ideographic space is no visible text, yet the volume keeps its document and gets the title
  // 第2卷. BookLayout differs: there a volume without a name is left out.
  writer.AddVolume("　");
  writer.Finish();

  // A reader finds the type at a fixed place: the name at offset 30 of the
  // file, the content right behind it (no extra field, not compressed).
  const std::string raw = Read(path);
  // Fatal, because substr throws when its start lies beyond the end of the string. 58 is the 30
  // bytes of the zip local header, 8 of the name and 20 of the content.
  ASSERT_GT(raw.size(), 58u);
  EXPECT_EQ("PK\x03\x04", raw.substr(0, 4));
  EXPECT_EQ("mimetypeapplication/epub+zip", raw.substr(30, 28));

  const std::vector<ZipEntry> entries = ReadZip(path);
  std::vector<std::string> names;
  for (const ZipEntry& entry : entries) names.push_back(entry.name);
  // Chapters and volumes stand in the order they were added, each kind with its own numbering. The
  // navigation and the package come after them, as both list every document; the package is last.
  EXPECT_EQ((std::vector<std::string>{
                "mimetype", "META-INF/container.xml", "OEBPS/c00001.xhtml", "OEBPS/v00001.xhtml",
                "OEBPS/c00002.xhtml", "OEBPS/c00003.xhtml", "OEBPS/v00002.xhtml",
                "OEBPS/style.css", "OEBPS/cover.png", "OEBPS/cover.xhtml", "OEBPS/nav.xhtml",
                "OEBPS/content.opf"}),
            names);
  // Fatal, because the checks below index entries up to 11.
  ASSERT_EQ(12u, entries.size());
  EXPECT_TRUE(entries[0].stored);
  EXPECT_FALSE(entries[2].stored);
  // The cover goes in byte for byte, including the zero bytes that kPng's explicit length
  // preserves.
  EXPECT_EQ(kPng, entries[8].bytes);

  // The title is put in as it is, so a caller must pass it already escaped, as the navigation
  // check below does.
  auto head = [](const std::string& title) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
           "xml:lang=\"zh\" lang=\"zh\">\n<head>\n<title>" + title + "</title>\n"
           "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n</head>\n<body>\n";
  };
  // Paragraphs as given, no indent, markup escaped, empty ones left out.
  EXPECT_EQ(head("序") + "<section epub:type=\"chapter\">\n<h1>序</h1>\n"
                         "<p>line 1</p>\n<p>a&lt;b&gt;&amp;c</p>\n</section>\n</body>\n</html>\n",
            entries[2].bytes);
  EXPECT_EQ(head("第一卷") + "<section class=\"volume\" epub:type=\"part\">\n<h1>第一卷</h1>\n"
                             "</section>\n</body>\n</html>\n",
            entries[3].bytes);
  // A title without visible text: 第N章 counting chapters, 第N卷 volumes.
  EXPECT_EQ(head("第2章") + "<section epub:type=\"chapter\">\n<h1>第2章</h1>\n</section>\n"
                            "</body>\n</html>\n",
            entries[4].bytes);
  EXPECT_NE(std::string::npos, entries[6].bytes.find("<h1>第2卷</h1>"));
  EXPECT_NE(std::string::npos, entries[7].bytes.find("text-indent"));
  EXPECT_NE(std::string::npos, entries[9].bytes.find("<img src=\"cover.png\""));

  const std::string title = "测试&lt;&amp;&gt;";
  // A chapter before the first volume stands at the top level, and later chapters nest under the
  // volume they follow. A volume without chapters gets no inner list, since an empty ol is not
  // valid in a navigation document.
  EXPECT_EQ(head(title) + "<nav epub:type=\"toc\" id=\"toc\">\n<h1>" + title + "</h1>\n<ol>\n"
                "<li><a href=\"c00001.xhtml\">序</a></li>\n"
                "<li><a href=\"v00001.xhtml\">第一卷</a>\n<ol>\n"
                "<li><a href=\"c00002.xhtml\">第2章</a></li>\n"
                "<li><a href=\"c00003.xhtml\">第二章</a></li>\n"
                "</ol>\n</li>\n"
                "<li><a href=\"v00002.xhtml\">第2卷</a>\n</li>\n"
                "</ol>\n</nav>\n</body>\n</html>\n",
            entries[10].bytes);
  const std::string& package = entries[11].bytes;
  // Only these pieces are fixed, not the whole package. The spine gives the reading order, not the
  // archive's: the cover page leads it although it is the tenth entry. The std::string wrappers
  // give the list a single element type, which the loop needs.
  for (const std::string& piece :
       {"<dc:identifier id=\"book-id\">" + EpubIdentifierFor("http://127.0.0.1/book/") +
            "</dc:identifier>",
        "<dc:title>" + title + "</dc:title>", std::string("<dc:language>zh</dc:language>"),
        std::string("<dc:creator>陈&lt;b&gt;二狗&lt;/b&gt;</dc:creator>"),
        std::string("<dc:description>一个&quot;妖孽&quot;的人生</dc:description>"),
        std::string("<meta property=\"dcterms:modified\">2023-11-14T22:13:20Z</meta>"),
        std::string("<item id=\"cover-image\" href=\"cover.png\" media-type=\"image/png\" "
                    "properties=\"cover-image\"/>"),
        std::string("<spine>\n<itemref idref=\"cover\"/>\n<itemref idref=\"c00001\"/>\n"
                    "<itemref idref=\"v00001\"/>\n<itemref idref=\"c00002\"/>\n"
                    "<itemref idref=\"c00003\"/>\n<itemref idref=\"v00002\"/>\n</spine>")}) {
    EXPECT_NE(std::string::npos, package.find(piece)) << piece << "\n" << package;
  }
}

// Paragraphs of CJK characters drawn at random: XHTML that deflate can
// hardly shrink, the same on every run.
Paragraphs Incompressible(size_t paragraphs, size_t characters) {
  Paragraphs out;
  // The seed must not be zero: xorshift maps zero to zero, and every character would then be
  // U+4E00.
  uint64_t state = 0x2545F4914F6CDD1DULL;
  for (size_t p = 0; p < paragraphs; ++p) {
    std::string text;
    for (size_t c = 0; c < characters; ++c) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      // The codes run from U+4E00 to U+9DFF, all within the CJK ideographs, so each takes exactly
      // three UTF-8 bytes. U+4E00, for example, becomes E4 B8 80.
      const uint32_t code = 0x4E00 + static_cast<uint32_t>(state % 0x5000);
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
    out.push_back(std::move(text));
  }
  return out;
}

// The documents are compressed as they are added, beside the writer; the
// book must still be the very archive libzip makes when it compresses the
// same entries itself.
TEST_F(EpubWriterTest, TheBookIsTheArchiveLibzipMakesOfItsEntries) {
  struct Item {
    bool volume;
    std::string title;
    Paragraphs paragraphs;
  };
  // Each paragraph has 67 bytes, so 16000 of them make 1,072,000 bytes, more than 1 MiB
  // (1,048,576) even before the markup.
  const Paragraphs large(16000, std::string("\xE5\xA4\xA9\xE5\x9C\xB0\xE7\x8E\x84\xE9\xBB\x84 "
                                           "the quick brown fox, 第") + "一二三四五六七八九十");
  std::vector<Item> many;
  for (int n = 1; n <= 300; ++n) {
    // A volume opens before chapters 1, 51, 101 and so on up to 251, six in all; n = 51 gives 51 /
    // 50 + 1 = 2.
    if (n % 50 == 1) many.push_back({true, "第" + std::to_string(n / 50 + 1) + "卷", {}});
    many.push_back({false, "第" + std::to_string(n) + "章",
                    Paragraphs(40, "段落" + std::to_string(n * 37 % 101) + "，天地玄黄。")});
  }
  struct {
    const char* name;
    std::string cover;
    std::vector<Item> items;
  } books[] = {
      {"no chapters", "", {}},
      {"an empty chapter", "", {{false, "", {}}}},
      {"tiny", "", {{false, "一", {"x"}}}},
      {"over a megabyte", kPng, {{false, "大", large}, {false, "小", {"y"}}}},
      {"incompressible", "", {{true, "卷", {}}, {false, "乱", Incompressible(40, 3000)}}},
      {"many, volumes and a cover", kGif, many},
  };
  for (const auto& book : books) {
    // All the books share one path, so each Finish after the first also replaces an existing file.
    const std::string path = folder_ + "book.epub";
    EpubMetadata metadata = Metadata(book.name);
    metadata.cover = book.cover;
    EpubWriter writer(path, std::move(metadata));
    for (const Item& item : book.items) {
      item.volume ? writer.AddVolume(item.title) : writer.AddChapter(item.title, item.paragraphs);
    }
    writer.Finish();

    const std::string byLibzip = folder_ + "libzip.epub";
    {
      // The time must be the one Metadata sets, because zip headers carry it and a different one
      // would change the bytes.
      ZipWriter zip(byLibzip, 1700000000);
      // Names, contents, order and the stored flag come from the book itself, so only the
      // compression and the container's layout can differ.
      for (const ZipEntry& entry : ReadZip(path)) zip.Add(entry.name, entry.bytes, entry.stored);
      zip.Close();
    }
    const std::string expected = Read(byLibzip);
    const std::string actual = Read(path);
    EXPECT_EQ(expected.size(), actual.size()) << book.name;
    // EXPECT_TRUE instead of EXPECT_EQ keeps a mismatch from printing whole archives; the sizes
    // above give a first hint.
    EXPECT_TRUE(expected == actual) << book.name;
  }
}

TEST_F(EpubWriterTest, NoAuthorDescriptionOrUsableCoverLeavesThemOut) {
  const std::string path = folder_ + "plain.epub";
  EpubMetadata metadata = Metadata("书");
  // Blanks only, an ASCII space and an ideographic one, count as no author. The description keeps
  // its default.
  metadata.author = " \xE3\x80\x80";
  // The cover is judged by its bytes: these are no known image, so neither the picture nor its
  // page is written.
  metadata.cover = "<html>not an image</html>";
  EpubWriter writer(path, std::move(metadata));
  writer.AddChapter("一", {"x"});
  writer.Finish();
  const std::vector<ZipEntry> entries = ReadZip(path);
  for (const ZipEntry& entry : entries) EXPECT_EQ(std::string::npos, entry.name.find("cover"));
  // The package is the last entry of the archive.
  const std::string& package = entries.back().bytes;
  EXPECT_EQ(std::string::npos, package.find("dc:creator")) << package;
  EXPECT_EQ(std::string::npos, package.find("dc:description")) << package;
  EXPECT_EQ(std::string::npos, package.find("cover")) << package;
}

TEST_F(EpubWriterTest, EpubcheckFindsNothingToReport) {
  struct Item {
    bool volume;
    std::string title;
    Paragraphs paragraphs;
  };
  // The books cover the shapes a validator is strict about: a volume with no chapters, an untitled
  // volume, chapters without paragraphs, markup and control characters in every text field, and a
  // book with no documents at all. Explicit lengths keep the zero bytes inside the strings.
  struct {
    const char* name;
    std::string title;
    std::string author;
    std::string description;
    std::string cover;
    std::vector<Item> items;
  } books[] = {
      {"plain", "测试", "", "", "",
       {{false, "第一章", {"line one", "line two"}}, {false, "Chapter 2", {"only one line"}}}},
      {"volumes", "分卷", "陈二狗", "一个\"妖孽\"的人生。\r\n第二行", kPng,
       {{false, "序", {"p"}},
        {true, "第一卷 风起", {}},
        {false, "第1章", {"a"}},
        {false, "第2章", {"b"}},
        {true, "第二卷", {}},
        {true, "", {}},
        {false, "第3章", {"c"}}}},
      {"hostile", std::string("\x01<b>\x00", 5), "<script>x</script>", "]]>&", kGif,
       {{true, "<h1>v</h1>", {}},
        {false, std::string("\x01\xE7\xAC\xAC\x00" "3<", 7),
         {std::string("<script>x</script>\x0B\x7F\xFF", 21), "]]>\"'"}},
        {false, "   ", {}},
        {false, "<h1>T</h1>", {}}}},
      {"empty", "空", "", "", "", {}},
  };
  for (const auto& book : books) {
    const std::string path = folder_ + book.name + ".epub";
    EpubMetadata metadata = Metadata(book.title);
    metadata.author = book.author;
    metadata.description = book.description;
    metadata.cover = book.cover;
    EpubWriter writer(path, std::move(metadata));
    for (const Item& item : book.items) {
      item.volume ? writer.AddVolume(item.title) : writer.AddChapter(item.title, item.paragraphs);
    }
    writer.Finish();
    bool skipped = false;
    const std::string report = EpubCheck(path, &skipped);
    // GTEST_SKIP returns from the test, so without epubcheck the first book ends it. The flag is
    // tested before the report, which says nothing about the book in that case.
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
  // The reference for the checks below: whatever fails later, this path must still hold these
  // bytes.
  const std::string old = Read(path);
  {
    EpubWriter writer(folder_ + "twice.epub", Metadata("twice"));
    writer.Finish();
    for (int call = 0; call < 2; ++call) {
      // Cleared before each call, so that a call which raises nothing shows as an empty string and
      // not as the previous message.
      failure.clear();
      try {
        call == 0 ? writer.AddChapter("T", {"B"}) : writer.Finish();
      } catch (const Failure& error) {
        failure = error.message();
      }
      EXPECT_EQ("Cannot write " + folder_ + "twice.epub: the archive is already written", failure);
    }
  }
  {
    // The block destroys the writer without Finish, as happens when an exception ends a download
    // midway. The chapter already added must not touch the finished book at the same path.
    EpubWriter writer(path, Metadata("new"));
    writer.AddChapter("T", {"B"});
  }  // never finished
  EXPECT_TRUE(old == Read(path));

  failure.clear();
  try {
    // Construction and Finish share the try, so the test leaves open which of them notices the
    // missing folder.
    EpubWriter writer(folder_ + "missing/book.epub", Metadata("x"));
    writer.Finish();
  } catch (const Failure& error) {
    failure = error.message();
  }
  // Position 0 means the message begins with this text. What follows the colon is the reason,
  // which the test does not fix.
  EXPECT_EQ(0u, failure.find("Cannot write " + folder_ + "missing/book.epub: ")) << failure;

  // A folder where the book should go: the rename over it is refused, and
  // the folder stays as it was.
  ASSERT_EQ(0, mkdir((folder_ + "folder.epub").c_str(), 0700));
  failure.clear();
  try {
    EpubWriter writer(folder_ + "folder.epub", Metadata("new"));
    writer.AddChapter("T", {"B"});
    writer.Finish();
  } catch (const Failure& error) {
    failure = error.message();
  }
  EXPECT_EQ(0u, failure.find("Cannot write " + folder_ + "folder.epub: ")) << failure;
  struct stat info;
  // Fatal, because info holds nothing usable when stat fails.
  ASSERT_EQ(0, stat((folder_ + "folder.epub").c_str(), &info));
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_TRUE(old == Read(path));
}

}  // namespace
}  // namespace pagewick
