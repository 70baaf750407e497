/*
 * Checks how the request pace is read from section 节奏 of a settings file, merged with other
 * sources and written back. Reading yields optional fields, where an unset one means the file held
 * no usable value. PacingOr and RunPacing then fill the gaps field by field until a complete
 * Pacing remains. File contents are spelled in UTF-8 here and converted to GBK on disk.
 */
#include "settings/pacing_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text_codec.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

using std::chrono::milliseconds;

// The cases sit on both sides of each limit: 64 parallel requests pass while 0 and 65 do not, and
// 3600000 ms passes while 3600001 does not. A number out of range reads as unset; it is not
// clamped to the nearest limit.
TEST(PacingRulesTest, ReadsWholeNumbersInRangeAndNothingElse) {
  const std::string path = MakeTempFolder() + "/setup.ini";
  struct {
    std::string file;  // UTF-8, converted to GBK
    std::optional<size_t> parallel;
    std::optional<milliseconds> interval;
  } cases[] = {
      {"[节奏]\r\n同时请求=3\r\n请求间隔=250\r\n", 3, milliseconds(250)},
      {"[节奏]\r\n同时请求= 64 \r\n请求间隔=\"0\"\r\n", 64, milliseconds(0)},
      {"[节奏]\r\n请求间隔=3600000\r\n", std::nullopt, milliseconds(3600000)},
      {"[节奏]\r\n同时请求=0\r\n请求间隔=3600001\r\n", std::nullopt, std::nullopt},
      {"[节奏]\r\n同时请求=65\r\n请求间隔=-5\r\n", std::nullopt, std::nullopt},
      {"[节奏]\r\n同时请求=2.5\r\n请求间隔=1e3\r\n", std::nullopt, std::nullopt},
      {"[节奏]\r\n同时请求=\r\n请求间隔=500ms\r\n", std::nullopt, std::nullopt},
      {"[节奏]\r\n同时请求=99999999999999999999\r\n", std::nullopt, std::nullopt},
      // The keys of another section are not the pace.
      {"[配置文件]\r\n同时请求=3\r\n请求间隔=250\r\n", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // All cases share one path, so the file must be rewritten before each read.
    WriteFileBytes(path, Utf8ToGbk(c.file));
    const PacingRules rules = ReadPacingRules(IniFile(path));
    EXPECT_EQ(rules.parallel, c.parallel) << c.file;
    EXPECT_EQ(rules.interval, c.interval) << c.file;
  }
}

TEST(PacingRulesTest, WhatAFileLeavesOutComesFromTheFallback) {
  const Pacing fallback{2, milliseconds(500)};
  // Empty braces are rules with both fields unset, so the fallback comes back whole.
  EXPECT_EQ(PacingOr({}, fallback), fallback);
  EXPECT_EQ(PacingOr({7, std::nullopt}, fallback), (Pacing{7, milliseconds(500)}));
  EXPECT_EQ(PacingOr({std::nullopt, milliseconds(0)}, fallback), (Pacing{2, milliseconds(0)}));
}

// Precedence is decided per field, not per source. An interval of 0 counts as given: {unset, 0 ms}
// over a site's {2, 500 ms} yields {2, 0 ms}.
TEST(PacingRulesTest, WhatTheUserGaveWinsOverTheSiteWhichWinsOverTheFallback) {
  const Pacing fallback{4, milliseconds(0)};
  struct {
    PacingRules given, site;
    Pacing expected;
  } cases[] = {
      {{}, {}, fallback},
      {{}, {2, milliseconds(500)}, {2, milliseconds(500)}},
      {{}, {std::nullopt, milliseconds(900)}, {4, milliseconds(900)}},
      {{1, std::nullopt}, {2, milliseconds(500)}, {1, milliseconds(500)}},
      {{std::nullopt, milliseconds(0)}, {2, milliseconds(500)}, {2, milliseconds(0)}},
      {{8, milliseconds(10)}, {2, milliseconds(500)}, {8, milliseconds(10)}},
  };
  for (const auto& c : cases) {
    const Pacing pacing = RunPacing(c.given, c.site, fallback);
    EXPECT_EQ(pacing, c.expected) << pacing.parallel << " " << pacing.interval.count();
    // The two-argument form, fed the site already merged with the fallback, must agree with the
    // three-argument one.
    EXPECT_EQ(RunPacing(c.given, PacingOr(c.site, fallback)), c.expected);
  }
}

TEST(PacingRulesTest, WrittenKeysReadBackAndOtherLinesStay) {
  const std::string path = MakeTempFolder() + "/site.ini";
  WriteFileBytes(path, Utf8ToGbk("[配置文件]\r\n章节开始=<a>\r\n[节奏]\r\n; slow site\r\n同时请求=9\r\n"));
  IniFile file(path);
  // 同时请求=9 is replaced in place and the absent 请求间隔 is added at the end of the section, so the
  // comment line survives.
  WritePacing(file, Pacing{3, milliseconds(1200)});
  const PacingRules rules = ReadPacingRules(file);
  EXPECT_EQ(rules.parallel, 3u);
  EXPECT_EQ(rules.interval, milliseconds(1200));
  EXPECT_EQ(GbkToUtf8(ReadFileBytes(path)),
            "[配置文件]\r\n章节开始=<a>\r\n[节奏]\r\n; slow site\r\n同时请求=3\r\n"
            "请求间隔=1200\r\n");
}

}  // namespace
}  // namespace pagewick
