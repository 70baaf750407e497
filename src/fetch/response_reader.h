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
// Longest wait for the next bytes of a failing response's body.
inline constexpr std::chrono::milliseconds kDrainWaitLimit{2000};

// Reads the response from `source` and returns its body byte for byte.
// "100" responses are skipped; 204 gives an empty body without reading one.
// Raises Failure with these messages:
//   close before the status line and the first header line are complete,
//   before the end of a chunked body, or before "Content-Length" bytes
//                                     -> "Connection Closed Gracefully."
//   close inside the headers of a 2xx -> "Undefined situation"
//   a line longer than kMaxLineLength -> "Max line length exceeded."
//   a status outside 200..299, a redirect, or any non-empty "Location"
//                                     -> the status line without its line end,
//      after the body has been read and dropped, each wait for it limited to
//      kDrainWaitLimit; "Read Timeout" when one wait passes that limit
//   socket errors of `source` pass through.
// Waits for a successful body without a time limit.
std::string ReadResponse(ByteSource& source);

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_RESPONSE_READER_H_
