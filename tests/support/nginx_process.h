// Starting and stopping a private nginx of a test's own configuration, and
// reading the logs it writes.
#ifndef PAGEWICK_TESTS_SUPPORT_NGINX_PROCESS_H_
#define PAGEWICK_TESTS_SUPPORT_NGINX_PROCESS_H_

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pagewick {

// Starts /usr/sbin/nginx with the prefix folder `dir` and the configuration
// dir/nginx.conf, and returns its pid once every port of `ports` accepts a
// connection on 127.0.0.1. Raises std::runtime_error, with dir/error.log,
// when nginx exits or does not come up within 10 seconds.
pid_t StartNginxProcess(const std::string& dir, const std::vector<uint16_t>& ports);

// Ends nginx `pid` with SIGTERM and reaps it.
void StopNginxProcess(pid_t pid);

// The log at `path` once nginx has written its last line: nginx logs a
// request after its answer went out, so a client that has read its last
// answer can look before the line is there. Reads until the file stands
// still for a moment (a second at most).
std::string SettledLog(const std::string& path);

}  // namespace pagewick

#endif  // PAGEWICK_TESTS_SUPPORT_NGINX_PROCESS_H_
