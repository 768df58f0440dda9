/*
 * Stores a window's frame position in a dynamic property of that window, so the saved place lives
 * and dies with it, and uses it up on the first restore.
 */
#include "ui/desktop/WindowPlace.h"

#include <QGuiApplication>
#include <QPoint>
#include <QVariant>
#include <QWindow>

namespace tessary::WindowPlace {

namespace {
constexpr char kPlaceProperty[] = "tessaryPlaceBeforeAside";
}  // namespace

void remember(QWindow* window) {
    // A full-screen or maximized window keeps whatever place was stored earlier, since its present
    // frame does not tell where the user had put it.
    if (!window || (window->windowStates() & (Qt::WindowFullScreen | Qt::WindowMaximized))) return;
    window->setProperty(kPlaceProperty, window->framePosition());
}

void restore(QWindow* window) {
    if (!window) return;
    const QVariant place = window->property(kPlaceProperty);
    if (!place.isValid()) return;
    window->setProperty(kPlaceProperty, QVariant());
    window->setFramePosition(place.toPoint());
}

void holdSize(QWindow* window, QSize size) {
    if (!window || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    window->setMinimumSize(size);
    window->setMaximumSize(size);
}

}  // namespace tessary::WindowPlace
