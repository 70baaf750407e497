#include "fetch/text_encoding.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "base/text_codec.h"

namespace pagewick {

namespace {

// The GBK bytes of every 16-bit character, as Utf16ToGbk gives them, filled
// in blocks of 256 characters on first use: a page pays only for the blocks
// it touches, and characters that GBK lacks (slow to convert) are mostly in
// blocks that Chinese pages never touch.
class GbkTable {
 public:
  // Writes the bytes of `unit` at `out` (always two bytes; the second may be
  // scrap) and returns how many count.
  size_t Put(uint32_t unit, unsigned char* out) {
    const uint32_t block = unit >> 8;
    if (!ready_[block].load(std::memory_order_acquire)) Fill(block);
    out[0] = bytes_[unit][0];
    out[1] = bytes_[unit][1];
    return length_[unit];
  }

 private:
  // Utf16ToGbk converts unit by unit, so one call over the block's units,
  // each followed by LF, gives every unit's bytes at once. LF cannot occur
  // inside a GBK character (trail bytes are 0x40 and above), so it cleanly
  // separates the units; U+000A itself is the one unit that gives LF.
  void Fill(uint32_t block) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ready_[block].load(std::memory_order_relaxed)) return;
    std::u16string units;
    for (uint32_t u = block << 8; u < (block + 1) << 8; ++u) {
      units += static_cast<char16_t>(u);
      units += u'\n';
    }
    const std::string gbk = Utf16ToGbk(units);
    size_t at = 0;
    for (uint32_t u = block << 8; u < (block + 1) << 8; ++u) {
      size_t end = gbk.find('\n', at + 1);
      if (end == std::string::npos) end = gbk.size();
      const size_t length = end - at;
      if (length == 1 || length == 2) {
        length_[u] = static_cast<uint8_t>(length);
        bytes_[u][0] = static_cast<unsigned char>(gbk[at]);
        bytes_[u][1] = length == 2 ? static_cast<unsigned char>(gbk[at + 1]) : 0;
      } else {
        length_[u] = 1;
        bytes_[u][0] = '?';
      }
      at = end + 1;
    }
    ready_[block].store(true, std::memory_order_release);
  }

  std::mutex mutex_;
  std::atomic<bool> ready_[256] = {};
  unsigned char bytes_[65536][2] = {};
  uint8_t length_[65536] = {};
};

GbkTable& Gbk() {
  static const std::unique_ptr<GbkTable> table = std::make_unique<GbkTable>();
  return *table;
}

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

}  // namespace

std::string Utf8ToSystemText(std::string_view utf8) {
  if (utf8.empty()) return std::string();
  GbkTable& gbk = Gbk();
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t size = utf8.size();
  // Every unit gives at most as many bytes as it takes.
  std::string text(size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(text.data());
  size_t written = 0;
  // A unit of two or three bytes gives at most two, so the scrap byte of
  // Put always lands inside `text`.
  auto put = [&](uint32_t unit) { written += gbk.Put(unit, out + written); };
  size_t i = 0;
  while (i < size) {
    const unsigned char first = in[i];
    if (first < 0x80) {
      out[written++] = first;
      ++i;
    } else if (first >= 0xF0 && first <= 0xF4 && i + 3 < size &&
               IsContinuation(in[i + 1]) && IsContinuation(in[i + 2]) &&
               IsContinuation(in[i + 3])) {
      // A character beyond U+FFFF: GBK has none of them.
      out[written++] = '?';
      i += 4;
    } else if (first <= 0x9F || (first >= 0xC0 && first <= 0xDF)) {
      if (i + 1 >= size || !IsContinuation(in[i + 1])) return std::string();
      put((first & 0x1Fu) << 6 | (in[i + 1] & 0x3Fu));
      i += 2;
    } else {
      if (i + 2 >= size || !IsContinuation(in[i + 1]) ||
          !IsContinuation(in[i + 2])) {
        return std::string();
      }
      put((first & 0x0Fu) << 12 | (in[i + 1] & 0x3Fu) << 6 | (in[i + 2] & 0x3Fu));
      i += 3;
    }
  }
  text.resize(written);
  return text;
}

}  // namespace pagewick
