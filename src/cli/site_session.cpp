/*
 * Gives the commands their rules and their pages. The rules come from the setup.ini named in the
 * options or from the default one; a page is fetched through the parallel downloader as a list of
 * one address, and helpers choose its encoding and convert its text.
 */
#include "cli/site_session.h"

#include <sys/stat.h>

#include "base/failure.h"
#include "base/program_folder.h"
#include "base/text_codec.h"
#include "fetch/text_encoding.h"
#include "settings/ini_file.h"

namespace pagewick {

// The file the window reads: its own setup.ini, or on an installed system
// before the window's first close, the shipped one beside the executable.
std::string DefaultRulesFile() {
  const ProgramHome home = FindProgramHome();
  return home.shippedSettings.empty() ? home.settingsFile : home.shippedSettings;
}

namespace {

std::string RulesPath(const CliOptions& options) {
  const std::string path = options.rulesFile.empty() ? DefaultRulesFile() : options.rulesFile;
  struct stat info;
  // Only a file named by the user is checked; a missing default passes on to IniFile.
  if (!options.rulesFile.empty() && (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))) {
    throw Failure("the rules file " + path + " does not exist");
  }
  return path;
}

}  // namespace

SiteRules LoadRules(const CliOptions& options) { return ReadSiteRules(IniFile(RulesPath(options))); }

PagingRules LoadPagingRules(const CliOptions& options) {
  return ReadPagingRules(IniFile(RulesPath(options)));
}

SiteEncoding EncodingFor(EncodingChoice choice, bool rulesUtf8, const PageResult& page) {
  switch (choice) {
    case EncodingChoice::kUtf8: return SiteEncoding::kUtf8;
    case EncodingChoice::kGbk: return SiteEncoding::kGbk;
    // The one choice that looks at the page itself, so pages of one site may come out differently.
    case EncodingChoice::kAuto: return SniffCharset(page.contentType, page.body).encoding;
    case EncodingChoice::kRules: break;
  }
  // Reached for kRules: the setting in setup.ini decides.
  return rulesUtf8 ? SiteEncoding::kUtf8 : SiteEncoding::kGbk;
}

std::string PageToGbk(const PageResult& page, SiteEncoding encoding) {
  return encoding == SiteEncoding::kUtf8 ? Utf8ToSystemText(page.body) : page.body;
}

namespace {

// Keeps the page handed to OnPage() so that FetchOne() can return it.
class OneResult : public DownloadListener {
 public:
  void OnPage(size_t, PageResult result) override { result_ = std::move(result); }
  PageResult result_;
};

}  // namespace

PageResult FetchOne(CurlClient& client, const std::string& url, const DownloadPolicy& policy,
                    const std::atomic<bool>& cancel) {
  OneResult listener;
  // A false return overrides whatever the listener holds, so callers see a cancelled fetch as
  // failed.
  if (!DownloadPages({url}, policy, client, listener, cancel)) {
    listener.result_.ok = false;
    listener.result_.failure = "interrupted";
  }
  // A member is not moved implicitly on return; without std::move the page body would be copied.
  return std::move(listener.result_);
}

std::string Shown(const std::string& gbk) { return GbkToUtf8(gbk); }

}  // namespace pagewick
