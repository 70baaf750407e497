// Texts of a few bytes mixed at random for the byte-rule tests: lead bytes,
// digits and their neighbours in every order, the same on every run.
#ifndef PAGEWICK_TESTS_SUPPORT_MIXED_BYTES_H_
#define PAGEWICK_TESTS_SUPPORT_MIXED_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace pagewick {

// `size` bytes drawn from `alphabet` (a byte listed twice comes twice as
// often) by a linear congruential generator that *seed carries on.
template <size_t N>
std::string MixedBytes(const unsigned char (&alphabet)[N], size_t size, uint32_t* seed) {
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    *seed = *seed * 1103515245u + 12345u;
    text += static_cast<char>(alphabet[(*seed >> 16) % N]);
  }
  return text;
}

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_MIXED_BYTES_H_
