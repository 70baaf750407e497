/*
 * Runs a lazy regular expression over a private copy of the list region, one match per call. The
 * constructor only joins the pattern; the first NextMatch compiles it, and each success moves the
 * position on and records the match and its captured group. LastAddress reads that record, so it
 * belongs after a NextMatch that returned true. Because the pump can run foreign code in
 * mid-search, a flag keeps the scanner from being entered twice.
 */
#include "rules/chapter_link_scanner.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "base/failure.h"
#include "rules/markers.h"

namespace pagewick {

ChapterLinkScanner::ChapterLinkScanner(std::string listRegion,
                                       std::string_view startMarker,
                                       std::string_view endMarker, Pump pump,
                                       size_t addressGroup)
    : subject_(std::move(listRegion)),
      start_(startMarker),
      end_(endMarker),
      addressGroup_(addressGroup),
      scratch_(addressGroup) {
  watch_.pump = std::move(pump);
  pattern_.reserve(startMarker.size() + 3 + endMarker.size());
  pattern_.append(startMarker);
  pattern_.append(".*?");
  pattern_.append(endMarker);
}

bool ChapterLinkScanner::NextMatch(std::string* matched) {
  size_t offset = 0;
  return NextMatch(matched, &offset);
}

namespace {

[[noreturn]] void ThrowCompileError(size_t offset, const std::string& text) {
  // PCRE2's error texts are short ASCII sentences.
  char message[512];
  // snprintf cuts a text too long for the buffer and still ends it with a zero byte.
  std::snprintf(message, sizeof message, "TPerlRegEx.Compile() - Error in regex at offset %d: %s",
                static_cast<int>(offset), text.c_str());
  throw Failure(message);
}

}  // namespace

bool ChapterLinkScanner::NextMatch(std::string* matched, size_t* offset) {
  if (regex_ == nullptr) {
    auto regex = std::make_unique<Regex>(pattern_);
    if (!regex->ok()) ThrowCompileError(regex->error_offset(), regex->error_text());
    // A group the pattern lacks would cut every address empty.
    if (regex->group_count() < addressGroup_) {
      ThrowCompileError(pattern_.size(), Regex::MissingGroupText());
    }
    // Stored only once both checks have passed, so after a bad pattern the next call compiles
    // again and throws the same error instead of searching.
    regex_ = std::move(regex);
  }
  if (searching_) {
    // A nested call would share scratch_ and position_ with the search still under way.
    throw std::logic_error("ChapterLinkScanner::NextMatch called from its own pump");
  }
  RegexMatch match;
  searching_ = true;
  bool found = false;
  try {
    found = regex_->WatchedSearch(subject_, position_, &scratch_, &match, watch_);
  } catch (...) {
    // Left set, the flag would make every later call throw logic_error after one failed search or
    // a throwing pump.
    searching_ = false;
    throw;
  }
  searching_ = false;
  // position_, last_ and captured_ stay as they were, so LastAddress still answers for the last
  // match found.
  if (!found) return false;
  // The engine refuses empty matches; stepping past one anyway keeps a
  // pattern that escapes that rule (e.g. through \K) from looping.
  position_ = match.end > match.start ? match.end : match.start + 1;
  *offset = match.start;
  // An end before the start would wrap the unsigned length, hence the 0.
  matched->assign(subject_, match.start,
                  match.end > match.start ? match.end - match.start : 0);
  last_ = match;
  // Cleared first, so a match in which the group took no part does not inherit the previous link's
  // address.
  captured_.clear();
  RegexMatch group;
  if (addressGroup_ > 0 && regex_->Group(scratch_, addressGroup_, &group) && group.end > group.start) {
    // Copied out now, because the next search is handed scratch_ again.
    captured_.assign(subject_, group.start, group.end - group.start);
  }
  return true;
}

std::string ChapterLinkScanner::LastAddress(std::string_view prefix) const {
  if (addressGroup_ == 0) {
    const size_t length = last_.end > last_.start ? last_.end - last_.start : 0;
    return ChapterUrlFor(prefix, std::string_view(subject_).substr(last_.start, length), start_,
                         end_);
  }
  std::string address(prefix);
  address += captured_;
  return address;
}

std::string ChapterUrlFor(std::string_view prefix, std::string_view matchedText,
                          std::string_view startMarker,
                          std::string_view endMarker) {
  // No separator is added: "/book" and "7.html" give "/book7.html", so the prefix must bring its
  // own slash.
  std::string url(prefix);
  url.append(TextBetween(matchedText, startMarker, endMarker));
  return url;
}

}  // namespace pagewick
