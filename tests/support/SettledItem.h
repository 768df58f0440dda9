#pragma once

// Clicks land where a person would click: on an item that has come to rest. A page that slides
// in, or a timeline whose scale follows an edit in an animation, moves its items for a moment
// after they are already visible.

#include "support/EventWait.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>

namespace tessary::test {

// Waits until `item`'s rectangle in its window has stayed the same for `stillMs`; false when it
// still moves after `timeoutMs` (or is gone).
inline bool waitUntilSettled(QQuickItem* item, int stillMs = 120, int timeoutMs = 10000) {
    QPointer<QQuickItem> watched(item);
    const auto rect = [&] { return watched->mapRectToScene(QRectF(0, 0, watched->width(), watched->height())); };
    if (!watched) return false;
    QRectF last = rect();
    QElapsedTimer still;
    still.start();
    return waitUntil(
               [&] {
                   if (!watched) return true;
                   if (const QRectF now = rect(); now != last) {
                       last = now;
                       still.restart();
                   }
                   return still.elapsed() >= stillMs;
               },
               timeoutMs) &&
           watched;
}

}  // namespace tessary::test
