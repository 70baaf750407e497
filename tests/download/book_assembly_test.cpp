/*
 * Builds one book from a store of 400 generated chapters and checks the file that AssembleBook
 * leaves on disk. The fixture fills the store and a matching contents list with the same addresses
 * in the same order, and every test reads that pair. For the text formats a second, simple path
 * builds the book as one string, and the file has to equal it byte for byte. The other tests check
 * the EPUB's entries and what remains in the folder after a success or a failed write.
 */
#include "download/book_assembly.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/lossless_gbk.h"
#include "book/book_layout.h"
#include "book/book_text.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"
#include "support/printable.h"
#include "support/temp_folder.h"
#include "wrap/zip_archive.h"

namespace pagewick {
namespace {

const char kList[] = "http://127.0.0.1/novel/";

// Chapters whose texts meet where one chapter ends and the next begins: a
// title ending in a lead byte or a CR, bodies ending in one, codes, a
// placeholder, more chapters than one write takes.
class BookAssemblyTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder();
    store_ = std::make_unique<ChapterStore>(folder_ + "/novel.sqlite", kList);
    const std::string ends[] = {"",   "\x81", "\r",  "\n",          "a\r",
                                "\xFF", "\x80", "\x95\x32", "\x95\x32\x82\x36"};
    // The body ends in a CR, so the ending "\n" completes a CR LF pair across the place where the
    // two strings are joined.
    const std::string body = "\xA1\xA1\xD5\xFD\xCE\xC4\n\r&nbsp;\xB5\xDA\x95\x32\x82\x36 1\r\n\r";
    StoredChapter chapter;
    for (int i = 0; i < 400; ++i) {
      chapter.place = i + 1;
      chapter.address = "/novel/" + std::to_string(i) + ".html";
      // The title's ending turns with i and the body's with i / 9, so the first 81 chapters hold
      // every pair of endings. Chapter 13, for example, has a title ending in "a\r" (13 % 9 = 4)
      // and a body ending in "\x81" (13 / 9 = 1).
      chapter.title = i == 7 ? "" : "\xB5\xDA" + std::to_string(i) + "\xD5\xC2" + ends[i % 9];
      // The padding grows by 40 bytes a chapter, so chapter ends fall at ever different offsets.
      // It adds up to 3192000 bytes over the whole book.
      chapter.body = std::string(static_cast<size_t>(i) * 40, 'x') + body + ends[i / 9 % 9];
      chapter.placeholder = i == 5;
      store_->Put(chapter);
      contents_.addresses.push_back(chapter.address);
      contents_.places.push_back(static_cast<size_t>(i) + 1);
      // Chapters 0 to 2 stand before any volume. Volume 0 then starts at index 3 and the others at
      // 100, 200 and 300, the second with an empty name.
      contents_.volumeOf.push_back(i < 3 ? -1 : i / 100);
    }
    contents_.volumes = {"\xBE\xED\xD2\xBB", "", "\r\n\xBE\xED\x95\x32\x82\x36", "x"};
    contents_.title = "\xB2\xE2\xCA\xD4";
    contents_.listAddress = kList;
  }

  // The book as the whole text gives it, laid out and turned into its
  // file's bytes in one piece.
  std::string WholeBook(BookFormat format, TextLayout layout) {
    std::string text;
    if (layout == TextLayout::kWindow) {
      store_->AppendNovelText(contents_.addresses, &text);
      return TextFileBytes(std::move(text), format);
    }
    BookLayout book(format == BookFormat::kTxt ? BookLayout::LineEnd::kCrLf
                                               : BookLayout::LineEnd::kLf);
    int volume = -1;
    // Counts along with ForEach, so volumeOf matches only while chapters are visited in the order
    // of the address list.
    size_t at = 0;
    store_->ForEach(contents_.addresses, [&](const StoredChapter& chapter) {
      const int now = contents_.volumeOf[at++];
      if (now != volume && now >= 0) book.AppendVolume(&text, contents_.volumes[now]);
      volume = now;
      book.AppendChapter(&text, chapter.title, chapter.body);
    });
    return format == BookFormat::kTxt ? TextFileBytes(std::move(text), format)
                                      : LosslessGbkToUtf8(text);
  }

  void Assemble(BookFormat format, TextLayout layout, const std::string& path,
                std::vector<PlaceholderChapter>* placeholders) {
    BookRequest book;
    book.format = format;
    book.layout = layout;
    book.path = path;
    std::vector<UpdateRemark> notes;
    AssembleBook(*store_, contents_, CleanupRules(), book, BookTarget::kFile, placeholders,
                 &notes);
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      // Matching the prefix also skips files SQLite may keep beside the database under a longer
      // name.
      if (name.rfind("novel.sqlite", 0) != 0) names.push_back(name);
    }
    return names;
  }

  std::string folder_;
  std::unique_ptr<ChapterStore> store_;
  BookContents contents_;
};

TEST_F(BookAssemblyTest, EveryTextFormatHasTheBytesOfItsWholeText) {
  const struct {
    BookFormat format;
    TextLayout layout;
  } cases[] = {
      {BookFormat::kTxt, TextLayout::kWindow},
      {BookFormat::kTxtUtf8, TextLayout::kWindow},
      {BookFormat::kTxt, TextLayout::kBook},
      {BookFormat::kTxtUtf8, TextLayout::kBook},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(BookFormatName(c.format)) +
                 (c.layout == TextLayout::kBook ? " book" : " window"));
    const std::string path = folder_ + "/book.txt";
    std::vector<PlaceholderChapter> placeholders;
    Assemble(c.format, c.layout, path, &placeholders);
    const std::string expected = WholeBook(c.format, c.layout);
    const std::string written = ReadFileBytes(path);
    ASSERT_EQ(written.size(), expected.size());
    // Compared as a bool so that a mismatch does not print megabytes of text.
    EXPECT_TRUE(written == expected);
    ASSERT_EQ(placeholders.size(), 1u);
    // Index 5 is the only placeholder. Places count from 1, and its title ends in ends[5], "\xFF".
    EXPECT_EQ(placeholders[0].place, 6u);
    EXPECT_EQ(placeholders[0].address, "/novel/5.html");
    EXPECT_EQ(placeholders[0].title, LosslessGbkToUtf8("\xB5\xDA" "5\xD5\xC2\xFF"));
  }
}

// Whatever the format, a book that cannot be written whole leaves the old
// one as it was and nothing beside it.
TEST_F(BookAssemblyTest, ABookThatCannotBeWrittenWholeLeavesTheOldOne) {
  for (const BookFormat format : {BookFormat::kTxt, BookFormat::kTxtUtf8, BookFormat::kEpub}) {
    SCOPED_TRACE(BookFormatName(format));
    const std::string path = folder_ + "/book";
    WriteFileBytes(path, "the old book");
    std::vector<PlaceholderChapter> placeholders;
    {
      // In the text formats the padding alone passes this limit by index 71 (40 * 71 * 72 / 2 =
      // 102240), so writing fails partway through the book.
      FileSizeLimit fullDisk(100000);
      EXPECT_THROW(Assemble(format, TextLayout::kBook, path, &placeholders), Failure);
    }
    EXPECT_EQ(ReadFileBytes(path), "the old book");
    EXPECT_EQ(Names(), std::vector<std::string>{"book"});
  }
}

TEST_F(BookAssemblyTest, TheEpubHoldsEveryChapterAndLeavesNoScratch) {
  const std::string path = folder_ + "/book.epub";
  std::vector<PlaceholderChapter> placeholders;
  Assemble(BookFormat::kEpub, TextLayout::kBook, path, &placeholders);
  const std::vector<ZipEntry> entries = ReadZip(path);
  size_t chapters = 0;
  std::string last;
  for (const ZipEntry& entry : entries) {
    if (entry.name.rfind("OEBPS/c0", 0) != 0) continue;
    ++chapters;
    last = entry.bytes;
  }
  EXPECT_EQ(chapters, 400u);
  // No closing tag is searched for, because this title ends in a line feed (399 % 9 = 3). Taking
  // the last entry also checks the chapter order.
  EXPECT_NE(last.find("<h1>\xE7\xAC\xAC" "399\xE7\xAB\xA0"), std::string::npos) << last;
  EXPECT_EQ(entries.front().name, "mimetype");
  EXPECT_EQ(entries.front().bytes, "application/epub+zip");
  EXPECT_EQ(Names(), std::vector<std::string>{"book.epub"});
}

}  // namespace
}  // namespace pagewick
