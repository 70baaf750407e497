/*
 * Runs two HTTPS servers over temporary folders, puts three novels on them, and gives tests a
 * rules file per novel and the requests each server got. StartSites comes first: it fills the
 * roots and base addresses that Serve and SetupIni look up by a novel's server number.
 */
#include "support/two_sites.h"

#include <algorithm>
#include <chrono>

#include "base/text_codec.h"
#include "support/file_bytes.h"
#include "support/site_novels.h"
#include "support/site_setup.h"
#include "support/temp_folder.h"

namespace pagewick {

void TwoSites::StartSites() {
  for (int i = 0; i < 2; ++i) {
    roots_[i] = MakeTempFolder();
    // Server 0 must be up before server 1, which is certified by its CA; so the one CA file set
    // below reaches both.
    servers_[i] = std::make_unique<TlsNginx>(roots_[i], i == 0 ? nullptr : servers_[0].get());
    bases_[i] = servers_[i]->HttpsUrl("");
    sites_[i] = bases_[i].substr(std::string("https://").size());
    seen_[i] = 0;
  }
  fetch_.http.extraCaFile = servers_[0]->caFile();
  fetch_.policy.retries = 1;
  fetch_.policy.backoff = std::chrono::milliseconds(20);
  novels_ = {{"甲", "a1", 0, MakeNovelSite(14, 1), 10},
             {"乙", "a2", 0, MakeNovelSite(9, 2), 6},
             {"丙", "b1", 1, MakeNovelSite(11, 3), 8}};
  for (const Followed& f : novels_) Serve(f);
}

void TwoSites::Serve(const Followed& f) {
  ServeSiteNovel(roots_[f.server], f.dir, f.novel, f.listed);
}

std::string TwoSites::SetupIni(const Followed& f, const std::function<void(SiteRules&)>& edit,
                               const std::string& more) {
  const std::string folder = MakeTempFolder();
  SiteRules rules = SiteNovelRules(bases_[f.server], f.dir, Utf8ToGbk(f.name));
  if (edit) edit(rules);
  const std::string path = WriteSetupIni(folder, rules);
  // Rewrites the whole file with the addition, in GBK like the name, after what WriteSetupIni
  // wrote.
  if (!more.empty()) WriteFileBytes(path, ReadFileBytes(path) + Utf8ToGbk(more));
  return path;
}

std::vector<TlsNginx::Request> TwoSites::Requests(int i) {
  if (!servers_[i]) return {};
  std::vector<TlsNginx::Request> all = servers_[i]->Requests();
  // With 5 requests seen and 8 logged, the last 3 are returned and 8 are then seen; min keeps the
  // start inside a shorter log.
  std::vector<TlsNginx::Request> fresh(all.begin() + std::min(seen_[i], all.size()), all.end());
  seen_[i] = all.size();
  return fresh;
}

int TwoSites::Count(const std::vector<TlsNginx::Request>& requests, const std::string& prefix) {
  return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const auto& r) {
    // A match is tried at position 0 only, so "/a1" also counts "/a10/x".
    return r.uri.rfind(prefix, 0) == 0;
  }));
}

}  // namespace pagewick
