/*
 * Builds the element tree of a page in one forward scan, and takes the attributes of single start
 * tags apart. OutlineOf keeps a stack of open elements: text between tags is counted for the
 * innermost one, a start tag pushes, and a matching end tag pops and notes where the elements
 * closed. AttributeOf and AttributeNames need no tree; they walk one start tag, which must begin
 * at its "<". Offsets are bytes within the string passed in, so they fit only that string.
 */
#include "rules/html_outline.h"

#include <algorithm>
#include <cctype>

namespace pagewick {

namespace {

bool IsNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == ':' || c == '_';
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool IsVoid(std::string_view name) {
  static const char* const kVoid[] = {"area", "base", "br",   "col",   "embed", "hr",  "img",
                                      "input", "link", "meta", "param", "source", "track", "wbr"};
  return std::any_of(std::begin(kVoid), std::end(kVoid),
                     [&](const char* v) { return name == v; });
}

// The offset after the ">" that ends the tag beginning at `from`, quotes
// respected; the page's end when it has none.
size_t TagEnd(std::string_view page, size_t from) {
  // Holds the quote that opened the current value, or 0 outside one. In `<a title="a>b">` the ">"
  // at offset 11 is inside the value, so the tag ends after the one at 14.
  char quote = 0;
  for (size_t i = from; i < page.size(); ++i) {
    const char c = page[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      // A quote opens a value only after "=" (blanks between); elsewhere it is a stray byte.
      size_t j = i;
      while (j > from && IsBlank(page[j - 1])) --j;
      // In `<p class="x"">` the third quote follows a quote, not "=", so it opens nothing and the
      // next ">" still ends the tag.
      if (j > from && page[j - 1] == '=') quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return page.size();
}

// Only the page's bytes are folded, so `needle` must already be lower case.
size_t FindNoCase(std::string_view page, std::string_view needle, size_t from) {
  for (size_t i = from; i + needle.size() <= page.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && Lower(page[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// Counts bytes, not characters: a two-byte GBK character adds 2, and an entity other than "&nbsp;"
// adds its full length, so "a&nbsp;&lt;" gives 5.
size_t TextBytes(std::string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 6, "&nbsp;") == 0) {
      // The loop's own ++i steps over the sixth byte.
      i += 5;
    } else if (!IsBlank(text[i])) {
      ++n;
    }
  }
  return n;
}

}  // namespace

HtmlOutline OutlineOf(std::string_view page) {
  HtmlOutline outline;
  std::vector<int> open;  // indices of the open elements, innermost last
  // Closes every open element deeper than `depth`, all with the same offsets. In "<div><p>x</div>"
  // the end tag closes both elements, and each gets closeStart 9 and closeEnd 15.
  auto close = [&](size_t depth, size_t at, size_t end) {
    while (open.size() > depth) {
      OutlineElement& e = outline.elements[open.back()];
      e.closeStart = at;
      e.closeEnd = end;
      open.pop_back();
    }
  };
  size_t i = 0;
  while (i < page.size()) {
    const size_t lt = page.find('<', i);
    const size_t textEnd = lt == std::string_view::npos ? page.size() : lt;
    // Text outside every open element is counted nowhere.
    if (!open.empty()) outline.elements[open.back()].ownText += TextBytes(page.substr(i, textEnd - i));
    if (lt == std::string_view::npos) break;
    if (page.compare(lt, 4, "<!--") == 0) {
      const size_t end = page.find("-->", lt + 4);
      // A comment that is never ended takes the rest of the page with it.
      i = end == std::string_view::npos ? page.size() : end + 3;
      continue;
    }
    const bool closing = lt + 1 < page.size() && page[lt + 1] == '/';
    size_t n = lt + (closing ? 2 : 1);
    std::string name;
    while (n < page.size() && IsNameByte(page[n])) name.push_back(Lower(page[n++]));
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) {
      // "<!doctype>", "<?xml>" are skipped; a lone "<" is text.
      if (lt + 1 < page.size() && (page[lt + 1] == '!' || page[lt + 1] == '?')) {
        i = TagEnd(page, lt + 1);
      } else {
        // The "<" counts as one byte and the scan goes on right after it, so "a < b" gives 3.
        // "</>" comes here too, since it has no name.
        if (!open.empty()) ++outline.elements[open.back()].ownText;
        i = lt + 1;
      }
      continue;
    }
    const size_t end = TagEnd(page, n);
    if (closing) {
      // Searches from the innermost element outwards. Passing `d` itself as the depth makes
      // close() pop the matched element as well as those inside it. Without a match the stack
      // stays as it is.
      for (size_t d = open.size(); d-- > 0;) {
        if (outline.elements[open[d]].name == name) {
          close(d, lt, end);
          break;
        }
      }
      i = end;
      continue;
    }
    OutlineElement element;
    element.name = name;
    element.start = lt;
    element.openEnd = end;
    // An element that closes at once keeps these values, an empty content right after its tag; for
    // the others they are overwritten when the element closes.
    element.closeStart = end;
    element.closeEnd = end;
    element.parent = open.empty() ? -1 : open.back();
    outline.elements.push_back(std::move(element));
    const int index = static_cast<int>(outline.elements.size()) - 1;
    i = end;
    const bool selfClosed = end >= 2 && page[end - 2] == '/';
    if (IsVoid(name) || selfClosed) continue;
    if (name == "script" || name == "style" || name == "textarea" || name == "title") {
      // Their content is no markup; a title's is text, the others' not.
      const size_t closeAt = FindNoCase(page, "</" + name, end);
      const size_t stop = closeAt == std::string_view::npos ? page.size() : closeAt;
      // These elements never go on the stack, so close() will not reach them and their end is set
      // here. The reference is taken after push_back, which may move the elements.
      OutlineElement& e = outline.elements[index];
      if (name == "title" || name == "textarea") e.ownText = TextBytes(page.substr(end, stop - end));
      e.closeStart = stop;
      e.closeEnd = closeAt == std::string_view::npos ? page.size() : TagEnd(page, stop + 2);
      i = e.closeEnd;
      continue;
    }
    open.push_back(index);
  }
  // Elements still open here end at the page's end, so closeStart is never before openEnd.
  close(0, page.size(), page.size());
  return outline;
}

// Writes *begin and *end only when it returns true. The first attribute of that name wins. One
// without a value gives an empty range just after its name: for "<input disabled>" both offsets
// are 15.
bool AttributeOf(std::string_view tag, std::string_view name, size_t* begin, size_t* end) {
  size_t i = 1;
  while (i < tag.size() && IsNameByte(tag[i])) ++i;  // the element's name
  while (i < tag.size()) {
    while (i < tag.size() && (IsBlank(tag[i]) || tag[i] == '/')) ++i;
    if (i >= tag.size() || tag[i] == '>') return false;
    const size_t nameStart = i;
    while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '=' && tag[i] != '>') ++i;
    const std::string_view attribute = tag.substr(nameStart, i - nameStart);
    size_t j = i;
    while (j < tag.size() && IsBlank(tag[j])) ++j;
    size_t valueBegin = i, valueEnd = i;
    if (j < tag.size() && tag[j] == '=') {
      ++j;
      while (j < tag.size() && IsBlank(tag[j])) ++j;
      if (j < tag.size() && (tag[j] == '"' || tag[j] == '\'')) {
        // Only the same kind of quote ends the value, and the range leaves the quotes out: `<a
        // href="x">` gives 9 and 10. Without an end quote the value runs to the end of `tag`.
        const size_t close = tag.find(tag[j], j + 1);
        valueBegin = j + 1;
        valueEnd = close == std::string_view::npos ? tag.size() : close;
        i = close == std::string_view::npos ? tag.size() : close + 1;
      } else {
        valueBegin = j;
        while (j < tag.size() && !IsBlank(tag[j]) && tag[j] != '>') ++j;
        valueEnd = j;
        i = j;
      }
    }
    bool same = attribute.size() == name.size();
    for (size_t k = 0; same && k < name.size(); ++k) same = Lower(attribute[k]) == Lower(name[k]);
    if (same) {
      *begin = valueBegin;
      *end = valueEnd;
      return true;
    }
  }
  return false;
}

// Takes the same steps as AttributeOf. Values are stepped over whole, so that words inside a
// quoted value are not taken for names. A repeated attribute is listed each time.
std::vector<std::string> AttributeNames(std::string_view tag) {
  std::vector<std::string> names;
  size_t i = 1;
  while (i < tag.size() && IsNameByte(tag[i])) ++i;
  while (i < tag.size()) {
    while (i < tag.size() && (IsBlank(tag[i]) || tag[i] == '/')) ++i;
    if (i >= tag.size() || tag[i] == '>') break;
    std::string attribute;
    while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '=' && tag[i] != '>') {
      attribute.push_back(Lower(tag[i++]));
    }
    names.push_back(attribute);
    while (i < tag.size() && IsBlank(tag[i])) ++i;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && IsBlank(tag[i])) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const size_t close = tag.find(tag[i], i + 1);
        i = close == std::string_view::npos ? tag.size() : close + 1;
      } else {
        while (i < tag.size() && !IsBlank(tag[i]) && tag[i] != '>') ++i;
      }
    }
  }
  return names;
}

}  // namespace pagewick
