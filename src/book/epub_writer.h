// The novel as an EPUB 3 book: one XHTML document per chapter and per
// volume, contents that nest chapters under their volumes, the novel's
// title, language, identifier, author, description and cover.
//
// Texts come in as UTF-8 and go out as UTF-8 XML: every text is escaped,
// so markup in it stays text, and characters that XML does not allow are
// removed (see XmlText). Paragraphs carry no indent: the style sheet
// indents them. The file is a ZIP archive whose first entry, stored
// uncompressed, is "mimetype".
#ifndef PAGEWICK_BOOK_EPUB_WRITER_H_
#define PAGEWICK_BOOK_EPUB_WRITER_H_

#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "book/image_type.h"

namespace pagewick {

class EntryCompressor;
class ZipWriter;

// UTF-8 text as escaped UTF-8 for XML content and attribute values: "&",
// "<", ">" and '"' become entities; C0 controls other than tab, LF and CR,
// DEL, the C1 controls, U+FFFE, U+FFFF and zero bytes are removed; a byte
// that starts no well-formed UTF-8 sequence becomes U+FFFD. Never fails.
std::string XmlText(std::string_view utf8);

// A stable identifier for the book of a list address: "urn:uuid:" and a
// UUID derived from a hash of the address, so a book written again for the
// same novel keeps its identity in reading systems.
std::string EpubIdentifierFor(std::string_view listAddress);

struct EpubMetadata {
  std::string title;          // UTF-8; no visible text gives "未命名"
  std::string language = "zh";
  std::string identifier;     // e.g. EpubIdentifierFor(list address)
  std::time_t modified = 0;   // the book's modification time (UTC)
  std::string author;         // UTF-8; dc:creator unless empty
  std::string description;    // UTF-8; dc:description unless empty
  // The cover image's bytes: a JPEG, PNG or GIF (ImageTypeOf) becomes the
  // cover image and a cover page before the first document; anything else,
  // and an empty string, gives no cover.
  std::string cover;
};

// Writes a book document by document. Each document is made and
// compressed on a worker thread (at most three) while the next ones are
// added (EntryCompressor), and waits for Finish() compressed in a scratch
// file beside the book (ZipWriter), so memory stays the same whatever the
// book's size and Finish() only copies.
class EpubWriter {
 public:
  // Starts the book that Finish() writes to `path` (file-system bytes).
  // Throws Failure("Cannot write <path in GBK>: <reason>").
  EpubWriter(const std::string& path, EpubMetadata metadata);
  // A book never finished leaves the file at `path` as it was.
  ~EpubWriter();
  EpubWriter(const EpubWriter&) = delete;
  EpubWriter& operator=(const EpubWriter&) = delete;

  // Starts a volume: a title page holding its name ("第N卷" when the name
  // holds no visible text, N counting volumes from 1); the chapters added
  // after it are listed under it in the contents, up to the next volume.
  // Chapters added before the first volume belong to none.
  void AddVolume(std::string_view name);

  // Adds the next chapter: the heading is the title, or "第N章" (N its
  // number among the chapters, from 1) when the title holds no visible
  // text; one <p> per paragraph, empty ones left out.
  void AddChapter(std::string_view title, const std::vector<std::string>& paragraphs);

  // Gives the book `cover` (as EpubMetadata::cover) in place of the one it
  // was started with; it goes in at Finish().
  void SetCover(std::string cover);

  // Adds the style sheet, the cover, the contents and the package document
  // and writes the file, replacing an older one only once it is complete.
  // A book without chapters or volumes gets one page holding the title.
  // Throws Failure as above; AddVolume(), AddChapter() and Finish() after a
  // Finish() throw Failure too.
  void Finish();

 private:
  struct Document {
    std::string name;     // file name inside OEBPS/
    std::string heading;  // escaped UTF-8
    bool volume = false;
  };
  // Adds the page of `document`, its body appended by `appendBody` (about
  // `size` bytes) on a compressing worker.
  void AddDocument(Document document, size_t size, std::function<void(std::string*)> appendBody);
  // Hands a deflated entry to the compressor, in order with the others.
  void AddCompressed(std::string name, std::string bytes);

  std::unique_ptr<ZipWriter> zip_;
  std::unique_ptr<EntryCompressor> compressor_;  // writes to zip_
  EpubMetadata metadata_;
  std::string title_;  // escaped UTF-8
  std::vector<Document> documents_;
  size_t chapters_ = 0;
  size_t volumes_ = 0;
};

}  // namespace pagewick

#endif  // PAGEWICK_BOOK_EPUB_WRITER_H_
