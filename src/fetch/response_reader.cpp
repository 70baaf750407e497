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

constexpr size_t kReadChunk = 64 * 1024;
constexpr char kClosedGracefully[] = "Connection Closed Gracefully.";

// Raised when a limited wait for data passes its limit.
class ReadTimeout : public Failure {
 public:
  ReadTimeout() : Failure("Read Timeout") {}
};

// Buffered reading of lines and counted bytes from a ByteSource.
class Reader {
 public:
  explicit Reader(ByteSource& source) : source_(source) {}

  void set_limit(std::chrono::milliseconds limit) { limit_ = limit; }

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
        start_ += length + 1;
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

  // Appends the next `count` bytes to `out` (drops them when `out` is null).
  // Returns false when the peer closes sooner.
  bool ReadExactly(uint64_t count, std::string* out) {
    while (count > 0) {
      if (start_ == end_ && Fill() == 0) return false;
      size_t n = static_cast<size_t>(std::min<uint64_t>(count, end_ - start_));
      if (out != nullptr) out->append(buffer_.data() + start_, n);
      start_ += n;
      count -= n;
    }
    return true;
  }

  // Appends every byte up to the peer's close to `out` (or drops them).
  void ReadToClose(std::string* out) {
    do {
      if (out != nullptr && end_ > start_) {
        out->append(buffer_.data() + start_, end_ - start_);
      }
      start_ = end_;
    } while (Fill() > 0);
  }

 private:
  // Reads once more from the source behind the unread bytes. Returns the
  // count read, 0 when the peer has closed.
  size_t Fill() {
    if (start_ == end_) {
      start_ = end_ = 0;
    } else if (start_ > 0 && buffer_.size() - end_ < kReadChunk) {
      std::copy(buffer_.begin() + start_, buffer_.begin() + end_,
                buffer_.begin());
      end_ -= start_;
      start_ = 0;
    }
    if (buffer_.size() - end_ < kReadChunk) buffer_.resize(end_ + kReadChunk);
    std::optional<size_t> n =
        source_.Read(buffer_.data() + end_, buffer_.size() - end_, limit_);
    if (!n) throw ReadTimeout();
    end_ += *n;
    return *n;
  }

  ByteSource& source_;
  std::chrono::milliseconds limit_ = kNoLimit;
  std::vector<char> buffer_;
  size_t start_ = 0;  // first unread byte
  size_t end_ = 0;    // one past the last byte read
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

// A hexadecimal number, or nullopt (too long counts as not a number).
std::optional<uint64_t> ParseHex(std::string_view text) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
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

Head ReadHead(Reader& reader) {
  Head head;
  std::optional<std::string> status = reader.ReadLine();
  if (!status) throw Failure(kClosedGracefully);
  head.status_line = std::move(*status);
  head.code = StatusCode(head.status_line);
  std::optional<std::string> line = reader.ReadLine();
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
    line = reader.ReadLine();
  }
  return head;
}

void ReadChunkedBody(Reader& reader, std::string* out) {
  for (;;) {
    std::optional<std::string> size_line = reader.ReadLine();
    if (!size_line) throw Failure(kClosedGracefully);
    // Chunk extensions (RFC 9112, 7.1.1) follow the size after a ";".
    std::string_view size_text = *size_line;
    size_text = size_text.substr(0, size_text.find_first_of(" \t;"));
    std::optional<uint64_t> size = ParseHex(size_text);
    if (!size || *size == 0) break;
    if (!reader.ReadExactly(*size, out) || !reader.ReadLine()) {
      throw Failure(kClosedGracefully);
    }
  }
  // The line after the last chunk: the end of an empty trailer.
  if (!reader.ReadLine()) throw Failure(kClosedGracefully);
}

void ReadBody(Reader& reader, const Head& head, std::string* out) {
  std::optional<int64_t> length =
      ParseDecimal(head.Find("Content-Length"));
  if (length && *length > 0) {
    if (out != nullptr) {
      // Reserve what is announced, within reason: the peer may lie.
      out->reserve(static_cast<size_t>(std::min<int64_t>(*length, 64 << 20)));
    }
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

std::string ReadResponse(ByteSource& source) {
  Reader reader(source);
  Head head = ReadHead(reader);
  while (head.code == 100 && head.complete) head = ReadHead(reader);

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
      // mid-send; only a stall replaces the status line as the message.
      reader.set_limit(kDrainWaitLimit);
      try {
        ReadBody(reader, head, nullptr);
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
  std::string body;
  ReadBody(reader, head, &body);
  return body;
}

}  // namespace pagewick
