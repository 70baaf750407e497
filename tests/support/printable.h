// The one byte printer of the tests and the fuzz targets: printable ASCII as
// it is, every other byte (GBK, control bytes) and the backslash and double
// quote as \xNN, so a printed string pastes into a C++ string literal.
#ifndef PAGEWICK_TESTS_SUPPORT_PRINTABLE_H_
#define PAGEWICK_TESTS_SUPPORT_PRINTABLE_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace pagewick {

inline std::string Hex(std::string_view bytes) {
  std::string out;
  char hex[8];
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// The name the fuzz targets know it by.
inline std::string Escaped(std::string_view bytes) { return Hex(bytes); }

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_PRINTABLE_H_
