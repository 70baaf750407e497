#include "wrap/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace pagewick {

namespace {

// libzip reads an entry's source and feeds its compressor in pieces of this
// size, then finishes the stream with no input left. Feeding zlib the same
// way keeps every block boundary where libzip's would be.
constexpr size_t kInputPiece = 8192;

}  // namespace

void Deflater::End::operator()(z_stream_s* stream) const {
  deflateEnd(stream);
  std::default_delete<z_stream>()(stream);
}

Deflater::Deflater() {
  auto stream = std::make_unique<z_stream>();
  // A negative window tells zlib to write neither header nor trailer: ZIP
  // keeps the CRC in the entry's header instead.
  error_ = deflateInit2(stream.get(), Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL,
                        Z_DEFAULT_STRATEGY);
  if (error_ == Z_OK) stream_.reset(stream.release());
}

Deflater::~Deflater() = default;

DeflatedBytes Deflater::Deflate(std::string_view bytes) {
  DeflatedBytes out;
  out.size = bytes.size();
  if (!stream_) {
    out.error = error_;
    return out;
  }
  out.crc = static_cast<uint32_t>(
      crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));

  z_stream& z = *stream_;
  deflateReset(&z);
  out.bytes.resize(static_cast<size_t>(deflateBound(&z, static_cast<uLong>(bytes.size()))));
  size_t in = 0;
  size_t written = 0;
  int result = Z_OK;
  for (;;) {
    const size_t piece = std::min(kInputPiece, bytes.size() - in);
    const bool finish = piece == 0;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + in));
    z.avail_in = static_cast<uInt>(piece);
    // The bound holds the whole stream, yet a piece may still leave output
    // behind when the bound is only just met: go on until zlib is done.
    do {
      if (written == out.bytes.size()) out.bytes.resize(out.bytes.size() + kInputPiece);
      z.next_out = reinterpret_cast<Bytef*>(&out.bytes[written]);
      const size_t room = std::min<size_t>(out.bytes.size() - written, UINT_MAX);
      z.avail_out = static_cast<uInt>(room);
      result = deflate(&z, finish ? Z_FINISH : Z_NO_FLUSH);
      written += room - z.avail_out;
    } while (result == Z_OK && (z.avail_in > 0 || z.avail_out == 0 || finish));
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) break;
    in += piece;
    if (finish) break;
  }
  if (result != Z_STREAM_END) {
    out.bytes.clear();
    out.error = result;
    return out;
  }
  out.bytes.resize(written);
  return out;
}

std::string DeflateErrorText(int error) { return zError(error); }

}  // namespace pagewick
