#include "download/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace pagewick {
namespace {

struct FreeCompileContext {
  void operator()(pcre2_compile_context* context) const {
    pcre2_compile_context_free(context);
  }
};

}  // namespace

void RegexMatchData::Free::operator()(pcre2_match_data* data) const {
  pcre2_match_data_free(data);
}

// One pair of offsets is enough: only the whole match is ever used. PCRE2
// still fills it when the pattern has groups, and returns 0 instead of the
// pair count.
RegexMatchData::RegexMatchData() : data_(pcre2_match_data_create(1, nullptr)) {}

void Regex::Free::operator()(pcre2_code* code) const { pcre2_code_free(code); }

Regex::Regex(std::string_view pattern) {
  // NEWLINE_ANY is a compile-context setting in PCRE2, not an option bit; a
  // context made without a general context keeps the default tables.
  std::unique_ptr<pcre2_compile_context, FreeCompileContext> context(
      pcre2_compile_context_create(nullptr));
  if (context != nullptr) {
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);
  }
  int error_code = 0;
  PCRE2_SIZE offset = 0;
  code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()),
                            pattern.size(), 0, &error_code, &offset,
                            context.get()));
  if (code_ == nullptr) {
    error_offset_ = offset;
    PCRE2_UCHAR buffer[256];
    const int length =
        pcre2_get_error_message(error_code, buffer, sizeof buffer);
    if (length > 0) {
      error_text_.assign(reinterpret_cast<const char*>(buffer),
                         static_cast<size_t>(length));
    }
    return;
  }
  // A failure here (no JIT on this platform, or no memory for it) leaves
  // the pattern to the interpreter, which pcre2_match uses by itself.
  pcre2_jit_compile(code_.get(), PCRE2_JIT_COMPLETE);
}

bool Regex::Search(std::string_view subject, size_t from,
                   RegexMatchData* scratch, RegexMatch* match) const {
  if (code_ == nullptr || scratch->data_ == nullptr || from > subject.size()) {
    return false;
  }
  const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
  int rc = pcre2_match(code_.get(), bytes, subject.size(), from,
                       PCRE2_NOTEMPTY, scratch->data_.get(), nullptr);
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
    // The JIT runs on a small fixed stack that the interpreter does not
    // have; redo the search there so both give the same answer.
    rc = pcre2_match(code_.get(), bytes, subject.size(), from,
                     PCRE2_NOTEMPTY | PCRE2_NO_JIT, scratch->data_.get(),
                     nullptr);
  }
  if (rc < 0) return false;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(scratch->data_.get());
  match->start = ovector[0];
  match->end = ovector[1];
  return true;
}

}  // namespace pagewick
