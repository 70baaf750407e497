// The last shortfall as the library keeps it: every kind and its data come
// back as they went, a library from before the column reads on, and a
// form this program does not know reads as far as it is understood.
#include "library/novel_shortfall.h"

#include <gtest/gtest.h>

#include <string>

#include "library/library.h"
#include "library/novel_fixture.h"
#include "support/temp_folder.h"
#include "wrap/sqlite.h"

namespace pagewick {
namespace {

using Kind = NovelShortfall::Kind;

// Compares field by field with EXPECT, so one mismatch does not hide the rest. A field added to
// NovelShortfall needs its own line here, or its loss on the way through storage goes unnoticed.
void ExpectSame(const NovelShortfall& back, const NovelShortfall& why) {
  EXPECT_EQ(back.kind, why.kind);
  EXPECT_EQ(back.places, why.places);
  EXPECT_EQ(back.list.kind, why.list.kind);
  EXPECT_EQ(back.list.address, why.list.address);
  EXPECT_EQ(back.list.page.kind, why.list.page.kind);
  EXPECT_EQ(back.list.page.status, why.list.page.status);
  EXPECT_EQ(back.list.page.detail, why.list.page.detail);
  EXPECT_EQ(back.list.stored, why.list.stored);
  EXPECT_EQ(back.listMisfit, why.listMisfit);
  EXPECT_EQ(back.misfitPage, why.misfitPage);
  EXPECT_EQ(back.file, why.file);
  EXPECT_EQ(back.line, why.line);
  EXPECT_EQ(back.detail, why.detail);
}

// Leaves all fields but the kind at their defaults, so a comparison also shows that reading back
// sets nothing that was not stored.
NovelShortfall Made(Kind kind) {
  NovelShortfall why;
  why.kind = kind;
  return why;
}

TEST(NovelShortfallTest, EveryKindAndItsDataComeBackAsStored) {
  NovelShortfall failed = Made(Kind::kChaptersFailed);
  failed.places = {3, 40, 41};
  NovelShortfall missing = Made(Kind::kChaptersMissing);
  missing.places = {7};
  NovelShortfall tls = Made(Kind::kList);
  tls.list.kind = ListFailure::Kind::kPage;
  // Each stored field ends at a newline, so the newline in this address has to be escaped, or
  // "next" would be read as a field of its own. The backslash before the 2 has to come back as a
  // plain backslash and not as the start of an escape.
  tls.list.address = "https://127.0.0.1:8443/a1/index.html?x=1\\2\nnext";
  tls.list.page.kind = PageFailureKind::kTls;
  tls.list.page.detail = "SSL certificate problem: unable to get local issuer certificate";
  NovelShortfall status = Made(Kind::kList);
  status.list.kind = ListFailure::Kind::kFurtherPage;
  status.list.address = "http://a.example/1/p2.html";
  status.list.page.kind = PageFailureKind::kHttpStatus;
  status.list.page.status = 503;
  NovelShortfall misfit = Made(Kind::kListMisfit);
  misfit.listMisfit = ListMisfit::kEndMissing;
  misfit.misfitPage = 2;
  NovelShortfall noChapter = Made(Kind::kNoChapter);
  noChapter.list.kind = ListFailure::Kind::kNoChapter;
  noChapter.list.address = "http://a.example/1/";
  noChapter.list.stored = 12;
  NovelShortfall written = Made(Kind::kWriteFailed);
  // A value with non-ASCII bytes and a CR LF pair, where both characters of the pair must survive.
  written.detail = "Unable to write to /books/甲.txt\r\n(No space left on device)";
  NovelShortfall siteFile = Made(Kind::kSiteFile);
  siteFile.file = "/config/pagewick/sites/a.example.ini";
  siteFile.line = 7;
  NovelShortfall tooLarge = Made(Kind::kList);
  tooLarge.list.kind = ListFailure::Kind::kPage;
  tooLarge.list.page.kind = PageFailureKind::kChapterTooLarge;
  NovelShortfall earlier = Made(Kind::kEarlier);
  earlier.detail = "1 chapter failed (40)";
  const NovelShortfall cases[] = {
      failed, missing, tls, status, misfit, noChapter, written, siteFile, tooLarge, earlier,
      Made(Kind::kSiteRules), Made(Kind::kStoreBusy), Made(Kind::kRefused),
      Made(Kind::kInterrupted), Made(Kind::kNotRecorded), Made(Kind::kFetchSetup),
  };
  for (const NovelShortfall& why : cases) {
    const std::string stored = StoredShortfall(why);
    SCOPED_TRACE(stored);
    ExpectSame(ShortfallFromStored(stored), why);
  }
  // No shortfall is stored as empty text, which the next test reads back as kNone.
  EXPECT_EQ(StoredShortfall(NovelShortfall{}), "");
  // Fixes the exact text. The round trips above would still pass if writer and reader changed
  // their spelling together, yet rows already stored would no longer be understood.
  EXPECT_EQ(StoredShortfall(failed), "kind chapters-failed\nplaces 3 40 41\n");
}

TEST(NovelShortfallTest, AFormThisProgramDoesNotKnowReadsAsFarAsItIsUnderstood) {
  // An unknown kind drops its data too: "places 4" under later-kind gives no places. Under a known
  // kind only the bad parts are skipped, so "4 x 9 -1 0" gives {4, 9} and later-field is ignored.
  // The last case shows that the fields may come in either order and the final newline may be
  // absent.
  struct {
    const char* stored;
    Kind kind;
    std::vector<size_t> places;
  } cases[] = {
      {"", Kind::kNone, {}},
      {"1 chapter failed (40)", Kind::kNone, {}},  // an English text is no stored form
      {"kind later-kind\nplaces 4\n", Kind::kNone, {}},
      {"kind chapters-failed\nplaces 4 x 9 -1 0\nlater-field 1\n", Kind::kChaptersFailed, {4, 9}},
      {"places 5\nkind chapters-missing", Kind::kChaptersMissing, {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const NovelShortfall why = ShortfallFromStored(c.stored);
    EXPECT_EQ(why.kind, c.kind);
    EXPECT_EQ(why.places, c.places);
  }
}

TEST(NovelShortfallTest, TheLibraryKeepsTheLastShortfallAndStatusAndReadsALibraryFromBeforeThem) {
  const LibraryPlace place = LibraryPlaceIn(MakeTempFolder());
  {
    // A library as a program that kept only the English text made it.
    SqliteDatabase old(place.database);
    // The table text ends in a semicolon, so the insert can follow it in one call. SQLite keeps a
    // text literal as TEXT even in a BLOB column, and TEXT never equals a BLOB, hence the casts.
    old.Execute(std::string(kFirstNovelTable) +
                "INSERT INTO novel(name, list, site, format, layout, convert, output, store, added,"
        " error) SELECT CAST(a AS BLOB), CAST(b AS BLOB), CAST(c AS BLOB), CAST(d AS BLOB),"
        " CAST(e AS BLOB), x'', CAST(f AS BLOB), CAST(g AS BLOB), 1, CAST(h AS BLOB) FROM"
        " (SELECT '甲' a, 'http://a.example/1/' b, 'a.example' c, 'txt' d, 'window' e,"
        " '/books/甲.txt' f, '/stores/甲' g, '1 chapter failed (40)' h);"
        "PRAGMA application_id=1347898434; PRAGMA user_version=1");
  }
  Library library(place);
  Novel jia = library.Find("甲").value();
  // Its words are kept as that Pagewick's, for a details view.
  EXPECT_EQ(jia.shortfall.kind, Kind::kEarlier);
  // The previous test reads these same words as kNone when given as a stored form, so here they
  // must come back by way of the old error text.
  EXPECT_EQ(jia.shortfall.detail, "1 chapter failed (40)");
  // Nor was it known whether the novel is finished: it is not, and has no
  // quiet update counted, until an update records them.
  EXPECT_FALSE(jia.finished);
  EXPECT_EQ(jia.quietUpdates, 0u);
  // Replaces the whole shortfall, so the earlier detail must be gone after recording as well. jia
  // is a copy, and its changes reach the database only through Record.
  jia.shortfall = Made(Kind::kChaptersFailed);
  jia.shortfall.places = {40};
  jia.finished = true;
  jia.quietUpdates = 7;
  library.Record(jia);
  // Reads through a second Library on the same place, so the values come from the database and not
  // from anything the first object holds.
  const Novel recorded = Library(place).Find("甲").value();
  ExpectSame(recorded.shortfall, jia.shortfall);
  EXPECT_TRUE(recorded.finished);
  EXPECT_EQ(recorded.quietUpdates, 7u);
  // Recording an empty shortfall must overwrite the stored one, or a novel would go on showing a
  // failure that is over.
  jia.shortfall = NovelShortfall{};
  library.Record(jia);
  EXPECT_EQ(Library(place).Find("甲").value().shortfall.kind, Kind::kNone);
}

}  // namespace
}  // namespace pagewick
