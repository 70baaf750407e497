/*
 * Measures, cuts and pads UTF-8 text by terminal columns, and prints formatted lines with their
 * text made visible. Measuring and cutting step through the text with the same decoder and width
 * test, so a text cut by FitWidth also measures within the limit.
 */
#include "cli/terminal_text.h"

#include <cstdarg>

#include "base/utf8.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace pagewick {

namespace {

// One character of `text` at `at`: its code point (-1 for a stray byte)
// and its length.
long CodePointAt(std::string_view text, size_t at, size_t* length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // 0 marks a byte that cannot start a character: a continuation byte, or 0xF8 and above.
  size_t size = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                              : (lead >> 3) == 0x1E ? 4 : 0;
  // A broken or cut-off character uses up one byte only, so the loops below move on and judge the
  // next byte afresh.
  if (size == 0 || at + size > text.size()) {
    *length = 1;
    return -1;
  }
  // The mask keeps the lead byte's payload bits. For E7 AB A0, 0x7F >> 3 is 0x0F and leaves 7; the
  // next two bytes make it 0x1EB, then 0x7AE0.
  long code = size == 1 ? lead : lead & (0x7F >> size);
  for (size_t k = 1; k < size; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) {
      *length = 1;
      return -1;
    }
    code = (code << 6) | (next & 0x3F);
  }
  *length = size;
  return code;
}

// The wide ranges of East Asian Width that novels use: Hangul Jamo, CJK
// radicals to Yi, Hangul syllables, compatibility ideographs, vertical and
// full-width forms, and the supplementary ideographs.
bool IsWide(long code) {
  // The -1 of a stray byte is in none of the ranges and so counts one column. 0x1F300 to 0x1FAFF
  // are pictographs such as emoji.
  return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
         (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
         (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
         (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1FAFF) ||
         (code >= 0x20000 && code <= 0x3FFFD);
}

}  // namespace

size_t DisplayWidth(std::string_view utf8) {
  size_t width = 0;
  for (size_t at = 0, length = 0; at < utf8.size(); at += length) {
    width += IsWide(CodePointAt(utf8, at, &length)) ? 2 : 1;
  }
  return width;
}

std::string FitWidth(std::string_view utf8, size_t columns) {
  size_t width = 0;
  for (size_t at = 0, length = 0; at < utf8.size(); at += length) {
    const size_t next = IsWide(CodePointAt(utf8, at, &length)) ? 2 : 1;
    // The result can be a column short: "第1章" cut to 4 columns gives "第1", which takes 3, as the
    // last character needs 2.
    if (width + next > columns) return std::string(utf8.substr(0, at));
    width += next;
  }
  return std::string(utf8);
}

std::string PadTo(std::string_view utf8, size_t columns) {
  std::string text(utf8);
  // A text already wider than `columns` comes back uncut.
  for (size_t width = DisplayWidth(utf8); width < columns; ++width) text += ' ';
  return text;
}

size_t TerminalColumns(std::FILE* stream) {
  winsize size{};
  // A terminal may answer with 0 columns, which counts as not knowing.
  if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void PrintLine(std::FILE* out, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  // The measuring pass uses up `args`, so the second pass needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string line(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(line.data(), line.size() + 1, format, again);
  va_end(again);
  const bool ends = !line.empty() && line.back() == '\n';
  // The line's own newline is set aside so that VisibleText does not treat it as part of the text.
  if (ends) line.pop_back();
  std::string shown = VisibleText(line);
  if (ends) shown += '\n';
  std::fputs(shown.c_str(), out);
}

}  // namespace pagewick
