// Byte rules of the GBK code page (code page 936).
#ifndef PAGEWICK_BASE_GBK_H_
#define PAGEWICK_BASE_GBK_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pagewick {

// True for the bytes that begin a double-byte GBK character: 0x81 to 0xFE.
constexpr bool IsGbkLeadByte(unsigned char byte) {
  return byte >= 0x81 && byte <= 0xFE;
}

// Where the run of lead bytes that ends just before b[at] begins, looking
// back no further than b[floor]: every byte of b[result, at) is a lead
// byte, and result is floor or b[result - 1] is none. A byte that is no
// lead byte ends a character and lead bytes after it pair up, so b[at]
// begins a character exactly when at - result is even (given that one
// begins at b[floor]).
//
// Chinese text is one long run (every trail byte of its characters lies in
// the lead range too), so eight bytes are looked at together.
inline size_t LeadRunStart(const unsigned char* b, size_t floor, size_t at) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHigh = kOnes * 0x80;
  const auto hasZeroByte = [](uint64_t w) { return ((w - kOnes) & ~w & kHigh) != 0; };
  size_t run = at;
  while (run - floor >= 8) {
    uint64_t word;
    std::memcpy(&word, b + run - 8, 8);
    // All eight from 0x81 to 0xFE: each has its high bit, none is 0x80 or 0xFF.
    if ((word & kHigh) != kHigh || hasZeroByte(word ^ kHigh) || hasZeroByte(~word)) break;
    run -= 8;
  }
  while (run > floor && IsGbkLeadByte(b[run - 1])) --run;
  return run;
}

}  // namespace pagewick

#endif  // PAGEWICK_BASE_GBK_H_
