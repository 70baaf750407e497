// Hosts of novel sites on one private nginx, plain HTTP on 127.0.0.1, for
// tests that follow a library while its sites change. Each host serves a
// folder and can be switched, between two requests and without a restart,
// to answer every request with a permanent redirect to the same path on
// another host (a domain that moved) or with 404 (a domain that is gone).
#ifndef PAGEWICK_TESTS_SUPPORT_MOVING_HOSTS_H_
#define PAGEWICK_TESTS_SUPPORT_MOVING_HOSTS_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pagewick {

class MovingHosts {
 public:
  // Starts nginx with one host per entry of `hosts`: a short name for the
  // request log and the folder it serves (two hosts may share one).
  // Raises std::runtime_error when nginx does not start.
  explicit MovingHosts(const std::vector<std::pair<std::string, std::string>>& hosts);
  ~MovingHosts();
  MovingHosts(const MovingHosts&) = delete;
  MovingHosts& operator=(const MovingHosts&) = delete;

  // "http://127.0.0.1:<port>" of the host named `name`, and its site as the
  // library names it ("127.0.0.1:<port>").
  std::string Base(const std::string& name) const;
  std::string Site(const std::string& name) const;

  // The host answers from its folder again.
  void Serve(const std::string& name);
  // The host answers every request with 301 to the same path on `to`.
  void Redirect(const std::string& name, const std::string& to);
  // The host answers every request with 404.
  void Gone(const std::string& name);

  // The requests answered since the last call, "<host name> <status>
  // <path>" each, sorted.
  std::vector<std::string> TakeRequests();

 private:
  size_t Index(const std::string& name) const;
  void ClearFlags(size_t host) const;

  std::string dir_;
  pid_t pid_ = -1;
  std::vector<std::string> names_;
  std::vector<uint16_t> ports_;
  size_t logSeen_ = 0;
};

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_MOVING_HOSTS_H_
