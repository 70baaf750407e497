// Debian's nginx for end-to-end tests and benchmarks: serves a folder as
// static files on 127.0.0.1, with its configuration, logs and temporary
// files in a folder of its own. Never touches /etc/nginx or port 80.
#ifndef PAGEWICK_TESTS_SUPPORT_NGINX_SERVER_H_
#define PAGEWICK_TESTS_SUPPORT_NGINX_SERVER_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace pagewick {

class NginxServer {
 public:
  // Starts /usr/sbin/nginx serving the files under `root_dir` on a free port
  // of 127.0.0.1 and returns once it accepts connections. Raises
  // std::runtime_error (with nginx's error log) when it does not come up
  // within 10 seconds.
  static NginxServer Start(const std::string& root_dir);
  // The same, logging every request as it is answered: a line of the
  // moment its last byte was sent (seconds since 1970, to the millisecond)
  // and its target, in AccessLogPath().
  static NginxServer StartLogging(const std::string& root_dir);

  // Stops nginx by its process id, waits for it and removes its folder.
  ~NginxServer();

  NginxServer(NginxServer&& other) noexcept
      : work_dir_(std::move(other.work_dir_)), pid_(other.pid_), port_(other.port_) {
    other.pid_ = -1;
  }
  NginxServer& operator=(NginxServer&&) = delete;
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string Url(std::string_view path = "/") const;
  // Where StartLogging's server logs its requests.
  std::string AccessLogPath() const { return work_dir_ + "/access.log"; }

 private:
  static NginxServer Start(const std::string& root_dir, bool logging);
  NginxServer(std::string work_dir, pid_t pid, uint16_t port)
      : work_dir_(std::move(work_dir)), pid_(pid), port_(port) {}

  std::string work_dir_;
  pid_t pid_;
  uint16_t port_;
};

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_NGINX_SERVER_H_
