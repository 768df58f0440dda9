#pragma once

// Input as a person gives it: through the X server (XTest, by xdotool), so that it meets the
// windows as they are on the display (their shapes, the keyboard focus) and not Qt's own event
// delivery. And the screen as the X server shows it.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace tessary::test {

inline bool xdotoolInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(); }

inline bool xdotool(const QStringList& arguments) { return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0; }

// Where the middle of `item` is on the screen.
inline QPoint screenCentre(const QQuickItem& item) {
    return item.mapToGlobal(QPointF(item.width() / 2, item.height() / 2)).toPoint();
}

// Moves the pointer to `at` (screen pixels).
inline bool xMove(QPoint at) {
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

// Moves the pointer to `at` (screen pixels) and clicks the left button there.
inline bool xClick(QPoint at) { return xMove(at) && xdotool({QStringLiteral("click"), QStringLiteral("1")}); }
inline bool xClick(const QQuickItem& item) { return xClick(screenCentre(item)); }

// Presses keys ("ctrl+r", "Return") in the window that has the keyboard focus.
inline bool xKey(const QString& keys) { return xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys}); }

// The window that has the keyboard focus on the X server (0 when none could be read).
inline WId xFocusWindow() {
    QProcess p;
    p.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    if (!p.waitForFinished() || p.exitCode() != 0) return 0;
    return WId(p.readAllStandardOutput().trimmed().toULongLong());
}

// Types `text` into the window that has the keyboard focus.
inline bool xType(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("4"), QStringLiteral("--"), text});
}

// Writes the whole primary screen, as the X server shows it (every window, shaped as it is),
// to "screenshots/<name>.png" beside the test log; returns the path, empty on failure.
inline QString saveScreenScreenshot(const QString& name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage image = screen ? screen->grabWindow(0).toImage() : QImage();
    if (image.isNull()) return {};
    QDir().mkpath(QStringLiteral("screenshots"));
    const QString path = QDir(QStringLiteral("screenshots")).absoluteFilePath(name + QStringLiteral(".png"));
    return image.save(path) ? path : QString();
}

}  // namespace tessary::test
