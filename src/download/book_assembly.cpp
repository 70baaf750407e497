#include "download/book_assembly.h"

#include <ctime>
#include <memory>
#include <optional>
#include <utility>

#include "base/lossless_gbk.h"
#include "book/book_layout.h"
#include "book/book_text.h"
#include "book/epub_writer.h"
#include "book/image_type.h"
#include "book/output_file.h"
#include "rules/chapter_cleanup.h"
#include "rules/chapter.h"
#include "wrap/opencc.h"

namespace pagewick {

namespace {

// The texts of a chapter as the book has them.
class ChapterShaper {
 public:
  ChapterShaper(const CleanupRules& cleanup, const std::string& convert) : cleanup_(cleanup) {
    if (!convert.empty()) converter_.emplace(convert);
  }

  // A stored chapter as the book has it, cleaned; a placeholder is told
  // to *placeholders with its place.
  StoredChapter Take(const StoredChapter& stored, size_t place,
                     std::vector<PlaceholderChapter>* placeholders) const {
    StoredChapter chapter = stored;
    if (!cleanup_.empty()) {
      CleanedChapter cleaned =
          CleanUpChapter(std::move(chapter.title), std::move(chapter.body), cleanup_);
      chapter.title = std::move(cleaned.title);
      chapter.body = std::move(cleaned.body);
    }
    if (chapter.placeholder) {
      placeholders->push_back(
          {place, LosslessGbkToUtf8(chapter.address), LosslessGbkToUtf8(chapter.title)});
    }
    return chapter;
  }

  // The chapter as a text book has it, cleaned and converted: `stored`
  // itself when nothing changes it, else *shaped. A placeholder is told to
  // *placeholders with its place.
  const StoredChapter& Shape(const StoredChapter& stored, size_t place,
                             std::vector<PlaceholderChapter>* placeholders,
                             StoredChapter* shaped) const {
    if (cleanup_.empty() && !converter_) {
      if (stored.placeholder) {
        placeholders->push_back(
            {place, LosslessGbkToUtf8(stored.address), LosslessGbkToUtf8(stored.title)});
      }
      return stored;
    }
    *shaped = Take(stored, place, placeholders);
    shaped->title = Lossless(std::move(shaped->title));
    shaped->body = Lossless(std::move(shaped->body));
    return *shaped;
  }

  // UTF-8 of lossless GBK, converted when a conversion is asked for.
  std::string Utf8(std::string_view text) const {
    std::string utf8 = LosslessGbkToUtf8(text);
    return converter_ ? converter_->Convert(utf8) : utf8;
  }
  // Lossless GBK, converted when a conversion is asked for.
  std::string Lossless(std::string text) const {
    if (!converter_) return text;
    return Utf8ToLosslessGbk(converter_->Convert(LosslessGbkToUtf8(text)));
  }

 private:
  const CleanupRules& cleanup_;
  std::optional<ScriptConverter> converter_;
};

void WriteText(ChapterStore& store, const BookContents& contents, const ChapterShaper& shaper,
               const BookRequest& book, BookTarget target,
               std::vector<PlaceholderChapter>* placeholders) {
  const bool bookLayout = book.layout == TextLayout::kBook;
  TextBookBytes::Form form = TextBookBytes::Form::kGbk;
  if (book.format == BookFormat::kTxtUtf8) {
    form = bookLayout ? TextBookBytes::Form::kUtf8 : TextBookBytes::Form::kUtf8Lf;
  }
  // The book goes out a chapter at a time. Each piece ends where a line
  // end follows (the window's line break after a title) or in one (a
  // block of the book layout), so the bytes are those of the whole text.
  WriteTextBook(book.path, target, [&](const WriteBytes& write) {
    TextBookBytes bytes(form, write);
    BookLayout layout(book.format == BookFormat::kTxt ? BookLayout::LineEnd::kCrLf
                                                      : BookLayout::LineEnd::kLf);
    std::string piece;
    int volume = -1;
    size_t index = 0;
    StoredChapter shaped;
    store.ForEach(contents.addresses, [&](const StoredChapter& stored) {
      const size_t at = index++;
      const StoredChapter& chapter =
          shaper.Shape(stored, contents.places[at], placeholders, &shaped);
      if (!bookLayout) {
        piece.append(chapter.title);
        bytes.Add(piece);
        piece.assign(kNovelLineBreak);
        piece.append(chapter.body);
        return;
      }
      const int now = contents.volumeOf[at];
      if (now != volume && now >= 0) {
        layout.AppendVolume(&piece, shaper.Lossless(contents.volumes[static_cast<size_t>(now)]));
      }
      volume = now;
      layout.AppendChapter(&piece, chapter.title, chapter.body);
      bytes.Add(piece);
      piece.clear();
    });
    bytes.Add(piece);
  });
}

void WriteEpub(ChapterStore& store, const BookContents& contents, const ChapterShaper& shaper,
               const BookRequest& book, std::vector<PlaceholderChapter>* placeholders,
               std::vector<UpdateRemark>* remarks) {
  EpubMetadata metadata;
  metadata.title = shaper.Utf8(contents.title);
  metadata.identifier = EpubIdentifierFor(contents.listAddress);
  metadata.modified = std::time(nullptr);
  metadata.author = shaper.Utf8(contents.author);
  metadata.description = shaper.Utf8(contents.description);
  if (!contents.cover.empty()) {
    if (ImageTypeOf(contents.cover) == ImageType::kUnknown) {
      UpdateRemark remark;
      remark.kind = UpdateRemark::Kind::kCoverNoImage;
      remarks->push_back(std::move(remark));
    } else {
      metadata.cover = contents.cover;
    }
  }
  EpubWriter writer(book.path, std::move(metadata));
  int volume = -1;
  size_t index = 0;
  store.ForEach(contents.addresses, [&](const StoredChapter& stored) {
    const size_t at = index++;
    const StoredChapter chapter = shaper.Take(stored, contents.places[at], placeholders);
    const int now = contents.volumeOf[at];
    if (now != volume && now >= 0) {
      writer.AddVolume(shaper.Utf8(contents.volumes[static_cast<size_t>(now)]));
    }
    volume = now;
    // One conversion per chapter: its paragraphs joined by LF, which no
    // conversion touches, and split again.
    std::string joined;
    for (const std::string& paragraph : BookParagraphs(chapter.body)) {
      if (!joined.empty()) joined += '\n';
      joined += paragraph;
    }
    const std::string utf8 = shaper.Utf8(joined);
    std::vector<std::string> paragraphs;
    for (size_t start = 0; start <= utf8.size();) {
      size_t end = utf8.find('\n', start);
      if (end == std::string::npos) end = utf8.size();
      if (end > start) paragraphs.push_back(utf8.substr(start, end - start));
      start = end + 1;
    }
    writer.AddChapter(shaper.Utf8(chapter.title), paragraphs);
  });
  writer.Finish();
}

}  // namespace

const std::vector<std::string>& ScriptConversions() { return ScriptConverter::Configurations(); }

void AssembleBook(ChapterStore& store, const BookContents& contents,
                  const CleanupRules& cleanup, const BookRequest& book, BookTarget target,
                  std::vector<PlaceholderChapter>* placeholders,
                  std::vector<UpdateRemark>* remarks) {
  const ChapterShaper shaper(cleanup, book.convert);
  if (book.format == BookFormat::kEpub) {
    WriteEpub(store, contents, shaper, book, placeholders, remarks);
  } else {
    WriteText(store, contents, shaper, book, target, placeholders);
  }
}

}  // namespace pagewick
