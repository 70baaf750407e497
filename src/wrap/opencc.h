// Wraps OpenCC (libopencc), the conversion between simplified and
// traditional Chinese.
//
// Nothing else includes OpenCC's headers. A conversion is one of OpenCC's
// own configurations, loaded from its data folder and converting phrase by
// phrase as OpenCC does (s2t: 头发 -> 頭髮, 发展 -> 發展).
#ifndef PAGEWICK_WRAP_OPENCC_H_
#define PAGEWICK_WRAP_OPENCC_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pagewick {

// Where Debian's libopencc-data puts the configurations and dictionaries.
inline constexpr char kOpenccDataFolder[] = "/usr/share/opencc";

class ScriptConverter {
 public:
  // The configurations accepted, in the order messages list them: s2t, t2s,
  // s2tw, tw2s, s2hk, hk2s, s2twp, tw2sp, t2tw, t2hk.
  static const std::vector<std::string>& Configurations();

  // Loads `configuration` (one of Configurations(), without ".json") and
  // its dictionaries from `dataFolder`, each by its full path there, never
  // from the current folder. Throws Failure
  //   "Unknown conversion '<name>': use one of s2t, t2s, ..." for another
  //   name, and
  //   "Cannot load the conversion <name>: <reason>" when a file is missing
  //   or unreadable (the reason names it).
  explicit ScriptConverter(std::string_view configuration,
                           const std::string& dataFolder = kOpenccDataFolder);
  ~ScriptConverter();
  ScriptConverter(const ScriptConverter&) = delete;
  ScriptConverter& operator=(const ScriptConverter&) = delete;

  // `utf8` converted. Zero bytes pass through (OpenCC would stop at them);
  // a malformed sequence becomes U+FFFD first (OpenCC refuses the whole
  // text). Throws Failure("Cannot convert the text: <reason>") only when
  // OpenCC itself fails. Not to be called from several threads at once.
  std::string Convert(std::string_view utf8) const;

  // The same through OpenCC's own converter. Convert() runs OpenCC's
  // algorithm on the same dictionaries loaded into faster tables (OpenCC's
  // succinct tries cost most of its time) and gives the same text; this is
  // the reference it is tested and measured against.
  std::string ConvertWithLibrary(std::string_view utf8) const;

 private:
  std::string Convert(std::string_view utf8, bool library) const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pagewick

#endif  // PAGEWICK_WRAP_OPENCC_H_
