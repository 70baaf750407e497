// The shelf's words for the engine's outcomes: every kind has a Chinese
// text, none names an option, and the library's English stays out.
#include "shelf/outcome_text.h"

#include "download/serial_update.h"
#include "shelf/summary_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace pagewick {
namespace {

// Chinese text: at least one CJK character, no option, no sentence of the
// engine's (`detail`).
void ExpectShelfText(const QString& text, const QString& detail) {
  // A text that breaks several rules reports each of them, since these are EXPECT checks that let
  // the caller's loop go on to its next kind. `detail` must not be empty: a QString contains the
  // empty string, so the third check would then fail for any text.
  EXPECT_FALSE(text.isEmpty());
  EXPECT_FALSE(text.contains(QStringLiteral("--"))) << text.toStdString();
  EXPECT_FALSE(text.contains(detail)) << text.toStdString();
  // One character from U+4E00 to U+9FFF is enough: 网 (U+7F51) counts, while full-width punctuation
  // such as 《 (U+300A) or ： (U+FF1A) lies outside the range and does not make a text Chinese.
  bool chinese = false;
  for (QChar c : text) chinese = chinese || (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF);
  EXPECT_TRUE(chinese) << text.toStdString();
}

// The kinds are listed by hand in each loop, so a kind added to one of these enums is covered only
// once it is added to its list here as well.
TEST(OutcomeTextTest, EveryKindHasAChineseTextThatNamesNoOption) {
  // The same sentence is planted in every outcome that has room for one and then looked for in the
  // shelf's text, as std::string for the structs and as QString for the comparison.
  const std::string detail = "Could not connect to server";
  const QString english = QString::fromStdString(detail);
  // kChapterTooLarge is not in this list: its text depends on a size limit, which the next test
  // passes as a fourth value.
  const std::vector<PageFailureKind> pages = {
      PageFailureKind::kConnect,     PageFailureKind::kTimeout,
      PageFailureKind::kTls,         PageFailureKind::kRedirectRefused,
      PageFailureKind::kLimit,       PageFailureKind::kHttpStatus,
      PageFailureKind::kInterrupted, PageFailureKind::kOther,
  };
  for (PageFailureKind kind : pages) {
    ExpectShelfText(PageFailureText({kind, 500, detail}), english);
  }
  EXPECT_TRUE(PageFailureText({PageFailureKind::kTls, 0, detail}).contains(QStringLiteral("证书")));

  // The English sits one level deeper here, in the page failure inside the list failure, so this
  // also covers texts built from a nested outcome.
  for (ListFailure::Kind kind : {ListFailure::Kind::kPage, ListFailure::Kind::kFurtherPage,
                                 ListFailure::Kind::kNoChapter}) {
    ExpectShelfText(ListFailureText({kind, "https://127.0.0.1/", {PageFailureKind::kConnect, 0,
                                                                   detail}, 3}),
                    english);
  }

  using Remark = UpdateRemark::Kind;
  for (Remark kind : {Remark::kEncodingText, Remark::kRecut, Remark::kStale, Remark::kLossy,
                      Remark::kCoverAddress, Remark::kCoverFailed, Remark::kCoverNoImage,
                      Remark::kRepost}) {
    // Every field is filled whatever the kind, so the loop need not know which of them a text
    // uses. A fresh remark each round keeps values from leaking between kinds.
    UpdateRemark remark;
    remark.kind = kind;
    remark.count = 2;
    remark.places = {1, 2, 5};
    remark.listed = 9;
    remark.text = kind == Remark::kEncodingText ? "gbk" : "http://127.0.0.1/c.jpg";
    remark.page = {PageFailureKind::kConnect, 0, detail};
    ExpectShelfText(RemarkText(remark), english);
  }
  // The first place is the one the book keeps and the second is the repeat: {5, 12} reads as item
  // 12 being item 5 posted again.
  UpdateRemark repost;
  repost.kind = Remark::kRepost;
  repost.places = {5, 12};
  repost.text = "第5章 山路";
  EXPECT_EQ(RemarkText(repost).toStdString(),
            "目录第 12 项“第5章 山路”是第 5 项重发的同一章（去重）：书里只在第 5 项的位置留一份");

  using Short = NovelShortfall::Kind;
  for (Short kind : {Short::kChaptersFailed, Short::kChaptersMissing, Short::kList,
                     Short::kNoChapter, Short::kSiteRules, Short::kStoreBusy, Short::kRefused,
                     Short::kWriteFailed, Short::kInterrupted, Short::kNotRecorded,
                     Short::kListMisfit}) {
    NovelShortfall why;
    why.kind = kind;
    why.places = {3, 4};
    // The sentence is in both the page failure and `detail`, so ShortfallDetail has to return it
    // for kList, where it comes from the page, as well as for the other kinds.
    why.list = {ListFailure::Kind::kPage, "https://127.0.0.1/", {PageFailureKind::kTls, 0, detail},
                0};
    why.detail = detail;
    ExpectShelfText(ShortfallText(why), english);
    EXPECT_EQ(ShortfallDetail(why), english);
  }

  for (RemoveNote::Kind kind : {RemoveNote::Kind::kStoreKept, RemoveNote::Kind::kFileNotDeleted}) {
    ExpectShelfText(RemoveNoteText({kind, "/stores/甲.sqlite-wal", detail}), english);
  }

  // This one check is reused down to the placeholder texts. Each block overwrites only the fields
  // it needs, so the order of the blocks matters and earlier values stay set.
  RuleCheck check;
  check.failedPage = {PageFailureKind::kConnect, 0, detail};
  using Check = CheckFailure::Kind;
  std::vector<CheckFailure> failures = {
      {Check::kMarkerMissing, "列表开始", CheckPage::kList, CheckStop::kNone},
      {Check::kMarkerMissing, "章节开始", CheckPage::kListRegion, CheckStop::kNone},
      {Check::kMarkerMissing, "标题开始", CheckPage::kSample, CheckStop::kNone},
      {Check::kEmptyTitle, "", CheckPage::kSample, CheckStop::kNone},
      {Check::kEmptyBody, "", CheckPage::kSample, CheckStop::kNone},
  };
  // A stopped check names no marker; its reason is the CheckStop, which is kNone in the failures
  // above.
  for (CheckStop stop : {CheckStop::kInterrupted, CheckStop::kListFailed,
                         CheckStop::kPatternBroken, CheckStop::kNoSample,
                         CheckStop::kSampleFailed}) {
    failures.push_back({Check::kStopped, "", CheckPage::kList, stop});
  }
  for (const CheckFailure& failure : failures) {
    ExpectShelfText(CheckFailureText(failure, check), english);
  }
  // The address is set in both rounds, but the text may show it only when a further page failed.
  // The round with false proves that it is left out rather than merely absent.
  for (bool further : {false, true}) {
    check.failedFurtherPage = further;
    check.failedAddress = "https://127.0.0.1/b/1_2.html";
    for (CheckStop stop : {CheckStop::kListFailed, CheckStop::kSampleFailed}) {
      check.stop = stop;
      const QString text = CheckFailureText({Check::kStopped, "", CheckPage::kList, stop}, check);
      ExpectShelfText(text, english);
      EXPECT_EQ(text.contains(QStringLiteral("https://127.0.0.1/b/1_2.html")), further)
          << text.toStdString();
      EXPECT_EQ(CheckStopDetail(check), english);
    }
  }
  // failedPage still holds its sentence here, so this shows that a broken pattern takes its detail
  // from patternError instead.
  check.stop = CheckStop::kPatternBroken;
  check.patternError = "TPerlRegEx.Compile() - Error in regex at offset 3: missing )";
  EXPECT_EQ(CheckStopDetail(check), QString::fromStdString(check.patternError));
  // Both the page's sentence and the pattern's error are still set, yet a list without a sample
  // has no detail to give.
  check.stop = CheckStop::kNoSample;
  EXPECT_EQ(CheckStopDetail(check), QString());

  for (Placeholder kind : {Placeholder::kPhrase, Placeholder::kTooShort}) {
    check.placeholderKind = kind;
    check.placeholderPhrase = "\xB4\xFD\xB8\xFC";  // 待更
    check.placeholderCharacters = 12;
    check.minimumCharacters = 100;
    ExpectShelfText(PlaceholderText(check), english);
  }
  // Relies on the loop ending with kTooShort and on the counts 12 and 100 it left in the check.
  EXPECT_EQ(PlaceholderText(check), QStringLiteral("只有 12 个字，少于最少字数 100"));
  check.placeholderKind = Placeholder::kNone;
  EXPECT_EQ(PlaceholderText(check), QString());
  // gbk is warned about too: only the exact value gb2312 selects GBK, and other values are read as
  // UTF-8.
  for (const char* text : {"gbk", "big5"}) ExpectShelfText(EncodingTextWarningText(text), english);
  EXPECT_EQ(EncodingTextWarningText("big5"),
            QStringLiteral("网站编码=big5 不是认得的编码，按 UTF-8 读取：GBK 的站点请写 网站编码=gb2312"));

  for (MissingRule rule : {MissingRule::kChapterList, MissingRule::kListMarkers,
                           MissingRule::kLinkMarkers, MissingRule::kChapterPages,
                           MissingRule::kTitle, MissingRule::kBody, MissingRule::kNovelName}) {
    ExpectShelfText(MissingRuleText(rule), english);
  }
  Suggestion suggestion;
  suggestion.listFailure = {PageFailureKind::kTls, 0, detail};
  for (SuggestionStop stop : {SuggestionStop::kInterrupted, SuggestionStop::kListFailed}) {
    suggestion.stop = stop;
    ExpectShelfText(SuggestionStopText(suggestion), english);
  }
  // Holds because the loop ends with kListFailed, whose text is built from the TLS failure set
  // above; with the two stops swapped it would look at the text of an interruption.
  EXPECT_TRUE(SuggestionStopText(suggestion).contains(QStringLiteral("证书")));
  ExpectShelfText(FetchSetupText(), english);

  for (ChainEnd end : {ChainEnd::kGoingOn, ChainEnd::kNoNextLink, ChainEnd::kStopAddress,
                       ChainEnd::kSeenBefore, ChainEnd::kPageLimit}) {
    ExpectShelfText(ChainEndWords(end), english);
  }
}

TEST(OutcomeTextTest, EveryFailureOfTheLibraryHasAChineseTextAndItsDetailApart) {
  const std::string detail = "Permission denied";
  const QString english = QString::fromStdString(detail);
  // 64 << 20 is 67108864 bytes, which the text gives as 64 MB. The limit of 1000 below is no whole
  // number of megabytes and is given in bytes.
  const QString tooLarge =
      PageFailureText({PageFailureKind::kChapterTooLarge, 0, detail, size_t{64} << 20});
  ExpectShelfText(tooLarge, english);
  EXPECT_EQ(tooLarge, QStringLiteral("章节的各页加起来超过了 64 MB"));
  EXPECT_EQ(PageFailureText({PageFailureKind::kChapterTooLarge, 0, "", 1000}),
            QStringLiteral("章节的各页加起来超过了 1000 字节"));

  using Short = NovelShortfall::Kind;
  // These kinds complete the shortfalls of the first test; they are apart because they are given a
  // file and a line.
  for (Short kind : {Short::kSiteFile, Short::kFetchSetup, Short::kEarlier}) {
    NovelShortfall why;
    why.kind = kind;
    why.file = "/config/sites/a.example.ini";
    why.line = 2;
    why.detail = detail;
    ExpectShelfText(ShortfallText(why), english);
    EXPECT_EQ(ShortfallDetail(why), english);
  }

  using Add = AddRefusal::Kind;
  for (Add kind : {Add::kCheckFailed, Add::kRulesFileMissing, Add::kRulesFileUnreadable,
                   Add::kNoName, Add::kControlInName, Add::kNameTaken, Add::kListTaken,
                   Add::kNoWorkingFolder, Add::kBookIsFolder, Add::kNoBookFolder, Add::kBookTaken,
                   Add::kSiteRulesUnreadable, Add::kBookName, Add::kOther}) {
    AddRefusal why{kind, "甲", "http://a.example/1/", "a.example", "/books/甲.txt", detail};
    const QString text = AddRefusalText(why);
    ExpectShelfText(text, english);
    // Stricter than the check for two hyphens: short options must stay out too. None of the values
    // passed in contains -o, so a match could only come from the wording.
    EXPECT_FALSE(text.contains(QStringLiteral("-o"))) << text.toStdString();
  }

  using Move = MoveRefusal::Kind;
  for (Move kind : {Move::kUpdateRunning, Move::kStoreBusy, Move::kUnknownNovel,
                    Move::kUnknownSite, Move::kNoSite, Move::kNotWebAddress, Move::kSameAddress,
                    Move::kAddressTaken, Move::kNotAHost, Move::kSameSite, Move::kCannotRead,
                    Move::kCannotWrite, Move::kCannotDelete, Move::kFailed}) {
    MoveRefusal why{kind, "甲", "http://a.example/1/", "a.example", "b.example", "/s.ini", detail};
    ExpectShelfText(MoveRefusalText(why), english);
  }

  for (RemoveOutcome outcome : {RemoveOutcome::kUnknown, RemoveOutcome::kBusy,
                                RemoveOutcome::kFailed}) {
    // storeBusy is tried with every outcome, also where the two would not be expected together, so
    // no combination is left without words.
    for (bool storeBusy : {false, true}) {
      RemoveResult result;
      result.outcome = outcome;
      result.storeBusy = storeBusy;
      result.detail = detail;
      ExpectShelfText(RemoveRefusalText(result), english);
    }
  }

  // A library that could not be opened says so in the row; its own text
  // goes to the details.
  UpdateSummary refused;
  refused.outcome = LibraryOutcome::kRefused;
  refused.detail = "The library /l/library.sqlite is damaged";
  EXPECT_EQ(SummaryText(refused), QStringLiteral("没有更新：书架打不开"));
  EXPECT_EQ(SummaryDetails(refused), QStringLiteral("The library /l/library.sqlite is damaged"));
  // why.detail stays empty, so the sentence in the details must come from the page failure inside
  // the list failure. The details put the site before it, joined by a full-width colon, while the
  // summary line keeps the English out.
  UpdateSummary failed;
  failed.novels = 1;
  UpdateSummary::FailedSite site;
  site.site = "a.example";
  site.novels = {"甲"};
  site.why.kind = Short::kList;
  site.why.list = {ListFailure::Kind::kPage, "http://a.example/1/",
                   {PageFailureKind::kConnect, 0, "Failed to connect"}, 0};
  failed.failedSites.push_back(site);
  const QString text = SummaryText(failed);
  ExpectShelfText(text, QStringLiteral("Failed to connect"));
  EXPECT_EQ(SummaryDetails(failed), QStringLiteral("a.example：Failed to connect"));
}

TEST(OutcomeTextTest, TheSummaryLineNamesAFewNovelsAndTheWholeListOnlyOnRequest) {
  UpdateSummary summary;
  summary.novels = 1000;
  // With 30 novels the line names the first five and ends in 等. The second argument raises that
  // limit, so passing the full count names all of them up to n30.
  for (int i = 1; i <= 30; ++i) summary.withNew.push_back({"n" + std::to_string(i), 2});
  EXPECT_EQ(SummaryText(summary),
            QStringLiteral("1000 部小说中有 30 部有新章节：n1 +2，n2 +2，n3 +2，n4 +2，n5 +2 等"));
  const QString whole = SummaryText(summary, summary.withNew.size());
  EXPECT_TRUE(whole.endsWith(QStringLiteral("n29 +2，n30 +2"))) << whole.toStdString();
  // Exactly five is the boundary: all are named, so nothing is left for 等 to stand for.
  summary.withNew.resize(5);
  EXPECT_FALSE(SummaryText(summary).contains(QStringLiteral("等")));
}

// The add dialog offers every conversion the engine knows, each in words.
TEST(OutcomeTextTest, EveryScriptConversionHasChineseWords) {
  // The list comes from the engine, so a new conversion is tested without a change here. Its code
  // serves as the forbidden detail: a conversion without words of its own would come back as its
  // code and fail.
  for (const std::string& conversion : ScriptConversions()) {
    const QString text = ConversionText(conversion);
    ExpectShelfText(text, QString::fromStdString(conversion));
    EXPECT_TRUE(text.contains(QStringLiteral("→"))) << text.toStdString();
  }
  EXPECT_EQ(ConversionText("s2t"), QStringLiteral("简体→繁体"));
  // An unknown code comes back unchanged rather than as an empty text.
  EXPECT_EQ(ConversionText("x2y"), QStringLiteral("x2y"));
}

}  // namespace
}  // namespace pagewick
