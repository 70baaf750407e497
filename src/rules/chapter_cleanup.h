// The book's cleanup of a chapter (section 净化 of setup.ini), applied to
// the text the window's rules made (cut, cleaned, pages joined), and the
// cleaning of the short labels of a book: volume names, author and
// description.
//
// All texts are lossless GBK (base/lossless_gbk.h); characters, blanks and
// line ends are those of rules/text_blanks.h. Nothing here fails; every
// function runs in time linear in its input for a given set of rules.
#ifndef PAGEWICK_RULES_CHAPTER_CLEANUP_H_
#define PAGEWICK_RULES_CHAPTER_CLEANUP_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "settings/book_rules.h"

namespace pagewick {

// Why a chapter is a placeholder.
enum class Placeholder {
  kNone,
  kPhrase,    // its body held a 占位文字 phrase
  kTooShort,  // its body has fewer than 最少字数 characters of text
};

struct CleanedChapter {
  std::string title;
  std::string body;
  // The lines that 删除行 removed, in order, as they stood (without their
  // line ends): for a before/after report.
  std::vector<std::string> removedLines;
  Placeholder placeholder = Placeholder::kNone;
  std::string placeholderPhrase;  // kPhrase: the first phrase of the list found
  size_t characters = 0;          // kTooShort: the characters counted
};

// Applies `rules` to a chapter, in this order:
//  1. placeholder phrases are looked for in the body as it came (MarkerPos
//     rules: bytes compared exactly, on character boundaries);
//  2. every line of the body that holds a 删除行 phrase is removed with its
//     own line end (a last line without one leaves the line end before it);
//  3. every 删除文字 phrase is removed from title and body (ReplaceEvery,
//     phrase after phrase in the order of the list);
//  4. with 标题去页码, a page counter at the end of the title is removed,
//     with the blanks (ASCII blanks, full-width spaces) around it: inside
//     round brackets of either width ("(1/2)", "（1/2）", "(1/2）"), square
//     brackets "[1/3]" or 【2/3】, one of N/M, 第N页 or 第N/M页; without
//     brackets 第N/M页. Digits are ASCII or full-width (０-９), the slash
//     "/" or "／". One counter only, and only when nothing but blanks
//     follows it;
//  5. with 最少字数=N, a body with fewer than N characters of text is a
//     placeholder: every character counts once (a four-byte code too),
//     except blanks (ASCII blanks, full-width spaces, "&nbsp;", "&emsp;",
//     "&ensp;") and line ends. The title is not counted: a placeholder has
//     a real title, and the count measures the text the site sent.
// A phrase found in 1 makes the chapter a placeholder even when 5 would
// too. With rules.empty(), title and body come back as they went in.
CleanedChapter CleanUpChapter(std::string title, std::string body, const CleanupRules& rules);

// A label (a volume name, the author, the description) as the book shows
// it: cleaned as a chapter body with no line-break marker (tags and
// "&nbsp;" removed, the entities of CleanChapterText decoded), then
// "&emsp;", "&ensp;" and the numeric entities "&#N;" and "&#xH;" decoded
// into lossless GBK (a code point of 0, a surrogate or one past U+10FFFF
// stays as written), every 删除文字 phrase of `rules` removed, and blanks
// (BlankLength, U+2002 and U+2003 too) and line ends trimmed from both
// ends.
std::string CleanLabel(std::string_view raw, const CleanupRules& rules);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_CHAPTER_CLEANUP_H_
