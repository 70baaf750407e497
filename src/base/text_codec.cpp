#include "base/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <stdexcept>

namespace pagewick {

namespace {

// Owns one iconv conversion descriptor.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert ") + from +
                               " to " + to);
    }
  }
  ~IconvHandle() { iconv_close(cd_); }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Length of the UTF-8 sequence that starts with `lead`, 1 for a byte that
// cannot start one, so that a bad sequence is replaced character by
// character.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Runs `cd` over `input`. Whenever iconv stops at an input sequence it cannot
// convert, appends `replacement` and skips `skip(first byte)` bytes.
template <typename Skip>
std::string ConvertLossy(const IconvHandle& cd, std::string_view input,
                         std::string_view replacement, Skip skip) {
  std::string out;
  out.reserve(input.size() + input.size() / 2 + 16);
  char* in = const_cast<char*>(input.data());
  size_t in_left = input.size();
  char buffer[4096];
  iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
  while (in_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof(buffer);
    size_t rc = iconv(cd.get(), &in, &in_left, &dst, &dst_left);
    out.append(buffer, dst - buffer);
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ: an invalid or unconvertible sequence; EINVAL: one cut off by
    // the end of the input.
    out.append(replacement);
    size_t n = skip(static_cast<unsigned char>(*in));
    if (n > in_left) n = in_left;
    in += n;
    in_left -= n;
  }
  return out;
}

}  // namespace

// Every widget read and log line converts a short text; opening a
// descriptor each time would cost more than the conversion. Each thread keeps
// one per direction, reset before every use.
std::string Utf8ToGbk(std::string_view utf8) {
  static thread_local const IconvHandle cd("CP936", "UTF-8");
  return ConvertLossy(cd, utf8, "?", Utf8SequenceLength);
}

std::string GbkToUtf8(std::string_view gbk) {
  static thread_local const IconvHandle cd("UTF-8", "CP936");
  return ConvertLossy(cd, gbk, "\xEF\xBF\xBD",
                      [](unsigned char) { return size_t{1}; });
}

std::string Utf16ToGbk(std::u16string_view utf16) {
  static thread_local const IconvHandle cd("CP936", "UTF-16LE");
  std::string out;
  out.reserve(utf16.size() * 2);
  std::string run;  // little-endian bytes of the current run of non-surrogates
  auto flush = [&] {
    out += ConvertLossy(cd, run, "?", [](unsigned char) { return size_t{2}; });
    run.clear();
  };
  for (char16_t unit : utf16) {
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      // iconv would join a pair into one character beyond U+FFFF; the tool
      // converts unit by unit, so each half is a character of its own.
      flush();
      out += '?';
      continue;
    }
    run += static_cast<char>(unit & 0xFF);
    run += static_cast<char>(unit >> 8);
  }
  flush();
  return out;
}

std::string Utf8ToGb18030(std::string_view utf8) {
  static thread_local const IconvHandle cd("GB18030", "UTF-8");
  return ConvertLossy(cd, utf8, "?", Utf8SequenceLength);
}

std::string Gb18030ToUtf8(std::string_view gb18030) {
  static thread_local const IconvHandle cd("UTF-8", "GB18030");
  return ConvertLossy(cd, gb18030, "\xEF\xBF\xBD", [](unsigned char) { return size_t{1}; });
}

}  // namespace pagewick
