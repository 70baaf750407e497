/*
 * Ties a private nginx to the lifetime of a returned object. Both public starters lead to the
 * private Start(), which makes a temporary folder, writes the configuration into it, spawns nginx
 * and polls the port until it accepts. From then on the object owns process and folder: its
 * destructor stops the first before it removes the second, and a moved-from object, marked by pid
 * -1, does neither.
 */
#include "support/nginx_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "support/scripted_server.h"

extern char** environ;

namespace pagewick {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kNginx[] = "/usr/sbin/nginx";

// The temporary paths are all set because nginx creates those folders when it starts, and its
// built-in places may be closed to the user running the tests. Likewise the access log is switched
// off explicitly, as nginx would otherwise write one to its default path.
std::string Config(const std::string& dir, const std::string& root,
                   uint16_t port, bool logging) {
  std::ostringstream c;
  // One process, in the foreground, so that its pid is the one we spawned
  // and it reads the served files as the user running the tests.
  c << "daemon off;\n"
    << "master_process off;\n"
    << "worker_processes 1;\n"
    << "pid \"" << dir << "/nginx.pid\";\n"
    << "error_log \"" << dir << "/error.log\" warn;\n"
    << "events { worker_connections 1024; }\n"
    << "http {\n"
    << (logging ? "  log_format times '$msec $request_uri';\n  access_log \"" + dir +
                      "/access.log\" times;\n"
                : std::string("  access_log off;\n"))
    << "  client_body_temp_path \"" << dir << "/client_body\";\n"
    << "  proxy_temp_path \"" << dir << "/proxy\";\n"
    << "  fastcgi_temp_path \"" << dir << "/fastcgi\";\n"
    << "  uwsgi_temp_path \"" << dir << "/uwsgi\";\n"
    << "  scgi_temp_path \"" << dir << "/scgi\";\n"
    << "  types { text/html html htm; text/plain txt; }\n"
    << "  default_type application/octet-stream;\n"
    << "  sendfile on;\n"
    << "  server {\n"
    << "    listen 127.0.0.1:" << port << ";\n"
    << "    server_name localhost;\n"
    << "    root \"" << root << "\";\n"
    << "  }\n"
    << "}\n";
  return c.str();
}

bool Accepts(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Ends `pid` and reaps it: SIGTERM first, SIGKILL after 5 seconds.
void StopProcess(pid_t pid) {
  kill(pid, SIGTERM);
  const auto give_up = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < give_up) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // SIGKILL cannot be caught or ignored, so the wait that follows may block without a time limit.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

NginxServer NginxServer::Start(const std::string& root_dir) { return Start(root_dir, false); }

NginxServer NginxServer::StartLogging(const std::string& root_dir) {
  return Start(root_dir, true);
}

NginxServer NginxServer::Start(const std::string& root_dir, bool logging) {
  // nginx resolves a relative root against its prefix, which is the temporary folder here and not
  // the caller's working directory.
  std::string root = std::filesystem::absolute(root_dir).string();
  std::string templ = (std::filesystem::temp_directory_path() /
                       "pagewick-nginx-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so templ holds the real folder name only after this call.
  if (mkdtemp(templ.data()) == nullptr) {
    throw std::runtime_error("cannot create a folder for nginx");
  }
  const std::string dir = templ;
  std::string last_log;
  // The port is free when chosen but could be taken before nginx binds it;
  // then nginx exits and another port is tried.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const uint16_t port = ScriptedServer::UnusedPort();
    const std::string conf = dir + "/nginx.conf";
    std::ofstream(conf) << Config(dir, root, port, logging);

    std::string prefix = dir + "/";
    std::string error_log = dir + "/error.log";
    // The -e option covers what nginx reports before it has read error_log from the configuration;
    // without it those messages would go to the built-in path.
    std::vector<std::string> args = {"nginx", "-p", prefix, "-c", conf, "-e", error_log};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string startup_log = dir + "/stderr.log";
    // Standard error goes to a file so that early complaints can be quoted in the exception. It is
    // opened for appending, so the output of a failed attempt survives the next one.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, startup_log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, kNginx, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // No child exists in this case, and another port would not change that.
    if (rc != 0) break;

    const auto give_up = Clock::now() + std::chrono::seconds(10);
    bool exited = false;
    while (Clock::now() < give_up) {
      // A successful waitpid also reaps the child. The exited flag records this, so that
      // StopProcess() is not called below on a pid the system may have given to another process.
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        exited = true;
        break;
      }
      if (Accepts(port)) {
        return NginxServer(dir, pid, port);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!exited) StopProcess(pid);
    last_log = ReadFile(startup_log) + ReadFile(error_log);
  }
  // The error_code overload does not throw on a failed removal, which would otherwise replace the
  // message about nginx.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  throw std::runtime_error("nginx did not start: " + last_log);
}

NginxServer::~NginxServer() {
  // The move constructor sets pid_ to -1 in its source; the new object now answers for both the
  // process and the folder.
  if (pid_ < 0) return;
  StopProcess(pid_);
  std::error_code ignored;
  std::filesystem::remove_all(work_dir_, ignored);
}

std::string NginxServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace pagewick
