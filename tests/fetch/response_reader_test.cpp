/*
 * Checks what ReadResponse returns or throws for scripted HTTP responses. Most cases are table
 * rows: a list of byte pieces goes into a MemoryByteSource, Outcome runs the reader over it and
 * folds body or failure into one string, and the loop compares that string with the row's. How the
 * source ends, by close, silence or error, is part of the input, since the same bytes can give a
 * different outcome. The last two tests cover sizes a table suits badly: a peer that sends without
 * end, and a body of several megabytes.
 */
#include "fetch/response_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "fetch/byte_source.h"

namespace pagewick {
namespace {

using End = MemoryByteSource::End;

// The body, or "FAILURE: " and the message.
std::string Outcome(std::vector<std::string> pieces, End end = End::kClose,
                    const ResponseLimits& limits = {}) {
  // This text is what a source ending in kError reports; the reset case in Failures expects it
  // back unchanged, line break included.
  MemoryByteSource source(std::move(pieces), end, "Socket Error # 10054\r\nConnection reset by peer.");
  try {
    return ReadResponse(source, limits);
  } catch (const Failure& f) {
    // Only Failure becomes text. An exception of another type leaves Outcome and fails the test
    // instead of passing for an outcome.
    return "FAILURE: " + f.message();
  }
}

// Rows differ in what ends the body: a length, the last chunk, the close, or a status without a
// body. A Content-Length of -3 or 5x counts as none, so the body runs to the close. Header names
// match in either case, but the value "Chunked" does not turn chunking on. In the chunked row, 1A
// is hex for 26, the length of the alphabet that follows, and the extension after the semicolon is
// skipped.
TEST(ResponseReaderTest, DelimitsTheBody) {
  // The case below swaps the first three characters for "X: ", so the header line is exactly
  // kMaxLineLength long without its line end and must still be accepted.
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

// Shows which failure wins when several could apply. An error status outlives a close or reset
// while its headers or body are read, so a 404 cut short still reports its status line; a stall is
// stronger and gives Read Timeout even for a 500. A 200 closed inside its headers gives "Undefined
// situation", but a close before the first header line counts as a plain closed connection.
TEST(ResponseReaderTest, Failures) {
  // One character past the limit when used as a status line; behind "X: " it is four past.
  const std::string too_long(kMaxLineLength + 1, 'x');
  struct {
    const char* name;
    std::vector<std::string> pieces;
    // With kSilence, a reader that wants more bytes ends in Read Timeout. A row that pairs
    // kSilence with another outcome therefore proves the reader decided from the bytes it already
    // had.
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
      {"200 body stalls", {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nab"}, End::kSilence,
       "FAILURE: Read Timeout"},
      {"200 body to close stalls", {"HTTP/1.1 200 OK\r\n\r\nab"}, End::kSilence, "FAILURE: Read Timeout"},
      {"no answer at all", {}, End::kSilence, "FAILURE: Read Timeout"},
      {"headers stall", {"HTTP/1.1 200 OK\r\nServer: x\r\n"}, End::kSilence, "FAILURE: Read Timeout"},
      {"status word not a number", {"HTTP/1.1 2xx OK\r\n\r\n"}, End::kClose, "FAILURE: HTTP/1.1 2xx OK"},
      {"no blank in the status line", {"garbage\r\n\r\n"}, End::kClose, "FAILURE: garbage"},
      {"101", {"HTTP/1.1 101 Switching\r\n\r\n"}, End::kClose, "FAILURE: HTTP/1.1 101 Switching"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.outcome, Outcome(c.pieces, c.end)) << c.name;
  }
}

// Sizes are judged by value, not by digit count: leading zeros are harmless, while large values
// must not wrap. 10000000000000000 is 2^64, which cut to 64 bits would be 0 and look like the last
// chunk; the 40-digit size would become 3 and wrongly yield "abc". The limit is 4000000 hex, or 64
// MB, so 4000001 fails alone, and 4000000 fails after a chunk of 2 because the sum counts.
TEST(ResponseReaderTest, ChunkSizesOfAnyLength) {
  const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Outcome runs with default limits here, so this ties the default body cap to 64 MB.
  const std::string too_large = "FAILURE: " + PageTooLargeMessage(64 << 20);
  struct {
    std::string chunks;
    std::string outcome;
  } cases[] = {
      {"000000000000000A\r\n0123456789\r\n0\r\n\r\n", "0123456789"},
      {"00000000000000000000000000000003;x=1\r\nabc\r\n0000000000000000000\r\n\r\n", "abc"},
      {"2\r\nab\r\n0000000000000000000000000000000000000000000000000000000000000000000000000002\r\ncd\r\n0\r\n\r\n",
       "abcd"},
      {"4000001\r\nabc", too_large},
      {"FFFFFFFFFFFFFFF\r\nabc", too_large},
      {"FFFFFFFFFFFFFFFF\r\nabc", too_large},
      {"10000000000000000\r\nabc", too_large},
      {"1000000000000000000000000000000000000003\r\nabc\r\n0\r\n\r\n", too_large},
      {"2\r\nab\r\n4000000\r\nabc", too_large},
      {"2\r\nab\r\n00000000000000000000000000000000x\r\n\r\n", "ab"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.outcome, Outcome({head + c.chunks})) << c.chunks;
  }
}

// The cap covers the bytes of all header blocks read for one response, line ends included, and
// leaves the body out: exactly 1 MB of headers followed by "ok" passes.
TEST(ResponseReaderTest, CapsTheHeaderBlock) {
  // A block of exactly `size` bytes: status line, filler lines, empty line.
  auto head_of = [](size_t size) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n";
    // The 2 held back here and below is the closing empty line, added after the loop.
    while (head.size() + 2 < size) {
      // A filler line takes 1000 bytes or whatever is left, its CRLF included. "X: " and CRLF need
      // 5 bytes, so a shorter remainder becomes bare y's. The size must not leave a remainder of
      // 1, which cannot hold a CRLF; the two sizes used below leave 538 and 539.
      const size_t line = std::min<size_t>(1000, size - 2 - head.size());
      head += (line <= 4 ? std::string(line - 2, 'y') : "X: " + std::string(line - 5, 'x')) + "\r\n";
    }
    return head + "\r\n";
  };
  const std::string one_mb = head_of(1 << 20);
  ASSERT_EQ(size_t{1} << 20, one_mb.size());
  // The LF row drops the CR from this block's status line, which brings it back to exactly 1 MB,
  // so it passes.
  const std::string over = head_of((1 << 20) + 1);
  ASSERT_EQ((size_t{1} << 20) + 1, over.size());
  // Each interim response is only 25 bytes, so these fail only if the count carries on from one
  // header block to the next.
  std::string continues;
  while (continues.size() <= (1 << 20)) continues += "HTTP/1.1 100 Continue\r\n\r\n";
  // No empty line ever closes this block. The cap has to stop the reader before the source runs
  // dry, or the silent row would give Read Timeout. The 404 row cuts off these 17 bytes to put its
  // own status line in front, and shows that the size failure outranks an error status.
  std::string endless = "HTTP/1.1 200 OK\r\n";
  while (endless.size() < (3 << 20)) endless += "Set-Cookie: " + std::string(100, 'c') + "\r\n";
  struct {
    const char* name;
    std::vector<std::string> pieces;
    End end;
    std::string outcome;
  } cases[] = {
      {"1 MB in all", {one_mb + "ok"}, End::kClose, "ok"},
      {"1 MB and one byte", {over + "ok"}, End::kClose, "FAILURE: Max header size exceeded."},
      {"1 MB and one byte, one byte a read", {over.substr(0, 100), over.substr(100) + "ok"}, End::kClose,
       "FAILURE: Max header size exceeded."},
      {"LF line ends count too", {"HTTP/1.1 200 OK\n" + over.substr(over.find('\n') + 1) + "ok"}, End::kClose,
       "ok"},
      {"endless block", {endless}, End::kSilence, "FAILURE: Max header size exceeded."},
      {"endless block of a 404", {"HTTP/1.1 404 Not Found\r\n" + endless.substr(17)}, End::kClose,
       "FAILURE: Max header size exceeded."},
      {"100 responses count together", {continues + "HTTP/1.1 200 OK\r\n\r\nok"}, End::kClose,
       "FAILURE: Max header size exceeded."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.outcome, Outcome(c.pieces, c.end)) << c.name;
  }
}

// Rows ending in kSilence check that the reader gives up early: a length of 11 is refused before
// any body byte, and a chunk of 5 after one of 6 is refused at its size line. An error page over
// the limit still reports its status line, since the size only stops the draining.
TEST(ResponseReaderTest, CapsTheBody) {
  ResponseLimits limits;
  limits.max_body_bytes = 10;
  const std::string too_large = "FAILURE: Max page size of 10 bytes exceeded.";
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
  struct {
    const char* name;
    std::vector<std::string> pieces;
    End end;
    std::string outcome;
  } cases[] = {
      {"length at the limit", {ok + "Content-Length: 10\r\n\r\n0123456789"}, End::kClose, "0123456789"},
      {"length past the limit, before any byte", {ok + "Content-Length: 11\r\n\r\n"}, End::kSilence,
       too_large},
      {"to close at the limit", {ok + "\r\n01234", "56789"}, End::kClose, "0123456789"},
      {"to close past the limit", {ok + "\r\n01234", "56789", "X"}, End::kSilence, too_large},
      {"chunks at the limit", {chunked + "6\r\n012345\r\n4\r\n6789\r\n0\r\n\r\n"}, End::kClose,
       "0123456789"},
      {"chunks past the limit, before the chunk", {chunked + "6\r\n012345\r\n5\r\n"}, End::kSilence,
       too_large},
      {"error page past the limit is not drained", {"HTTP/1.1 404 Not Found\r\nContent-Length: 11\r\n\r\n"},
       End::kSilence, "FAILURE: HTTP/1.1 404 Not Found"},
      {"error page to close past the limit", {"HTTP/1.1 500 Oops\r\n\r\n01234567890"}, End::kSilence,
       "FAILURE: HTTP/1.1 500 Oops"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.outcome, Outcome(c.pieces, c.end, limits)) << c.name;
  }
  // Pins the wording itself; ChunkSizesOfAnyLength builds its expected text with the same function
  // and would not notice a change.
  EXPECT_EQ("Max page size of 64 MB exceeded.", PageTooLargeMessage(64 << 20));
}

// A peer that sends body bytes without end.
class EndlessBody : public ByteSource {
 public:
  explicit EndlessBody(std::string head) : head_(std::move(head)) {}
  // Fills the whole buffer on each call and never reports an end or a timeout, so only the
  // reader's own limit can stop the exchange.
  std::optional<size_t> Read(char* buffer, size_t capacity, std::chrono::milliseconds) override {
    // Hands out the head across as many reads as it needs. The check on sent_ matters because copy
    // throws when the start lies past the end of the string.
    const size_t n = sent_ < head_.size() ? head_.copy(buffer, capacity, sent_) : 0;
    std::fill(buffer + n, buffer + capacity, 'x');
    sent_ += capacity;
    return capacity;
  }
  size_t sent() const { return sent_; }

 private:
  std::string head_;
  // Bytes handed out so far, head and filler together; it doubles as the read position in head_.
  size_t sent_ = 0;
};

// Without a Content-Length the body runs to a close that never comes, so a normal return is itself
// an error.
TEST(ResponseReaderTest, EndlessBodyStopsAt64MB) {
  EndlessBody source("HTTP/1.1 200 OK\r\n\r\n");
  try {
    ReadResponse(source);
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ("Max page size of 64 MB exceeded.", f.message());
  }
  // Leaves less than 1 MB for the head and for what the last read brings past the cap, so a reader
  // that goes on reading after the limit is caught.
  EXPECT_LT(source.sent(), (64u << 20) + (1u << 20));
}

TEST(ResponseReaderTest, KeepsLargeBodiesWhole) {
  std::string body(3 * 1024 * 1024 + 17, '\0');
  // 7 shares no factor with 256, so each run of 256 bytes holds every byte value, zero, CR and LF
  // among them; a reader that treats the body as text would damage it.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  std::vector<std::string> pieces = {"HTTP/1.1 200 OK\r\nContent-Length: " +
                                     std::to_string(body.size()) + "\r\n\r\n"};
  // Gives 32 body pieces, the last of 45745 bytes.
  for (size_t at = 0; at < body.size(); at += 100000) pieces.push_back(body.substr(at, 100000));
  EXPECT_EQ(body, Outcome(pieces));
  // Only the head changes. Outcome took its own copy of the pieces, so the same body is now read
  // up to the close.
  pieces[0] = "HTTP/1.1 200 OK\r\n\r\n";
  EXPECT_EQ(body, Outcome(pieces));
}

}  // namespace
}  // namespace pagewick
