// Splits one fuzz input into the fields a target needs.
//
// Layout: a field ends at a backslash followed by any byte but a backslash
// (both are consumed); two backslashes stand for one backslash inside a
// field. The last field a target asks for takes all remaining bytes as they
// are. Seeds stay readable this way ("<h2>\|</h2>\|text"), and the fuzzer
// moves field boundaries simply by inserting or deleting a backslash.
#ifndef PAGEWICK_FUZZ_FUZZ_INPUT_H_
#define PAGEWICK_FUZZ_FUZZ_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/printable.h"  // Escaped, for the reports

namespace pagewick {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size)
      : data_(reinterpret_cast<const char*>(data), size) {}

  // The first remaining byte, or 0 when none is left. Used for choices.
  uint8_t Byte() {
    if (at_ >= data_.size()) return 0;
    return static_cast<uint8_t>(data_[at_++]);
  }

  // The next field, see the layout above.
  std::string Field() {
    std::string field;
    while (at_ < data_.size()) {
      const char c = data_[at_++];
      if (c != '\\') {
        field += c;
        continue;
      }
      if (at_ >= data_.size()) break;  // a lone final backslash ends the input
      const char next = data_[at_++];
      if (next != '\\') break;
      field += '\\';
    }
    return field;
  }

  // Everything not consumed yet.
  std::string Rest() {
    std::string rest(data_.substr(at_));
    at_ = data_.size();
    return rest;
  }

 private:
  std::string_view data_;
  size_t at_ = 0;
};

}  // namespace pagewick

// Stops the run with a report when an oracle fails. abort() is what both
// libFuzzer and the corpus replay test catch as a finding.
#define FUZZ_CHECK(condition, ...)                                      \
  do {                                                                  \
    if (!(condition)) {                                                 \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__,       \
                   __LINE__, #condition);                               \
      std::fprintf(stderr, __VA_ARGS__);                                \
      std::fprintf(stderr, "\n");                                       \
      std::abort();                                                     \
    }                                                                   \
  } while (0)

#endif  // PAGEWICK_FUZZ_FUZZ_INPUT_H_
