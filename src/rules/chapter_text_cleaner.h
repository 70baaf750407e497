// Turns the HTML source of a chapter body into the plain text of the novel.
#ifndef PAGEWICK_RULES_CHAPTER_TEXT_CLEANER_H_
#define PAGEWICK_RULES_CHAPTER_TEXT_CLEANER_H_

#include <string>
#include <string_view>

namespace pagewick {

// Returns `body` cleaned in three stages, in this order:
//  1. every `lineBreakMarker` becomes the line break LF CR (ReplaceEvery;
//     an empty marker changes nothing);
//  2. every match of "<.*?>|&nbsp;" is removed, scanning left to right and
//     going on where each removed match began, so text that closes up
//     around a removed tag is not matched again ("&nb<i>sp;" gives
//     "&nbsp;"). A tag is removed only when its "<" and the next ">" stand
//     on one line; zero bytes are ordinary here;
//  3. the entities &hellip; &ldquo; &rdquo; &mdash; &amp; &lt; &gt; &quot;
//     &#183; are replaced, in that order, by their GBK characters
//     (ReplaceEvery), so "<" and ">" made from "&lt;" and "&gt;" stay.
// Never fails; an empty body gives an empty text. Safe to call from several
// threads at once.
std::string CleanChapterText(std::string body, std::string_view lineBreakMarker);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_CHAPTER_TEXT_CLEANER_H_
