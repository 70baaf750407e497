/*
 * Turns the result values of fetching, updating, adding, removing, moving and rule checking into
 * the English sentences shown to the user. Nothing here holds state or decides an outcome: each
 * function switches on a kind or outcome and puts the value's own addresses, counts and details
 * into the sentence. The texts build on each other, from a page's failure to a list's, to a
 * novel's shortfall, and the CA hint for TLS failures is put on by the outer layers only. An empty
 * string means there is nothing to say. The switches have no default, so a compiler that warns
 * about unhandled enumerators points out a new one; kinds that break out get the words after the
 * switch.
 */
#include "cli/outcome_words.h"

#include <algorithm>

#include "base/text_codec.h"
#include "download/serial_update.h"
#include "settings/serial_rules.h"

namespace pagewick {

// The plain reason without the CA hint, so that a caller can set it inside a longer sentence and
// let ShownReason put the hint at the end. An HTTP failure shows its status alone, and kLimit and
// kOther show the detail as it stands, which may be empty.
std::string PageFailureText(const PageFailure& failure) {
  switch (failure.kind) {
    case PageFailureKind::kNone: return "";
    case PageFailureKind::kConnect: return "connection failed: " + failure.detail;
    case PageFailureKind::kTimeout: return "timed out: " + failure.detail;
    case PageFailureKind::kTls: return "TLS refused: " + failure.detail;
    case PageFailureKind::kRedirectRefused: return "redirect refused: " + failure.detail;
    case PageFailureKind::kHttpStatus: return "HTTP " + std::to_string(failure.status);
    case PageFailureKind::kInterrupted: return "interrupted";
    case PageFailureKind::kChapterTooLarge: {
      const size_t n = failure.bytes;
      // The largest unit that divides the size evenly wins, so the number is never rounded:
      // 8388608 gives "8 MB", 1572864 gives "1536 KB" and 1500 gives "1500 bytes". Zero is
      // divisible by both units, so the n > 0 tests send it on to "0 bytes".
      const std::string size = n % (size_t{1} << 20) == 0 && n > 0 ? std::to_string(n >> 20) + " MB"
                               : n % 1024 == 0 && n > 0            ? std::to_string(n >> 10) + " KB"
                                                                   : std::to_string(n) + " bytes";
      return "chapter larger than " + size + " over its pages";
    }
    case PageFailureKind::kLimit:
    case PageFailureKind::kOther: break;
  }
  return failure.detail;
}

// `reason` is the finished sentence and `why` only decides whether the hint follows it. Call it
// once per message, on the outermost text, or the hint shows twice.
std::string ShownReason(const std::string& reason, const PageFailure& why) {
  if (why.kind != PageFailureKind::kTls) return reason;
  return reason + " (if a CA of your own signed the site's certificate, give its PEM file with "
                  "--cacert FILE)";
}

// Fetching, downloading and the library's update.

namespace {

// Leaves out the colon when there is no detail, so a sentence never ends in ": ".
std::string WithDetail(const std::string& text, const std::string& detail) {
  return detail.empty() ? text : text + ": " + detail;
}

}  // namespace

// For a page failure shown on its own; a text that goes into a longer sentence takes
// PageFailureText instead.
std::string ShownPageFailure(const PageFailure& failure) {
  return ShownReason(PageFailureText(failure), failure);
}

// Uses PageFailureText without the hint, because UpdateStopText, SiteFailureText and
// ShortfallOfUpdate pass the whole sentence through ShownReason together with the list's page.
std::string ListFailureText(const ListFailure& list) {
  switch (list.kind) {
    case ListFailure::Kind::kNone: break;
    case ListFailure::Kind::kPage:
      return "the list page " + list.address + " could not be fetched: " +
             PageFailureText(list.page);
    case ListFailure::Kind::kFurtherPage:
      return "a further list page " + list.address + " could not be fetched: " +
             PageFailureText(list.page);
    // The stored count is what makes an empty list a failure here: the sentence sets the chapters
    // already held against a page that names none.
    case ListFailure::Kind::kNoChapter:
      return "the list page " + list.address + " names no chapter though the chapter store holds " +
             std::to_string(list.stored) + "; the book was left as it is";
  }
  return "the list could not be read";
}

// A misfit is looked at before `why`, so when a body marker is missing, the page failure and the
// address are not shown. `page` counts from 1; 0 and 1 both read "its page", while 3 reads "its
// page 3".
std::string ChapterFailureText(BodyMisfit misfit, size_t page, const PageFailure& why,
                               const std::string& pageAddress) {
  const std::string where = page > 1 ? "its page " + std::to_string(page) : "its page";
  switch (misfit) {
    case BodyMisfit::kStartMissing:
      return "the body start marker (正文开始) is not on " + where + "; nothing was stored";
    case BodyMisfit::kEndMissing:
      return "the body end marker (正文结束) is not on " + where +
             " after the start marker; nothing was stored";
    case BodyMisfit::kNone: break;
  }
  // The CA hint is already in this text, so callers must not pass it through ShownReason again.
  const std::string text = ShownPageFailure(why);
  return pageAddress.empty() ? text : pageAddress + ": " + text;
}

// The fixed word for the same failure that ChapterFailureText describes. It tests the misfit first
// as well, so word and sentence name the same cause.
std::string ChapterFailureKind(BodyMisfit misfit, const PageFailure& why) {
  switch (misfit) {
    case BodyMisfit::kStartMissing: return "body-start-missing";
    case BodyMisfit::kEndMissing: return "body-end-missing";
    case BodyMisfit::kNone: break;
  }
  return PageFailureKindName(why.kind);
}

// Gives words only when the update as a whole stopped. Failed chapters and an interruption give an
// empty string, and so does a misfit of the list, which ShortfallText words under kListMisfit.
std::string UpdateStopText(const UpdateResult& result) {
  switch (result.outcome) {
    case UpdateOutcome::kComplete:
    case UpdateOutcome::kSomeFailed:
    case UpdateOutcome::kInterrupted: return "";
    case UpdateOutcome::kListFailed:
      if (result.listMisfit != ListMisfit::kNone) return "";
      return ShownReason(ListFailureText(result.listFailure), result.listFailure.page);
    case UpdateOutcome::kRefused:
      // Here the detail replaces the general words, whereas ShortfallText puts it after them.
      return result.detail.empty() ? "the rules or the chapter store could not be used"
                                   : result.detail;
    case UpdateOutcome::kStoreBusy:
      return result.detail.empty() ? "another run is using the novel's chapter store"
                                   : result.detail;
    case UpdateOutcome::kWriteFailed:
      return result.detail.empty() ? "the book could not be written" : result.detail;
  }
  return "";
}

namespace {

// Joins up to two statements: why the novel fell short, and that the library could not record the
// update. Either may be absent; with both the text reads "interrupted; the library could not
// record the update", with the detail after a colon if there is one.
std::string ShortfallOfUpdate(const NovelShortfall& why, const KeptBook& kept, bool unrecorded,
                              const std::string& unrecordedDetail) {
  std::string text;
  // When a book was kept, the missing chapters are not listed and the text says only what became
  // of the book. Without a kept book, ShortfallText names the gap.
  if (why.kind == NovelShortfall::Kind::kChaptersMissing && kept.chapters > 0) {
    text = "the book was left as it was";
  } else {
    // The hint depends on why.list.page alone, whatever why.kind is, so it appears only if that
    // page's kind is kTls.
    text = ShownReason(ShortfallText(why), why.list.page);
  }
  // kNotRecorded already says this in ShortfallText, so the test keeps it from being said twice.
  // The separator is needed only when a first statement exists.
  if (unrecorded && why.kind != NovelShortfall::Kind::kNotRecorded) {
    text += (text.empty() ? "" : "; ") +
            WithDetail("the library could not record the update", unrecordedDetail);
  }
  return text;
}

}  // namespace

std::string NovelShortfallText(const NovelUpdate& update) {
  return ShortfallOfUpdate(update.why, update.result.keptBook, update.unrecorded,
                           update.unrecordedDetail);
}

std::string NovelShortfallText(const UpdateSummary::Remark& remark) {
  // A remark is worded without a detail for the failed record, and WithDetail then drops the
  // colon.
  return ShortfallOfUpdate(remark.why, remark.kept, remark.unrecorded, "");
}

std::string SiteFailureText(const NovelShortfall& why) {
  return ShownReason(ShortfallText(why), why.list.page);
}

// Words for a run that was turned away as a whole; a run that ended in any of the first three
// outcomes gets an empty string.
std::string LibraryRefusalText(LibraryOutcome outcome, const std::vector<std::string>& unknownNames,
                               const std::string& detail) {
  switch (outcome) {
    case LibraryOutcome::kComplete:
    case LibraryOutcome::kSomeFailed:
    case LibraryOutcome::kInterrupted: return "";
    case LibraryOutcome::kBusy:
      return "another update of the library is running; try again when it is over";
    case LibraryOutcome::kRefused: break;
  }
  // Unknown names take precedence over the detail, which is then not shown. Two names 甲 and 乙 end
  // the sentence as "no novel named 甲, 乙".
  if (unknownNames.empty()) return detail.empty() ? "the library cannot be used" : detail;
  std::string names;
  for (const std::string& name : unknownNames) names += (names.empty() ? "" : ", ") + name;
  return "the library holds no novel named " + names;
}

// Carries no CA hint, even for a list page refused over TLS; SiteFailureText and ShortfallOfUpdate
// add it around the result.
std::string ShortfallText(const NovelShortfall& why) {
  using Kind = NovelShortfall::Kind;
  switch (why.kind) {
    case Kind::kNone: return "";
    case Kind::kChaptersFailed:
      return std::to_string(why.places.size()) +
             (why.places.size() == 1 ? " chapter" : " chapters") + " failed (" +
             PlaceRanges(why.places) + ")";
    case Kind::kChaptersMissing:
      // The first entry of `places` is named as the point where the book ends, so the places must
      // be in ascending order. The 0 only keeps front() from being called on an empty vector.
      return "the book ends before chapter " +
             std::to_string(why.places.empty() ? 0 : why.places.front()) + ": chapters " +
             PlaceRanges(why.places) + " are not in the chapter store";
    case Kind::kList: return ListFailureText(why.list);
    case Kind::kListMisfit:
      // The address is shown only for the first list page. misfitPage 3 reads "list page 3" even
      // when an address is set, and misfitPage 0 without an address is raised to "list page 1".
      return (why.misfitPage > 1 || why.list.address.empty()
                  ? "list page " + std::to_string(std::max<size_t>(why.misfitPage, 1))
                  : "the list page " + why.list.address) +
             (why.listMisfit == ListMisfit::kNoChapterLink ? " names no chapter"
                                                           : " does not fit the list markers") +
             "; the book was left as it is";
    case Kind::kNoChapter:
      return "the list page " + why.list.address +
             " names no chapter: the site's rules may no longer fit its pages";
    case Kind::kSiteRules: return WithDetail("the site's rules could not be used", why.detail);
    case Kind::kSiteFile:
      return "the site file " + why.file +
             (why.line > 0 ? " (line " + std::to_string(why.line) + ")" : std::string()) +
             " cannot be used as the site's rules";
    case Kind::kFetchSetup:
      return WithDetail("fetching from the site could not be set up", why.detail);
    // The detail is the whole text here, with no general words before it and none in its place
    // when it is empty.
    case Kind::kEarlier: return why.detail;
    case Kind::kStoreBusy: return "another run was using the novel's chapter store";
    case Kind::kRefused:
      return WithDetail("the rules or the chapter store could not be used", why.detail);
    case Kind::kWriteFailed: return WithDetail("the book could not be written", why.detail);
    case Kind::kInterrupted: return "interrupted";
    case Kind::kNotRecorded:
      return WithDetail("the library could not record the update", why.detail);
  }
  return "";
}

std::string AddRefusalText(const AddRefusal& why) {
  using Kind = AddRefusal::Kind;
  switch (why.kind) {
    case Kind::kNone: return "";
    case Kind::kCheckFailed: return "the rules did not pass the check; the novel was not added";
    case Kind::kRulesFileMissing: return "the rules file " + why.path + " does not exist";
    case Kind::kRulesFileUnreadable:
      return "cannot read the rules file " + why.path + ": " + why.detail;
    case Kind::kNoName: return "the novel has no name; give one with --name";
    case Kind::kControlInName: return "the novel name holds a control character";
    case Kind::kNameTaken:
      return "the library holds a novel named " + why.name + " with another list address (" +
             why.address + "); remove it first or give another --name";
    case Kind::kListTaken: return why.address + " is already followed as " + why.name;
    case Kind::kNoWorkingFolder: return "cannot tell the working directory: " + why.detail;
    case Kind::kBookIsFolder: return why.path + " is a folder; give the book's file with -o";
    case Kind::kNoBookFolder: return "the folder of " + why.path + " does not exist";
    case Kind::kBookTaken:
      return "the book " + why.path + " is already written by " + why.name +
             "; give another file with -o";
    case Kind::kSiteRulesUnreadable:
      return "cannot read the rules of site " + why.site + " (" + why.path + "): " + why.detail;
    case Kind::kBookName:
      // The parentheses make the advice about -o follow both the given detail and the general
      // words.
      return (why.detail.empty() ? "the novel's name gives the book no file name" : why.detail) +
             "; give the file with -o";
    case Kind::kOther: break;
  }
  return why.detail.empty() ? "the novel could not be added" : why.detail;
}

std::string RemoveRefusalText(const RemoveResult& result, const std::string& name) {
  switch (result.outcome) {
    case RemoveOutcome::kRemoved: return "";
    case RemoveOutcome::kUnknown: return "the library holds no novel named " + name;
    case RemoveOutcome::kBusy:
      // Two different runs can be in the way: one on this novel's chapter store, or an update of
      // the library. Only the first has a detail to show.
      if (result.storeBusy) {
        return WithDetail("a run is using the novel's chapter store; remove it when it is over",
                          result.detail);
      }
      return "an update of the library is running; remove the novel when it is over";
    case RemoveOutcome::kFailed: break;
  }
  return result.detail.empty() ? "the library could not be changed" : result.detail;
}

std::string MoveRefusalText(const MoveRefusal& why) {
  using Kind = MoveRefusal::Kind;
  switch (why.kind) {
    case Kind::kNone: return "";
    case Kind::kUpdateRunning: return "an update of the library is running; move when it is over";
    case Kind::kStoreBusy:
      return WithDetail("a run is using a chapter store of the move; move when it is over",
                        why.detail);
    case Kind::kUnknownNovel: return "the library holds no novel named " + why.name;
    case Kind::kUnknownSite: return "the library knows no site " + why.site;
    case Kind::kNoSite:
      return why.detail.empty() ? "the list address " + why.address + " names no site"
                                : why.detail;
    case Kind::kNotWebAddress:
      return "the list address " + why.address + " is no http or https address";
    case Kind::kSameAddress: return why.name + " has the list address " + why.address + " already";
    case Kind::kAddressTaken: return why.address + " is already followed as " + why.name;
    case Kind::kNotAHost: return "the new host " + why.newSite + " is no host[:port]";
    case Kind::kSameSite: return "the site " + why.site + " is " + why.newSite + " already";
    case Kind::kCannotRead: return "cannot read " + why.path + ": " + why.detail;
    case Kind::kCannotWrite: return "cannot write " + why.path + ": " + why.detail;
    case Kind::kCannotDelete: return "cannot delete " + why.path + ": " + why.detail;
    case Kind::kFailed: break;
  }
  return why.detail.empty() ? "the library could not be changed" : why.detail;
}

std::string RemoveNoteText(const RemoveNote& note) {
  switch (note.kind) {
    case RemoveNote::Kind::kStoreKept: return "the chapter store was kept: " + note.detail;
    case RemoveNote::Kind::kFileNotDeleted: break;
  }
  return "cannot delete " + note.path + ": " + note.detail;
}

// `command` changes only the stale and lossy remarks: a download is told which options fetch the
// chapters again, while for other commands the text names no option.
std::string RemarkText(const UpdateRemark& remark, WordingFor command) {
  using Kind = UpdateRemark::Kind;
  const bool download = command == WordingFor::kDownload;
  switch (remark.kind) {
    case Kind::kEncodingText: return EncodingTextWarningText(remark.text);
    case Kind::kRecut:
      return "the rules that shape the text changed: " + std::to_string(remark.count) +
             " stored chapters were cut again from their kept pages";
    case Kind::kStale: {
      // With no places the count starts at chapter 1, so the advice below would cover the whole
      // list.
      const size_t first = remark.places.empty() ? 1 : remark.places.front();
      std::string text = "the rules that shape the text changed since " +
                         std::to_string(remark.places.size()) +
                         " of the stored chapters were fetched, and their pages were not kept";
      if (!download) {
        return text + ": chapters " + PlaceRanges(remark.places) +
               " still have the old text, and an update fetches only what the chapter store "
               "lacks";
      }
      return text + " (--keep-pages): chapters " + PlaceRanges(remark.places) +
             " still have the old text; run again with --fresh to fetch every chapter again, "
             "or --refresh " + std::to_string(remark.listed + 1 - first) +
             " to fetch the chapters from " + std::to_string(first) + " on";
    }
    case Kind::kLossy: {
      std::string text = std::to_string(remark.count) +
                         " chapters were stored by an earlier Pagewick in GBK only, so characters "
                         "GBK lacks show as \"?\" in them";
      return download ? text + "; run again with --fresh to fetch every character" : text;
    }
    case Kind::kCoverAddress:
      return "the cover address " + remark.text +
             " is no http or https address; the book has no cover";
    case Kind::kCoverFailed:
      return "the cover " + remark.text + " could not be fetched (" +
             ShownReason(PageFailureText(remark.page), remark.page) + "); the book has no cover";
    case Kind::kCoverNoImage: return "the cover is no JPEG, PNG or GIF image; the book has none";
    case Kind::kRepost: {
      // `places` holds the place of the chapter first and that of its repost second: 12 and 40
      // read as place 40 being the chapter at place 12 posted again. A place that is not there
      // shows as 0 instead of being read past the end.
      const size_t first = remark.places.empty() ? 0 : remark.places.front();
      const size_t later = remark.places.size() < 2 ? 0 : remark.places[1];
      return remark.text + " at place " + std::to_string(later) + " of the list is the chapter at " +
             "place " + std::to_string(first) + " posted again (去重): the book holds it once, at " +
             "place " + std::to_string(first);
    }
  }
  return "";
}

// --- Rules: checking and suggesting them, the site encoding they name.

std::string EncodingTextWarningText(std::string_view gbkText) {
  // The text is classified as the GBK bytes it came in. Both answers end in UTF-8; they differ in
  // whether the text names GBK in a form that is not taken as such, or is unknown altogether.
  const std::string read = ClassifyEncodingText(gbkText) == EncodingText::kGbkName
                               ? " is read as UTF-8"
                               : " is no encoding the window knows: it is read as UTF-8";
  // The value is converted because it goes between UTF-8 literals; its raw GBK bytes would garble
  // the message.
  return "网站编码=" + GbkToUtf8(gbkText) + read +
         ": only the exact text gb2312 reads a site as GBK, so a GBK site wants 网站编码=gb2312";
}

// Returns string literals, so the pointer stays valid and the caller frees nothing.
const char* ChainEndText(ChainEnd end) {
  switch (end) {
    case ChainEnd::kGoingOn: return "not ended";
    case ChainEnd::kNoNextLink: return "no next link";
    case ChainEnd::kStopAddress: return "the next link leads to the next chapter or the list";
    case ChainEnd::kSeenBefore: return "the next link leads to a page already followed";
    case ChainEnd::kPageLimit: break;
  }
  return "the page limit";
}

// Pairs what could not be found, worded to stand inside a sentence, with the names of the rule
// keys that would supply it.
MissingRuleWords MissingWords(MissingRule missing) {
  switch (missing) {
    case MissingRule::kChapterList: return {"a list of chapters", "列表开始 to 章节结束"};
    case MissingRule::kListMarkers:
      return {"list markers that cut the list from every list page", "列表开始, 列表结束"};
    case MissingRule::kLinkMarkers:
      return {"chapter link markers that find exactly the list's links", "章节开始, 章节结束"};
    case MissingRule::kChapterPages: return {"a chapter page to compare", "标题开始 to 正文结束"};
    case MissingRule::kTitle:
      return {"title markers that stand on every chapter page", "标题开始, 标题结束"};
    case MissingRule::kBody:
      return {"body markers that stand on every chapter page", "正文开始, 正文结束"};
    case MissingRule::kNovelName: break;
  }
  return {"the novel's name", "小说名称"};
}

}  // namespace pagewick
