// Reads one HTTP/1.1 response and decides whether it gives a page. Pure: it
// sees the connection only through a ByteSource.
#ifndef PAGEWICK_FETCH_RESPONSE_READER_H_
#define PAGEWICK_FETCH_RESPONSE_READER_H_

#include <chrono>
#include <cstddef>
#include <string>

#include "fetch/byte_source.h"

namespace pagewick {

// Longest status or header line, line end excluded.
inline constexpr size_t kMaxLineLength = 16384;

// How long and how much a response may be. The defaults are the program's;
// tests and fuzzing pass smaller ones.
struct ResponseLimits {
  // Longest wait for the next bytes of the status line, the headers or the
  // body of a successful response.
  std::chrono::milliseconds wait{60000};
  // Longest wait for the next bytes of a failing response's body.
  std::chrono::milliseconds drain_wait{2000};
  // Most bytes of all status and header lines together, line ends and the
  // heads of "100" responses included.
  size_t max_head_bytes = 1 << 20;
  // Largest body.
  size_t max_body_bytes = 64 << 20;
};

// The failure message of a body larger than `max_body_bytes`:
// "Max page size of 64 MB exceeded." for the default limit, the size in
// bytes when it is not a whole number of MB.
std::string PageTooLargeMessage(size_t max_body_bytes);

// Reads the response from `source` and returns its body byte for byte.
// "100" responses are skipped; 204 gives an empty body without reading one.
// A chunk size is read as a hexadecimal number of any length.
// Raises Failure with these messages:
//   close before the status line and the first header line are complete,
//   before the end of a chunked body, or before "Content-Length" bytes
//                                     -> "Connection Closed Gracefully."
//   close inside the headers of a 2xx -> "Undefined situation"
//   a line longer than kMaxLineLength -> "Max line length exceeded."
//   status and header lines longer than `max_head_bytes` in all
//                                     -> "Max header size exceeded."
//   a successful body that is, announces or would become larger than
//   `max_body_bytes`                  -> PageTooLargeMessage(max_body_bytes)
//   a wait for the status line, the headers or a successful body that
//   passes `limits.wait`              -> "Read Timeout"
//   a status outside 200..299, a redirect, or any non-empty "Location"
//                                     -> the status line without its line end,
//      after the body has been read and dropped (up to `max_body_bytes`),
//      each wait for it limited to `limits.drain_wait`; "Read Timeout" when
//      one wait passes that limit
//   socket errors of `source` pass through, and so does FetchInterrupted.
// Holds at most the body, once, plus a fixed buffer; a body of unknown
// length briefly takes twice its size when it is joined at the end.
std::string ReadResponse(ByteSource& source, const ResponseLimits& limits = {});

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_RESPONSE_READER_H_
