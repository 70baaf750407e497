// Where chapters that left a list go back into the book.
#include "rules/removed_chapters.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace pagewick {
namespace {

std::vector<std::string> Words(const std::string& text) {
  // Extraction skips runs of blanks, so an empty text gives no words and the "nothing left" case
  // an empty vector.
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// "c:b-d@3" is chapter c that stood after b and before d, at place 3; a
// "_" names no neighbour.
std::vector<StoodBetween> Left(const std::string& text) {
  std::vector<StoodBetween> left;
  for (const std::string& word : Words(text)) {
    // All three signs must be present, and no address may hold one. In "c:b-d@3" they stand at 1,
    // 3 and 5, which makes `after` the one byte at 2 and `before` the one at 4.
    const size_t colon = word.find(':'), dash = word.find('-'), at = word.find('@');
    StoodBetween chapter;
    chapter.address = word.substr(0, colon);
    chapter.after = word.substr(colon + 1, dash - colon - 1);
    chapter.before = word.substr(dash + 1, at - dash - 1);
    if (chapter.after == "_") chapter.after.clear();
    if (chapter.before == "_") chapter.before.clear();
    // Places count from 1, as "a:_-b@1" for the first chapter shows. stoul throws when no number
    // follows the "@".
    chapter.place = std::stoul(word.substr(at + 1));
    left.push_back(chapter);
  }
  return left;
}

// A neighbour may itself be a chapter that left: c stood after b, and both return between a and d
// whichever is named first. The old place decides only when neither neighbour is known, and one
// beyond the end, such as 9 in a list of two, puts the chapter last.
TEST(RemovedChaptersTest, EachGoesBackBesideTheChaptersThatStoodBesideIt) {
  struct {
    const char* name;
    std::string list, left;
    std::string expected;  // the book's addresses in order
  } cases[] = {
      {"nothing left", "a b c", "", "a b c"},
      {"after its neighbour", "a b d", "c:b-d@3", "a b c d"},
      {"the first chapter", "b c", "a:_-b@1", "a b c"},
      {"the last chapter", "a b", "c:b-_@3", "a b c"},
      {"two in a row, in the order they left", "a d", "b:a-c@2 c:b-d@3", "a b c d"},
      {"two in a row, the later one first", "a d", "c:b-d@3 b:a-c@2", "a b c d"},
      {"its neighbour before left too and is gone", "a d e", "c:x-d@3", "a c d e"},
      {"neither neighbour is known: its old place", "a b d e", "c:x-y@3", "a b c d e"},
      {"an old place beyond the list", "a b", "z:x-y@9", "a b z"},
      {"the list holds it again", "a b c", "b:a-c@2", "a b c"},
      {"named twice, put back once", "a c", "b:a-c@2 b:a-c@2", "a b c"},
      {"new chapters after the neighbour stay after it", "a b n1 n2", "c:b-_@3", "a b c n1 n2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> list = Words(c.list);
    const std::vector<StoodBetween> left = Left(c.left);
    std::string book;
    // The order holds indices into both vectors laid end to end, list first. With list "a b d" and
    // c left, c is index 3, so "a b c d" is 0, 1, 3, 2. A left chapter the list holds again must
    // not appear, or its address would be printed twice.
    for (size_t index : OrderWithLeft(list, left)) {
      if (!book.empty()) book += ' ';
      book += index < list.size() ? list[index] : left[index - list.size()].address;
    }
    EXPECT_EQ(book, c.expected);
  }
}

}  // namespace
}  // namespace pagewick
