/*
 * Escapes a text into one line and back, reading each backslash together with the character after
 * it.
 */
#include "base/one_line.h"

namespace pagewick {

std::string OneLine(std::string_view value) {
  std::string line;
  for (const char c : value) {
    if (c == '\\') {
      // Doubled, or a backslash before an "n" in the value would come back as a line feed.
      line += "\\\\";
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  return line;
}

std::string FromOneLine(std::string_view line) {
  std::string value;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      value += line[i];
      continue;
    }
    const char c = line[++i];
    value += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return value;
}

}  // namespace pagewick
