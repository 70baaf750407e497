// Wraps PCRE2.
//
// The only file that includes pcre2.h. Patterns and subjects are raw bytes
// (8-bit library, no UTF mode): every pattern character matches one byte and
// zero bytes are ordinary. Every pattern is compiled with the newline
// convention ANY and no other option, with PCRE2's default character tables,
// so "." matches any byte but 0x0A..0x0D and 0x85. Every search refuses the
// empty match (PCRE2_NOTEMPTY) and runs with PCRE2's default limits, which
// hold for each start position on its own.
//
// Patterns read as the classic 8-bit PCRE library reads them where PCRE2
// differs: a backslash before one of the letters i j m q y F I J M O T Y
// stands for that letter, and \8 or \9 that is no back reference (fewer
// groups in the whole pattern) stands for the digit. Every other escape
// keeps PCRE2's meaning, and is an error where PCRE2 makes it one.
#ifndef PAGEWICK_WRAP_REGEX_H_
#define PAGEWICK_WRAP_REGEX_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fetch/pump.h"

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;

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
  // Room for the whole match and the first `groups` groups of a pattern;
  // the groups past them are not kept.
  explicit RegexMatchData(size_t groups = 0);
  RegexMatchData(const RegexMatchData&) = delete;
  RegexMatchData& operator=(const RegexMatchData&) = delete;

 private:
  friend class Regex;
  struct Free {
    void operator()(pcre2_real_match_data_8* data) const;
    void operator()(pcre2_real_match_context_8* context) const;
  };
  std::unique_ptr<pcre2_real_match_data_8, Free> data_;
  // For the first, bounded look of a watched search, and for the rest.
  std::unique_ptr<pcre2_real_match_context_8, Free> quick_;
  std::unique_ptr<pcre2_real_match_context_8, Free> watched_;
};

// What a search that must not hold the caller up does meanwhile.
struct RegexWatch {
  // Called whenever about 50 ms of searching have passed since the search
  // began or since the pump last returned. May be empty. It may run
  // searches of its own, with other scratch space.
  Pump pump;
  // The most time the search itself may take, time spent in `pump` not
  // counted. Past it the search stops as if the engine's match limit had
  // been reached.
  std::chrono::steady_clock::duration limit = std::chrono::seconds(5);
  // Whether the search may first look at the next few kilobytes of start
  // positions in the plain way (faster when a match is near; same results).
  // Tests turn it off to compare the watched way with the plain one.
  bool quick_look = true;
};

// A compiled pattern. Immutable once made, so one Regex may be searched
// from several threads at once, each with its own RegexMatchData.
class Regex {
 public:
  enum class Engine {
    // The JIT where the platform has it, checked so that its results are
    // the interpreter's (see WatchedSearch).
    kFastest,
    // PCRE2's interpreter only, on the pattern as given, without the
    // machinery of a watched search. The reference the tests compare with.
    kInterpreter,
  };

  // Compiles `pattern` (all of its bytes, zero bytes included). Never
  // throws for a bad pattern: ok() is then false and error_offset() and
  // error_text() say where and why PCRE2 stopped.
  explicit Regex(std::string_view pattern, Engine engine = Engine::kFastest);
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  bool ok() const { return code_ != nullptr; }
  // The number of capturing groups in the pattern; 0 when it did not
  // compile.
  size_t group_count() const;
  // 0-based byte offset in the pattern as given at which compiling failed.
  size_t error_offset() const { return error_offset_; }
  // PCRE2's own text for the compile error, e.g. "missing closing
  // parenthesis".
  const std::string& error_text() const { return error_text_; }

  // Searches the whole `subject` for the leftmost non-empty match that
  // starts at or after byte offset `from`; bytes before `from` stay visible
  // to the engine. Returns true and fills *match when one is found. Returns
  // false when there is none, when `from` is beyond the end of the subject,
  // and when the pattern did not compile.
  //
  // The JIT and the interpreter give the same results: where the JIT is
  // known to differ (the interpreter never starts a match at the LF of a
  // CR LF pair after trying the CR, unless the pattern names CR or LF
  // itself) or gives up early (its own stack or limits), the search is
  // redone by the interpreter, whose answer counts.
  //
  // A search may run long: it keeps calling watch.pump and stops at
  // watch.limit (see RegexWatch). Throws Failure with PCRE2's own text
  // ("match limit exceeded" and the like) when the engine's limits or
  // watch.limit cut the search short, and passes on whatever the pump
  // throws, after the search has stopped. The clock is looked at between
  // items of the pattern, also inside one long match attempt; only PCRE2's
  // own bookkeeping (such as growing its backtracking memory) runs without a
  // look. A pattern whose start positions PCRE2 would choose otherwise with
  // callouts in it (none is known) is searched without the pump and the
  // time limit.
  bool WatchedSearch(std::string_view subject, size_t from,
                     RegexMatchData* scratch, RegexMatch* match,
                     const RegexWatch& watch) const;

  // After a WatchedSearch of this pattern that returned true with
  // `scratch`: the bytes group `group` (1-based) of that match captured.
  // False when the group took no part in the match, or lies beyond the
  // pattern's groups or the room `scratch` was made with.
  bool Group(const RegexMatchData& scratch, size_t group, RegexMatch* span) const;

  // PCRE2's text for a reference to a group that the pattern lacks.
  static std::string MissingGroupText();

 private:
  struct Free {
    void operator()(pcre2_real_code_8* code) const;
  };
  int Run(const pcre2_real_code_8* code, std::string_view subject,
          size_t from, RegexMatchData* scratch,
          pcre2_real_match_context_8* context) const;
  int RunWatched(std::string_view subject, size_t from,
                 RegexMatchData* scratch, void* watch_state) const;
  bool LfAfterTriedCr(std::string_view subject, size_t from,
                      const RegexMatchData& scratch) const;

  // The pattern as compiled; a watched search runs `watched_`, the same
  // pattern with a callout before every item, when the engine starts that
  // one at the same places.
  std::unique_ptr<pcre2_real_code_8, Free> code_;
  std::unique_ptr<pcre2_real_code_8, Free> watched_;
  bool jit_ = false;
  bool names_cr_or_lf_ = false;
  size_t error_offset_ = 0;
  std::string error_text_;
};

}  // namespace pagewick

#endif  // PAGEWICK_WRAP_REGEX_H_
