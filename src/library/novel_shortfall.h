// Why a novel (or a site) fell short in an update, as a value a front end
// words, and the form in which the library keeps the last one.
#ifndef PAGEWICK_LIBRARY_NOVEL_SHORTFALL_H_
#define PAGEWICK_LIBRARY_NOVEL_SHORTFALL_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "download/serial_update.h"
#include "download/update_remark.h"

namespace pagewick {

struct NovelShortfall {
  enum class Kind {
    kNone,
    kChaptersFailed,   // the chapters at `places` (ascending) failed
    kChaptersMissing,  // the book ends before places.front(): `places` are not stored
    kList,             // the list could not be had: `list`
    kListMisfit,       // the list's page `misfitPage` does not fit the list markers: `listMisfit`
    kNoChapter,        // the list page `list.address` names no chapter: the rules may no longer fit
    kSiteRules,        // the site's rules could not be read: `detail`
    // The site file `file` cannot be used as the site's rules (at line
    // `line`, 0 for the whole file); SiteUpdate::fileFault says how.
    kSiteFile,
    kFetchSetup,       // the site's fetching could not be set up: `detail`
    kStoreBusy,        // another run holds the novel's chapter store
    kRefused,          // the rules or the chapter store could not be used: `detail`
    kWriteFailed,      // the book could not be written: `detail`
    kInterrupted,
    kNotRecorded,      // the library could not record what the update found: `detail`
    // What an earlier Pagewick wrote in its own words, before it kept the
    // shortfall as a value: `detail`.
    kEarlier,
  };
  Kind kind = Kind::kNone;
  std::vector<size_t> places;
  ListFailure list;
  ListMisfit listMisfit = ListMisfit::kNone;
  size_t misfitPage = 0;
  std::string file;    // kSiteFile (file-system bytes)
  size_t line = 0;     // kSiteFile
  std::string detail;  // the store's, the file layer's or the system's own text (English, UTF-8)
};

// `why` as the library stores it: one "name value" line per field that is
// set, kinds by name (so a kind added later never reads as another), texts
// with "\\" and line breaks escaped. "" for kNone.
std::string StoredShortfall(const NovelShortfall& why);

// The stable names of the kinds, as the library stores them and a front
// end may hand them on to programs ("chapters-failed", "list", ...;
// "http-status", "tls", ...); "" for kNone.
const char* ShortfallKindName(NovelShortfall::Kind kind);
const char* PageFailureKindName(PageFailureKind kind);

// The shortfall `stored` holds. A form this program does not know (a
// later kind, a damaged line) reads as far as it is understood; an
// unknown kind gives kNone. Never fails.
NovelShortfall ShortfallFromStored(std::string_view stored);

}  // namespace pagewick

#endif  // PAGEWICK_LIBRARY_NOVEL_SHORTFALL_H_
