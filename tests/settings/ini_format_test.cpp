#include "settings/ini_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/printable.h"

namespace pagewick {
namespace {

// 配置文件 and 小说名称 in GBK.
const std::string kSection = "\xC5\xE4\xD6\xC3\xCE\xC4\xBC\xFE";
const std::string kNovelName = "\xD0\xA1\xCB\xB5\xC3\xFB\xB3\xC6";

TEST(IniReadValueTest, ValueRules) {
  const std::optional<std::string> kMissing;
  struct {
    std::string content;
    std::optional<std::string> expected;
  } cases[] = {
      {"[s]\r\nk=v\r\n", "v"},
      {"[s]\r\nk=v", "v"},                               // no final line break
      {"[s]\nk=v\n", "v"},                               // LF only
      {"[s]\rk=v\r", "v"},                               // lone CR
      {"[s]\r\nk= \t v \t \r\n", "v"},                   // blanks trimmed
      {"[s]\r\n \tK \t= v\r\n", "v"},                    // blanks and case of the key
      {"[ S ]\r\nk=v\r\n", "v"},                         // blanks and case of the section
      {"  [s]  \r\nk=v\r\n", "v"},
      {"[s]\r\nk=\"v\"\r\n", "v"},                       // one pair of quotes stripped
      {"[s]\r\nk='v'\r\n", "v"},
      {"[s]\r\nk= \" v \" \r\n", " v "},                 // trim first, then strip
      {"[s]\r\nk=\"\"v\"\"\r\n", "\"v\""},               // only one pair
      {"[s]\r\nk=\"\"\r\n", ""},
      {"[s]\r\nk=\"v'\r\n", "\"v'"},                     // not a matching pair
      {"[s]\r\nk=\"v\r\n", "\"v"},
      {"[s]\r\nk=v\"\r\n", "v\""},
      {"[s]\r\nk=\"\r\n", "\""},                         // a lone quote is no pair
      {"[s]\r\nk=\">\r\n", "\">"},
      {"[s]\r\nk=<li><a href=\"\r\n", "<li><a href=\""},
      {"[s]\r\nk=a=b=c\r\n", "a=b=c"},                   // first "=" splits
      {"[s]\r\nk=\r\n", ""},                             // empty is not missing
      {"[s]\r\nk=   \r\n", ""},
      {"[s]\r\nk=1\r\nk=2\r\n", "1"},                    // first duplicate wins
      {"[s]\r\nkk=1\r\nk=2\r\n", "2"},
      {"[s]\r\nk\r\nk=2\r\n", "2"},                      // a line without "=" is no key
      {"[s]\r\nk\r\n", kMissing},
      {"[s]\r\nx=1\r\n", kMissing},
      {"[t]\r\nk=1\r\n", kMissing},                      // other section
      {"k=1\r\n[s]\r\n", kMissing},                      // before any section
      {"[t]\r\nk=1\r\n[s]\r\nk=2\r\n[u]\r\nk=3\r\n", "2"},
      {"[s]\r\nx=1\r\n[t]\r\nk=1\r\n", kMissing},        // the section ends at the next
      {"[s]\r\nx=1\r\n[s]\r\nk=2\r\n", kMissing},        // only the first section counts
      {"[s\r\nk=1\r\n", kMissing},                       // no "]": not a header
      {"[s] ; note\r\nk=v\r\n", "v"},
      {"\xEF\xBB\xBF[s]\r\nk=v\r\n", "v"},               // UTF-8 byte order mark
      {"", kMissing},
      {std::string("\0\xFF[s]\x01\r\n\xFE=\0\r\n", 13), kMissing},
      {std::string("[s]\r\nk=a\0b\r\n", 12), std::string("a\0b", 3)},
      {"[s]\r\nk=\xD6\xD0\xCE\xC4\r\n", "\xD6\xD0\xCE\xC4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, IniReadValue(c.content, "s", "k"))
        << Hex(c.content);
  }
}

TEST(IniReadValueTest, GbkNamesAreMatchedWholeCharacters) {
  std::string content = "[" + kSection + "]\r\n" + kNovelName + "=x\r\n";
  EXPECT_EQ("x", IniReadValue(content, kSection, kNovelName));
  EXPECT_EQ(std::nullopt, IniReadValue(content, kSection, "\xD0\xA1"));
  // Two characters that differ only in a second byte that is an ASCII
  // letter (0x81 0x41, 0x81 0x61) are different names.
  std::string upper = "[s]\r\n\x81\x41=1\r\n";
  EXPECT_EQ("1", IniReadValue(upper, "s", "\x81\x41"));
  EXPECT_EQ(std::nullopt, IniReadValue(upper, "s", "\x81\x61"));
  // "]" (0x5D) may be the second byte of a character inside the brackets.
  std::string bracket = "[\x81\x5D]\r\nk=2\r\n";
  EXPECT_EQ("2", IniReadValue(bracket, "\x81\x5D", "k"));
}

TEST(IniReadValueTest, Utf8NamesAreMatchedByteByByte) {
  // The last byte of 化 (E5 8C 96) is a GBK lead byte: read as GBK it
  // would take the "]" that closes the name.
  const std::string content = "[净化]\n删除行=a\n";
  EXPECT_EQ(std::nullopt, IniReadValue(content, "净化", "删除行"));
  EXPECT_EQ("a", IniReadValue(content, "净化", "删除行", IniText::kUtf8));
  EXPECT_TRUE(IniHasSection(content, "净化", IniText::kUtf8));
  EXPECT_EQ("[净化]\n删除行=b\n",
            IniWriteValue(content, "净化", "删除行", "b", IniText::kUtf8));
}

TEST(IniReadValueTest, LongValueIsCutTo2047Bytes) {
  std::string value(3000, 'a');
  value[2046] = 'b';
  value[2047] = 'c';
  std::optional<std::string> read =
      IniReadValue("[s]\r\nk=" + value + "\r\n", "s", "k");
  ASSERT_TRUE(read);
  EXPECT_EQ(value.substr(0, 2047), *read);
  // The quotes go before the cut: the cut counts bytes of the value itself.
  read = IniReadValue("[s]\r\nk=\"" + value + "\"\r\n", "s", "k");
  ASSERT_TRUE(read);
  EXPECT_EQ(value.substr(0, 2047), *read);
}

TEST(IniWriteValueTest, EditsOnlyTheKeyLine) {
  struct {
    std::string content;
    std::string expected;
  } cases[] = {
      // The file and the section are created.
      {"", "[s]\r\nk=v\r\n"},
      {"[t]\r\na=1\r\n", "[t]\r\na=1\r\n[s]\r\nk=v\r\n"},
      {"[t]\r\na=1", "[t]\r\na=1\r\n[s]\r\nk=v\r\n"},
      // A file whose lines end in LF alone gets lines that do the same.
      {"[t]\na=1\n\n", "[t]\na=1\n\n[s]\nk=v\n"},
      {"[t]\na=1", "[t]\na=1\n[s]\nk=v\n"},
      {"[t]\r\na=1\n", "[t]\r\na=1\n[s]\r\nk=v\r\n"},
      {"\xEF\xBB\xBF", "\xEF\xBB\xBF[s]\r\nk=v\r\n"},
      {"[s\r\n", "[s\r\n[s]\r\nk=v\r\n"},
      // The value is replaced in place, the key spelled as passed.
      {"[s]\r\nk=old\r\n", "[s]\r\nk=v\r\n"},
      {"[s]\r\n  K = old \r\n", "[s]\r\nk=v\r\n"},
      {"[s]\r\nk=old", "[s]\r\nk=v\r\n"},
      {"[s]\nk=old\nz=1\n", "[s]\nk=v\nz=1\n"},
      {"[s]\nk=old\rz=1\n", "[s]\nk=v\r\nz=1\n"},
      {"[s]\r\nk=1\r\nk=2\r\n", "[s]\r\nk=v\r\nk=2\r\n"},
      {"[t]\r\nk=1\r\n[s]\r\nk=2\r\n[u]\r\nk=3\r\n",
       "[t]\r\nk=1\r\n[s]\r\nk=v\r\n[u]\r\nk=3\r\n"},
      {"[S]\r\n;c\r\nk=\"q\" \r\n\r\n", "[S]\r\n;c\r\nk=v\r\n\r\n"},
      // The line is added after the last non-blank line of the section.
      {"[s]\r\n", "[s]\r\nk=v\r\n"},
      {"[s]", "[s]\r\nk=v\r\n"},
      {"[s]\r\na=1\r\n", "[s]\r\na=1\r\nk=v\r\n"},
      {"[s]\r\na=1", "[s]\r\na=1\r\nk=v\r\n"},
      {"[s]\na=1", "[s]\na=1\nk=v\n"},
      {"[s]\r\na=1\r\n\r\n[t]\r\nk=2\r\n",
       "[s]\r\na=1\r\nk=v\r\n\r\n[t]\r\nk=2\r\n"},
      {"[s]\r\n\r\n  \r\n[t]\r\n", "[s]\r\nk=v\r\n\r\n  \r\n[t]\r\n"},
      {"[s]\r\na=1\r\njunk\r\n \t\r\n", "[s]\r\na=1\r\njunk\r\nk=v\r\n \t\r\n"},
      {"[s]\r\na=1\r\n[s]\r\nb=2\r\n", "[s]\r\na=1\r\nk=v\r\n[s]\r\nb=2\r\n"},
      {"k=0\r\n[s]\r\n", "k=0\r\n[s]\r\nk=v\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(c.expected),
              Hex(IniWriteValue(c.content, "s", "k", "v")))
        << Hex(c.content);
  }
}

TEST(IniWriteValueTest, KeepsOtherBytesOfABinaryFile) {
  std::string junk("\x00\xFF\x80\r\n\xFE=\x01\n", 9);
  std::string written = IniWriteValue(junk, "s", "k", "v");
  EXPECT_EQ(Hex(junk + "[s]\r\nk=v\r\n"), Hex(written));
  EXPECT_EQ("v", IniReadValue(written, "s", "k"));
}

TEST(IniWriteValueTest, ValuesReadBackUnchanged) {
  const std::string cases[] = {
      "",
      "<div class=\"booklist\">",
      "<div class=\"tishi\">",
      "<li><a href=\"",
      "\">",
      "\"",
      "'",
      "<h2>",
      "<br />",
      "http://www.example.com/chenergoudeyaonierensheng/",
      "\xB3\xC2\xB6\xFE\xB9\xB7\xB5\xC4\xD1\xFD\xC4\xF5\xC8\xCB\xC9\xFA",
      "a=b",
      "[s]",
      " x",
      "x ",
      "\tx\t",
      "  ",
      "\"a\"",
      "'a'",
      "\"\"",
      "\"a'",
      " \"a\" ",
      std::string(2047, 'z'),
  };
  for (const auto& value : cases) {
    std::string content = IniWriteValue("", kSection, kNovelName, value);
    EXPECT_EQ(value, IniReadValue(content, kSection, kNovelName))
        << Hex(value);
    // Writing again over the stored line gives the same file.
    EXPECT_EQ(content, IniWriteValue(content, kSection, kNovelName, value))
        << Hex(value);
  }
}

TEST(IniWriteValueTest, StoresValues) {
  struct {
    std::string value;
    std::string line;
  } cases[] = {
      {"<div class=\"booklist\">", "k=<div class=\"booklist\">\r\n"},
      {"<li><a href=\"", "k=<li><a href=\"\r\n"},
      {"\">", "k=\">\r\n"},
      {"", "k=\r\n"},
      {" x", "k=\" x\"\r\n"},
      {"x ", "k=\"x \"\r\n"},
      {"\"a\"", "k=\"\"a\"\"\r\n"},
      {"'a'", "k=\"'a'\"\r\n"},
      {"a\r\n[t]\r\nk=2", "k=a\r\n"},      // a line break would make new lines
      {"a\nb", "k=a\r\n"},
      {"x \rb", "k=\"x \"\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex("[s]\r\n" + c.line),
              Hex(IniWriteValue("", "s", "k", c.value)))
        << Hex(c.value);
  }
}

TEST(IniWriteValueTest, LongValueIsWrittenWhole) {
  std::string value(3000, 'q');
  EXPECT_EQ("[s]\r\nk=" + value + "\r\n", IniWriteValue("", "s", "k", value));
}

TEST(IniWriteValueTest, WritesKeysInOrderOfWriting) {
  std::string content;
  content = IniWriteValue(content, kSection, kNovelName, "n");
  content = IniWriteValue(content, kSection, "\xCD\xF8\xD5\xBE\xB1\xE0\xC2\xEB",  // 网站编码
                          "utf-8");
  content = IniWriteValue(content, kSection, "\xBB\xBB\xD0\xD0\xB1\xEA\xBC\xC7",  // 换行标记
                          "<br />");
  EXPECT_EQ("[" + kSection + "]\r\n" + kNovelName + "=n\r\n" +
                "\xCD\xF8\xD5\xBE\xB1\xE0\xC2\xEB=utf-8\r\n"
                "\xBB\xBB\xD0\xD0\xB1\xEA\xBC\xC7=<br />\r\n",
            content);
  // A second round over the finished file changes nothing.
  std::string again = IniWriteValue(content, kSection, kNovelName, "n");
  EXPECT_EQ(content, again);
}

}  // namespace
}  // namespace pagewick
