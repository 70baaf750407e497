// A text kept on one line of a stored form: "\\", LF and CR escaped.
#ifndef PAGEWICK_BASE_ONE_LINE_H_
#define PAGEWICK_BASE_ONE_LINE_H_

#include <string>
#include <string_view>

namespace pagewick {

// `value` with "\\" as "\\\\", LF as "\\n" and CR as "\\r". Never fails.
std::string OneLine(std::string_view value);

// The value OneLine made `line` of; a "\\" before another character
// stands for that character, a lone "\\" at the end for itself.
std::string FromOneLine(std::string_view line);

}  // namespace pagewick

#endif  // PAGEWICK_BASE_ONE_LINE_H_
