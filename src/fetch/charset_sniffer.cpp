/*
 * Settles a page's encoding by trying three clues in order of trust: the Content-Type header, a
 * meta tag, then the bytes of the page itself. The first two extract a label and map it to an
 * encoding, and a missing or unknown label passes the decision on. The functions share no state
 * and the last clue always yields an answer.
 */
#include "fetch/charset_sniffer.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/utf8.h"

namespace pagewick {

namespace {

constexpr size_t kMetaScanLimit = 64 * 1024;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters change and the length stays the same, so an offset found in the lowered copy
// is valid in the original text too.
std::string LowerCopy(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  return lower;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

bool IsLabelChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_' || c == '.' || c == ':';
}

// The label after "charset" at `at` in `lower` (which has "charset" there):
// blanks, "=", blanks, an optional quote, then label characters.
std::string LabelAfterCharset(std::string_view original, size_t at) {
  size_t i = at + 7;
  while (i < original.size() && IsBlank(original[i])) ++i;
  // A bare "charset" without "=" yields an empty label, which lets both callers go on to a later
  // occurrence.
  if (i >= original.size() || original[i] != '=') return "";
  ++i;
  while (i < original.size() && IsBlank(original[i])) ++i;
  if (i < original.size() && (original[i] == '"' || original[i] == '\'')) ++i;
  const size_t start = i;
  while (i < original.size() && IsLabelChar(original[i])) ++i;
  return std::string(original.substr(start, i - start));
}

}  // namespace

std::optional<SiteEncoding> EncodingForLabel(std::string_view label) {
  while (!label.empty() && (IsBlank(label.front()) || label.front() == '"' || label.front() == '\'')) {
    label.remove_prefix(1);
  }
  while (!label.empty() && (IsBlank(label.back()) || label.back() == '"' || label.back() == '\'')) {
    label.remove_suffix(1);
  }
  if (EqualsIgnoringAsciiCase(label, "utf-8") || EqualsIgnoringAsciiCase(label, "utf8")) {
    return SiteEncoding::kUtf8;
  }
  for (const char* gbk : {"gbk", "gb2312", "gb18030", "x-gbk", "cp936", "windows-936", "euc-cn"}) {
    if (EqualsIgnoringAsciiCase(label, gbk)) return SiteEncoding::kGbk;
  }
  return std::nullopt;
}

std::string CharsetParameter(std::string_view contentType) {
  const std::string lower = LowerCopy(contentType);
  size_t at = 0;
  while ((at = lower.find("charset", at)) != std::string::npos) {
    std::string label = LabelAfterCharset(contentType, at);
    if (!label.empty()) return label;
    at += 7;
  }
  return "";
}

std::string MetaCharset(std::string_view page) {
  const std::string_view head = page.substr(0, std::min(page.size(), kMetaScanLimit));
  const std::string lower = LowerCopy(head);
  size_t at = 0;
  while ((at = lower.find("<meta", at)) != std::string::npos) {
    const size_t end = lower.find('>', at);
    const size_t tagEnd = end == std::string::npos ? lower.size() : end;
    size_t charset = lower.find("charset", at);
    // The search runs to the end of the window, so a hit at or past tagEnd belongs to later text
    // and is ignored.
    while (charset != std::string::npos && charset < tagEnd) {
      std::string label = LabelAfterCharset(head.substr(0, tagEnd), charset);
      if (!label.empty()) return label;
      charset = lower.find("charset", charset + 7);
    }
    at += 5;
  }
  return "";
}

bool IsWellFormedUtf8(std::string_view text) {
  char32_t code = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t length = DecodeUtf8(text, i, &code);
    // A zero length marks malformed input; stopping here also keeps the loop from standing still.
    if (length == 0) return false;
    i += length;
  }
  return true;
}

CharsetGuess SniffCharset(std::string_view contentType, std::string_view page) {
  if (auto fromHeader = EncodingForLabel(CharsetParameter(contentType))) {
    return {*fromHeader, CharsetClue::kHeader};
  }
  // Reached also when the header names an encoding not in the table: "charset=iso-8859-1" gives no
  // answer, so a meta label of "gbk" then wins.
  if (auto fromMeta = EncodingForLabel(MetaCharset(page))) {
    return {*fromMeta, CharsetClue::kMeta};
  }
  // Examines the whole page, beyond the meta window. An empty or pure ASCII page counts as UTF-8;
  // GBK is the fallback and is not itself checked.
  return {IsWellFormedUtf8(page) ? SiteEncoding::kUtf8 : SiteEncoding::kGbk, CharsetClue::kContent};
}

}  // namespace pagewick
