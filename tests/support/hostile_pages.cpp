/*
 * Builds the bytes and the send scripts of responses that strain a client's limits on size and
 * time. The gzip response is finished in memory and returned as one string, since its compressed
 * body is small. The others are scripts for the scripted server, because two of them have no end
 * and the third depends on pauses between its bytes.
 */
#include "support/hostile_pages.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace pagewick {

std::string GzipBombResponse(size_t inflated) {
  z_stream stream = {};
  // To zlib, 15 is the largest window and the added 16 asks for a gzip wrapper instead of a zlib
  // one.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // Fed in pieces, so a bomb of 1 GB never needs 1 GB here.
  const std::string zeros(1 << 20, '\0');
  std::string body;
  char buffer[1 << 16];
  // No condition here: the exit is at the bottom, so that a size of 0 still makes one Z_FINISH
  // pass and gives a complete, empty gzip member.
  for (size_t left = inflated;;) {
    const size_t piece = std::min(left, zeros.size());
    left -= piece;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(piece);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int result;
    // A full output buffer may mean that deflate holds more, so it is called again until it leaves
    // room.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      result = deflate(&stream, flush);
      body.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
    if (left == 0) {
      // Freed before the result is checked, so the throw does not leak the stream.
      deflateEnd(&stream);
      if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
      break;
    }
  }
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: gzip\r\n"
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

Script EndlessBody() {
  // Chunk sizes are hexadecimal: 4000 announces the 0x4000 = 16384 bytes that follow.
  return Script()
      .Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n")
      .SendUntilStopped("4000\r\n" + std::string(0x4000, 'x') + "\r\n");
}

Script EndlessHeaders() {
  return Script()
      .Send("HTTP/1.1 200 OK\r\n")
      .SendUntilStopped("X-Padding: " + std::string(1010, 'p') + "\r\n");
}

Script Trickle(size_t length, std::chrono::milliseconds every) {
  Script script;
  script.Send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
              std::to_string(length) + "\r\n\r\n");
  // The pause comes before each byte, so 100 bytes at 50 ms take at least 5 seconds.
  for (size_t i = 0; i < length; ++i) script.Pause(every).Send("x");
  return script;
}

}  // namespace pagewick
