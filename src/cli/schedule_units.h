// The systemd user units with which pagewick-cli keeps the library up to
// date by itself: a timer and the service it starts.
#ifndef PAGEWICK_CLI_SCHEDULE_UNITS_H_
#define PAGEWICK_CLI_SCHEDULE_UNITS_H_

#include <string>

namespace pagewick {

enum class ScheduleEvery { kDaily, kHourly };

inline constexpr char kScheduleTimer[] = "pagewick-update.timer";
inline constexpr char kScheduleService[] = "pagewick-update.service";

// The service: runs `program` (an absolute path) as
// "update --quiet --notify". A path with blanks or quotes is quoted as
// systemd reads it.
std::string ScheduleServiceText(const std::string& program);

// The timer: daily or hourly, a run missed while the machine was off made
// up at the next start, spread by up to a tenth of the period so that many
// users do not ask a site at the same second.
std::string ScheduleTimerText(ScheduleEvery every);

// $XDG_CONFIG_HOME/systemd/user/ (~/.config/systemd/user/), ending in "/".
std::string UserUnitFolder();

}  // namespace pagewick

#endif  // PAGEWICK_CLI_SCHEDULE_UNITS_H_
