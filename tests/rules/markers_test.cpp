#include "rules/markers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include "base/gbk.h"

#include "support/printable.h"
#include "support/reference_markers.h"

namespace pagewick {
namespace {

using namespace std::string_literals;

TEST(MarkersTest, MarkerPos) {
  struct {
    std::string marker;
    std::string text;
    int32_t expected;
  } cases[] = {
      {"b", "abc", 2},
      {"abc", "abc", 1},
      {"c", "abc", 3},
      {"abcd", "abc", 0},
      {"A", "abc", 0},  // case-sensitive
      {"a", "", 0},
      {"", "abc", 0},
      // Index 1 is the second byte of the character 0x81 0x41.
      {"A", "\x81\x41\x41\x42", 3},
      // The pair at index 1 straddles 啊 (B0 A1) and “ (A1 B0).
      {"\xA1\xB0", "\xB0\xA1\xA1\xB0", 3},
      // 第 in UTF-8 read as GBK: three lead bytes make "<" a second byte.
      {"<br />", "\xE7\xAC\xAC<br />", 0},
      {"<br />", "\xE7\xAC\xAC<br /><br />", 10},
      // An even run of lead bytes ends on a boundary, an odd one does not.
      {"A", "\x81\x81\x41", 3},
      {"A", "\x81\x81\x81\x41\x41", 5},
      {"A", "\x81\x41\x81\x41\x41", 5},
      {"A", "\x81\x41", 0},
      // The lead set is exactly 0x81..0xFE.
      {"A", "\x80\x41", 2},
      {"A", "\xFF\x41", 2},
      {"A", "\xFE\x41\x41", 3},
      // Lead bytes as the marker itself.
      {"\xB0", "\xB0\xB0\xB0", 1},
      {"\xB0\xA1", "a\xB0\xA1", 2},
      // The search stops at the first zero byte of either side.
      {"c", "ab\0cd"s, 0},
      {"a", "\0a"s, 0},
      {"\0a"s, "x\0a"s, 0},
      {"b\0zz"s, "abc", 2},
      {"b\0"s, "ab\0b"s, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, MarkerPos(c.marker, c.text))
        << "marker " << Hex(c.marker) << " in " << Hex(c.text);
  }
}

TEST(MarkersTest, TextBetween) {
  struct {
    std::string source;
    std::string start;
    std::string end;
    std::string expected;
  } cases[] = {
      {"<h2>Title</h2>", "<h2>", "</h2>", "Title"},
      // The "b" inside the start marker is not the end marker.
      {"abcb", "ab", "b", "c"},
      {"b a", "a", "b", ""},
      // A missing start marker of L bytes skips L - 1 bytes.
      {"0123456789", "xyz", "7", "23456"},
      {"0123456789", "x", "7", "0123456"},
      {"abcd", "xyz", "d", "c"},
      {"abc", "xyz", "c", ""},
      {"ab", "xyz", "b", ""},
      {"abc", "", "c", "ab"},
      {"abc", "", "x", ""},
      {"abc", "a", "", ""},
      {"ab", "b", "x", ""},
      {"ab", "b", "", ""},
      {"", "a", "b", ""},
      {"", "", "", ""},
      {"<a>x", "<a>", "</a>", ""},
      {"<a><b>x</b></a>", "<b>", "</a>", "x</b>"},
      // The end marker must stand before the first zero byte of the rest.
      {"<a>x\0</a>"s, "<a>", "</a>", ""},
      {"<a>x</a>\0"s, "<a>", "</a>", "x"},
      // A start marker hidden behind a zero byte is missing, and the bytes
      // it skips are counted like any other.
      {"\0<a>x</a>"s, "<a>", "</a>", "a>x"},
      // Boundaries for the end marker are judged from the start of the
      // rest, not of the source: here the "E" is a second byte when seen
      // from the source but not when seen from the rest.
      {"A\xB0\xB0\xB0" "E", "A\xB0", "E", "\xB0\xB0"},
      {"A\xB0\xB0" "E", "A\xB0", "E", ""},
      // GBK text around the markers: 第一段 between <p> tags.
      {"<p>\xB5\xDA\xD2\xBB\xB6\xCE</p>", "<p>", "</p>",
       "\xB5\xDA\xD2\xBB\xB6\xCE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, TextBetween(c.source, c.start, c.end))
        << Hex(c.source) << " between " << Hex(c.start) << " and "
        << Hex(c.end);
  }
}

TEST(MarkersTest, ReplaceEvery) {
  struct {
    std::string text;
    std::string marker;
    std::string replacement;
    std::string expected;
  } cases[] = {
      {"a<br />b<br />", "<br />", "\x0A\x0D", "a\x0A\x0D" "b\x0A\x0D"},
      {"aaa", "aa", "b", "ba"},
      {"abc", "", "x", "abc"},
      {"", "a", "b", ""},
      {"abc", "x", "y", "abc"},
      // The replacement is never searched again.
      {"ab", "a", "aa", "aab"},
      {"abab", "ab", "", ""},
      // Everything from the first zero byte of the rest on stays.
      {"x<y\0<y"s, "<y", "z", "xz\0<y"s},
      {"\0a"s, "a", "b", "\0a"s},
      // A marker with a zero byte is searched up to it but skips its whole
      // length; the search then goes on behind the zero byte of the text.
      {"xa\0by"s, "a\0b"s, "R", "xRy"},
      {"xa\0bya\0ba"s, "a\0b"s, "R", "xRyRR"},
      // Each search judges boundaries from the byte after the previous
      // occurrence, so a run of lead bytes is replaced byte by byte.
      {"\x81\x81\x81", "\x81", "r", "rrr"},
      {"\x81\x41\x41", "A", "r", "\x81\x41r"},
      // 啊“ with “ replaced: only the boundary occurrence is taken.
      {"\xB0\xA1\xA1\xB0", "\xA1\xB0", "\"", "\xB0\xA1\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, ReplaceEvery(c.text, c.marker, c.replacement))
        << Hex(c.marker) << " in " << Hex(c.text);
  }
}

// Random texts over a few bytes that exercise lead runs, second bytes and
// zero bytes, compared with the transcriptions above.
TEST(MarkersTest, AgreesWithTheRulesOnRandomTexts) {
  // Lead bytes first, then the rest; each text leans to one side or the
  // other so that long runs of either kind occur.
  static const char kLead[] = {'\x81', '\xB0', '\xA1', '\xFE'};
  static const char kOther[] = {'A', 'b', '\0', '\x80', '\xFF'};
  std::mt19937 random(20240611);
  auto text_of = [&](size_t max_length) {
    const unsigned lead_percent = 10 + 40 * (random() % 3);
    std::string s(random() % (max_length + 1), ' ');
    for (char& c : s) {
      c = random() % 100 < lead_percent ? kLead[random() % sizeof kLead]
                                        : kOther[random() % sizeof kOther];
    }
    return s;
  };
  for (int i = 0; i < 50000; ++i) {
    const std::string text = text_of(48);
    const std::string marker = text_of(3);
    const std::string other = text_of(3);
    ASSERT_EQ(reference::MarkerPos(marker, text), MarkerPos(marker, text))
        << Hex(marker) << " in " << Hex(text);
    ASSERT_EQ(reference::TextBetween(text, marker, other),
              TextBetween(text, marker, other))
        << Hex(text) << " between " << Hex(marker) << " and " << Hex(other);
    const std::string replaced = reference::ReplaceEvery(text, marker, other);
    ASSERT_EQ(replaced, ReplaceEvery(text, marker, other))
        << Hex(marker) << " in " << Hex(text) << " by " << Hex(other);
    std::string in_place = text;
    ReplaceEveryInPlace(&in_place, marker, other);
    ASSERT_EQ(replaced, in_place)
        << Hex(marker) << " in " << Hex(text) << " by " << Hex(other) << ", in place";
  }
}

}  // namespace
}  // namespace pagewick
