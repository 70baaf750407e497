// The request target rule for the bytes of an address, written out plainly
// for the fuzz target to compare the address parser against: control bytes,
// the blank and DEL as "%XX" (upper-case hex), every other byte raw.
#ifndef PAGEWICK_TESTS_SUPPORT_REFERENCE_ADDRESS_H_
#define PAGEWICK_TESTS_SUPPORT_REFERENCE_ADDRESS_H_

#include <string>
#include <string_view>

namespace pagewick {
namespace reference {

inline std::string PercentEncoded(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (b <= 0x20 || b == 0x7F) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

}  // namespace reference
}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_REFERENCE_ADDRESS_H_
