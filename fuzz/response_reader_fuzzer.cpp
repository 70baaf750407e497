// Fuzz target: the HTTP response reader fed from an in-memory byte stream.
//
// The reader must end every stream with a body or a Failure, never with any
// other exception, and never hand back more bytes than arrived or than the
// size limit allows. A failure message is one of the reader's fixed texts,
// the page-size text of the limit in force, the source's own socket error,
// or a status line, which is a line of the stream. "Read Timeout" comes only
// from a peer that goes silent, and the header cap only from a stream longer
// than it.
//
// Input: choice byte (how the stream ends: value % 3; a 16-byte body limit
// instead of 64 KB when value / 3 is odd; a 256-byte header cap instead of
// 1 MB when value / 6 is odd), piece-size byte (how the bytes are split
// into reads), then the bytes of the stream. The limits are small so that
// no input makes the reader reserve much memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "fetch/byte_source.h"
#include "fetch/response_reader.h"
#include "fuzz_input.h"

namespace {

constexpr char kSocketError[] = "Socket Error # 10054\r\nConnection reset by peer.";

// Splits `bytes` into reads of 1 to `largest` bytes, sizes drawn from a small
// generator seeded by `seed`; 0 keeps the stream in one piece.
std::vector<std::string> Pieces(const std::string& bytes, uint8_t seed) {
  if (seed == 0) return {bytes};
  std::vector<std::string> pieces;
  uint32_t state = seed;
  const size_t largest = 1 + seed % 64;
  for (size_t at = 0; at < bytes.size();) {
    state = state * 1103515245u + 12345u;
    const size_t n = 1 + (state >> 16) % largest;
    pieces.push_back(bytes.substr(at, n));
    at += n;
  }
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pagewick::Escaped;
  using End = pagewick::MemoryByteSource::End;
  pagewick::FuzzInput input(data, size);
  const uint8_t choice = input.Byte();
  const uint8_t seed = input.Byte();
  const std::string stream = input.Rest();
  const End end = choice % 3 == 0 ? End::kClose : choice % 3 == 1 ? End::kError
                                                                  : End::kSilence;
  pagewick::MemoryByteSource source(Pieces(stream, seed), end, kSocketError);
  pagewick::ResponseLimits limits;
  limits.max_body_bytes = (choice / 3) % 2 == 1 ? 16 : 64 << 10;
  limits.max_head_bytes = (choice / 6) % 2 == 1 ? 256 : 1 << 20;
  const std::string too_large = pagewick::PageTooLargeMessage(limits.max_body_bytes);

  try {
    const std::string body = pagewick::ReadResponse(source, limits);
    FUZZ_CHECK(body.size() <= stream.size(), "a body of %zu bytes from %zu bytes",
               body.size(), stream.size());
    FUZZ_CHECK(body.size() <= limits.max_body_bytes, "a body of %zu bytes past the limit %zu",
               body.size(), limits.max_body_bytes);
  } catch (const pagewick::Failure& failure) {
    const std::string& message = failure.message();
    const bool fixed = message == "Connection Closed Gracefully." ||
                       message == "Undefined situation" ||
                       message == "Max line length exceeded." ||
                       message == too_large ||
                       (message == "Max header size exceeded." &&
                        stream.size() > limits.max_head_bytes) ||
                       (message == "Read Timeout" && end == End::kSilence);
    const bool socket = end == End::kError && message == kSocketError;
    // A status line: a whole line of the stream (before its CR LF or LF).
    bool status_line = false;
    for (size_t at = 0; !status_line && at <= stream.size();) {
      if (stream.compare(at, message.size(), message) == 0) {
        const size_t after = at + message.size();
        status_line = after < stream.size() &&
                      (stream[after] == '\n' ||
                       (stream[after] == '\r' && after + 1 < stream.size() &&
                        stream[after + 1] == '\n'));
      }
      const size_t next = stream.find('\n', at);
      if (next == std::string::npos) break;
      at = next + 1;
    }
    FUZZ_CHECK(fixed || socket || status_line,
               "stream \"%s\" (end %d) failed with \"%s\"", Escaped(stream).c_str(),
               static_cast<int>(end), Escaped(message).c_str());
  }
  return 0;
}
