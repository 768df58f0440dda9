#pragma once

// The editor's background work: read or compute on a pool thread, then hand the result to the
// GUI thread, where it lands only if its owner still exists.

#include "platform/core/ThreadName.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace tessary {

// Runs `work()` on `pool` at background priority (reading media and scanning for the views never
// competes with playback), then `land(result)` on `self`'s thread unless `self` has gone.
template <class Work, class Land>
void runThenLand(QThreadPool& pool, QPointer<QObject> self, Work work, Land land) {
    pool.start([self, work = std::move(work), land = std::move(land)]() mutable {
        setCurrentThreadName("app.tessary.editor.jobs");
        lowerCurrentThreadPriority();
        auto result = work();
        QMetaObject::invokeMethod(
            self.data(),
            [self, land = std::move(land), result = std::move(result)]() mutable {
                if (self) land(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace tessary
