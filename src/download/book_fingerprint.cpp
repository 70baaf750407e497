/*
 * Flattens what a book is made of into one text, hashes it, and keeps the result and the chapter
 * list as two settings per book path in the chapter store. BookUnchanged compares a fresh
 * fingerprint with the one RememberBook saved, while LastBookChapters reads back the list that
 * RememberBookChapters wrote. Chapter text is not part of the fingerprint, so the caller must also
 * pass the addresses stored by the current update.
 */
#include "download/book_fingerprint.h"

#include <cstddef>
#include <cstdint>

#include "base/fnv1a.h"

namespace pagewick {

namespace {

std::string SettingKey(const BookRequest& book) { return "book " + book.path; }
std::string ChaptersKey(const BookRequest& book) { return "book chapters " + book.path; }

}  // namespace

std::string BookFingerprint(const BookRequest& book, std::string_view shapingRules,
                            const BookRules& rules, const BookContents& contents,
                            std::string_view coverAddress) {
  std::string text = std::string(BookFormatName(book.format)) + "\n" +
                     (book.layout == TextLayout::kBook ? "book" : "window") + "\n" +
                     book.convert + "\n" + std::string(shapingRules) + BookRulesText(rules) +
                     contents.title + "\n" + contents.author + "\n" + contents.description +
                     "\n" + std::string(coverAddress) + "\n";
  // Order counts, so two swapped chapters change the fingerprint. A chapter outside any volume
  // adds its address, a tab and -1.
  for (size_t i = 0; i < contents.addresses.size(); ++i) {
    text += contents.addresses[i] + "\t" + std::to_string(contents.volumeOf[i]) + "\n";
  }
  // The indexes above stay the same when a volume is renamed; only the names show it.
  for (const std::string& volume : contents.volumes) text += volume + "\n";
  // A hash and the length keep the store's setting small.
  return std::to_string(Fnv1a(text)) + " " + std::to_string(text.size());
}

bool BookUnchanged(ChapterStore& store, const BookRequest& book, std::string_view fingerprint,
                   const BookContents& contents, const std::unordered_set<std::string>& storedNow,
                   const FileSystem& files) {
  if (!book.onlyWhenChanged || store.Setting(SettingKey(book)) != fingerprint ||
      !files.Exists(book.path)) {
    return false;
  }
  // A chapter fetched again keeps its address, so its new text can only be noticed here.
  for (const std::string& address : contents.addresses) {
    if (storedNow.count(address) != 0) return false;
  }
  return true;
}

void RememberBook(ChapterStore& store, const BookRequest& book, std::string_view fingerprint) {
  store.SetSetting(SettingKey(book), fingerprint);
}

void RememberBookChapters(ChapterStore& store, const BookRequest& book,
                          const std::vector<std::string>& addresses) {
  // Addresses are made from a page's link, which never holds a line break
  // once it has been a request line.
  std::string text;
  for (const std::string& address : addresses) text += address + "\n";
  store.SetSetting(ChaptersKey(book), text);
}

std::vector<std::string> LastBookChapters(ChapterStore& store, const BookRequest& book) {
  const std::string text = store.Setting(ChaptersKey(book));
  std::vector<std::string> addresses;
  // Takes only pieces closed by a line break: "a\nb\n" gives a and b, and an empty setting gives
  // no addresses.
  for (size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    addresses.push_back(text.substr(from, end - from));
  }
  return addresses;
}

}  // namespace pagewick
