// The desktop notification of a scheduled update (update --notify): one
// freedesktop notification naming the novels with new chapters.
#ifndef PAGEWICK_CLI_UPDATE_NOTICE_H_
#define PAGEWICK_CLI_UPDATE_NOTICE_H_

#include <string>

#include "library/library_update.h"

namespace pagewick {

// "甲 +3, 乙 +1": the novels of `result` with new chapters; "" when none.
std::string NewChaptersNotice(const LibraryUpdateResult& result);

// Sends `body` titled "Pagewick" to the notification service of the
// session bus that runs ($DBUS_SESSION_BUS_ADDRESS, else
// $XDG_RUNTIME_DIR/bus), waiting at most 2 s for it. Does nothing, says
// nothing and returns false when no session bus runs or it does not
// answer. Never starts a bus.
bool SendNotice(const std::string& body);

}  // namespace pagewick

#endif  // PAGEWICK_CLI_UPDATE_NOTICE_H_
