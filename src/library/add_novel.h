// Adding a novel to the library: its rules are checked against the site,
// its site's rules stored or brought up to date, the novel stored. No
// chapter is fetched: the next update does that.
#ifndef PAGEWICK_LIBRARY_ADD_NOVEL_H_
#define PAGEWICK_LIBRARY_ADD_NOVEL_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "book/book_format.h"
#include "download/download_policy.h"
#include "download/page_memory.h"
#include "download/rule_check.h"
#include "download/serial_update.h"
#include "library/library.h"

namespace pagewick {

// What to add. Texts UTF-8, paths file-system bytes.
struct AddRequest {
  // The setup.ini to take the rules from; "" for the window's
  // (WindowRulesFile), whose absence gives the window's default rules.
  std::string rulesFile;
  std::string listAddress;  // in place of the file's 章节列表 when not ""
  std::string name;         // in place of the file's 小说名称 when not ""
  BookFormat format = BookFormat::kTxt;
  TextLayout layout = TextLayout::kWindow;
  std::string convert;      // an OpenCC configuration, "" for none
  bool keepRemoved = false;  // the novel's book keeps the chapters its site removes
  // The book; "" for bookFolder + the name as the window makes a file name
  // of it + BookFileEnding(format). A relative path is taken from the
  // working directory now.
  std::string output;
  // "" for the user's download folder (UserDownloadFolder) + "Pagewick/".
  std::string bookFolder;
  // The site's pace, in place of what the site (or, for a new site, the
  // rules file's 节奏) says.
  std::optional<size_t> parallel;
  std::optional<std::chrono::milliseconds> interval;
  // Only check: everything up to and with the check runs, nothing is
  // stored, and rules that pass give kCheckPassed. A front end shows the
  // report first and adds on a second request, which checks again.
  bool checkOnly = false;
  // Pages fetched already (those a suggestion of these rules fetched):
  // the check reads them from here rather than asking the site again
  // (CheckRules), and keeps what it fetches; none fetches every page.
  std::shared_ptr<PageMemory> pages;
};

enum class AddOutcome {
  kAdded,        // a new novel
  kReplaced,     // the novel of that name and list address was there; its book settings are replaced
  kCheckFailed,  // the rules did not pass the check; nothing was stored
  kRefused,      // bad input or a file that cannot be used; nothing was stored
  kInterrupted,  // cancelled during the check; nothing was stored
  kCheckPassed,  // checkOnly, and the rules passed; nothing was stored
};

// Why a novel was not added, for kRefused and kCheckFailed. Texts UTF-8,
// paths file-system bytes.
struct AddRefusal {
  enum class Kind {
    kNone,
    kCheckFailed,          // the rules did not pass the check
    kRulesFileMissing,     // the rules file `path` does not exist
    kRulesFileUnreadable,  // the rules file `path` cannot be read (`detail`)
    kNoName,               // the novel has no name
    kControlInName,        // its name holds a control character
    kNameTaken,            // the library holds a novel `name` with another list address, `address`
    kListTaken,            // the list address `address` is already followed as `name`
    kNoWorkingFolder,      // the working directory cannot be told (`detail`)
    kBookIsFolder,         // the book's path `path` is a folder
    kNoBookFolder,         // the folder of the book `path` does not exist
    kBookTaken,            // the book `path` is already written by the novel `name`
    kBookName,             // the novel's name gives the book no file name (`detail` says why)
    kSiteRulesUnreadable,  // the rules of site `site`, the file `path`, cannot be read (`detail`)
    // The rules, an address, the book's name or the library could not be
    // used (`detail`).
    kOther,
  };
  Kind kind = Kind::kNone;
  std::string name, address, site, path;
  std::string detail;  // the library's, the file layer's or the system's own text (English)
};

struct AddResult {
  AddOutcome outcome = AddOutcome::kRefused;
  AddRefusal why;              // for kRefused and kCheckFailed
  bool checked = false;        // the check ran
  RuleCheck check;             // its findings, when it ran
  // As stored, for kAdded and kReplaced; as it would be stored (no store
  // path yet) for kCheckPassed.
  Novel novel;
  bool newSite = false;        // the site had no rules yet
  bool siteChanged = false;    // the site's rules were replaced by different ones
  std::vector<std::string> sharing;  // the site's other novels, when they changed
  Pacing pacing;               // the site's pace, as stored
  std::string siteFile;        // the site's rules file (SiteFile), for kAdded and kReplaced
};

// Reads the rules of request.rulesFile with the list address and name of
// the request in place of the file's, refuses a novel without a name or
// list site, a name or list address the library holds for another novel,
// and a book whose folder does not exist (a default place is made); runs
// CheckRules (encoding of the rules, sample chapter 1) through a session of
// `fetch` at the site's pace; and, only when it passed, stores the site's
// rules (SiteRulesText of the file at the site's pace; different rules
// replace the site's file, and the result names the novels that share it)
// and the novel, with its chapter store: the one a download of the same
// list address made (DefaultChapterStorePath), or, for a novel that was
// there, its own. The pace: request.parallel and request.interval; else
// the site's file; else, for a new site, the rules file's 节奏; else the
// defaults (2 at once, 500 ms). With request.checkOnly it stops after the
// check. Never throws.
AddResult AddNovel(Library& library, const AddRequest& request, const FetchSettings& fetch,
                   const std::atomic<bool>& cancel);

}  // namespace pagewick

#endif  // PAGEWICK_LIBRARY_ADD_NOVEL_H_
