// The novel as an EPUB 3 book: one XHTML document per chapter, a table of
// contents, the novel's title, language and identifier.
//
// Texts come in as the chapters' GBK bytes and go out as UTF-8 XML: every
// text is escaped, and characters that XML does not allow are removed
// (see XmlText). The file is a ZIP archive whose first entry, stored
// uncompressed, is "mimetype".
#ifndef PAGEWICK_BOOK_EPUB_WRITER_H_
#define PAGEWICK_BOOK_EPUB_WRITER_H_

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pagewick {

class ZipWriter;

// The lines of a chapter body: split at LF CR, CR LF, LF and CR (each a
// single break), empty lines dropped. Bytes are kept as they are.
std::vector<std::string> ChapterLines(std::string_view body);

// GBK text as escaped UTF-8 for XML content and attribute values: "&", "<",
// ">" and '"' become entities; C0 controls other than tab, LF and CR, DEL,
// the C1 controls and zero bytes are removed; a byte that starts no GBK
// character becomes U+FFFD. Never fails.
std::string XmlText(std::string_view gbk);

// A stable identifier for the book of a list address: "urn:uuid:" and a
// UUID derived from a hash of the address, so a book written again for the
// same novel keeps its identity in reading systems.
std::string EpubIdentifierFor(std::string_view listAddress);

struct EpubMetadata {
  std::string title;          // GBK; an empty title gives "未命名"
  std::string language = "zh";
  std::string identifier;     // e.g. EpubIdentifierFor(list address)
  std::time_t modified = 0;   // the book's modification time (UTC)
};

// Writes a book chapter by chapter. The chapters are kept in memory until
// Finish() writes the file.
class EpubWriter {
 public:
  // Starts the book that Finish() writes to `path` (file-system bytes).
  // Throws Failure("Cannot write <path in GBK>: <reason>").
  EpubWriter(const std::string& path, EpubMetadata metadata);
  // A book never finished leaves the file at `path` as it was.
  ~EpubWriter();
  EpubWriter(const EpubWriter&) = delete;
  EpubWriter& operator=(const EpubWriter&) = delete;

  // Adds the next chapter (GBK title and cleaned body). The heading is the
  // title, or "第N章" (N its number, from 1) when the title holds no visible
  // text; the paragraphs are ChapterLines(body).
  void AddChapter(std::string_view title, std::string_view body);

  // Adds the table of contents and the package document and writes the
  // file, replacing an older one only once it is complete. A book without
  // chapters gets one page holding the title. Throws Failure as above;
  // AddChapter() and Finish() after a Finish() throw Failure too.
  void Finish();

 private:
  std::unique_ptr<ZipWriter> zip_;
  EpubMetadata metadata_;
  std::string title_;                   // escaped UTF-8
  std::vector<std::string> headings_;   // escaped UTF-8, one per chapter
};

}  // namespace pagewick

#endif  // PAGEWICK_BOOK_EPUB_WRITER_H_
