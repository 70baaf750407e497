// The element tree of a page's source, as far as finding rules needs it:
// where each element's tags stand, which element holds it, and how much
// text stands inside it. Pages are taken as they come (lossless GBK or any
// ASCII-compatible bytes); broken markup never fails, it only makes a
// looser tree.
#ifndef PAGEWICK_RULES_HTML_OUTLINE_H_
#define PAGEWICK_RULES_HTML_OUTLINE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pagewick {

struct OutlineElement {
  std::string name;        // lower case: "div", "a"
  size_t start = 0;        // offset of its "<"
  size_t openEnd = 0;      // offset after the ">" of its start tag
  size_t closeStart = 0;   // offset of its end tag's "<", or where it was left open
  size_t closeEnd = 0;     // offset after its end tag
  int parent = -1;         // index of the element that holds it
  size_t ownText = 0;      // bytes of text (no blanks) standing directly in it
};

struct HtmlOutline {
  std::vector<OutlineElement> elements;  // in document order; a parent before its children
};

// The outline of `page`. Comments, doctype, and the content of script and
// style elements are no text. An end tag closes the innermost open element
// of its name (and those inside it); one that matches none is ignored.
// Void elements (br, img, meta, ...) and "<x/>" close at once. Time linear
// in the page times the depth of its nesting.
HtmlOutline OutlineOf(std::string_view page);

// The value of attribute `name` in the start tag `tag` ("<a href=...>"),
// with the offsets of its first and past-last byte within `tag`; false
// when the tag lacks it. Attribute names compare without case.
bool AttributeOf(std::string_view tag, std::string_view name, size_t* begin, size_t* end);

// The names of the attributes of the start tag `tag`, lower case, in order.
std::vector<std::string> AttributeNames(std::string_view tag);

}  // namespace pagewick

#endif  // PAGEWICK_RULES_HTML_OUTLINE_H_
