// Where the response reader gets its bytes from: a socket in the program, a
// list of canned pieces in tests and fuzzing.
#ifndef PAGEWICK_FETCH_BYTE_SOURCE_H_
#define PAGEWICK_FETCH_BYTE_SOURCE_H_

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/failure.h"

namespace pagewick {

// Waits without a time limit.
inline constexpr std::chrono::milliseconds kNoLimit{-1};

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Waits for bytes, at most `limit` unless it is kNoLimit, and copies up to
  // `capacity` of them into `buffer`. Returns the count, 0 once the peer has
  // closed, or nullopt when the limit (or a time budget of the source's own)
  // passed without data. Raises Failure with a socket error message.
  virtual std::optional<size_t> Read(char* buffer, size_t capacity,
                                     std::chrono::milliseconds limit) = 0;
};

// Hands out canned pieces, one piece (or what fits) per read, then behaves
// as the end says: the peer closes, the peer goes silent, or the connection
// fails with a socket error message.
class MemoryByteSource : public ByteSource {
 public:
  enum class End { kClose, kSilence, kError };

  explicit MemoryByteSource(std::vector<std::string> pieces,
                            End end = End::kClose,
                            std::string error_message = "")
      : pieces_(std::move(pieces)),
        end_(end),
        error_message_(std::move(error_message)) {}

  std::optional<size_t> Read(char* buffer, size_t capacity,
                             std::chrono::milliseconds limit) override {
    while (next_ < pieces_.size() && offset_ == pieces_[next_].size()) {
      ++next_;
      offset_ = 0;
    }
    if (next_ == pieces_.size()) {
      switch (end_) {
        case End::kClose:
          return 0;
        case End::kError:
          throw Failure(error_message_);
        case End::kSilence:
          if (limit == kNoLimit) {
            throw std::logic_error("a silent peer without a time limit waits forever");
          }
          return std::nullopt;
      }
    }
    const std::string& piece = pieces_[next_];
    size_t n = std::min(capacity, piece.size() - offset_);
    piece.copy(buffer, n, offset_);
    offset_ += n;
    return n;
  }

 private:
  std::vector<std::string> pieces_;
  End end_;
  std::string error_message_;
  size_t next_ = 0;
  size_t offset_ = 0;
};

}  // namespace pagewick

#endif  // PAGEWICK_FETCH_BYTE_SOURCE_H_
