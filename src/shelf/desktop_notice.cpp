#include "shelf/desktop_notice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

namespace pagewick {

namespace {

constexpr char kConnectionName[] = "pagewick-shelf-notice";

}  // namespace

QString SessionBusAddress() {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isEmpty()) return address;
  // Asking Qt for "the session bus" without an address would let D-Bus
  // launch a bus of its own; only one that runs is used.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.isEmpty()) return {};
  const QString socket = runtime + QStringLiteral("/bus");
  if (!QFileInfo(socket).exists()) return {};
  return QStringLiteral("unix:path=") + socket;
}

bool NotifyDesktop(const QString& title, const QString& body) {
  const QString address = SessionBusAddress();
  if (address.isEmpty()) return false;
  QDBusConnection bus = QDBusConnection::connectToBus(address, QString::fromUtf8(kConnectionName));
  if (!bus.isConnected()) {
    QDBusConnection::disconnectFromBus(QString::fromUtf8(kConnectionName));
    return false;
  }
  // The notification service's Notify takes app_name, replaces_id,
  // app_icon, summary, body, actions, hints and expire_timeout, in this order.
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  call << QStringLiteral("Pagewick书架") << 0u << QStringLiteral("pagewick-shelf") << title << body
       << QStringList() << QVariantMap() << -1;
  call.setAutoStartService(false);
  return bus.send(call);
}

}  // namespace pagewick
