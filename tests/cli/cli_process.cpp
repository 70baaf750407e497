/*
 * Starts the command line program as a child, collects its output until it ends or its time is up,
 * and returns output and exit code as a CliRun. RunCli and RunCliFrom both go through Run, which
 * uses two pipes to keep stdout and stderr apart. RunCliOnTerminal has a loop of its own, because
 * a pseudo-terminal carries both in one stream. Each path reads first and calls waitpid
 * afterwards, so a child with much output cannot block on a full pipe. Every run is given a new
 * state folder.
 */
#include "cli/cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/file_bytes.h"

extern char** environ;

namespace pagewick {

namespace {

// Throws when the child cannot be started. Once it runs, a timeout or a crash is no exception but
// shows as exitCode -1, with the output read up to then kept.
CliRun Run(const CliStart& start, const std::vector<std::string>& args,
           const std::string& workDir, std::chrono::milliseconds limit,
           const std::function<void(pid_t, const std::string&)>& watch) {
  int outPipe[2], errPipe[2];
  // O_CLOEXEC closes the pipe ends themselves in the child at exec. The copies that dup2 makes at
  // 1 and 2 do not carry the flag, so they stay open as its stdout and stderr.
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // The folder changes in the child only, so the test process keeps its own. It changes before the
  // program is started, so a relative program path would be looked up from workDir.
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  std::vector<char*> argv;
  std::string program = start.program.empty() ? PAGEWICK_CLI_PATH : start.program;
  argv.push_back(program.data());
  // argv needs writable char pointers while args is const. The copies must stay alive and
  // unchanged until posix_spawn has returned.
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Each run gets a state folder of its own, so chapter stores of earlier
  // runs (or of the user) never feed a test that did not ask for one.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::string(*entry).rfind("XDG_STATE_HOME=", 0) != 0) environment.push_back(*entry);
  }
  environment.push_back("XDG_STATE_HOME=" + MakeTempFolder());
  // Coming after the state folder was added, these entries can replace it too. The name is
  // compared with its "=", so "FOO=1" removes "FOO=0" but leaves "FOOBAR=0". An entry must contain
  // "=", since the part up to it is what selects the entries to remove.
  for (const std::string& entry : start.environment) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
                      environment.end());
    environment.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  // The child has its own copies by now. The parent's write ends have to be closed, or the reads
  // below would never see end of file and each run would last until the limit.
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);

  CliRun run;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  // Counts the pipes that have not reached end of file. The loop ends when both have, not when the
  // child exits, so output still in a pipe at exit is read too.
  int open = 2;
  bool killed = false;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    // A wait lasts 100 ms at most, or less when less is left, so a silent child still meets its
    // limit. An interrupted poll goes round again and rechecks the deadline.
    if (::poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 100))) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // poll skips a negative descriptor and sets its revents to 0. A hang-up is read like data,
      // because bytes may remain in the pipe and only a read of 0 shows its end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
      // Runs on this thread with all of stdout so far, not just the new piece. Time spent in it
      // counts towards the limit.
      if (i == 0 && watch) watch(pid, run.out);
    }
  }
  // Only a run that was killed still has pipes open here.
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that died from a signal has no exit code either, so exitCode keeps its -1.
  if (!killed && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

}  // namespace

CliRun RunCli(const std::vector<std::string>& args, const std::string& workDir,
              std::chrono::milliseconds limit,
              const std::function<void(pid_t, const std::string&)>& watch) {
  return Run(CliStart(), args, workDir, limit, watch);
}

CliRun RunCliFrom(const CliStart& start, const std::vector<std::string>& args,
                  const std::string& workDir, std::chrono::milliseconds limit) {
  return Run(start, args, workDir, limit, {});
}

std::string CopyOfCli() {
  const std::string copy = MakeTempFolder() + "/pagewick-cli";
  WriteFile(copy, ReadFile(PAGEWICK_CLI_PATH));
  // A file made by WriteFile has no execute permission, and the copy could not be started without
  // it.
  if (::chmod(copy.c_str(), 0755) != 0) throw std::runtime_error("chmod " + copy);
  return copy;
}

CliRun RunCliOnTerminal(const std::vector<std::string>& args, const std::string& workDir,
                        std::chrono::milliseconds limit) {
  std::vector<std::string> copies = args;
  std::string program = PAGEWICK_CLI_PATH;
  std::vector<char*> argv = {program.data()};
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Made before the fork, so the child has little left to do before it becomes the program.
  const std::string stateHome = MakeTempFolder();
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) throw std::runtime_error("forkpty");
  // execv returns only on failure, so _exit is reached when the folder or the program cannot be
  // used. Unlike exit, it does not flush output buffers copied from the test process, which would
  // print their text twice.
  if (pid == 0) {
    ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    if (::chdir(workDir.c_str()) == 0) ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  CliRun run;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool killed = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd fd = {master, POLLIN, 0};
    // A timeout and an error both go round again, with the deadline as the way out.
    if (::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 100))) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child and its terminal are gone
    run.out.append(buffer, static_cast<size_t>(n));
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!killed && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

std::string ReadFile(const std::string& path) {
  return ReadFileBytes(path);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // A file that could not be opened leaves the stream in a failed state, so that case throws here
  // as well.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace pagewick
