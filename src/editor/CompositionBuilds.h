#pragma once

#include "document/EditDocument.h"
#include "document/GainBox.h"
#include "render/OpenedRecording.h"
#include "render/RenderedEdit.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

// The builds of an open edit's composition (render()) on a small pool of its own, which also
// opens the recording. Each build supersedes the ones before it: only the newest lands. The
// last failure is kept so that the next change tries again, and the end of loading waits for
// the first build to land.
//
// Threads: called on the GUI thread; the building runs on the pool (two threads) and lands by a
// queued call on the context object's thread, unless the context is gone or stop() came first.
class CompositionBuilds {
public:
    using Land = std::function<void(const EditDocument& document, Result<RenderedEdit, MediaError> rendered)>;

    CompositionBuilds();
    // Waits for the pool: its work must not outlive what it reads.
    ~CompositionBuilds();

    // Runs `work` on the pool (opening the recording).
    void run(std::function<void()> work) { m_pool.start(std::move(work)); }
    // Builds `document`'s composition; `land` runs on `context`'s thread if it is still the
    // newest build then.
    void build(const EditDocument& document, std::shared_ptr<const OpenedRecording> recording, std::shared_ptr<GainBox> gain,
               std::shared_ptr<GainBox> musicGain, std::vector<double> clicks, QObject* context, Land land);
    // No build started before lands; work not begun is dropped.
    void stop();
    bool isWorking() const { return m_pool.activeThreadCount() > 0; }

    // The last build failed: the next change of the edit tries again.
    bool failed() const { return m_error.has_value(); }
    std::optional<QString> error() const { return m_error; }
    // True when the error changed.
    bool setError(std::optional<QString> error);

    // Runs `then` when the first build lands or fails (or at finishFirst()).
    void afterFirst(std::function<void()> then) { m_afterFirst = std::move(then); }
    void finishFirst();

private:
    QThreadPool m_pool;
    std::uint64_t m_generation = 0;
    std::optional<QString> m_error;
    std::function<void()> m_afterFirst;
};

}  // namespace tessary
