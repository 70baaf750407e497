#include "fetch/response_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/failure.h"
#include "fetch/fetch_interrupted.h"

namespace pagewick {

namespace {

constexpr char kClosedGracefully[] = "Connection Closed Gracefully.";
constexpr size_t kMegabyte = 1 << 20;

// Raised when a limited wait for data passes its limit.
class ReadTimeout : public Failure {
 public:
  ReadTimeout() : Failure("Read Timeout") {}
};

// Where a body goes: into the page, or nowhere for a drained error page;
// never past the size limit either way.
class BodySink {
 public:
  BodySink(size_t max_bytes, bool keep) : max_bytes_(max_bytes), keep_(keep) {}

  // Raises the page-size failure unless `count` more bytes fit.
  void CheckRoom(uint64_t count) const {
    if (count > max_bytes_ - size_) throw Failure(PageTooLargeMessage(max_bytes_));
  }

  // For a body of known length: one block of exactly that size.
  void Reserve(size_t count) {
    if (keep_ && blocks_.empty()) blocks_.emplace_back().reserve(count);
  }

  void Add(const char* data, size_t count) {
    CheckRoom(count);
    size_ += count;
    if (!keep_) return;
    // Blocks of about 1 MB, joined once by Take(): growing one string would
    // copy it again at every doubling and briefly hold three times its size.
    if (blocks_.empty() || (blocks_.back().size() >= kMegabyte &&
                            blocks_.back().capacity() - blocks_.back().size() < count)) {
      blocks_.emplace_back();
    }
    blocks_.back().append(data, count);
  }

  std::string Take() {
    if (blocks_.size() == 1) return std::move(blocks_.front());
    std::string body;
    body.reserve(size_);
    for (std::string& block : blocks_) {
      body += block;
      std::string().swap(block);
    }
    return body;
  }

 private:
  const size_t max_bytes_;
  const bool keep_;
  size_t size_ = 0;
  std::vector<std::string> blocks_;
};

// Buffered reading of lines and counted bytes from a ByteSource.
class Reader {
 public:
  explicit Reader(ByteSource& source) : source_(source), buffer_(kFirstBuffer) {}

  void set_limit(std::chrono::milliseconds limit) { limit_ = limit; }

  // Bytes handed out so far, line ends included.
  uint64_t consumed() const { return consumed_; }

  // The next line without its LF and without a CR just before the LF, or
  // nullopt when the peer closes before the LF.
  std::optional<std::string> ReadLine() {
    size_t scanned = 0;
    for (;;) {
      const char* begin = buffer_.data() + start_;
      const size_t unscanned = end_ - start_ - scanned;
      const void* lf =
          unscanned == 0 ? nullptr : memchr(begin + scanned, '\n', unscanned);
      if (lf != nullptr) {
        size_t length = static_cast<const char*>(lf) - begin;
        Consume(length + 1);
        if (length > 0 && begin[length - 1] == '\r') --length;
        if (length > kMaxLineLength) throw Failure("Max line length exceeded.");
        return std::string(begin, length);
      }
      scanned = end_ - start_;
      // Room for the longest line, its CR and its LF.
      if (scanned > kMaxLineLength + 1) {
        throw Failure("Max line length exceeded.");
      }
      if (Fill() == 0) return std::nullopt;
    }
  }

  // Passes the next `count` bytes to `out`. Returns false when the peer
  // closes sooner.
  bool ReadExactly(uint64_t count, BodySink& out) {
    while (count > 0) {
      if (start_ == end_ && Fill() == 0) return false;
      size_t n = static_cast<size_t>(std::min<uint64_t>(count, end_ - start_));
      out.Add(buffer_.data() + start_, n);
      Consume(n);
      count -= n;
    }
    return true;
  }

  // Passes every byte up to the peer's close to `out`.
  void ReadToClose(BodySink& out) {
    do {
      out.Add(buffer_.data() + start_, end_ - start_);
      Consume(end_ - start_);
    } while (Fill() > 0);
  }

 private:
  // The buffer starts small (most reads are small, and fuzzing creates many
  // readers) and doubles while reads fill it, up to kLargestBuffer.
  static constexpr size_t kFirstBuffer = 16 * 1024;
  static constexpr size_t kLargestBuffer = 128 * 1024;
  // A read is never offered less room than this.
  static constexpr size_t kSmallestRead = 8 * 1024;

  void Consume(size_t count) {
    start_ += count;
    consumed_ += count;
  }

  // Reads once more from the source behind the unread bytes. Returns the
  // count read, 0 when the peer has closed.
  size_t Fill() {
    if (start_ == end_) {
      start_ = end_ = 0;
    } else if (buffer_.size() - end_ < kSmallestRead) {
      // Only the start of one line is ever left unread here (a line is at
      // most kMaxLineLength + 2 bytes), and this happens about once per
      // buffer filled, so moving it costs little.
      std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
    }
    // Grows only while the start of a line leaves too little room, or while
    // reads come back full.
    if (buffer_.size() - end_ < kSmallestRead ||
        (last_read_full_ && buffer_.size() < kLargestBuffer)) {
      buffer_.resize(buffer_.size() * 2);
    }
    const size_t room = buffer_.size() - end_;
    std::optional<size_t> n = source_.Read(buffer_.data() + end_, room, limit_);
    if (!n) throw ReadTimeout();
    last_read_full_ = *n == room;
    end_ += *n;
    return *n;
  }

  ByteSource& source_;
  std::chrono::milliseconds limit_ = kNoLimit;
  std::vector<char> buffer_;
  size_t start_ = 0;  // first unread byte
  size_t end_ = 0;    // one past the last byte read
  bool last_read_full_ = false;
  uint64_t consumed_ = 0;
};

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

// A decimal number with an optional sign, or nullopt.
std::optional<int64_t> ParseDecimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// A hexadecimal number of any length, leading zeros included; a value
// beyond uint64_t saturates, which any size limit then refuses. nullopt
// when the text is not a hexadecimal number.
std::optional<uint64_t> ParseHex(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    uint64_t digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value > (UINT64_MAX - digit) / 16 ? UINT64_MAX : value * 16 + digit;
  }
  return value;
}

struct Head {
  std::string status_line;
  int code = -1;
  bool complete = false;  // the empty line that ends the headers arrived
  std::vector<std::string> lines;

  // Value of the first header called `name` (any case), blanks trimmed.
  std::string_view Find(std::string_view name) const {
    for (const std::string& line : lines) {
      size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      if (EqualsIgnoringAsciiCase(TrimBlanks(std::string_view(line).substr(0, colon)),
                       name)) {
        return TrimBlanks(std::string_view(line).substr(colon + 1));
      }
    }
    return {};
  }
};

// The status code is the word after the first blank; -1 when that word is
// not a decimal number.
int StatusCode(std::string_view status_line) {
  size_t blank = status_line.find(' ');
  if (blank == std::string_view::npos) return -1;
  std::string_view word = status_line.substr(blank + 1);
  word = word.substr(0, word.find(' '));
  if (word.empty() || word.size() > 9) return -1;
  int code = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return -1;
    code = code * 10 + (c - '0');
  }
  return code;
}

// Reads one status line and its header lines; raises once the lines read
// since the response began pass `max_head_bytes`.
Head ReadHead(Reader& reader, size_t max_head_bytes) {
  auto next_line = [&] {
    std::optional<std::string> line = reader.ReadLine();
    if (reader.consumed() > max_head_bytes) {
      throw Failure("Max header size exceeded.");
    }
    return line;
  };
  Head head;
  std::optional<std::string> status = next_line();
  if (!status) throw Failure(kClosedGracefully);
  head.status_line = std::move(*status);
  head.code = StatusCode(head.status_line);
  std::optional<std::string> line = next_line();
  if (!line) throw Failure(kClosedGracefully);
  while (line) {
    if (line->empty()) {
      head.complete = true;
      break;
    }
    // A line that begins with a blank or tab folds onto the one before.
    if ((line->front() == ' ' || line->front() == '\t') &&
        !head.lines.empty()) {
      head.lines.back() += ' ';
      head.lines.back() += TrimBlanks(*line);
    } else {
      head.lines.push_back(std::move(*line));
    }
    line = next_line();
  }
  return head;
}

void ReadChunkedBody(Reader& reader, BodySink& out) {
  for (;;) {
    std::optional<std::string> size_line = reader.ReadLine();
    if (!size_line) throw Failure(kClosedGracefully);
    // Chunk extensions (RFC 9112, 7.1.1) follow the size after a ";".
    std::string_view size_text = *size_line;
    size_text = size_text.substr(0, size_text.find_first_of(" \t;"));
    std::optional<uint64_t> size = ParseHex(size_text);
    if (!size || *size == 0) break;
    out.CheckRoom(*size);
    if (!reader.ReadExactly(*size, out) || !reader.ReadLine()) {
      throw Failure(kClosedGracefully);
    }
  }
  // The line after the last chunk: the end of an empty trailer.
  if (!reader.ReadLine()) throw Failure(kClosedGracefully);
}

void ReadBody(Reader& reader, const Head& head, BodySink& out) {
  std::optional<int64_t> length =
      ParseDecimal(head.Find("Content-Length"));
  if (length && *length > 0) {
    out.CheckRoom(static_cast<uint64_t>(*length));
    // The peer may close sooner, but it can announce no more than the limit.
    out.Reserve(static_cast<size_t>(*length));
    if (!reader.ReadExactly(static_cast<uint64_t>(*length), out)) {
      throw Failure(kClosedGracefully);
    }
  } else if (head.Find("Transfer-Encoding").find("chunked") !=
             std::string_view::npos) {
    ReadChunkedBody(reader, out);
  } else if (!length || *length < 0) {
    reader.ReadToClose(out);
  }
}

}  // namespace

std::string PageTooLargeMessage(size_t max_body_bytes) {
  const std::string size = max_body_bytes % kMegabyte == 0
                               ? std::to_string(max_body_bytes / kMegabyte) + " MB"
                               : std::to_string(max_body_bytes) + " bytes";
  return "Max page size of " + size + " exceeded.";
}

std::string ReadResponse(ByteSource& source, const ResponseLimits& limits) {
  Reader reader(source);
  reader.set_limit(limits.wait);
  Head head = ReadHead(reader, limits.max_head_bytes);
  while (head.code == 100 && head.complete) {
    head = ReadHead(reader, limits.max_head_bytes);
  }

  const bool redirect = (head.code >= 300 && head.code <= 399 &&
                         head.code != 304) ||
                        !head.Find("Location").empty();
  const bool success = head.code >= 200 && head.code <= 299;
  if (!head.complete && success) {
    throw Failure("Undefined situation");
  }
  if (redirect || !success) {
    if (head.complete) {
      // The error page is read and dropped so that the peer is not cut off
      // mid-send; only a stall (or an interruption) replaces the status line
      // as the message. Past the size limit it is no longer worth draining.
      reader.set_limit(limits.drain_wait);
      BodySink dropped(limits.max_body_bytes, false);
      try {
        ReadBody(reader, head, dropped);
      } catch (const ReadTimeout&) {
        throw;
      } catch (const FetchInterrupted&) {
        throw;
      } catch (const Failure&) {
      }
    }
    throw Failure(head.status_line);
  }
  if (head.code == 204) return std::string();
  BodySink body(limits.max_body_bytes, true);
  ReadBody(reader, head, body);
  return body.Take();
}

}  // namespace pagewick
