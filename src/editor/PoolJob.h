#pragma once

// The editor's background work: read or compute on a pool thread, then hand the result to the
// GUI thread, where it lands only if its owner still exists.

#include "platform/core/ThreadName.h"
#include "platform/media/ReadStop.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace tessary {

// The editor's job pool and the stop its jobs' movie reads obey. Closing the editor requests
// the stop, so that it waits for no read of a slow or damaged movie: the read under way fails
// as cancelled, and so does every read of a job that starts later.
struct JobPool {
    ReadStop reads;
    // Last: destroyed first, while the stop it hands its threads still exists.
    QThreadPool threads;
};

// Runs `work()` on `pool` at background priority (reading media and scanning for the views never
// competes with playback) within the pool's read stop, then `land(result)` on `self`'s thread
// unless `self` has gone.
template <class Work, class Land>
void runThenLand(JobPool& pool, QPointer<QObject> self, Work work, Land land) {
    pool.threads.start([self, reads = pool.reads, work = std::move(work), land = std::move(land)]() mutable {
        setCurrentThreadName("app.tessary.editor.jobs");
        lowerCurrentThreadPriority();
        auto result = [&] {
            ReadStop::Scope scope(reads);
            return work();
        }();
        QMetaObject::invokeMethod(
            self.data(),
            [self, land = std::move(land), result = std::move(result)]() mutable {
                if (self) land(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace tessary
