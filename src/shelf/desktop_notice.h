// A desktop notification through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus).
#ifndef PAGEWICK_SHELF_DESKTOP_NOTICE_H_
#define PAGEWICK_SHELF_DESKTOP_NOTICE_H_

#include <QString>

namespace pagewick {

// The session bus's address: $DBUS_SESSION_BUS_ADDRESS, else the socket
// $XDG_RUNTIME_DIR/bus when it exists; "" when no session bus runs. Never
// starts one.
QString SessionBusAddress();

// Sends `title` and `body` to the notification service of the session
// bus, without waiting for its answer. Returns false, having done nothing,
// when no session bus runs or it cannot be reached; a bus without the
// service drops the call. Never blocks for long, never fails otherwise.
bool NotifyDesktop(const QString& title, const QString& body);

}  // namespace pagewick

#endif  // PAGEWICK_SHELF_DESKTOP_NOTICE_H_
