// Wraps zlib.
//
// The only file that includes zlib.h. A Deflater turns bytes into the raw
// deflate stream and the CRC-32 that a ZIP entry holds, made exactly as
// libzip makes them when it compresses an entry itself, so an archive of
// entries deflated here beforehand (ZipWriter::AddDeflated) is the same
// byte for byte as one that libzip compressed.
#ifndef PAGEWICK_WRAP_DEFLATE_H_
#define PAGEWICK_WRAP_DEFLATE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct z_stream_s;

namespace pagewick {

// One entry's content as a ZIP archive keeps it.
struct DeflatedBytes {
  std::string bytes;  // the raw deflate stream (no zlib header or trailer)
  uint64_t size = 0;  // length of the uncompressed content
  uint32_t crc = 0;   // CRC-32 of the uncompressed content
  int error = 0;      // 0, or zlib's code for why it could not compress
};

// One compression stream, reused from entry to entry. Not thread-safe: a
// thread that compresses owns its Deflater.
class Deflater {
 public:
  Deflater();
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // `bytes` deflated at the best compression (level 9), the window and
  // memory level at their maximum, the default strategy. Never throws but
  // for memory; a stream zlib could not set up gives `error` and no bytes.
  DeflatedBytes Deflate(std::string_view bytes);

 private:
  struct End {
    void operator()(z_stream_s* stream) const;
  };
  std::unique_ptr<z_stream_s, End> stream_;
  int error_ = 0;  // deflateInit2's result when it failed
};

// zlib's text for one of its error codes, as DeflatedBytes::error holds.
std::string DeflateErrorText(int error);

}  // namespace pagewick

#endif  // PAGEWICK_WRAP_DEFLATE_H_
