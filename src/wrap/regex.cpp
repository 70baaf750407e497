#include "wrap/regex.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "base/failure.h"

namespace pagewick {
namespace {

using Clock = std::chrono::steady_clock;

struct FreeCompileContext {
  void operator()(pcre2_compile_context* context) const {
    pcre2_compile_context_free(context);
  }
};

std::string ErrorText(int error_code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(error_code, buffer, sizeof buffer);
  if (length <= 0) return std::string();
  return std::string(reinterpret_cast<const char*>(buffer),
                     static_cast<size_t>(length));
}

// Letters that PCRE2 refuses after a backslash and the classic library
// takes as themselves. \F is refused with another error than the rest.
bool IsClassicLiteralLetter(char c) {
  return std::string_view("ijmqyFIJMOTY").find(c) != std::string_view::npos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where PCRE2 stopped on an escape that the classic library reads as a
// literal, the offset of its backslash in `pattern`; npos otherwise. The
// offsets are PCRE2's: after "\i" it points at the letter, after "\F" past
// it, and for a back reference to a missing group at its last digit.
size_t ClassicLiteralEscapeAt(std::string_view pattern, int error_code,
                              size_t offset) {
  if (error_code == PCRE2_ERROR_UNKNOWN_ESCAPE && offset >= 1 &&
      offset < pattern.size() && pattern[offset - 1] == '\\' &&
      IsClassicLiteralLetter(pattern[offset])) {
    return offset - 1;
  }
  if (error_code == PCRE2_ERROR_UNSUPPORTED_ESCAPE_SEQUENCE && offset >= 2 &&
      offset <= pattern.size() && pattern[offset - 2] == '\\' &&
      pattern[offset - 1] == 'F') {
    return offset - 2;
  }
  if (error_code == PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE &&
      offset < pattern.size() && IsDigit(pattern[offset])) {
    // The classic library reads "\8" or "\9" with fewer groups before it
    // as that digit; a longer number after it stays literal digits too.
    size_t first = offset;
    while (first > 0 && IsDigit(pattern[first - 1])) --first;
    if (first >= 1 && pattern[first - 1] == '\\' &&
        (pattern[first] == '8' || pattern[first] == '9')) {
      return first - 1;
    }
  }
  return std::string_view::npos;
}

struct Compiled {
  std::unique_ptr<pcre2_code, void (*)(pcre2_code*)> code{nullptr,
                                                         pcre2_code_free};
  int error_code = 0;
  size_t error_offset = 0;  // in the pattern as given
};

// Compiles `pattern`, first putting "\x{HH}" for each escape that PCRE2
// refuses and the classic library reads as its character. The hex form
// cannot merge with what stands around it ("\x4\9" must not become
// "\x49", "{1,\8}" must stay no repeat count), and PCRE2 itself says which
// escapes it refuses, so \Q...\E, classes and comments need no parsing
// here. Each rewritten escape grows the pattern by four bytes; error
// offsets are moved back by those before them.
Compiled CompileClassic(std::string_view pattern, uint32_t options,
                        pcre2_compile_context* context) {
  std::string text(pattern);
  std::vector<size_t> rewritten;  // offsets in `text` past each "\x{HH}"
  Compiled result;
  for (;;) {
    int error_code = 0;
    PCRE2_SIZE offset = 0;
    result.code.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()),
                                    text.size(), options, &error_code, &offset,
                                    context));
    if (result.code != nullptr) return result;
    const size_t at = ClassicLiteralEscapeAt(text, error_code, offset);
    if (at == std::string_view::npos) {
      size_t moved = 0;
      for (size_t end : rewritten) {
        if (end <= offset) moved += 4;
      }
      result.error_code = error_code;
      result.error_offset = offset - moved;
      return result;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x{%02X}",
                  static_cast<unsigned char>(text[at + 1]));
    text.replace(at, 2, hex);
    for (size_t& end : rewritten) {
      if (end > at) end += 4;
    }
    rewritten.push_back(at + 6);
  }
}

// The facts from which PCRE2 decides where it starts match attempts. A
// watched pattern is used only when all of them equal the plain pattern's,
// so both are tried at the same places and give the same matches (callouts
// change nothing else; PCRE2 leaves out only the auto-possessification, an
// optimisation that never changes a match).
bool SameStartFacts(const pcre2_code* a, const pcre2_code* b) {
  static constexpr uint32_t kFacts[] = {
      PCRE2_INFO_FIRSTCODETYPE, PCRE2_INFO_FIRSTCODEUNIT,
      PCRE2_INFO_LASTCODETYPE,  PCRE2_INFO_LASTCODEUNIT,
      PCRE2_INFO_ALLOPTIONS,    PCRE2_INFO_HASCRORLF,
      PCRE2_INFO_MINLENGTH,     PCRE2_INFO_MATCHEMPTY,
      PCRE2_INFO_MAXLOOKBEHIND, PCRE2_INFO_CAPTURECOUNT};
  for (uint32_t what : kFacts) {
    uint32_t x = 0;
    uint32_t y = 0;
    if (pcre2_pattern_info(a, what, &x) != 0 ||
        pcre2_pattern_info(b, what, &y) != 0) {
      return false;
    }
    if (what == PCRE2_INFO_ALLOPTIONS) {
      x &= ~PCRE2_AUTO_CALLOUT;
      y &= ~PCRE2_AUTO_CALLOUT;
    }
    if (x != y) return false;
  }
  const uint8_t* x = nullptr;
  const uint8_t* y = nullptr;
  pcre2_pattern_info(a, PCRE2_INFO_FIRSTBITMAP, &x);
  pcre2_pattern_info(b, PCRE2_INFO_FIRSTBITMAP, &y);
  if ((x == nullptr) != (y == nullptr)) return false;
  return x == nullptr || std::equal(x, x + 32, y);
}

// The state of one watched search, reached from its callouts.
struct WatchState {
  const RegexWatch* watch = nullptr;
  Clock::time_point began;       // plus the time spent in the pump
  Clock::time_point last_pump;   // or the start of the search
  unsigned calls = 0;
  bool started = false;          // the first callout has come
  bool out_of_time = false;
  std::exception_ptr pump_error;
};

// Called by PCRE2 before every item of the pattern in a watched search
// (PCRE2_AUTO_CALLOUT), so also within one long match attempt. One item
// takes nanoseconds and reading the clock about as long, so the clock is
// read at the first call and then at every 256th. A non-zero return ends
// the search with that value.
int OnItem(pcre2_callout_block*, void* data) {
  auto* state = static_cast<WatchState*>(data);
  if (!state->started) {
    state->started = true;
    state->began = state->last_pump = Clock::now();
    return 0;
  }
  if (++state->calls % 256 != 0) return 0;
  const Clock::time_point now = Clock::now();
  if (now - state->began > state->watch->limit) {
    state->out_of_time = true;
    return PCRE2_ERROR_CALLOUT;
  }
  if (state->watch->pump && now - state->last_pump >= std::chrono::milliseconds(50)) {
    // The pump runs window handlers; nothing they throw may cross PCRE2's
    // C frames (or the JIT's), so it is carried past them.
    try {
      state->watch->pump();
    } catch (...) {
      state->pump_error = std::current_exception();
      return PCRE2_ERROR_CALLOUT;
    }
    const Clock::time_point back = Clock::now();
    state->began += back - now;
    state->last_pump = back;
  }
  return 0;
}

// A watched search first looks at the start positions of the next
// kQuickWindow bytes only, with no callout and a match limit that normal
// attempts never reach, so that it costs no more than a plain search when
// the next match is near. That look is bounded (at most kQuickWindow
// attempts of at most kQuickMatchLimit steps each); when it finds nothing
// or reaches its limit, the whole watched search runs from the same place.
constexpr size_t kQuickWindow = 512;
constexpr uint32_t kQuickMatchLimit = 300;

}  // namespace

void RegexMatchData::Free::operator()(pcre2_match_data* data) const {
  pcre2_match_data_free(data);
}

void RegexMatchData::Free::operator()(pcre2_match_context* context) const {
  pcre2_match_context_free(context);
}

// Without groups one pair of offsets is enough: PCRE2 still fills it when
// the pattern has groups, and returns 0 instead of the pair count.
RegexMatchData::RegexMatchData(size_t groups)
    : data_(pcre2_match_data_create(static_cast<uint32_t>(std::min<size_t>(groups, 65535) + 1),
                                    nullptr)),
      quick_(pcre2_match_context_create(nullptr)),
      watched_(pcre2_match_context_create(nullptr)) {
  if (quick_ != nullptr) pcre2_set_match_limit(quick_.get(), kQuickMatchLimit);
}

void Regex::Free::operator()(pcre2_code* code) const { pcre2_code_free(code); }

size_t Regex::group_count() const {
  uint32_t count = 0;
  if (code_ == nullptr || pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &count) != 0) {
    return 0;
  }
  return count;
}

std::string Regex::MissingGroupText() { return ErrorText(PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE); }

bool Regex::Group(const RegexMatchData& scratch, size_t group, RegexMatch* span) const {
  // Pairs past the pattern's own groups are left as they were.
  if (scratch.data_ == nullptr || group == 0 || group > group_count() ||
      group >= pcre2_get_ovector_count(scratch.data_.get())) {
    return false;
  }
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(scratch.data_.get());
  if (ovector[2 * group] == PCRE2_UNSET) return false;
  span->start = ovector[2 * group];
  span->end = ovector[2 * group + 1];
  return true;
}

Regex::Regex(std::string_view pattern, Engine engine) {
  // NEWLINE_ANY is a compile-context setting in PCRE2, not an option bit; a
  // context made without a general context keeps the default tables.
  std::unique_ptr<pcre2_compile_context, FreeCompileContext> context(
      pcre2_compile_context_create(nullptr));
  if (context != nullptr) {
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);
  }
  // The offset limit (see kQuickWindow) must be allowed when compiling; it
  // changes nothing while none is set.
  const uint32_t options =
      engine == Engine::kInterpreter ? 0 : PCRE2_USE_OFFSET_LIMIT;
  Compiled plain = CompileClassic(pattern, options, context.get());
  if (plain.code == nullptr) {
    error_offset_ = plain.error_offset;
    error_text_ = ErrorText(plain.error_code);
    return;
  }
  code_.reset(plain.code.release());
  uint32_t names_cr_or_lf = 0;
  pcre2_pattern_info(code_.get(), PCRE2_INFO_HASCRORLF, &names_cr_or_lf);
  names_cr_or_lf_ = names_cr_or_lf != 0;
  if (engine == Engine::kInterpreter) return;

  // The watched search runs the same pattern with a callout before every
  // item, where the clock is looked at and the pump called.
  Compiled watched =
      CompileClassic(pattern, options | PCRE2_AUTO_CALLOUT, context.get());
  if (watched.code != nullptr &&
      SameStartFacts(code_.get(), watched.code.get())) {
    watched_.reset(watched.code.release());
  }

  // A failure here (no JIT on this platform, or no memory for it) leaves
  // the pattern to the interpreter, which pcre2_match uses by itself.
  jit_ = pcre2_jit_compile(code_.get(), PCRE2_JIT_COMPLETE) == 0;
  if (watched_ != nullptr &&
      pcre2_jit_compile(watched_.get(), PCRE2_JIT_COMPLETE) != 0) {
    jit_ = false;
  }
}

int Regex::Run(const pcre2_code* code, std::string_view subject, size_t from,
               RegexMatchData* scratch, pcre2_match_context* context) const {
  return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                     subject.size(), from,
                     PCRE2_NOTEMPTY | (jit_ ? 0 : PCRE2_NO_JIT),
                     scratch->data_.get(), context);
}

// pcre2_match with the interpreter, after failing at a CR, skips the LF
// after it when the pattern names neither CR nor LF (as the classic library
// does); the JIT tries that LF. Only a match that begins at such an LF can
// tell them apart.
bool Regex::LfAfterTriedCr(std::string_view subject, size_t from,
                           const RegexMatchData& scratch) const {
  const size_t start = pcre2_get_ovector_pointer(scratch.data_.get())[0];
  return jit_ && !names_cr_or_lf_ && start > from && start < subject.size() &&
         subject[start] == '\n' && subject[start - 1] == '\r';
}

int Regex::RunWatched(std::string_view subject, size_t from,
                      RegexMatchData* scratch, void* watch_state) const {
  const pcre2_code* code = code_.get();
  pcre2_match_context* context = nullptr;
  if (watch_state != nullptr && watched_ != nullptr) {
    pcre2_match_context* quick = scratch->quick_.get();
    if (quick != nullptr && static_cast<WatchState*>(watch_state)->watch->quick_look) {
      pcre2_set_offset_limit(quick, from + kQuickWindow);
      const int rc = Run(code_.get(), subject, from, scratch, quick);
      if (rc >= 0 && !LfAfterTriedCr(subject, from, *scratch)) return rc;
      if (rc == PCRE2_ERROR_NOMATCH && from + kQuickWindow >= subject.size()) {
        return rc;
      }
    }
    code = watched_.get();
    context = scratch->watched_.get();
    pcre2_set_callout(context, OnItem, watch_state);
  }
  int rc = Run(code, subject, from, scratch, context);
  if (!jit_) return rc;
  bool redo = false;
  if (rc >= 0) {
    redo = LfAfterTriedCr(subject, from, *scratch);
  } else {
    // The JIT runs on a small fixed stack and counts towards the limits
    // differently; when it gives up, the interpreter decides.
    redo = rc != PCRE2_ERROR_NOMATCH && rc != PCRE2_ERROR_CALLOUT;
  }
  if (!redo) return rc;
  return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                     subject.size(), from, PCRE2_NOTEMPTY | PCRE2_NO_JIT,
                     scratch->data_.get(), context);
}

bool Regex::WatchedSearch(std::string_view subject, size_t from,
                          RegexMatchData* scratch, RegexMatch* match,
                          const RegexWatch& watch) const {
  if (code_ == nullptr || scratch->data_ == nullptr || from > subject.size()) {
    return false;
  }
  if (scratch->watched_ == nullptr) {
    throw Failure(ErrorText(PCRE2_ERROR_NOMEMORY));
  }
  WatchState state;
  state.watch = &watch;
  const int rc = RunWatched(subject, from, scratch, &state);
  if (state.pump_error) std::rethrow_exception(state.pump_error);
  if (state.out_of_time) throw Failure(ErrorText(PCRE2_ERROR_MATCHLIMIT));
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) throw Failure(ErrorText(rc));
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(scratch->data_.get());
  match->start = ovector[0];
  match->end = ovector[1];
  return true;
}

}  // namespace pagewick
