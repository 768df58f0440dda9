#include "platform/desktop/DesktopFiles.h"

#include "platform/files/Files.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QUrl>

namespace tessary::desktop {

void openFolder(const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); }

void showItems(const QStringList& paths) {
    if (paths.isEmpty()) return;
    const QString fallback = files::parentFolder(paths.first());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(fallback);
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
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, fallback] {
        if (watcher->isError()) openFolder(fallback);
        watcher->deleteLater();
    });
}

}  // namespace tessary::desktop
