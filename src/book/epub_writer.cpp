#include "book/epub_writer.h"

#include <cstdint>
#include <cstdio>

#include "base/text_codec.h"
#include "wrap/zip_archive.h"

namespace pagewick {

namespace {

// "未命名" and the pieces of "第N章", UTF-8.
constexpr char kUntitled[] = "\xE6\x9C\xAA\xE5\x91\xBD\xE5\x90\x8D";
constexpr char kChapterBefore[] = "\xE7\xAC\xAC";
constexpr char kChapterAfter[] = "\xE7\xAB\xA0";

constexpr char kContainer[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles>\n"
    "    <rootfile full-path=\"OEBPS/content.opf\" "
    "media-type=\"application/oebps-package+xml\"/>\n"
    "  </rootfiles>\n"
    "</container>\n";

std::string DocumentName(size_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "c%05zu.xhtml", number);
  return name;
}

std::string XhtmlStart(const std::string& language, const std::string& title) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE html>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
         "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"" +
         language + "\" lang=\"" + language + "\">\n<head>\n<title>" + title +
         "</title>\n</head>\n";
}

// True when the escaped text shows something: not only blanks and breaks.
bool HasVisibleText(const std::string& text) {
  return text.find_first_not_of(" \t\n\r") != std::string::npos;
}

uint64_t Fnv1a(std::string_view bytes, uint64_t hash) {
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace

std::vector<std::string> ChapterLines(std::string_view body) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < body.size()) {
    const char c = body[i];
    if (c != '\n' && c != '\r') {
      ++i;
      continue;
    }
    if (i > start) lines.emplace_back(body.substr(start, i - start));
    ++i;
    // The other of the pair belongs to the same break; the same byte again
    // is a second break.
    if (i < body.size() && (body[i] == '\n' || body[i] == '\r') && body[i] != c) ++i;
    start = i;
  }
  if (i > start) lines.emplace_back(body.substr(start, i - start));
  return lines;
}

std::string XmlText(std::string_view gbk) {
  const std::string utf8 = GbkToUtf8(gbk);
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 8);
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    switch (c) {
      case '&': out += "&amp;"; continue;
      case '<': out += "&lt;"; continue;
      case '>': out += "&gt;"; continue;
      case '"': out += "&quot;"; continue;
      default: break;
    }
    // XML 1.0 allows no C0 control but tab, LF and CR; DEL and the C1
    // controls (U+0080..U+009F, "\xC2\x80".."\xC2\x9F") it discourages, and
    // reading systems show them as boxes at best.
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F) continue;
    if (c == 0xC2 && i + 1 < utf8.size() &&
        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      ++i;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out;
}

std::string EpubIdentifierFor(std::string_view listAddress) {
  const uint64_t high = Fnv1a(listAddress, 0xcbf29ce484222325ULL);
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
      metadata_(std::move(metadata)) {
  title_ = XmlText(metadata_.title);
  if (!HasVisibleText(title_)) title_ = kUntitled;
  metadata_.language = XmlText(metadata_.language);
  metadata_.identifier = XmlText(metadata_.identifier);
  // The first entry, uncompressed and with no extra field, so that a
  // reader finds the type at a fixed offset of the file.
  zip_->Add("mimetype", "application/epub+zip", /*stored=*/true);
  zip_->Add("META-INF/container.xml", kContainer);
}

EpubWriter::~EpubWriter() = default;

void EpubWriter::AddChapter(std::string_view title, std::string_view body) {
  const size_t number = headings_.size() + 1;
  std::string heading = XmlText(title);
  if (!HasVisibleText(heading)) {
    heading = kChapterBefore + std::to_string(number) + kChapterAfter;
  }
  std::string page = XhtmlStart(metadata_.language, heading);
  page += "<body>\n<section>\n<h1>" + heading + "</h1>\n";
  for (const std::string& line : ChapterLines(body)) {
    page += "<p>" + XmlText(line) + "</p>\n";
  }
  page += "</section>\n</body>\n</html>\n";
  zip_->Add("OEBPS/" + DocumentName(number), std::move(page));
  headings_.push_back(std::move(heading));
}

void EpubWriter::Finish() {
  if (headings_.empty()) AddChapter(metadata_.title, "");

  std::string nav = XhtmlStart(metadata_.language, title_);
  nav += "<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>" + title_ + "</h1>\n<ol>\n";
  for (size_t i = 0; i < headings_.size(); ++i) {
    nav += "<li><a href=\"" + DocumentName(i + 1) + "\">" + headings_[i] + "</a></li>\n";
  }
  nav += "</ol>\n</nav>\n</body>\n</html>\n";
  zip_->Add("OEBPS/nav.xhtml", std::move(nav));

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
      "<dc:language>" + metadata_.language + "</dc:language>\n"
      "<meta property=\"dcterms:modified\">" + modified + "</meta>\n"
      "</metadata>\n<manifest>\n"
      "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
      "properties=\"nav\"/>\n";
  for (size_t i = 1; i <= headings_.size(); ++i) {
    package += "<item id=\"c" + std::to_string(i) + "\" href=\"" + DocumentName(i) +
               "\" media-type=\"application/xhtml+xml\"/>\n";
  }
  package += "</manifest>\n<spine>\n";
  for (size_t i = 1; i <= headings_.size(); ++i) {
    package += "<itemref idref=\"c" + std::to_string(i) + "\"/>\n";
  }
  package += "</spine>\n</package>\n";
  zip_->Add("OEBPS/content.opf", std::move(package));
  zip_->Close();
}

}  // namespace pagewick
