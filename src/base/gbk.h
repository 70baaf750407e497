// Byte rules of the GBK code page (code page 936).
#ifndef PAGEWICK_BASE_GBK_H_
#define PAGEWICK_BASE_GBK_H_

namespace pagewick {

// True for the bytes that begin a double-byte GBK character: 0x81 to 0xFE.
constexpr bool IsGbkLeadByte(unsigned char byte) {
  return byte >= 0x81 && byte <= 0xFE;
}

}  // namespace pagewick

#endif  // PAGEWICK_BASE_GBK_H_
