/*
 * Composes the two systemd user units as text and names the folder they belong in; writing them is
 * left to the caller.
 */
#include "cli/schedule_units.h"

#include "base/program_folder.h"

namespace pagewick {

std::string ScheduleServiceText(const std::string& program) {
  // systemd splits ExecStart= at blanks and takes "\" escapes inside
  // double quotes.
  std::string path = program;
  if (program.find_first_of(" \t\"'\\$%") != std::string::npos) {
    path = "\"";
    for (char c : program) {
      if (c == '"' || c == '\\') path += '\\';
      // "%" starts a specifier in a unit file and is doubled to stand for itself: /opt/my
      // app/50%/cli becomes "/opt/my app/50%%/cli", with the quotes.
      path += c == '%' ? std::string("%%") : std::string(1, c);
    }
    path += "\"";
  }
  return "[Unit]\n"
         "Description=Pagewick: fetch the new chapters of the followed novels\n"
         "After=network-online.target\n"
         "Wants=network-online.target\n"
         "\n"
         "[Service]\n"
         "Type=oneshot\n"
         "ExecStart=" + path + " update --quiet --notify\n"
         // A site that failed or an update already running is no failed unit.
         "SuccessExitStatus=1 2\n";
}

std::string ScheduleTimerText(ScheduleEvery every) {
  const bool daily = every == ScheduleEvery::kDaily;
  // The delay is at most 2h of a day's 24h, or 6min of an hour's 60min, so a delayed run still
  // falls well before the next one is due.
  return std::string("[Unit]\n"
                     "Description=Pagewick: update the followed novels ") +
         (daily ? "daily" : "hourly") +
         "\n"
         "\n"
         "[Timer]\n"
         "OnCalendar=" + (daily ? "daily" : "hourly") + "\n"
         "Persistent=true\n"
         "RandomizedDelaySec=" + (daily ? "2h" : "6min") + "\n"
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

// The parts are joined as they are, so the config folder has to end in "/" itself.
std::string UserUnitFolder() { return UserConfigFolder(ThisEnvironment()) + "systemd/user/"; }

}  // namespace pagewick
