// Text laid out for a terminal: how many columns a UTF-8 text takes, and
// a text cut to fit.
#ifndef PAGEWICK_CLI_TERMINAL_TEXT_H_
#define PAGEWICK_CLI_TERMINAL_TEXT_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace pagewick {

// The columns `utf8` takes: two for a wide (East Asian) character, one for
// any other; a byte that starts no character counts one.
size_t DisplayWidth(std::string_view utf8);

// `utf8` cut to at most `columns` columns, whole characters only.
std::string FitWidth(std::string_view utf8, size_t columns);

// `utf8` followed by blanks up to `columns` columns.
std::string PadTo(std::string_view utf8, size_t columns);

// Prints printf's `format` with its arguments to `out` as one line (the
// format ends in "\n"), every text in it made visible (VisibleText): a
// title, a name or an address from outside cannot act on the terminal.
void PrintLine(std::FILE* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The width of the terminal of `stream`; 80 when it is none or cannot tell.
size_t TerminalColumns(std::FILE* stream);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_TERMINAL_TEXT_H_
