// The 64-bit FNV-1a hash: small, stable across builds and machines, for
// names and fingerprints that must not change between runs (never for
// anything an adversary could exploit).
#ifndef PAGEWICK_BASE_FNV1A_H_
#define PAGEWICK_BASE_FNV1A_H_

#include <cstdint>
#include <string_view>

namespace pagewick {

constexpr uint64_t kFnv1aOffsetBasis = 0xcbf29ce484222325ULL;

// The hash of `bytes` continued from `hash` (the offset basis for a new one).
inline uint64_t Fnv1a(std::string_view bytes, uint64_t hash = kFnv1aOffsetBasis) {
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

}  // namespace pagewick

#endif  // PAGEWICK_BASE_FNV1A_H_
