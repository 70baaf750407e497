// Wraps PCRE2.
//
// The only file that includes pcre2.h. Patterns and subjects are raw bytes
// (8-bit library, no UTF mode): every pattern character matches one byte and
// zero bytes are ordinary. Every pattern is compiled with the newline
// convention ANY and no other option, with PCRE2's default character tables,
// so "." matches any byte but 0x0A..0x0D and 0x85. Every search refuses the
// empty match (PCRE2_NOTEMPTY) and runs with PCRE2's default limits.
#ifndef PAGEWICK_DOWNLOAD_REGEX_H_
#define PAGEWICK_DOWNLOAD_REGEX_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace pagewick {

// Byte offsets of one match in its subject; `end` is exclusive.
struct RegexMatch {
  size_t start = 0;
  size_t end = 0;
};

// Scratch space for the searches of one thread at a time. Keeping one
// across many searches saves an allocation per search.
class RegexMatchData {
 public:
  RegexMatchData();
  RegexMatchData(const RegexMatchData&) = delete;
  RegexMatchData& operator=(const RegexMatchData&) = delete;

 private:
  friend class Regex;
  struct Free {
    void operator()(pcre2_real_match_data_8* data) const;
  };
  std::unique_ptr<pcre2_real_match_data_8, Free> data_;
};

// A compiled pattern. Immutable once made, so one Regex may be searched
// from several threads at once, each with its own RegexMatchData.
class Regex {
 public:
  // Compiles `pattern` (all of its bytes, zero bytes included). Never
  // throws for a bad pattern: ok() is then false and error_offset() and
  // error_text() say where and why PCRE2 stopped. Uses the JIT compiler
  // where the platform has it; searches give the same results either way.
  explicit Regex(std::string_view pattern);
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  bool ok() const { return code_ != nullptr; }
  // 0-based byte offset in the pattern at which compiling failed.
  size_t error_offset() const { return error_offset_; }
  // PCRE2's own text for the compile error, e.g. "missing closing
  // parenthesis".
  const std::string& error_text() const { return error_text_; }

  // Searches the whole `subject` for the leftmost non-empty match that
  // starts at or after byte offset `from`; bytes before `from` stay visible
  // to the engine. Returns true and fills *match when one is found. Returns
  // false when there is none, when `from` is beyond the end of the subject,
  // when the pattern did not compile, and when PCRE2 reports an error (a
  // limit exceeded).
  bool Search(std::string_view subject, size_t from, RegexMatchData* scratch,
              RegexMatch* match) const;

 private:
  struct Free {
    void operator()(pcre2_real_code_8* code) const;
  };
  std::unique_ptr<pcre2_real_code_8, Free> code_;
  size_t error_offset_ = 0;
  std::string error_text_;
};

}  // namespace pagewick

#endif  // PAGEWICK_DOWNLOAD_REGEX_H_
