// Fuzz target: the INI reader and writer on arbitrary file content.
//
// Writing a value and reading it back must give the value for every value
// a single-line edit box can hold: no CR or LF, at most kIniMaxValueBytes
// bytes (a longer one reads back as its first kIniMaxValueBytes bytes). The
// write must leave every other key as it read before.
//
// Input: choice byte (section and key), the value as the first field, the
// file content as the rest.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "settings/ini_format.h"

namespace {

// Sections and keys as the program uses them, plus plain ASCII ones that
// differ only in letter case from each other's neighbours in the content.
constexpr std::string_view kSections[] = {
    "\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE",  // 配置文件
    "Section",
    "a",
    "[x",
};
constexpr std::string_view kKeys[] = {
    "\xD0\xA1\xCB\xB5\xC3\xFB\xB3\xC6",  // 小说名称
    "\xBB\xBB\xD0\xD0\xB1\xEA\xBC\xC7",  // 换行标记
    "Key",
    "k",
};

std::string Show(const std::optional<std::string>& value) {
  return value ? "\"" + pagewick::Escaped(*value) + "\"" : "(none)";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using pagewick::Escaped;
  pagewick::FuzzInput input(data, size);
  const uint8_t choice = input.Byte();
  std::string value = input.Field();
  const std::string content = input.Rest();

  const std::string_view section = kSections[choice % std::size(kSections)];
  const std::string_view key = kKeys[(choice / 4) % std::size(kKeys)];
  // Some other key in the same section and one in another section, which
  // the write must not disturb.
  const std::string_view other_key = kKeys[(choice / 4 + 1) % std::size(kKeys)];
  const std::string_view other_section =
      kSections[(choice + 1) % std::size(kSections)];

  // An edit box holds one line; what follows a line break is not stored.
  const size_t line_break = value.find_first_of("\r\n");
  if (line_break != std::string::npos) value.resize(line_break);

  const std::optional<std::string> before_other =
      pagewick::IniReadValue(content, section, other_key);
  const std::optional<std::string> before_other_section =
      pagewick::IniReadValue(content, other_section, key);

  const std::string written = pagewick::IniWriteValue(content, section, key, value);
  const std::optional<std::string> read = pagewick::IniReadValue(written, section, key);
  const std::string expected = value.substr(0, pagewick::kIniMaxValueBytes);
  FUZZ_CHECK(read && *read == expected,
             "wrote \"%s\" into \"%s\", read %s from \"%s\"", Escaped(value).c_str(),
             Escaped(content).c_str(), Show(read).c_str(), Escaped(written).c_str());

  const std::optional<std::string> after_other =
      pagewick::IniReadValue(written, section, other_key);
  FUZZ_CHECK(after_other == before_other,
             "writing \"%s\" into \"%s\" changed another key from %s to %s",
             Escaped(value).c_str(), Escaped(content).c_str(),
             Show(before_other).c_str(), Show(after_other).c_str());
  const std::optional<std::string> after_other_section =
      pagewick::IniReadValue(written, other_section, key);
  FUZZ_CHECK(after_other_section == before_other_section,
             "writing \"%s\" into \"%s\" changed another section from %s to %s",
             Escaped(value).c_str(), Escaped(content).c_str(),
             Show(before_other_section).c_str(), Show(after_other_section).c_str());

  // Writing the same value again changes nothing.
  const std::string rewritten = pagewick::IniWriteValue(written, section, key, value);
  FUZZ_CHECK(rewritten == written, "a second write of \"%s\" changed \"%s\" to \"%s\"",
             Escaped(value).c_str(), Escaped(written).c_str(),
             Escaped(rewritten).c_str());
  return 0;
}
