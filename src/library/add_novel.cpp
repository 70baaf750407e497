/*
 * Takes a novel from a request to a row of the library in three steps that share one result:
 * Prepare settles names, addresses, paths and pace, Check tries the rules on the site, Store
 * writes. The site's file and the library stay untouched until Store, so what goes wrong earlier
 * needs no undoing. Refusals travel as exceptions from the helpers up to Run, which turns them
 * into an outcome. Novel names are kept in UTF-8 and list addresses in lossless GBK, so texts are
 * converted wherever the two meet.
 */
#include "library/add_novel.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "base/failure.h"
#include "base/file_system.h"
#include "base/lossless_gbk.h"
#include "base/program_folder.h"
#include "base/user_folders.h"
#include "book/output_file.h"
#include "download/fetch_session.h"
#include "library/site_file.h"
#include "library/site_key.h"
#include "library/site_save.h"
#include "settings/ini_file.h"
#include "store/chapter_store.h"

namespace pagewick {

namespace {

// Ends an addition early: why it is refused.
struct Refused {
  AddRefusal why;
};

// Does not return: the exception unwinds to Run, so the callers need no error path. Refusals that
// also name a novel, an address or a site fill an AddRefusal themselves, as this takes just a path
// and a detail.
[[noreturn]] void Refuse(AddRefusal::Kind kind, std::string path = "", std::string detail = "") {
  AddRefusal why;
  why.kind = kind;
  why.path = std::move(path);
  why.detail = std::move(detail);
  throw Refused{std::move(why)};
}

// The bytes of the rules file. Raises Refused and Failure.
std::string RulesFileContent(const AddRequest& request, std::string* path) {
  *path = request.rulesFile.empty() ? WindowRulesFile() : request.rulesFile;
  std::string content;
  const FileStatus read = SystemFileSystem().ReadFile(*path, &content);
  if (read.ok()) return content;
  // The window starts with its default rules when it has no setup.ini.
  if (request.rulesFile.empty() && read.error == ENOENT) return "";
  if (read.error == ENOENT) Refuse(AddRefusal::Kind::kRulesFileMissing, *path);
  Refuse(AddRefusal::Kind::kRulesFileUnreadable, *path, SystemErrorText(read.error));
}

void CheckName(const std::string& name) {
  if (name.empty()) Refuse(AddRefusal::Kind::kNoName);
  // Unsigned, so that the bytes of UTF-8 characters pass: 0xE5 as a signed char would be -27,
  // below 0x20, and every Chinese name would be refused.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) Refuse(AddRefusal::Kind::kControlInName);
  }
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

bool IsFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The book's path, absolute. Raises Refused.
std::string BookPath(const AddRequest& request, const SerialRules& rules) {
  if (request.output.empty()) {
    std::string folder = request.bookFolder.empty()
                             ? UserDownloadFolder(ThisEnvironment()) + "Pagewick/"
                             : request.bookFolder;
    if (folder.back() != '/') folder += '/';
    try {
      return DefaultOutputPath(folder, rules.site.novelName, request.format);
    } catch (const Failure& failure) {
      Refuse(AddRefusal::Kind::kBookName, "", LosslessGbkToUtf8(failure.message()));
    }
  }
  std::string path = request.output;
  if (path.front() != '/') {
    // With no buffer given, getcwd allocates one of the needed size, which free must release. In
    // /home/a, books/x.txt becomes /home/a/books/x.txt; later runs may start in another directory,
    // so the library needs the absolute form.
    char* here = ::getcwd(nullptr, 0);
    if (here == nullptr) Refuse(AddRefusal::Kind::kNoWorkingFolder, "", SystemErrorText(errno));
    path = std::string(here) + "/" + path;
    std::free(here);
  }
  if (path.back() == '/' || IsFolder(path)) Refuse(AddRefusal::Kind::kBookIsFolder, path);
  if (!IsFolder(FolderOf(path))) Refuse(AddRefusal::Kind::kNoBookFolder, path);
  return path;
}

// One addition, used once: Run moves the result out, and the request, settings and cancel flag are
// held by reference, so they must outlive the call.
class Adding {
 public:
  Adding(Library& library, const AddRequest& request, const FetchSettings& fetch,
         const std::atomic<bool>& cancel)
      : library_(library), request_(request), fetch_(fetch), cancel_(cancel) {}

  AddResult Run() {
    try {
      Prepare();
      if (!Check()) return std::move(result_);
      if (request_.checkOnly) {
        result_.outcome = AddOutcome::kCheckPassed;
        return std::move(result_);
      }
      Store();
    } catch (const Refused& refused) {
      result_.outcome = AddOutcome::kRefused;
      result_.why = refused.why;
    } catch (const Failure& failure) {
      result_.outcome = AddOutcome::kRefused;
      result_.why.kind = AddRefusal::Kind::kOther;
      result_.why.detail = LosslessGbkToUtf8(failure.message());
    }
    return std::move(result_);
  }

 private:
  void Prepare() {
    std::string path;
    content_ = RulesFileContent(request_, &path);
    rules_ = ReadSerialRules(IniFile(path));
    if (!request_.listAddress.empty()) {
      rules_.site.listAddress = Utf8ToLosslessGbk(request_.listAddress);
    }
    if (!request_.name.empty()) rules_.site.novelName = Utf8ToLosslessGbk(request_.name);
    Novel& novel = result_.novel;
    novel.name = request_.name.empty() ? LosslessGbkToUtf8(rules_.site.novelName) : request_.name;
    CheckName(novel.name);
    novel.listAddress = rules_.site.listAddress;
    novel.site = SiteOf(novel.listAddress);

    earlier_ = library_.Find(novel.name);
    // The same name with the same list address is no conflict: earlier_ then marks a replacement,
    // which keeps the novel's store.
    if (earlier_ && earlier_->listAddress != novel.listAddress) {
      AddRefusal why;
      why.kind = AddRefusal::Kind::kNameTaken;
      why.name = novel.name;
      why.address = LosslessGbkToUtf8(earlier_->listAddress);
      throw Refused{why};
    }
    if (const std::optional<Novel> other = library_.FindByList(novel.listAddress);
        other && other->name != novel.name) {
      AddRefusal why;
      why.kind = AddRefusal::Kind::kListTaken;
      why.name = other->name;
      why.address = LosslessGbkToUtf8(novel.listAddress);
      throw Refused{why};
    }
    novel.format = request_.format;
    novel.layout = request_.layout;
    novel.convert = request_.convert;
    novel.keepRemoved = request_.keepRemoved;
    novel.output = BookPath(request_, rules_);
    try {
      CheckBookFileName(novel.output);
    } catch (const Failure& failure) {
      Refuse(AddRefusal::Kind::kBookName, novel.output, LosslessGbkToUtf8(failure.message()));
    }
    // Two novels that write one file would overwrite each other's book at
    // every update.
    for (const Novel& other : library_.Novels()) {
      if (other.name == novel.name || other.output != novel.output) continue;
      AddRefusal why;
      why.kind = AddRefusal::Kind::kBookTaken;
      why.name = other.name;
      why.path = novel.output;
      throw Refused{why};
    }

    siteFile_ = library_.SiteFile(novel.site);
    const FileStatus read = SystemFileSystem().ReadFile(siteFile_, &oldSite_);
    // A missing file means a site without rules so far; any other read error ends the addition
    // here, before Store replaces rules that could not be read.
    result_.newSite = !read.ok() && read.error == ENOENT;
    if (!read.ok() && !result_.newSite) {
      AddRefusal why;
      why.kind = AddRefusal::Kind::kSiteRulesUnreadable;
      why.site = novel.site;
      why.path = siteFile_;
      why.detail = SystemErrorText(read.error);
      throw Refused{why};
    }
    const PacingRules given{request_.parallel, request_.interval};
    // For a known site the pace in the rules file is left out of account, so adding a second novel
    // does not alter the site's pace unless the request asks.
    pacing_ = result_.newSite ? RunPacing(given, rules_.pacing, Pacing())
                              : RunPacing(given, library_.PacingOf(novel.site));
  }

  bool Check() {
    FetchSettings settings = fetch_;
    KeepPacing(pacing_, &settings.policy);
    const auto session = std::make_unique<FetchSession>(settings);
    result_.check = CheckRules(rules_, EncodingChoice::kRules, 1, *session, cancel_, request_.pages.get());
    result_.checked = true;
    // Asked before passed(), so that a half-done check is not reported as bad rules; a cancel that
    // comes after the last page still keeps Store from running.
    if (result_.check.stop == CheckStop::kInterrupted || cancel_.load()) {
      result_.outcome = AddOutcome::kInterrupted;
      return false;
    }
    if (!result_.check.passed()) {
      result_.outcome = AddOutcome::kCheckFailed;
      result_.why.kind = AddRefusal::Kind::kCheckFailed;
      return false;
    }
    return true;
  }

  void Store() {
    Novel& novel = result_.novel;
    // The site's rules go first: the novel's row, written further down, then refers to a site
    // whose file exists. `created` replaces the finding made in Prepare, as the file may have
    // appeared during the check.
    const SiteSaved saved =
        StoreSiteRules(library_, novel.site, SiteRulesText(content_, pacing_), novel.name);
    result_.newSite = saved.created;
    result_.pacing = pacing_;
    result_.siteFile = siteFile_;
    if (!saved.created && saved.changed) {
      result_.siteChanged = true;
      result_.sharing = saved.sharing;
    }
    // Put overwrites the store column, so a replaced novel must bring its old path along or it
    // would lose sight of the chapters it has.
    novel.store = earlier_ ? earlier_->store : DefaultChapterStorePath(novel.listAddress);
    if (request_.output.empty()) CreateFolders(FolderOf(novel.output), 0777);
    library_.Put(novel);
    // Read back because Put leaves the date added and the update counts of an existing row alone,
    // and `novel` lacks them; should the row be gone by now, `novel` itself is the answer.
    result_.novel = library_.Find(novel.name).value_or(novel);
    result_.outcome = earlier_ ? AddOutcome::kReplaced : AddOutcome::kAdded;
  }

  Library& library_;
  const AddRequest& request_;
  const FetchSettings& fetch_;
  const std::atomic<bool>& cancel_;
  AddResult result_;
  std::string content_;  // the rules file's bytes
  SerialRules rules_;
  std::optional<Novel> earlier_;
  std::string siteFile_;
  std::string oldSite_;  // the site file's bytes before
  Pacing pacing_;
};

}  // namespace

AddResult AddNovel(Library& library, const AddRequest& request, const FetchSettings& fetch,
                   const std::atomic<bool>& cancel) {
  return Adding(library, request, fetch, cancel).Run();
}

}  // namespace pagewick
