#include "book/epub_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <utility>

#include "base/fnv1a.h"
#include "base/utf8.h"
#include "book/entry_compressor.h"
#include "wrap/zip_archive.h"

namespace pagewick {

namespace {

// "未命名", "封面" and the pieces of "第N章" and "第N卷", UTF-8.
constexpr char kUntitled[] = "\xE6\x9C\xAA\xE5\x91\xBD\xE5\x90\x8D";
constexpr char kCover[] = "\xE5\xB0\x81\xE9\x9D\xA2";
constexpr char kNumberBefore[] = "\xE7\xAC\xAC";
constexpr char kChapterAfter[] = "\xE7\xAB\xA0";
constexpr char kVolumeAfter[] = "\xE5\x8D\xB7";

// Making and compressing a page at level 9 takes about three times as long
// as reading its chapter from the store: three workers keep up with the
// writer, fewer where the machine has fewer cores to spare. The bounds keep
// a few chapters in flight, not the book.
size_t CompressingThreads() {
  const size_t cores = std::thread::hardware_concurrency();
  return cores > 1 ? std::min<size_t>(3, cores - 1) : 1;
}
constexpr size_t kMaxWaitingEntries = 16;
constexpr size_t kMaxWaitingBytes = 8u << 20;

// The path named here must stay the one under which Finish adds the package document, or a reading
// system cannot find the book.
constexpr char kContainer[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"OEBPS/content.opf\" "
    "media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n";

// Paragraphs come without indent characters; the indent is the reading
// system's to draw.
constexpr char kStyleSheet[] =
    "h1 { text-align: center; margin: 1em 0; }\n"
    "p { text-indent: 2em; margin: 0.4em 0; }\n"
    "section.volume h1 { margin-top: 30%; }\n"
    "div.cover { text-align: center; }\n"
    "div.cover img { max-width: 100%; max-height: 100%; }\n";

// 'c' and 7 give "c00007.xhtml". A number above 99999 just makes the name longer, and even the
// largest 64-bit number fits the buffer.
std::string DocumentName(char kind, size_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "%c%05zu.xhtml", kind, number);
  return name;
}

// Both arguments go into the markup as they are, so they must be escaped already. The style sheet
// link is relative, so the page has to lie beside style.css in OEBPS.
std::string XhtmlStart(const std::string& language, const std::string& title) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE html>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"" +
         language + "\" lang=\"" + language + "\">\n<head>\n<title>" + title +
         "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n</head>\n";
}

// True when the escaped text shows something: not only blanks, breaks and
// full-width spaces.
bool HasVisibleText(const std::string& text) {
  // Anything not listed here counts as visible, a no-break space included.
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
    } else if (text.compare(i, 3, "\xE3\x80\x80") == 0) {
      i += 3;
    } else {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string XmlText(std::string_view utf8) {
  std::string out;
  // The extra eighth is only a guess at the room for escapes; the string grows when it is too
  // small.
  out.reserve(utf8.size() + utf8.size() / 8);
  size_t i = 0;
  while (i < utf8.size()) {
    const char c = utf8[i];
    switch (c) {
      case '&': out += "&amp;"; ++i; continue;
      case '<': out += "&lt;"; ++i; continue;
      case '>': out += "&gt;"; ++i; continue;
      // Quotes are escaped so that the result also fits a double-quoted attribute such as
      // xml:lang. Apostrophes stay, so it does not suit a single-quoted one.
      case '"': out += "&quot;"; ++i; continue;
      default: break;
    }
    char32_t code = 0;
    const size_t length = DecodeUtf8(utf8, i, &code);
    // One bad byte gives one U+FFFD and decoding starts again at the next byte, so a valid
    // character right after it is kept.
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    // XML 1.0 allows no C0 control but tab, LF and CR, nor U+FFFE and
    // U+FFFF; DEL and the C1 controls it discourages, and reading systems
    // show them as boxes at best.
    const bool dropped = (code < 0x20 && code != '\t' && code != '\n' && code != '\r') ||
                         (code >= 0x7F && code <= 0x9F) || code == 0xFFFE || code == 0xFFFF;
    if (!dropped) out.append(utf8, i, length);
    // Dropped characters are stepped over as well; otherwise the loop would never end.
    i += length;
  }
  return out;
}

std::string EpubIdentifierFor(std::string_view listAddress) {
  const uint64_t high = Fnv1a(listAddress);
  uint64_t low = Fnv1a(listAddress, 0x84222325cbf29ce4ULL);
  // Version 5 (name-based) and the RFC 4122 variant, so the text is a
  // well-formed UUID.
  const uint64_t versioned = (high & ~0xF000ULL) | 0x5000ULL;
  low = (low & ~(0xC0ULL << 56)) | (0x80ULL << 56);
  char text[64];
  std::snprintf(text, sizeof text, "urn:uuid:%08llx-%04llx-%04llx-%04llx-%012llx",
                static_cast<unsigned long long>(versioned >> 32),
                static_cast<unsigned long long>((versioned >> 16) & 0xFFFF),
                static_cast<unsigned long long>(versioned & 0xFFFF),
                static_cast<unsigned long long>(low >> 48),
                static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
  return text;
}

EpubWriter::EpubWriter(const std::string& path, EpubMetadata metadata)
    : zip_(std::make_unique<ZipWriter>(path, metadata.modified)),
      compressor_(std::make_unique<EntryCompressor>(*zip_, CompressingThreads(),
                                                    kMaxWaitingEntries, kMaxWaitingBytes)),
      metadata_(std::move(metadata)) {
  title_ = XmlText(metadata_.title);
  if (!HasVisibleText(title_)) title_ = kUntitled;
  metadata_.language = XmlText(metadata_.language);
  metadata_.identifier = XmlText(metadata_.identifier);
  metadata_.author = XmlText(metadata_.author);
  metadata_.description = XmlText(metadata_.description);
  // The first entry, uncompressed and with no extra field, so that a
  // reader finds the type at a fixed offset of the file.
  zip_->Add("mimetype", "application/epub+zip", /*stored=*/true);
  AddCompressed("META-INF/container.xml", kContainer);
}

// Defined here, where ZipWriter is a complete type, as unique_ptr needs in order to delete it.
EpubWriter::~EpubWriter() = default;

void EpubWriter::AddCompressed(std::string name, std::string bytes) {
  // Once the book is written only the archive tells why nothing more goes in.
  if (!compressor_) return zip_->Add(name, bytes);
  compressor_->Add(std::move(name), std::move(bytes));
}

void EpubWriter::AddDocument(Document document, size_t size,
                             std::function<void(std::string*)> appendBody) {
  // Escaping a chapter's text costs about as much as reading it from the
  // store: the page is made on the worker that compresses it.
  auto page = [start = XhtmlStart(metadata_.language, document.heading),
               appendBody = std::move(appendBody)] {
    std::string page = start + "<body>\n";
    appendBody(&page);
    page += "</body>\n</html>\n";
    return page;
  };
  const std::string name = "OEBPS/" + document.name;
  if (compressor_) {
    compressor_->Add(name, size + 512, std::move(page));
  } else {
    zip_->Add(name, page());
  }
  documents_.push_back(std::move(document));
}

void EpubWriter::AddVolume(std::string_view name) {
  const size_t number = volumes_ + 1;
  Document document{DocumentName('v', number), XmlText(name), true};
  if (!HasVisibleText(document.heading)) {
    document.heading = kNumberBefore + std::to_string(number) + kVolumeAfter;
  }
  const size_t size = document.heading.size();
  AddDocument(document, size, [heading = document.heading](std::string* page) {
    *page += "<section class=\"volume\" epub:type=\"part\">\n<h1>" + heading +
             "</h1>\n</section>\n";
  });
  volumes_ = number;
}

void EpubWriter::AddChapter(std::string_view title, const std::vector<std::string>& paragraphs) {
  const size_t number = chapters_ + 1;
  Document document{DocumentName('c', number), XmlText(title), false};
  if (!HasVisibleText(document.heading)) {
    document.heading = kNumberBefore + std::to_string(number) + kChapterAfter;
  }
  size_t size = document.heading.size();
  for (const std::string& paragraph : paragraphs) size += paragraph.size() + 8;
  AddDocument(document, size,
              [heading = document.heading, paragraphs](std::string* page) {
                *page += "<section epub:type=\"chapter\">\n<h1>" + heading + "</h1>\n";
                for (const std::string& paragraph : paragraphs) {
                  if (paragraph.empty()) continue;
                  *page += "<p>" + XmlText(paragraph) + "</p>\n";
                }
                *page += "</section>\n";
              });
  chapters_ = number;
}

void EpubWriter::SetCover(std::string cover) { metadata_.cover = std::move(cover); }

void EpubWriter::Finish() {
  if (documents_.empty()) AddChapter(metadata_.title, {});

  AddCompressed("OEBPS/style.css", kStyleSheet);
  const ImageType coverType = ImageTypeOf(metadata_.cover);
  const bool cover = coverType != ImageType::kUnknown;
  const std::string coverImage = std::string("cover.") + FileExtensionOf(coverType);
  if (cover) {
    // Compressing an image gains nothing. The entries before it go first.
    if (compressor_) compressor_->Drain();
    zip_->Add("OEBPS/" + coverImage, std::move(metadata_.cover), /*stored=*/true);
    AddCompressed("OEBPS/cover.xhtml",
                  XhtmlStart(metadata_.language, kCover) +
                      "<body>\n<div class=\"cover\"><img src=\"" + coverImage + "\" alt=\"" +
                      kCover + "\"/></div>\n</body>\n</html>\n");
  }

  // Chapters nest under the volume before them: each volume's list stays
  // open until the next volume or the end.
  std::string nav = XhtmlStart(metadata_.language, title_);
  nav += "<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>" + title_ + "</h1>\n<ol>\n";
  bool inVolume = false;    // a volume's <li> is open
  bool volumeList = false;  // and its <ol> too
  for (const Document& document : documents_) {
    const std::string item = "<li><a href=\"" + document.name + "\">" + document.heading + "</a>";
    if (document.volume) {
      if (volumeList) nav += "</ol>\n";
      if (inVolume) nav += "</li>\n";
      nav += item + "\n";
      inVolume = true;
      volumeList = false;
      continue;
    }
    if (inVolume && !volumeList) {
      nav += "<ol>\n";
      volumeList = true;
    }
    nav += item + "</li>\n";
  }
  if (volumeList) nav += "</ol>\n";
  if (inVolume) nav += "</li>\n";
  nav += "</ol>\n</nav>\n</body>\n</html>\n";
  AddCompressed("OEBPS/nav.xhtml", std::move(nav));

  char modified[32];
  std::tm utc{};
  gmtime_r(&metadata_.modified, &utc);
  std::strftime(modified, sizeof modified, "%Y-%m-%dT%H:%M:%SZ", &utc);
  std::string package =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
      "unique-identifier=\"book-id\" xml:lang=\"" + metadata_.language + "\">\n"
      "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "<dc:identifier id=\"book-id\">" + metadata_.identifier + "</dc:identifier>\n"
      "<dc:title>" + title_ + "</dc:title>\n"
      "<dc:language>" + metadata_.language + "</dc:language>\n";
  if (HasVisibleText(metadata_.author)) {
    package += "<dc:creator>" + metadata_.author + "</dc:creator>\n";
  }
  if (HasVisibleText(metadata_.description)) {
    package += "<dc:description>" + metadata_.description + "</dc:description>\n";
  }
  package += std::string("<meta property=\"dcterms:modified\">") + modified + "</meta>\n";
  // The EPUB 2 form of the cover, for reading systems that know only it.
  if (cover) package += "<meta name=\"cover\" content=\"cover-image\"/>\n";
  package +=
      "</metadata>\n<manifest>\n"
      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
      "properties=\"nav\"/>\n"
      "<item id=\"style\" href=\"style.css\" media-type=\"text/css\"/>\n";
  if (cover) {
    package += std::string("<item id=\"cover-image\" href=\"") + coverImage +
               "\" media-type=\"" + MediaTypeOf(coverType) +
               "\" properties=\"cover-image\"/>\n"
               "<item id=\"cover\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>\n";
  }
  for (const Document& document : documents_) {
    const std::string id = document.name.substr(0, document.name.size() - 6);
    package += "<item id=\"" + id + "\" href=\"" + document.name +
               "\" media-type=\"application/xhtml+xml\"/>\n";
  }
  package += "</manifest>\n<spine>\n";
  if (cover) package += "<itemref idref=\"cover\"/>\n";
  for (const Document& document : documents_) {
    package += "<itemref idref=\"" + document.name.substr(0, document.name.size() - 6) + "\"/>\n";
  }
  package += "</spine>\n</package>\n";
  AddCompressed("OEBPS/content.opf", std::move(package));
  if (compressor_) compressor_->Drain();
  zip_->Close();
  compressor_.reset();
}

}  // namespace pagewick
