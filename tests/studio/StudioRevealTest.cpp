// Showing an export in the file manager, over a private D-Bus session bus with a file manager
// of the test's own that answers only once the window's event loop has moved on.
#include "studio/StudioModel.h"

#include "support/EventWait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace tessary;

namespace tessary::test {

// org.freedesktop.FileManager1 on its own connection and thread. ShowItems answers once the
// test opens the gate (or after 10 s), so a caller that blocks until the answer comes holds
// the gate shut for as long as it waits.
class GatedFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    void open() {
        std::lock_guard hold(m_lock);
        m_open = true;
        m_opened.notify_all();
    }
    std::atomic<int> answered{0};
    QStringList shown;  // written before `answered` counts up

public slots:
    void ShowItems(const QStringList& uris, const QString&) {
        std::unique_lock hold(m_lock);
        m_opened.wait_for(hold, tessary::test::scaled(std::chrono::milliseconds(10000)), [this] { return m_open; });
        shown = uris;
        ++answered;
    }

private:
    std::mutex m_lock;  // guards m_open
    std::condition_variable m_opened;
    bool m_open = false;
};

// Records what the application would have opened with the desktop's handler.
class OpenedUrls : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

}  // namespace tessary::test

using tessary::test::GatedFileManager;
using tessary::test::OpenedUrls;

TEST(StudioRevealTest, ShowingAnExportNeverHoldsTheWindowWhileTheFileManagerAnswers) {
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"),
                                              QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForReadyRead(tessary::test::scaled(10000))) << "dbus-daemon did not start";
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    // The application's session bus is this private one (read when it is first used).
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the session bus was used before this test";

    QThread serviceThread;
    serviceThread.start();
    GatedFileManager manager;
    manager.moveToThread(&serviceThread);
    bool registered = false;
    QMetaObject::invokeMethod(
        &manager,
        [&] {
            QDBusConnection connection = QDBusConnection::connectToBus(QString::fromUtf8(address),
                                                                       QStringLiteral("fake-file-manager"));
            registered = connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                                   QDBusConnection::ExportAllSlots) &&
                         connection.registerService(QStringLiteral("org.freedesktop.FileManager1"));
        },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(registered);

    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    // The gate opens from the window's event loop: only a caller that returns to it lets the
    // file manager answer before the caller gives up.
    QTimer::singleShot(0, [&] { manager.open(); });
    StudioModel::showInFolder(QStringLiteral("/tmp/Talk Edited.mp4"));

    EXPECT_TRUE(test::waitUntil([&] { return manager.answered.load() == 1; }, 20000));
    test::runEventsFor(300);  // the answer reaches the caller
    EXPECT_EQ(manager.shown, QStringList{QStringLiteral("file:///tmp/Talk Edited.mp4")});
    EXPECT_TRUE(opened.urls.isEmpty()) << "the folder was opened instead: the file manager's answer was not awaited "
                                          "on the event loop";

    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QThread* const testThread = QThread::currentThread();
    QMetaObject::invokeMethod(
        &manager,
        [&] {
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
            manager.moveToThread(testThread);
        },
        Qt::BlockingQueuedConnection);
    serviceThread.quit();
    serviceThread.wait();
    bus.kill();
    bus.waitForFinished();
}

#include "StudioRevealTest.moc"
