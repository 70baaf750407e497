// The part of update --notify that speaks D-Bus, built as a module of its
// own that pagewick-cli loads only when it sends a notice: QtDBus and what
// it pulls in (Qt Core, ICU, GLib, libdbus) are dozens of libraries, and
// loading them took a third of the start of every other command.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

#include <memory>

#include "cli/notice_module.h"

namespace {

constexpr char kConnectionName[] = "pagewick-cli-notice";

QString BusAddress() {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isEmpty()) return address;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/bus"))) return {};
  return QStringLiteral("unix:path=") + runtime + QStringLiteral("/bus");
}

// A scheduled run has no terminal to read Qt's own warnings on.
void Silent(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

extern "C" int PAGEWICK_NOTICE_SYMBOL(const char* body) {
  const QString address = BusAddress();
  if (address.isEmpty()) return 0;
  // Silent for the rest of the run, not only for the call: QtDBus's own
  // thread may still warn while the application object and the process
  // end, and nothing else in the program speaks through Qt.
  qInstallMessageHandler(Silent);
  // QtDBus wants an application object for its connection's thread.
  std::unique_ptr<QCoreApplication> application;
  static int argc = 1;
  static char name[] = "pagewick-cli";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) {
    application = std::make_unique<QCoreApplication>(argc, argv);
  }
  bool sent = false;
  {
    QDBusConnection bus = QDBusConnection::connectToBus(address, QString::fromUtf8(kConnectionName));
    if (bus.isConnected()) {
      // Notify takes app_name, replaces_id, app_icon, summary, body,
      // actions, hints and expire_timeout, in this order.
      QDBusMessage call = QDBusMessage::createMethodCall(
          QStringLiteral("org.freedesktop.Notifications"),
          QStringLiteral("/org/freedesktop/Notifications"),
          QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
      call << QStringLiteral("pagewick-cli") << 0u << QStringLiteral("pagewick-shelf")
           << QStringLiteral("Pagewick") << QString::fromUtf8(body) << QStringList()
           << QVariantMap() << -1;
      call.setAutoStartService(false);
      sent = bus.call(call, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
    }
  }
  QDBusConnection::disconnectFromBus(QString::fromUtf8(kConnectionName));
  return sent ? 1 : 0;
}
