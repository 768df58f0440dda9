/*
 * Asks the session's file manager to show files and opens the first one's folder instead, at once
 * when there is no session bus or from the reply handler when the call ends in an error; `failed`
 * runs only if that folder does not open either.
 */
#include "platform/desktop/DesktopFiles.h"

#include "platform/files/Files.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>

namespace tessary::desktop {

bool openFolder(const QString& folder) { return openWithDefaultApplication(folder); }

void showItems(const QStringList& paths, std::function<void()> failed) {
    // An empty list ends here without calling `failed`; first() below needs an element.
    if (paths.isEmpty()) return;
    const QString fallback = files::parentFolder(paths.first());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (!openFolder(fallback) && failed) failed();
        return;
    }
    QStringList urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path).toString();
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << urls << QString();
    // A file manager that has to start first can take seconds: the answer is awaited on the
    // event loop, never by blocking the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    // The handler may run long after showItems() has returned, so it holds its own copies. No
    // answer within 5000 ms counts as an error and leads to the folder. The watcher has no parent
    // and is deleted here.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, fallback, failed = std::move(failed)] {
        if (watcher->isError() && !openFolder(fallback) && failed) failed();
        watcher->deleteLater();
    });
}

}  // namespace tessary::desktop
