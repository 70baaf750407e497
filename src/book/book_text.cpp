/*
 * Names the book formats and turns a finished text into the bytes of its file, with the GBK and
 * UTF-8 paths parting in TextFileBytes.
 */
#include "book/book_text.h"

#include "base/lossless_gbk.h"

namespace pagewick {

const char* BookFormatName(BookFormat format) {
  switch (format) {
    case BookFormat::kTxtUtf8: return "txt-utf8";
    case BookFormat::kEpub: return "epub";
    // kTxt shares the return after the switch, which also catches a value outside the enumerators.
    case BookFormat::kTxt: break;
  }
  return "txt";
}

const char* BookFileEnding(BookFormat format) {
  switch (format) {
    case BookFormat::kTxtUtf8: return ".utf8.txt";
    case BookFormat::kEpub: return ".epub";
    case BookFormat::kTxt: break;
  }
  return ".txt";
}

std::string TextFileBytes(std::string text, BookFormat format) {
  if (format == BookFormat::kTxtUtf8) return WithLfLineEnds(LosslessGbkToUtf8(text));
  // Returning the parameter moves it, so the usual text is not copied.
  if (!HasLosslessCode(text)) return text;
  return LosslessGbkToGbk(text);
}

std::string WithLfLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Pairs are taken from the left: LF CR LF is one pair and a lone LF, so it gives two line ends,
  // and LF LF also gives two.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r') {
      out += c;
      continue;
    }
    out += '\n';
    // The other half of a two-byte line end belongs to this one.
    if (i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r') && text[i + 1] != c) ++i;
  }
  return out;
}

}  // namespace pagewick
