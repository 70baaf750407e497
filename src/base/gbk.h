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
// the lead range too), so sixteen bytes are looked at together, in the
// compiler's vector types (SSE2 or NEON, or plain code where there is
// neither), and the last byte that is none is found in them at once; the
// bytes before b[floor] count as none there.
inline size_t LeadRunStart(const unsigned char* b, size_t floor, size_t at) {
  typedef unsigned char Bytes16 __attribute__((vector_size(16)));
  typedef uint64_t Words2 __attribute__((vector_size(16)));
  size_t run = at;
  while (run > floor && run >= 16) {
    Bytes16 v;
    std::memcpy(&v, b + run - 16, 16);
    Words2 other = reinterpret_cast<Words2>((v < 0x81) | (v == 0xFF));
    if (run - floor < 16) {
      // The first `before` bytes lie before b[floor].
      const size_t before = 16 - (run - floor);
      for (size_t half = 0; half < 2 && 8 * half < before; ++half) {
        const size_t n = before - 8 * half;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        other[half] |= n >= 8 ? ~uint64_t{0} : ~(~uint64_t{0} >> (8 * n));
#else
        other[half] |= n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
#endif
      }
    }
    // The highest byte set in either half: the last byte that is no lead
    // byte, behind which the run begins.
    for (int half = 1; half >= 0; --half) {
      const uint64_t word = other[half];
      if (word == 0) continue;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      const size_t last = 7 - static_cast<size_t>(__builtin_ctzll(word)) / 8;
#else
      const size_t last = static_cast<size_t>(63 - __builtin_clzll(word)) / 8;
#endif
      return run - 16 + 8 * static_cast<size_t>(half) + last + 1;
    }
    run -= 16;
  }
  while (run > floor && IsGbkLeadByte(b[run - 1])) --run;
  return run;
}

}  // namespace pagewick

#endif  // PAGEWICK_BASE_GBK_H_
