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
  // Keeps a reference to the rules, so they must outlive the shaper. An empty `convert` leaves the
  // converter unset, and texts then pass unconverted.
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
    // Told after the cleanup but before any conversion: the reported title is the cleaned one in
    // its own script.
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
    // Without a converter the text skips the way through UTF-8 and back.
    if (!converter_) return text;
    return Utf8ToLosslessGbk(converter_->Convert(LosslessGbkToUtf8(text)));
  }

 private:
  const CleanupRules& cleanup_;
  std::optional<ScriptConverter> converter_;
};

// The chapters of a text book, in the book's order, as bytes to `write`.
class TextChapters {
 public:
  TextChapters(const ChapterShaper& shaper, const BookRequest& book, const WriteBytes& write)
      : shaper_(shaper), bookLayout_(book.layout == TextLayout::kBook),
        bytes_(FormOf(book), write),
        layout_(book.format == BookFormat::kTxt ? BookLayout::LineEnd::kCrLf
                                                : BookLayout::LineEnd::kLf) {}

  // Adds the chapter at `at` of `contents`. Each piece ends where a line
  // end follows (the window's line break after a title) or in one (a block
  // of the book layout), so the bytes are those of the whole text.
  void Add(const BookContents& contents, const StoredChapter& stored, size_t at,
           std::vector<PlaceholderChapter>* placeholders) {
    const StoredChapter& chapter =
        shaper_.Shape(stored, contents.places[at], placeholders, &shaped_);
    if (!bookLayout_) {
      piece_.append(chapter.title);
      bytes_.Add(piece_);
      piece_.assign(kNovelLineBreak);
      piece_.append(chapter.body);
      return;
    }
    const int now = contents.volumeOf[at];
    if (now != volume_ && now >= 0) {
      layout_.AppendVolume(&piece_,
                           shaper_.Lossless(contents.volumes[static_cast<size_t>(now)]));
    }
    volume_ = now;
    layout_.AppendChapter(&piece_, chapter.title, chapter.body);
    bytes_.Add(piece_);
    piece_.clear();
  }

  void End() { bytes_.Add(piece_); }

 private:
  static TextBookBytes::Form FormOf(const BookRequest& book) {
    if (book.format != BookFormat::kTxtUtf8) return TextBookBytes::Form::kGbk;
    return book.layout == TextLayout::kBook ? TextBookBytes::Form::kUtf8
                                            : TextBookBytes::Form::kUtf8Lf;
  }

  const ChapterShaper& shaper_;
  const bool bookLayout_;
  TextBookBytes bytes_;
  BookLayout layout_;
  std::string piece_;
  int volume_ = -1;
  StoredChapter shaped_;
};

// The chapters of an EPUB book, in the book's order.
class EpubChapters {
 public:
  // Starts the book without a cover (SetCover). `contents` gives its
  // title, author, description, identity and volumes.
  EpubChapters(const BookContents& contents, const ChapterShaper& shaper, const BookRequest& book)
      : shaper_(shaper), writer_(book.path, MetadataOf(contents, shaper)) {}

  // An image that is none is left out and told to *remarks.
  void SetCover(std::string cover, std::vector<UpdateRemark>* remarks) {
    if (cover.empty()) return;
    if (ImageTypeOf(cover) == ImageType::kUnknown) {
      UpdateRemark remark;
      remark.kind = UpdateRemark::Kind::kCoverNoImage;
      remarks->push_back(std::move(remark));
      return;
    }
    writer_.SetCover(std::move(cover));
  }

  void Add(const BookContents& contents, const StoredChapter& stored, size_t at,
           std::vector<PlaceholderChapter>* placeholders) {
    const StoredChapter chapter = shaper_.Take(stored, contents.places[at], placeholders);
    const int now = contents.volumeOf[at];
    if (now != volume_ && now >= 0) {
      writer_.AddVolume(shaper_.Utf8(contents.volumes[static_cast<size_t>(now)]));
    }
    volume_ = now;
    // One conversion per chapter: its paragraphs joined by LF, which no
    // conversion touches, and split again.
    std::string joined;
    for (const std::string& paragraph : BookParagraphs(chapter.body)) {
      if (!joined.empty()) joined += '\n';
      joined += paragraph;
    }
    const std::string utf8 = shaper_.Utf8(joined);
    std::vector<std::string> paragraphs;
    for (size_t start = 0; start <= utf8.size();) {
      size_t end = utf8.find('\n', start);
      if (end == std::string::npos) end = utf8.size();
      if (end > start) paragraphs.push_back(utf8.substr(start, end - start));
      start = end + 1;
    }
    writer_.AddChapter(shaper_.Utf8(chapter.title), paragraphs);
  }

  void End() { writer_.Finish(); }

 private:
  static EpubMetadata MetadataOf(const BookContents& contents, const ChapterShaper& shaper) {
    EpubMetadata metadata;
    metadata.title = shaper.Utf8(contents.title);
    metadata.identifier = EpubIdentifierFor(contents.listAddress);
    metadata.modified = std::time(nullptr);
    metadata.author = shaper.Utf8(contents.author);
    metadata.description = shaper.Utf8(contents.description);
    return metadata;
  }

  const ChapterShaper& shaper_;
  EpubWriter writer_;
  int volume_ = -1;
};

// Adds the stored chapters of contents.addresses from `from` on to
// `chapters`.
template <typename Chapters>
void AddFromStore(ChapterStore& store, const BookContents& contents, size_t from,
                  Chapters& chapters, std::vector<PlaceholderChapter>* placeholders) {
  const std::vector<std::string> rest(contents.addresses.begin() + static_cast<long>(from),
                                      contents.addresses.end());
  size_t index = from;
  store.ForEach(rest, [&](const StoredChapter& stored) {
    chapters.Add(contents, stored, index++, placeholders);
  });
}

}  // namespace

const std::vector<std::string>& ScriptConversions() { return ScriptConverter::Configurations(); }

void AssembleBook(ChapterStore& store, const BookContents& contents,
                  const CleanupRules& cleanup, const BookRequest& book, BookTarget target,
                  std::vector<PlaceholderChapter>* placeholders,
                  std::vector<UpdateRemark>* remarks) {
  const ChapterShaper shaper(cleanup, book.convert);
  if (book.format == BookFormat::kEpub) {
    EpubChapters chapters(contents, shaper, book);
    chapters.SetCover(contents.cover, remarks);
    AddFromStore(store, contents, 0, chapters, placeholders);
    chapters.End();
    return;
  }
  // The book goes out a chapter at a time.
  WriteTextBook(book.path, target, [&](const WriteBytes& write) {
    TextChapters chapters(shaper, book, write);
    AddFromStore(store, contents, 0, chapters, placeholders);
    chapters.End();
  });
}

BookFollower::BookFollower(ChapterStore& store, std::mutex& storeLock, BookContents expected,
                           std::unordered_set<std::string> ready,
                           std::unordered_set<std::string> unsettled,
                           const CleanupRules& cleanup, const BookRequest& book)
    : store_(store), storeLock_(storeLock), expected_(std::move(expected)),
      ready_(std::move(ready)), unsettled_(std::move(unsettled)), cleanup_(cleanup),
      book_(book) {
  thread_ = std::thread([this] { Run(); });
}

BookFollower::~BookFollower() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pausing_ = true;
    decided_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BookFollower::Committed(const std::vector<std::string>& addresses) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& address : addresses) {
      if (unsettled_.count(address) == 0) committed_.insert(address);
    }
  }
  wake_.notify_one();
}

bool BookFollower::ReadyLocked(const std::string& address) const {
  return ready_.count(address) != 0 || committed_.count(address) != 0;
}

void BookFollower::Pause() {
  std::unique_lock<std::mutex> lock(mutex_);
  pausing_ = true;
  wake_.notify_all();
  resting_.wait(lock, [&] { return rests_; });
}

size_t BookFollower::followed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

template <typename Chapters>
void BookFollower::Follow(Chapters& chapters) {
  std::vector<StoredChapter> read;
  for (;;) {
    size_t ready = 0;  // chapters from written_ on that may be read
    {
      std::unique_lock<std::mutex> lock(mutex_);
      const auto count = [&] {
        ready = 0;
        while (written_ + ready < expected_.addresses.size() && ready < kReadChapters &&
               ReadyLocked(expected_.addresses[written_ + ready])) {
          ++ready;
        }
        return ready;
      };
      wake_.wait(lock, [&] { return pausing_ || count() > 0; });
      if (pausing_) return;
    }
    // Only this thread moves written_ on. Commits follow each other closely
    // on a fast site, so a chapter a hold would give the book one chapter
    // a commit; a few at once keep up, and a commit waits for one short
    // read at most.
    read.clear();
    {
      const std::vector<std::string> next(
          expected_.addresses.begin() + static_cast<long>(written_),
          expected_.addresses.begin() + static_cast<long>(written_ + ready));
      size_t bytes = 0;
      std::lock_guard<std::mutex> reading(storeLock_);
      store_.ForEach(next, [&](const StoredChapter& chapter) {
        // In order up to the first one missing, which should never be.
        if (bytes >= kReadBytes || read.size() == next.size() ||
            chapter.address != next[read.size()]) {
          bytes = kReadBytes;
          return;
        }
        read.push_back(chapter);
        bytes += chapter.title.size() + chapter.body.size();
      });
    }
    if (read.empty()) {
      std::lock_guard<std::mutex> lock(mutex_);
      failed_ = true;
      return;
    }
    for (const StoredChapter& stored : read) {
      chapters.Add(expected_, stored, written_, &placeholders_);
      std::lock_guard<std::mutex> lock(mutex_);
      ++written_;
    }
  }
}

template <typename Chapters>
bool BookFollower::Rest(Chapters& chapters) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    rests_ = true;
    resting_.notify_all();
    wake_.wait(lock, [&] { return decided_; });
    if (final_ == nullptr) return false;
  }
  AddFromStore(store_, *final_, written_, chapters, &placeholders_);
  return true;
}

void BookFollower::Run() {
  try {
    const ChapterShaper shaper(cleanup_, book_.convert);
    if (book_.format == BookFormat::kEpub) {
      EpubChapters chapters(expected_, shaper, book_);
      Follow(chapters);
      if (!Rest(chapters)) throw Dropped();
      chapters.SetCover(final_->cover, &remarks_);
      chapters.End();
    } else {
      WriteTextBook(book_.path, BookTarget::kFile, [&](const WriteBytes& write) {
        TextChapters chapters(shaper, book_, write);
        Follow(chapters);
        if (!Rest(chapters)) throw Dropped();
        chapters.End();
      });
    }
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  } catch (const Dropped&) {
  } catch (...) {
    // Whatever went wrong, the book is written again from the store, which
    // tells the failure if there is one.
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  rests_ = true;
  resting_.notify_all();
}

bool BookFollower::Finish(const BookContents& contents,
                          std::vector<PlaceholderChapter>* placeholders,
                          std::vector<UpdateRemark>* remarks) {
  Pause();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bool same = !failed_ && contents.title == expected_.title &&
                contents.author == expected_.author &&
                contents.description == expected_.description &&
                contents.listAddress == expected_.listAddress &&
                contents.volumes == expected_.volumes &&
                contents.addresses.size() >= written_;
    for (size_t i = 0; same && i < written_; ++i) {
      same = contents.addresses[i] == expected_.addresses[i] &&
             contents.places[i] == expected_.places[i] &&
             contents.volumeOf[i] == expected_.volumeOf[i];
    }
    if (same) final_ = &contents;
    decided_ = true;
  }
  wake_.notify_all();
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!done_) return false;
  placeholders->insert(placeholders->end(), placeholders_.begin(), placeholders_.end());
  remarks->insert(remarks->end(), remarks_.begin(), remarks_.end());
  return true;
}

}  // namespace pagewick
