#include "settings/pacing_rules.h"

#include <string>

namespace pagewick {

namespace {

// A whole number of at most `max`, written in ASCII digits only; a sign, a
// fraction or anything else after the digits makes the value no number,
// rather than a number the user did not mean.
std::optional<long long> Number(const std::string& text, long long max) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

}  // namespace

PacingRules ReadPacingRules(const IniFile& file) {
  PacingRules rules;
  const auto parallel = Number(file.ReadString(kPacingSection, kParallelKey, ""),
                               static_cast<long long>(kMaxParallel));
  if (parallel && *parallel >= 1) rules.parallel = static_cast<size_t>(*parallel);
  const auto interval = Number(file.ReadString(kPacingSection, kIntervalKey, ""),
                               kMaxInterval.count());
  if (interval) rules.interval = std::chrono::milliseconds(*interval);
  return rules;
}

Pacing PacingOr(const PacingRules& rules, const Pacing& fallback) {
  Pacing pacing = fallback;
  if (rules.parallel) pacing.parallel = *rules.parallel;
  if (rules.interval) pacing.interval = *rules.interval;
  return pacing;
}

Pacing SuggestionPacing(const PacingRules& site) {
  return PacingOr(site, Pacing{kDefaultParallel, kSuggestionInterval});
}

Pacing RunPacing(const PacingRules& given, const PacingRules& site, const Pacing& fallback) {
  return RunPacing(given, PacingOr(site, fallback));
}

Pacing RunPacing(const PacingRules& given, const Pacing& site) { return PacingOr(given, site); }

void WritePacing(IniFile& file, const Pacing& pacing) {
  file.WriteStrings(kPacingSection,
                    {{kParallelKey, std::to_string(pacing.parallel)},
                     {kIntervalKey, std::to_string(pacing.interval.count())}});
}

}  // namespace pagewick
