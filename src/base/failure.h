// A failure that ends the current event handler.
//
// The message is the text the user will see, in lossless GBK
// (base/lossless_gbk.h): GBK bytes, with a four-byte code for a character
// GBK lacks (a file name in UTF-8 goes in through Utf8ToLosslessGbk). Each
// front end converts it at its edge: the window shows LosslessGbkToGbk of
// it in its failure report (before the report adds its final full stop),
// which for a message of GBK text is the message itself; the companion
// prints LosslessGbkToUtf8 of it. Thrown where the failure happens and
// caught only at the boundary of a handler or a command.
#ifndef PAGEWICK_BASE_FAILURE_H_
#define PAGEWICK_BASE_FAILURE_H_

#include <exception>
#include <string>
#include <utility>

namespace pagewick {

class Failure : public std::exception {
 public:
  explicit Failure(std::string message) : message_(std::move(message)) {}

  // The message as lossless GBK; may be empty.
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace pagewick

#endif  // PAGEWICK_BASE_FAILURE_H_
