// A failure that ends the current event handler.
//
// The message is GBK text exactly as the user will see it in the failure
// report (before the report adds its final full stop). Thrown where the
// failure happens and caught only at the boundary of an event handler.
#ifndef PAGEWICK_BASE_FAILURE_H_
#define PAGEWICK_BASE_FAILURE_H_

#include <exception>
#include <string>
#include <utility>

namespace pagewick {

class Failure : public std::exception {
 public:
  explicit Failure(std::string message) : message_(std::move(message)) {}

  // The message as GBK bytes; may be empty.
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace pagewick

#endif  // PAGEWICK_BASE_FAILURE_H_
