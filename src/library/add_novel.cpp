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

std::string Lossless(std::string_view utf8) { return Utf8ToLosslessGbk(utf8); }

// The bytes of the rules file. Raises Failure.
std::string RulesFileContent(const AddRequest& request, std::string* path) {
  *path = request.rulesFile.empty() ? WindowRulesFile() : request.rulesFile;
  std::string content;
  const FileStatus read = SystemFileSystem().ReadFile(*path, &content);
  if (read.ok()) return content;
  // The window starts with its default rules when it has no setup.ini.
  if (request.rulesFile.empty() && read.error == ENOENT) return "";
  if (read.error == ENOENT) throw Failure("the rules file " + Lossless(*path) + " does not exist");
  throw Failure("cannot read the rules file " + Lossless(*path) + ": " +
                Lossless(SystemErrorText(read.error)));
}

void CheckName(const std::string& name) {
  if (name.empty()) throw Failure("the novel has no name; give one with --name");
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) throw Failure("the novel name holds a control character");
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

// The book's path, absolute. Raises Failure.
std::string BookPath(const AddRequest& request, const SerialRules& rules) {
  if (request.output.empty()) {
    std::string folder = request.bookFolder.empty()
                             ? UserDownloadFolder(ThisEnvironment()) + "Pagewick/"
                             : request.bookFolder;
    if (folder.back() != '/') folder += '/';
    return DefaultOutputPath(folder, rules.site.novelName, request.format);
  }
  std::string path = request.output;
  if (path.front() != '/') {
    char* here = ::getcwd(nullptr, 0);
    if (here == nullptr) {
      throw Failure("cannot tell the working directory: " +
                    Lossless(SystemErrorText(errno)));
    }
    path = std::string(here) + "/" + path;
    std::free(here);
  }
  if (path.back() == '/' || IsFolder(path)) {
    throw Failure(Lossless(path) + " is a folder; give the book's file with -o");
  }
  if (!IsFolder(FolderOf(path))) {
    throw Failure("the folder of " + Lossless(path) + " does not exist");
  }
  return path;
}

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
    } catch (const Failure& failure) {
      result_.outcome = AddOutcome::kRefused;
      result_.error = LosslessGbkToUtf8(failure.message());
    }
    return std::move(result_);
  }

 private:
  void Prepare() {
    std::string path;
    content_ = RulesFileContent(request_, &path);
    rules_ = ReadSerialRules(IniFile(path));
    if (!request_.listAddress.empty()) rules_.site.listAddress = Lossless(request_.listAddress);
    if (!request_.name.empty()) rules_.site.novelName = Lossless(request_.name);
    Novel& novel = result_.novel;
    novel.name = request_.name.empty() ? LosslessGbkToUtf8(rules_.site.novelName) : request_.name;
    CheckName(novel.name);
    novel.listAddress = rules_.site.listAddress;
    novel.site = SiteOf(novel.listAddress);

    earlier_ = library_.Find(novel.name);
    if (earlier_ && earlier_->listAddress != novel.listAddress) {
      throw Failure("the library holds a novel named " + Lossless(novel.name) +
                    " with another list address (" + earlier_->listAddress +
                    "); remove it first or give another --name");
    }
    if (const std::optional<Novel> other = library_.FindByList(novel.listAddress);
        other && other->name != novel.name) {
      throw Failure(novel.listAddress + " is already followed as " + Lossless(other->name));
    }
    novel.format = request_.format;
    novel.layout = request_.layout;
    novel.convert = request_.convert;
    novel.output = BookPath(request_, rules_);
    CheckBookFileName(novel.output);
    // Two novels that write one file would overwrite each other's book at
    // every update.
    for (const Novel& other : library_.Novels()) {
      if (other.name == novel.name || other.output != novel.output) continue;
      throw Failure("the book " + Lossless(novel.output) + " is already written by " +
                    Lossless(other.name) + "; give another file with -o");
    }

    siteFile_ = library_.SiteFile(novel.site);
    const FileStatus read = SystemFileSystem().ReadFile(siteFile_, &oldSite_);
    result_.newSite = !read.ok() && read.error == ENOENT;
    if (!read.ok() && !result_.newSite) {
      throw Failure("cannot read the rules of site " + Lossless(novel.site) + " (" +
                    Lossless(siteFile_) + "): " + Lossless(SystemErrorText(read.error)));
    }
    const PacingRules given{request_.parallel, request_.interval};
    pacing_ = result_.newSite ? RunPacing(given, rules_.pacing, Pacing())
                              : RunPacing(given, library_.PacingOf(novel.site));
  }

  bool Check() {
    FetchSettings settings = fetch_;
    KeepPacing(pacing_, &settings.policy);
    const auto session = std::make_unique<FetchSession>(settings);
    result_.check = CheckRules(rules_, EncodingChoice::kRules, 1, *session, cancel_, request_.pages.get());
    result_.checked = true;
    if (result_.check.stop == CheckStop::kInterrupted || cancel_.load()) {
      result_.outcome = AddOutcome::kInterrupted;
      return false;
    }
    if (!result_.check.passed()) {
      result_.outcome = AddOutcome::kCheckFailed;
      result_.error = "the rules did not pass the check; the novel was not added";
      return false;
    }
    return true;
  }

  void Store() {
    Novel& novel = result_.novel;
    const SiteSaved saved =
        StoreSiteRules(library_, novel.site, SiteRulesText(content_, pacing_), novel.name);
    result_.newSite = saved.created;
    result_.pacing = pacing_;
    result_.siteFile = siteFile_;
    if (!saved.created && saved.changed) {
      result_.siteChanged = true;
      result_.sharing = saved.sharing;
    }
    novel.store = earlier_ ? earlier_->store : DefaultChapterStorePath(novel.listAddress);
    if (request_.output.empty()) CreateFolders(FolderOf(novel.output), 0777);
    library_.Put(novel);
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
