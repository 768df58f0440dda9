#pragma once

#include <QDir>
#include <QImage>
#include <QQuickWindow>
#include <QString>

namespace tessary::test {

// Writes what a window shows to "screenshots/<name>.png" in the test's working folder (beside
// the test log), and returns the path. Empty when the window could not be grabbed.
inline QString saveScreenshot(QQuickWindow& window, const QString& name) {
    const QImage image = window.grabWindow();
    if (image.isNull()) return {};
    QDir().mkpath(QStringLiteral("screenshots"));
    const QString path = QDir(QStringLiteral("screenshots")).absoluteFilePath(name + QStringLiteral(".png"));
    return image.save(path) ? path : QString();
}

}  // namespace tessary::test
