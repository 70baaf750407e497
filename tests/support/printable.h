// Byte strings in failure messages: printable ASCII as it is, every other
// byte (GBK, control bytes) as \xNN.
#ifndef PAGEWICK_TESTS_SUPPORT_PRINTABLE_H_
#define PAGEWICK_TESTS_SUPPORT_PRINTABLE_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace pagewick {

inline std::string Hex(std::string_view s) {
  std::string out;
  char buffer[8];
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    }
  }
  return out;
}

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_PRINTABLE_H_
