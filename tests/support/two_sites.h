// Two novel sites on loopback for the library's and the shelf's tests:
// private nginx servers over HTTPS certified by one throwaway CA, three
// novels (two on site A, one on site B), the fetch settings that trust
// that CA, and the requests each server received.
#ifndef PAGEWICK_TESTS_SUPPORT_TWO_SITES_H_
#define PAGEWICK_TESTS_SUPPORT_TWO_SITES_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/download_policy.h"
#include "settings/site_rules.h"
#include "support/novel_site.h"
#include "support/tls_nginx.h"

namespace pagewick {

// A novel the tests follow: where it lives and how many chapters its list
// names now.
struct Followed {
  std::string name;  // UTF-8
  std::string dir;
  int server;  // 0: site A, 1: site B
  NovelSite novel;
  int listed;
};

class TwoSites {
 protected:
  // Starts both servers and serves every novel (raises std::runtime_error
  // when a server does not start).
  void StartSites();

  // Serves `f`'s list as it stands (its first f.listed chapters).
  void Serve(const Followed& f);
  // A setup.ini for `f` in a folder of its own; `edit` changes its rules
  // and `more` (UTF-8) is added at its end.
  std::string SetupIni(const Followed& f, const std::function<void(SiteRules&)>& edit = {},
                       const std::string& more = "");

  // The requests server `i` received since the last call, by path; none
  // once the server is gone.
  std::vector<TlsNginx::Request> Requests(int i);
  static int Count(const std::vector<TlsNginx::Request>& requests, const std::string& prefix);

  std::string roots_[2], bases_[2], sites_[2];
  std::unique_ptr<TlsNginx> servers_[2];
  size_t seen_[2] = {0, 0};
  FetchSettings fetch_;
  std::vector<Followed> novels_;
};

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_TWO_SITES_H_
