/*
 * Runs FindRulesFile on explicitly named paths and checks the refusal, the returned path and the
 * keys reported as lacking.
 */
#include "settings/rules_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text_codec.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace pagewick {
namespace {

TEST(RulesFileTest, ANamedFileIsReadOrRefusedWithWhatIsWrong) {
  const std::string folder = MakeTempFolder();
  struct {
    const char* name;
    // Null and "" differ: null leaves the path without a file and expects kGivenMissing, while ""
    // creates an empty file, which is found but refused with kNoAddress.
    const char* content;  // UTF-8, written as GBK; nullptr for no file
    RulesFileRefusal refusal;
    std::vector<std::string> lacking;
  } cases[] = {
      {"good.ini", "[配置文件]\r\n章节列表=http://127.0.0.1/1/\r\n章节补全地址=http://127.0.0.1/\r\n",
       RulesFileRefusal::kNone, {}},
      {"no-list.ini", "[配置文件]\r\n章节补全地址=http://127.0.0.1/\r\n",
       RulesFileRefusal::kNoAddress, {"章节列表"}},
      {"empty.ini", "", RulesFileRefusal::kNoAddress, {"章节补全地址", "章节列表"}},
      {"absent.ini", nullptr, RulesFileRefusal::kGivenMissing, {}},
      {"", nullptr, RulesFileRefusal::kGivenMissing, {}},  // the folder itself
  };
  for (const auto& c : cases) {
    const std::string path = folder + "/" + c.name;
    if (c.content != nullptr) WriteFileBytes(path, Utf8ToGbk(c.content));
    const RulesFile found = FindRulesFile(path);
    EXPECT_EQ(found.refusal, c.refusal) << c.name;
    // The path is handed back even when the file is refused.
    EXPECT_EQ(found.file, path) << c.name;
    std::vector<std::string> lacking = found.lacking;
    // Both lists are sorted before comparing, so the order in which lacking keys are reported is
    // not fixed by this test.
    std::sort(lacking.begin(), lacking.end());
    std::vector<std::string> expected = c.lacking;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lacking, expected) << c.name;
    if (c.refusal == RulesFileRefusal::kNone) {
      EXPECT_EQ(found.rules.site.listAddress, "http://127.0.0.1/1/");
    }
  }
}

}  // namespace
}  // namespace pagewick
