#include "book/book_text.h"

#include <utility>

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

namespace {

// Appends `text` to *out with LF line ends. *open is the LF or CR that
// ended what came before, when the other of the two would still belong to
// it, else 0; it is updated for what comes after.
void AppendWithLfLineEnds(std::string_view text, char* open, std::string* out) {
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    if (end > i) {
      out->append(text, i, end - i);
      *open = 0;
      i = end;
      continue;
    }
    const char c = text[i++];
    if (*open != 0 && c != *open) {
      *open = 0;  // the other half of a two-byte line end
      continue;
    }
    *out += '\n';
    *open = c;
  }
}

}  // namespace

std::string WithLfLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char open = 0;
  AppendWithLfLineEnds(text, &open, &out);
  return out;
}

TextBookBytes::TextBookBytes(Form form, WriteBytes write)
    : form_(form), write_(std::move(write)) {}

void TextBookBytes::Add(std::string_view piece) {
  if (piece.empty()) return;
  switch (form_) {
    case Form::kGbk:
      if (!HasLosslessCode(piece)) return write_(piece);
      bytes_ = LosslessGbkToGbk(piece);
      break;
    case Form::kUtf8Lf: {
      const std::string utf8 = LosslessGbkToUtf8(piece);
      bytes_.clear();
      AppendWithLfLineEnds(utf8, &openLineEnd_, &bytes_);
      break;
    }
    case Form::kUtf8:
      bytes_ = LosslessGbkToUtf8(piece);
      break;
  }
  write_(bytes_);
}

}  // namespace pagewick
