// How politely a site is fetched, kept in setup.ini in a section of its own
// that the window leaves as it is.
//
// The section "节奏" holds two keys: "同时请求", the most requests to the
// site at once, and "请求间隔", the least time in milliseconds between the
// starts of two requests to one host. A library keeps them in each site's
// file; a single setup.ini may carry them as the defaults of its runs.
#ifndef PAGEWICK_SETTINGS_PACING_RULES_H_
#define PAGEWICK_SETTINGS_PACING_RULES_H_

#include <chrono>
#include <cstddef>
#include <optional>

#include "settings/ini_file.h"

namespace pagewick {

// The section and its keys, GBK.
inline constexpr char kPacingSection[] = "\xBD\xDA\xD7\xE0";                   // 节奏
inline constexpr char kParallelKey[] = "\xCD\xAC\xCA\xB1\xC7\xEB\xC7\xF3";     // 同时请求
inline constexpr char kIntervalKey[] = "\xC7\xEB\xC7\xF3\xBC\xE4\xB8\xF4";     // 请求间隔

// What a key may hold; the command line takes the same ranges.
inline constexpr size_t kMaxParallel = 64;
inline constexpr std::chrono::milliseconds kMaxInterval{3600000};

// The pace of a site that names none.
inline constexpr size_t kDefaultParallel = 2;
inline constexpr std::chrono::milliseconds kDefaultInterval{500};

// The pace of a suggestion of rules for a site whose file names none: it
// reads a handful of pages once, as a reader leafing through would, and is
// done in a few seconds.
inline constexpr std::chrono::milliseconds kSuggestionInterval{250};

// The two keys as a file gives them; nullopt for a key that is missing or
// holds no number in its range.
struct PacingRules {
  std::optional<size_t> parallel;                   // 1..kMaxParallel
  std::optional<std::chrono::milliseconds> interval;  // 0..kMaxInterval
};

// A pace with every value set.
struct Pacing {
  size_t parallel = kDefaultParallel;
  std::chrono::milliseconds interval = kDefaultInterval;
  bool operator==(const Pacing& other) const {
    return parallel == other.parallel && interval == other.interval;
  }
  bool operator!=(const Pacing& other) const { return !(*this == other); }
};

// The keys of section 节奏 of `file`: each a whole number of ASCII digits
// (blanks around it allowed) in its range, else absent. Never fails.
PacingRules ReadPacingRules(const IniFile& file);

// The pace of a suggestion of rules: the site's own where it names one.
Pacing SuggestionPacing(const PacingRules& site);

// `rules` with what they leave out taken from `fallback`.
Pacing PacingOr(const PacingRules& rules, const Pacing& fallback);

// The pace of one run with a site: each value the user gave for the run
// (`given`) wins over the site's (`site`), which wins over `fallback`.
Pacing RunPacing(const PacingRules& given, const PacingRules& site, const Pacing& fallback);
Pacing RunPacing(const PacingRules& given, const Pacing& site);

// Sets both keys in section 节奏 of `file` in one replace. Throws Failure as
// IniFile::WriteStrings does; nothing is written then.
void WritePacing(IniFile& file, const Pacing& pacing);

}  // namespace pagewick

#endif  // PAGEWICK_SETTINGS_PACING_RULES_H_
