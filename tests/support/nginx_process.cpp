/*
 * Spawns nginx, polls its ports until each accepts a connection, and later ends and reaps it by
 * pid. No state is kept here, so the caller holds the pid and hands it back once. The
 * configuration must keep nginx in the foreground, because a daemon's parent exits and would look
 * like a failed start.
 */
#include "support/nginx_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/file_bytes.h"

extern char** environ;

namespace pagewick {

namespace {

bool Accepts(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

pid_t StartNginxProcess(const std::string& dir, const std::vector<uint16_t>& ports) {
  std::vector<std::string> args = {"/usr/sbin/nginx", "-p", dir, "-c", dir + "/nginx.conf"};
  std::vector<char*> argv;
  // argv points into the strings of args, which must stay alive and unchanged until the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start nginx");
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::all_of(ports.begin(), ports.end(), Accepts)) {
    int status = 0;
    const bool exited = ::waitpid(pid, &status, WNOHANG) == pid;
    if (exited || std::chrono::steady_clock::now() > deadline) {
      // An nginx that exited was already reaped by the waitpid above, so its pid may no longer be
      // signalled.
      if (!exited) StopNginxProcess(pid);
      throw std::runtime_error("nginx did not start: " + ReadFileBytes(dir + "/error.log"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pid;
}

void StopNginxProcess(pid_t pid) {
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

std::string SettledLog(const std::string& path) {
  std::string log = ReadFileBytes(path);
  // Two equal reads 25 ms apart count as settled; 40 rounds bound the wait.
  for (int tries = 0; tries < 40; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::string again = ReadFileBytes(path);
    if (again == log) break;
    log = std::move(again);
  }
  return log;
}

}  // namespace pagewick
