#include "cli/outcome_words.h"

#include <algorithm>

#include "download/serial_update.h"
#include "settings/serial_rules.h"

namespace pagewick {

std::string PageFailureText(const PageFailure& failure) {
  switch (failure.kind) {
    case PageFailureKind::kNone: return "";
    case PageFailureKind::kConnect: return "connection failed: " + failure.detail;
    case PageFailureKind::kTimeout: return "timed out: " + failure.detail;
    case PageFailureKind::kTls: return "TLS refused: " + failure.detail;
    case PageFailureKind::kRedirectRefused: return "redirect refused: " + failure.detail;
    case PageFailureKind::kHttpStatus: return "HTTP " + std::to_string(failure.status);
    case PageFailureKind::kInterrupted: return "interrupted";
    case PageFailureKind::kLimit:
    case PageFailureKind::kOther: break;
  }
  return failure.detail;
}

std::string ShownReason(const std::string& reason, const PageFailure& why) {
  if (why.kind != PageFailureKind::kTls) return reason;
  return reason + " (if a CA of your own signed the site's certificate, give its PEM file with "
                  "--cacert FILE)";
}

namespace {

std::string ListFailureText(const ListFailure& list) {
  switch (list.kind) {
    case ListFailure::Kind::kNone: break;
    case ListFailure::Kind::kPage:
      return "the list page " + list.address + " could not be fetched: " +
             PageFailureText(list.page);
    case ListFailure::Kind::kFurtherPage:
      return "the further list page " + list.address + " could not be fetched: " +
             PageFailureText(list.page);
    case ListFailure::Kind::kNoChapter:
      return "the list page " + list.address + " names no chapter though the chapter store holds " +
             std::to_string(list.stored);
  }
  return "the list could not be read";
}

std::string WithDetail(const std::string& text, const std::string& detail) {
  return detail.empty() ? text : text + ": " + detail;
}

}  // namespace

std::string ShortfallText(const NovelShortfall& why) {
  using Kind = NovelShortfall::Kind;
  switch (why.kind) {
    case Kind::kNone: return "";
    case Kind::kChaptersFailed:
      return std::to_string(why.places.size()) +
             (why.places.size() == 1 ? " chapter" : " chapters") + " failed (" +
             PlaceRanges(why.places) + ")";
    case Kind::kChaptersMissing:
      return "the book ends before chapter " +
             std::to_string(why.places.empty() ? 0 : why.places.front()) + ": chapters " +
             PlaceRanges(why.places) + " are not in the chapter store";
    case Kind::kList: return ListFailureText(why.list);
    case Kind::kListMisfit:
      return "list page " + std::to_string(std::max<size_t>(why.misfitPage, 1)) +
             (why.listMisfit == ListMisfit::kNoChapterLink ? " names no chapter"
                                                           : " does not fit the list markers") +
             "; the book was left as it is";
    case Kind::kNoChapter:
      return "the list page " + why.list.address +
             " names no chapter: the site's rules may no longer fit its pages";
    case Kind::kSiteRules: return WithDetail("the site's rules could not be used", why.detail);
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

std::string RemoveNoteText(const RemoveNote& note) {
  switch (note.kind) {
    case RemoveNote::Kind::kStoreKept: return "the chapter store was kept: " + note.detail;
    case RemoveNote::Kind::kFileNotDeleted: break;
  }
  return "cannot delete " + note.path + ": " + note.detail;
}

std::string RemarkText(const UpdateRemark& remark, WordingFor command) {
  using Kind = UpdateRemark::Kind;
  const bool download = command == WordingFor::kDownload;
  switch (remark.kind) {
    case Kind::kEncodingText: return EncodingTextWarning(remark.text);
    case Kind::kRecut:
      return "the rules that shape the text changed: " + std::to_string(remark.count) +
             " stored chapters were cut again from their kept pages";
    case Kind::kStale: {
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
      const size_t first = remark.places.empty() ? 0 : remark.places.front();
      const size_t later = remark.places.size() < 2 ? 0 : remark.places[1];
      return "chapter " + std::to_string(later) + " " + remark.text + " is chapter " +
             std::to_string(first) + " posted again (去重): the book holds it once, at " +
             std::to_string(first);
    }
  }
  return "";
}

}  // namespace pagewick
