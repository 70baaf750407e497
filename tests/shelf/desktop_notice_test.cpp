// The desktop notification against a private session bus with a
// notification service of the test's own; none without a session bus.
#include "shelf/desktop_notice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pagewick {
namespace {

// org.freedesktop.Notifications as far as the shelf uses it.
class NotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  // One flat list keeps the order of arrival, so a single comparison checks the three texts and
  // also that just one notification came.
  QStringList received;  // app name, summary, body of each notification

 public slots:
  // Qt derives the D-Bus signature of the slot from these parameter types, so the unnamed ones
  // must stay although their values are unused. The returned number is the notification id that
  // the protocol gives back to the caller.
  uint Notify(const QString& app, uint, const QString&, const QString& summary,
              const QString& body, const QStringList&, const QVariantMap&, int) {
    received << app << summary << body;
    return 1;
  }
};

TEST(DesktopNoticeTest, ReachesTheServiceOfTheSessionBusAndNothingWithoutOne) {
  // An unset variable and an empty one both read as empty here, so the end of the test unsets the
  // variable in either case.
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
  EXPECT_EQ(SessionBusAddress(), "");
  EXPECT_FALSE(NotifyDesktop("Pagewick书架", "none"));

  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon";
  QProcess bus;
  // --nofork keeps the daemon as this process's child, so terminate() below reaches it.
  bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address")});
  ASSERT_TRUE(bus.waitForReadyRead(5000));
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();
  ASSERT_FALSE(address.isEmpty());
  {
    QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("service"));
    ASSERT_TRUE(service.isConnected());
    NotificationService notifications;
    // The object is registered before the name, so a caller that finds the name also finds the
    // object.
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                       &notifications, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8().constData(), 1);
    EXPECT_EQ(SessionBusAddress(), address);
    EXPECT_TRUE(NotifyDesktop("Pagewick书架", "3 部小说中有 1 部有新章节：甲 +2"));
    // The slot runs on this thread's event loop, so the test has to process events before it can
    // look at what arrived.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notifications.received.isEmpty(); }, 5000));
    EXPECT_EQ(notifications.received,
              (QStringList{"Pagewick书架", "Pagewick书架", "3 部小说中有 1 部有新章节：甲 +2"}));
  }
  // The block above has ended by now, so its handle on the connection is gone before the name is
  // given up.
  QDBusConnection::disconnectFromBus(QStringLiteral("service"));
  bus.terminate();
  bus.waitForFinished(5000);
  if (saved.isEmpty()) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  } else {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.constData(), 1);
  }
  if (runtime.isEmpty()) {
    ::unsetenv("XDG_RUNTIME_DIR");
  } else {
    ::setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
  }
}

}  // namespace
}  // namespace pagewick

#include "desktop_notice_test.moc"
