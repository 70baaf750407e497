/*
 * Turns the scheduled library update on or off by writing or deleting two systemd user units, then
 * has the user's running manager take up the change. The unit texts and their folder come from
 * cli/schedule_units.h. A file that cannot be written or removed ends the command with an error. A
 * systemctl call that fails does not: after writing, it only changes the advice printed.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/file_system.h"
#include "base/lossless_gbk.h"
#include "base/user_folders.h"
#include "cli/commands.h"
#include "cli/schedule_units.h"

extern char** environ;

namespace pagewick {

namespace {

// Whether this user's systemd manager runs: it listens on
// $XDG_RUNTIME_DIR/systemd/private, where systemctl --user finds it.
bool UserManagerRuns() {
  // Unset, empty or relative counts as no manager, so systemctl is not run at all.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] != '/') return false;
  struct stat info;
  return ::stat((std::string(runtime) + "/systemd/private").c_str(), &info) == 0 &&
         S_ISSOCK(info.st_mode);
}

// Runs systemctl --user with `args`, its output dropped; true when it
// exits 0.
bool Systemctl(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"systemctl", "--user", "--quiet"};
  words.insert(words.end(), args.begin(), args.end());
  // posix_spawnp takes writable char pointers ended by a null one. They point into words, which
  // must not change or go away before the spawn has returned.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "systemctl", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // A signal can break off the wait with EINTR before the child has ended, and status would not be
  // filled in yet.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string ThisProgram() {
  char path[PATH_MAX];
  // readlink writes no closing null, so the string is made from the length it returns.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : "pagewick-cli";
}

void Write(const std::string& path, const std::string& text) {
  const FileStatus written = SystemFileSystem().ReplaceFile(path, text, 0644);
  if (!written.ok()) {
    throw Failure("cannot write " + path + ": " + SystemErrorText(written.error));
  }
}

}  // namespace

int RunSchedule(const CliOptions& options, std::FILE* out, std::FILE* err) {
  const std::string folder = UserUnitFolder();
  const std::string timer = folder + kScheduleTimer, service = folder + kScheduleService;
  const bool manager = UserManagerRuns();
  try {
    if (options.schedule == "off") {
      // Disabled while the unit file is still there, as systemctl reads its [Install] section. The
      // result is ignored: the files must go even if the timer was never enabled.
      if (manager) Systemctl({"disable", "--now", kScheduleTimer});
      for (const std::string& path : {timer, service}) {
        // A file already missing counts as removed, so "off" can be repeated.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
          throw Failure("cannot remove " + path + ": " + SystemErrorText(errno));
        }
      }
      if (manager) Systemctl({"daemon-reload"});
      std::fprintf(out, "No scheduled update any more: %s and %s are gone.\n", timer.c_str(),
                   service.c_str());
      return kExitOk;
    }
    CreateFolders(folder, 0755);
    // The service goes first: if the second write fails, no new timer is left without the service
    // it starts.
    Write(service, ScheduleServiceText(ThisProgram()));
    Write(timer, ScheduleTimerText(options.schedule == "hourly" ? ScheduleEvery::kHourly
                                                                 : ScheduleEvery::kDaily));
  } catch (const Failure& failure) {
    std::fprintf(err, "pagewick-cli: %s\n", LosslessGbkToUtf8(failure.message()).c_str());
    return kExitSomeFailed;
  }
  std::fprintf(out, "Wrote %s and %s: pagewick-cli update --quiet --notify runs %s.\n",
               timer.c_str(), service.c_str(), options.schedule.c_str());
  // The manager has to reread its folder before it can enable a timer just written. When either
  // call fails the files stay, the user gets the commands to run by hand, and the exit code is
  // still kExitOk.
  if (manager && Systemctl({"daemon-reload"}) &&
      Systemctl({"enable", "--now", kScheduleTimer})) {
    std::fprintf(out, "The timer is enabled; systemctl --user list-timers shows its next run.\n");
  } else {
    std::fprintf(out,
                 "No systemd user manager answered; in your desktop session, run\n"
                 "  systemctl --user daemon-reload && systemctl --user enable --now %s\n",
                 kScheduleTimer);
  }
  return kExitOk;
}

}  // namespace pagewick
