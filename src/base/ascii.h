// ASCII helpers for protocol text (schemes, header names).
#ifndef PAGEWICK_BASE_ASCII_H_
#define PAGEWICK_BASE_ASCII_H_

#include <string_view>

namespace pagewick {

// True when `a` and `b` are equal with ASCII letters compared without regard
// to case; every other byte must match exactly.
inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

}  // namespace pagewick

#endif  // PAGEWICK_BASE_ASCII_H_
