/*
 * Replaces a site's file only when a reader would find other rules in it. SaveSiteRules builds the
 * new text on the file's present content and passes it to StoreSiteRules, which reads the file
 * again to compare, writes, and then gathers the novels affected.
 */
#include "library/site_save.h"

#include <cerrno>

#include "base/failure.h"
#include "base/file_system.h"
#include "base/lossless_gbk.h"
#include "library/site_file.h"
#include "library/site_key.h"

namespace pagewick {

namespace {

std::string Lossless(std::string_view utf8) { return Utf8ToLosslessGbk(utf8); }

// The bytes of a site's file, "" when it has none (*exists false). Raises
// Failure.
std::string SiteFileContent(std::string_view site, const std::string& file, bool* exists) {
  std::string content;
  const FileStatus read = SystemFileSystem().ReadFile(file, &content);
  *exists = read.ok();
  // Only ENOENT means a new site; taking another error for that would let the caller overwrite
  // rules it could not read.
  if (!read.ok() && read.error != ENOENT) {
    throw Failure("cannot read the rules of site " + Lossless(site) + " (" + Lossless(file) +
                  "): " + Lossless(SystemErrorText(read.error)));
  }
  return content;
}

}  // namespace

SiteSaved StoreSiteRules(Library& library, std::string_view site, std::string_view text,
                         std::string_view except) {
  SiteSaved saved;
  saved.site = std::string(site);
  saved.file = library.SiteFile(site);
  bool exists = false;
  const std::string old = SiteFileContent(site, saved.file, &exists);
  saved.created = !exists;
  saved.changed = exists && !SameRules(old, text);
  if (!saved.created && !saved.changed) return saved;
  const FileStatus written = SystemFileSystem().ReplaceFile(saved.file, text, 0666);
  if (!written.ok()) {
    throw Failure("cannot write " + Lossless(saved.file) + ": " +
                  Lossless(SystemErrorText(written.error)));
  }
  if (saved.changed) {
    // The file is already replaced here, so a throw from Novels() does not undo the write.
    for (const Novel& novel : library.Novels()) {
      if (novel.site == site && novel.name != except) saved.sharing.push_back(novel.name);
    }
  }
  return saved;
}

SiteSaved SaveSiteRules(Library& library, const SerialRules& rules, const Pacing& pacing) {
  const std::string site = SiteOf(rules.site.listAddress);
  bool exists = false;
  const std::string old = SiteFileContent(site, library.SiteFile(site), &exists);
  // SiteRulesText runs last, so its removal of one novel's keys and its pacing win over what
  // WithSerialRules set.
  return StoreSiteRules(library, site, SiteRulesText(WithSerialRules(old, rules), pacing));
}

}  // namespace pagewick
