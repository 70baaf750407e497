/*
 * Runs one nginx with a server block per host and steers it through empty flag files in a private
 * folder, which the configuration tests on each request. A host's position in the constructor's
 * list ties everything together: it selects the entry in names_ and ports_ and appears in the flag
 * file names, so the public calls go through Index() first. The switching calls clear a host's
 * flags before setting a new one, and TakeRequests() turns the ports in the access log back into
 * names.
 */
#include "support/moving_hosts.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/file_bytes.h"
#include "support/nginx_process.h"
#include "support/scripted_server.h"
#include "support/temp_folder.h"

namespace pagewick {

MovingHosts::MovingHosts(const std::vector<std::pair<std::string, std::string>>& hosts)
    : dir_(MakeTempFolder()) {
  for (const auto& [name, root] : hosts) {
    uint16_t port = 0;
    // Nothing listens on the chosen ports until nginx starts, so the same one could come up twice.
    // Two hosts on one port could not be told apart, neither by nginx here nor in the log.
    do {
      port = ScriptedServer::UnusedPort();
    } while (std::find(ports_.begin(), ports_.end(), port) != ports_.end());
    names_.push_back(name);
    ports_.push_back(port);
  }
  const std::string d = dir_;
  std::ostringstream c;
  c << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
    << "pid " << d << "/nginx.pid;\nerror_log " << d << "/error.log warn;\n"
    << "events { worker_connections 256; }\n"
    << "http {\n"
    << "  log_format moves '$server_port $status $uri';\n"
    << "  access_log " << d << "/access.log moves;\n"
    << "  client_body_temp_path " << d << "/body;\n  proxy_temp_path " << d << "/proxy;\n"
    << "  fastcgi_temp_path " << d << "/fastcgi;\n  uwsgi_temp_path " << d << "/uwsgi;\n"
    << "  scgi_temp_path " << d << "/scgi;\n"
    << "  types { text/html html; }\n  default_type text/html;\n";
  // What a host answers is decided by flag files, which nginx looks at on
  // every request: the test switches a host without reloading nginx.
  for (size_t i = 0; i < hosts.size(); ++i) {
    c << "  server {\n"
      << "    listen 127.0.0.1:" << ports_[i] << ";\n"
      << "    root " << hosts[i].second << ";\n"
      << "    if (-f " << d << "/" << i << ".gone) { return 404; }\n";
    for (size_t to = 0; to < hosts.size(); ++to) {
      if (to == i) continue;
      // With 0.to.1 in the folder, host 0 answers /book/1.html?a=2 with a 301 to the same path and
      // query on host 1's port, since $request_uri is the target as the client sent it.
      c << "    if (-f " << d << "/" << i << ".to." << to << ") { return 301 http://127.0.0.1:"
        << ports_[to] << "$request_uri; }\n";
    }
    c << "  }\n";
  }
  c << "}\n";
  WriteFileBytes(d + "/nginx.conf", c.str());
  pid_ = StartNginxProcess(d, ports_);
}

MovingHosts::~MovingHosts() {
  if (pid_ > 0) StopNginxProcess(pid_);
  std::system(("rm -rf '" + dir_ + "'").c_str());
}

size_t MovingHosts::Index(const std::string& name) const {
  const auto found = std::find(names_.begin(), names_.end(), name);
  if (found == names_.end()) throw std::logic_error("no host " + name);
  return static_cast<size_t>(found - names_.begin());
}

std::string MovingHosts::Base(const std::string& name) const { return "http://" + Site(name); }

std::string MovingHosts::Site(const std::string& name) const {
  return "127.0.0.1:" + std::to_string(ports_[Index(name)]);
}

void MovingHosts::ClearFlags(size_t host) const {
  ::unlink((dir_ + "/" + std::to_string(host) + ".gone").c_str());
  for (size_t to = 0; to < names_.size(); ++to) {
    ::unlink((dir_ + "/" + std::to_string(host) + ".to." + std::to_string(to)).c_str());
  }
}

void MovingHosts::Serve(const std::string& name) { ClearFlags(Index(name)); }

void MovingHosts::Redirect(const std::string& name, const std::string& to) {
  const size_t host = Index(name);
  // Old flags must go first: nginx takes the first test that matches, so a leftover .gone, or a
  // redirect to a host with a lower index, would win over the new one.
  ClearFlags(host);
  WriteFileBytes(dir_ + "/" + std::to_string(host) + ".to." + std::to_string(Index(to)), "");
}

void MovingHosts::Gone(const std::string& name) {
  const size_t host = Index(name);
  ClearFlags(host);
  WriteFileBytes(dir_ + "/" + std::to_string(host) + ".gone", "");
}

std::vector<std::string> MovingHosts::TakeRequests() {
  const std::string log = SettledLog(dir_ + "/access.log");
  // logSeen_ is a byte offset into the log: after a call that saw 40 bytes, the next one parses
  // from byte 40. The min keeps substr from throwing if the log is ever shorter than that.
  std::istringstream lines(log.substr(std::min(logSeen_, log.size())));
  logSeen_ = log.size();
  std::vector<std::string> requests;
  std::string port, status, uri;
  // The order of the fields is that of the "moves" log format; a line "8081 301 /p/1.html" becomes
  // "old 301 /p/1.html" when 8081 is the port of host "old".
  while (lines >> port >> status >> uri) {
    const auto found = std::find(ports_.begin(), ports_.end(), std::stoi(port));
    const std::string host =
        found == ports_.end() ? port : names_[static_cast<size_t>(found - ports_.begin())];
    requests.push_back(host + " " + status + " " + uri);
  }
  std::sort(requests.begin(), requests.end());
  return requests;
}

}  // namespace pagewick
