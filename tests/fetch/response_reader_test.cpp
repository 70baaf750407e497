#include "fetch/response_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/failure.h"
#include "fetch/byte_source.h"

namespace pagewick {
namespace {

using End = MemoryByteSource::End;

// The body, or "FAILURE: " and the message.
std::string Outcome(std::vector<std::string> pieces, End end = End::kClose) {
  MemoryByteSource source(std::move(pieces), end, "Socket Error # 10054\r\nConnection reset by peer.");
  try {
    return ReadResponse(source);
  } catch (const Failure& f) {
    return "FAILURE: " + f.message();
  }
}

TEST(ResponseReaderTest, DelimitsTheBody) {
  const std::string long_line(kMaxLineLength, 'x');
  struct {
    const char* name;
    std::vector<std::string> pieces;
    std::string outcome;
  } cases[] = {
      {"content length", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA"}, "hello"},
      {"content length, split everywhere",
       {"HTTP/1.1 2", "00 OK\r", "\nContent-Len", "gth:  5 \r\n", "\r", "\nhel", "lo"}, "hello"},
      {"content length 0", {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nignored"}, ""},
      {"empty body to close", {"HTTP/1.1 200 OK\r\n\r\n"}, ""},
      {"204 reads no body", {"HTTP/1.1 204 No Content\r\n\r\nignored"}, ""},
      {"to close", {"HTTP/1.1 200 OK\r\nServer: x\r\n\r\nab", std::string("c\0d", 3)},
       std::string("abc\0d", 5)},
      {"negative length reads to close", {"HTTP/1.1 200 OK\r\nContent-Length: -3\r\n\r\nabcd"}, "abcd"},
      {"length not a number reads to close", {"HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nabcdefg"}, "abcdefg"},
      {"first header wins", {"HTTP/1.1 200 OK\r\ncontent-length: 2\r\nContent-Length: 4\r\n\r\nabcd"}, "ab"},
      {"bare LF line ends", {"HTTP/1.1 200 OK\nContent-Length: 3\n\nabc"}, "abc"},
      {"continuation line", {"HTTP/1.1 200 OK\r\nX-A: 1\r\n 2\r\nContent-Length: 2\r\n\r\nabc"}, "ab"},
      {"100 then 200",
       {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, "ok"},
      {"chunked",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
        "5\r\nhello\r\n1A; name=x\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n"},
       "helloabcdefghijklmnopqrstuvwxyz"},
      {"chunked, split",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n3", "\r\nab", "c\r", "\n0\r\n", "\r\n"},
       "abc"},
      {"chunked wins over length 0",
       {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n"},
       "ab"},
      {"chunk size not hex ends the body",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\nzz\r\n\r\n"}, "ab"},
      {"Chunked in capitals is not chunking",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n"},
       "2\r\nab\r\n0\r\n\r\n"},
      {"line of the longest length", {"HTTP/1.1 200 OK\r\nX: " + long_line.substr(3) + "\r\n\r\nok"}, "ok"},
      {"304 fails with its status line",
       {"HTTP/1.1 304 Not Modified\r\n\r\n"}, "FAILURE: HTTP/1.1 304 Not Modified"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.outcome, Outcome(c.pieces)) << c.name;
  }
}

TEST(ResponseReaderTest, Failures) {
  const std::string too_long(kMaxLineLength + 1, 'x');
  struct {
    const char* name;
    std::vector<std::string> pieces;
    End end;
    std::string outcome;
  } cases[] = {
      {"nothing at all", {}, End::kClose, "FAILURE: Connection Closed Gracefully."},
      {"status line cut", {"HTTP/1.1 200 OK"}, End::kClose, "FAILURE: Connection Closed Gracefully."},
      {"no first header line", {"HTTP/1.1 200 OK\r\n"}, End::kClose, "FAILURE: Connection Closed Gracefully."},
      {"close inside the headers of a 200", {"HTTP/1.1 200 OK\r\nServer: x\r\n"}, End::kClose,
       "FAILURE: Undefined situation"},
      {"close inside the headers of a 200 with location", {"HTTP/1.1 200 OK\r\nLocation: /x\r\n"},
       End::kClose, "FAILURE: Undefined situation"},
      {"close inside the headers of a 404", {"HTTP/1.1 404 Not Found\r\nServer: x\r\n"}, End::kClose,
       "FAILURE: HTTP/1.1 404 Not Found"},
      {"close after a 100", {"HTTP/1.1 100 Continue\r\n\r\n"}, End::kClose,
       "FAILURE: Connection Closed Gracefully."},
      {"status line too long", {too_long + "\r\n"}, End::kClose, "FAILURE: Max line length exceeded."},
      {"header line too long, no line end yet", {"HTTP/1.1 200 OK\r\nX: " + too_long}, End::kSilence,
       "FAILURE: Max line length exceeded."},
      {"chunked cut before the last chunk",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"}, End::kClose,
       "FAILURE: Connection Closed Gracefully."},
      {"chunked cut inside a chunk",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel"}, End::kClose,
       "FAILURE: Connection Closed Gracefully."},
      {"chunked cut before the final line",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n"}, End::kClose,
       "FAILURE: Connection Closed Gracefully."},
      {"body shorter than its length", {"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc"},
       End::kClose, "FAILURE: Connection Closed Gracefully."},
      {"reset while reading the body", {"HTTP/1.1 200 OK\r\n\r\nabc"}, End::kError,
       "FAILURE: Socket Error # 10054\r\nConnection reset by peer."},
      {"301", {"HTTP/1.1 301 Moved Permanently\r\nLocation: http://x/\r\nContent-Length: 3\r\n\r\nabc"},
       End::kSilence, "FAILURE: HTTP/1.1 301 Moved Permanently"},
      {"302 without location", {"HTTP/1.1 302 Found\r\n\r\n"}, End::kClose, "FAILURE: HTTP/1.1 302 Found"},
      {"200 with location",
       {"HTTP/1.1 200 OK\r\nLocation:  /elsewhere \r\nContent-Length: 2\r\n\r\nok"}, End::kSilence,
       "FAILURE: HTTP/1.1 200 OK"},
      {"200 with empty location is fine", {"HTTP/1.1 200 OK\r\nLocation: \r\nContent-Length: 2\r\n\r\nok"},
       End::kSilence, "ok"},
      {"404 drained", {"HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\n", "gone!"}, End::kSilence,
       "FAILURE: HTTP/1.1 404 Not Found"},
      {"404 drained to close", {"HTTP/1.1 404 Not Found\r\n\r\n", "gone!"}, End::kClose,
       "FAILURE: HTTP/1.1 404 Not Found"},
      {"404 cut short keeps the status line", {"HTTP/1.1 404 Not Found\r\nContent-Length: 50\r\n\r\nab"},
       End::kClose, "FAILURE: HTTP/1.1 404 Not Found"},
      {"404 reset while draining keeps the status line", {"HTTP/1.1 404 Not Found\r\n\r\nab"},
       End::kError, "FAILURE: HTTP/1.1 404 Not Found"},
      {"500 body stalls", {"HTTP/1.1 500 Oops\r\nContent-Length: 50\r\n\r\nab"}, End::kSilence,
       "FAILURE: Read Timeout"},
      {"status word not a number", {"HTTP/1.1 2xx OK\r\n\r\n"}, End::kClose, "FAILURE: HTTP/1.1 2xx OK"},
      {"no blank in the status line", {"garbage\r\n\r\n"}, End::kClose, "FAILURE: garbage"},
      {"101", {"HTTP/1.1 101 Switching\r\n\r\n"}, End::kClose, "FAILURE: HTTP/1.1 101 Switching"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.outcome, Outcome(c.pieces, c.end)) << c.name;
  }
}

TEST(ResponseReaderTest, KeepsLargeBodiesWhole) {
  std::string body(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  std::vector<std::string> pieces = {"HTTP/1.1 200 OK\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\n\r\n"};
  for (size_t at = 0; at < body.size(); at += 100000) pieces.push_back(body.substr(at, 100000));
  EXPECT_EQ(body, Outcome(pieces));
  pieces[0] = "HTTP/1.1 200 OK\r\n\r\n";
  EXPECT_EQ(body, Outcome(pieces));
}

}  // namespace
}  // namespace pagewick
