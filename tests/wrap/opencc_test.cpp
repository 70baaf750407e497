/*
 * These tests check ScriptConverter from three sides: short phrases with known results, a large
 * generated text on which Convert must equal ConvertWithLibrary byte for byte, and constructor
 * failures with their messages. The large text is converted by the library first into other
 * scripts, so each configuration also meets input that is not simplified. The failure test builds
 * a folder of its own to leave out first the configuration and then only its dictionaries.
 */
#include "wrap/opencc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <random>
#include <string>

#include "base/failure.h"
#include "base/text_codec.h"
#include "support/file_bytes.h"

namespace pagewick {
namespace {

// Constructing is enough to provoke the failure, so nothing is converted. An exception of another
// type passes through and fails the test.
std::string FailureOf(const std::string& configuration, const std::string& folder) {
  try {
    ScriptConverter converter(configuration, folder);
  } catch (const Failure& failure) {
    return failure.message();
  }
  return "(no failure)";
}

TEST(ScriptConverterTest, ConvertsPhraseByPhrase) {
  struct {
    const char* configuration;
    // A std::string rather than a char pointer, so that a case can hold a zero byte: the length 7
    // below is 3 + 1 + 3 bytes.
    std::string in;
    std::string out;
  } cases[] = {
      // A character table would give 头發 and 發展 or 头髮 and 髮展.
      {"s2t", "头发和发展", "頭髮和發展"},
      {"t2s", "頭髮和發展", "头发和发展"},
      {"s2tw", "头发", "頭髮"},
      {"s2twp", "鼠标和软件", "滑鼠和軟體"},
      {"tw2sp", "滑鼠和軟體", "鼠标和软件"},
      {"s2hk", "为什么", "為什麼"},
      // What is no Chinese stays; zero bytes pass; a malformed byte is U+FFFD.
      {"s2t", "Hello <b>&amp;</b> 123\r\n", "Hello <b>&amp;</b> 123\r\n"},
      {"s2t", std::string("发\0发", 7), std::string("發\0發", 7)},
      {"s2t", "\xFF" "发\xE5", "\xEF\xBF\xBD" "發\xEF\xBF\xBD"},
      {"s2t", "", ""},
  };
  for (const auto& c : cases) {
    ScriptConverter converter(c.configuration);
    EXPECT_EQ(c.out, converter.Convert(c.in)) << c.configuration << " " << c.in;
  }
}

// Every character of GBK's first level in code order, then in shuffled
// orders, so neighbours make many phrases, with known hard phrases, ASCII,
// punctuation and characters beyond U+FFFF between.
std::string Corpus() {
  std::string gbk;
  // Forty rows of 94 characters, the last one ending five early at 0xF9, make 3755 characters of
  // two bytes each.
  for (int lead = 0xB0; lead <= 0xD7; ++lead) {
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      if (lead == 0xD7 && trail > 0xF9) break;
      gbk += static_cast<char>(lead);
      gbk += static_cast<char>(trail);
    }
  }
  std::string text = GbkToUtf8(gbk);
  std::vector<std::string> characters;
  for (size_t i = 0; i < gbk.size(); i += 2) characters.push_back(GbkToUtf8(gbk.substr(i, 2)));
  // The fixed seed repeats the same orders on each run, so a difference can be found again.
  std::mt19937 random(3);
  const char* extras[] = {"头发和发展。", "理发店里的干部在后面吃面。", "鼠标、软件和内存",
                          "Hello, 世界! 123", "\r\n", "𠮷野家", "「為什麼」頭髮乾燥", "　"};
  for (int round = 0; round < 6; ++round) {
    std::shuffle(characters.begin(), characters.end(), random);
    for (size_t i = 0; i < characters.size(); ++i) {
      text += characters[i];
      // One extra goes in after characters 0, 97, 194 and so on, and the eight take turns: at 776
      // the first comes round again.
      if (i % 97 == 0) text += extras[(i / 97) % std::size(extras)];
    }
  }
  return text;
}

TEST(ScriptConverterTest, GivesWhatOpenccItselfGivesForEveryConfiguration) {
  const std::string simplified = Corpus();
  // The inputs come from the library, not from Convert, so a mistake in Convert cannot alter the
  // text it is tested on.
  const std::string traditional = ScriptConverter("s2t").ConvertWithLibrary(simplified);
  const std::string taiwan = ScriptConverter("s2twp").ConvertWithLibrary(simplified);
  const std::string hongKong = ScriptConverter("s2hk").ConvertWithLibrary(simplified);
  for (const std::string& name : ScriptConverter::Configurations()) {
    const ScriptConverter converter(name);
    for (const std::string* text : {&simplified, &traditional, &taiwan, &hongKong}) {
      const std::string expected = converter.ConvertWithLibrary(*text);
      const std::string converted = converter.Convert(*text);
      if (expected == converted) continue;
      size_t at = 0;
      while (at < expected.size() && expected[at] == converted[at]) ++at;
      // The excerpts begin up to 30 bytes before the difference and may cut a character in two.
      // ADD_FAILURE lets the loop go on, so one run reports each configuration and text that
      // differ.
      ADD_FAILURE() << name << " differs at byte " << at << ": "
                    << expected.substr(at < 30 ? 0 : at - 30, 90) << " | "
                    << converted.substr(at < 30 ? 0 : at - 30, 90);
    }
  }
}

TEST(ScriptConverterTest, RefusesOtherNamesAndMissingFiles) {
  const std::string valid = "use one of s2t, t2s, s2tw, tw2s, s2hk, hk2s, s2twp, tw2sp, t2tw, t2hk";
  EXPECT_EQ("Unknown conversion 'jp2t': " + valid, FailureOf("jp2t", kOpenccDataFolder));
  // A name with a path in it gets the same message as an unknown one, instead of a complaint about
  // a file.
  EXPECT_EQ("Unknown conversion '../s2t': " + valid, FailureOf("../s2t", kOpenccDataFolder));
  EXPECT_EQ("Unknown conversion '': " + valid, FailureOf("", kOpenccDataFolder));
  for (const std::string& name : ScriptConverter::Configurations()) {
    EXPECT_EQ("(no failure)", FailureOf(name, kOpenccDataFolder)) << name;
  }

  // An array, because mkdtemp writes the final name over the X's.
  char pattern[] = "/tmp/pagewick-opencc-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  EXPECT_EQ("Cannot load the conversion s2t: " + folder + "/s2t.json cannot be read",
            FailureOf("s2t", folder));
  // The configuration without its dictionaries: neither the current folder
  // nor OpenCC's own folder stands in for them.
  WriteFileBytes(folder + "/s2t.json", ReadFileBytes(std::string(kOpenccDataFolder) + "/s2t.json"));
  // Only the start of the message and the dictionary's path are checked, the path to prove that
  // this folder was searched.
  const std::string failure = FailureOf("s2t", folder);
  EXPECT_EQ(0u, failure.find("Cannot load the conversion s2t: ")) << failure;
  EXPECT_NE(std::string::npos, failure.find(folder + "/STPhrases.ocd2")) << failure;
  std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
}  // namespace pagewick
