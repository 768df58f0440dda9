/*
 * Renders on pool threads and hands the result over through the context's event loop. A generation
 * counter, raised by every build and by stopping, decides there whether a result is still wanted.
 */
#include "editor/CompositionBuilds.h"

#include <QMetaObject>
#include <QPointer>

#include <utility>

namespace tessary {

// With two threads a new build can start while one superseded build is still rendering.
CompositionBuilds::CompositionBuilds() { m_pool.setMaxThreadCount(2); }

CompositionBuilds::~CompositionBuilds() { m_pool.waitForDone(); }

void CompositionBuilds::build(const EditDocument& document, std::shared_ptr<const OpenedRecording> recording,
                              std::shared_ptr<GainBox> gain, std::shared_ptr<GainBox> musicGain, std::vector<double> clicks,
                              QObject* context, Land land) {
    // No debounce: each build supersedes the one before, and only the newest lands.
    const std::uint64_t generation = ++m_generation;
    QPointer<QObject> target(context);
    m_pool.start([this, target, generation, document, clicks = std::move(clicks), recording = std::move(recording),
                  gain = std::move(gain), musicGain = std::move(musicGain), land = std::move(land)]() mutable {
        auto rendered = render(document, *recording, gain, musicGain, clicks);
        QMetaObject::invokeMethod(
            target.data(),
            [this, target, generation, document = std::move(document), rendered = std::move(rendered),
             land = std::move(land)]() mutable {
                // The context owns this object: while it exists, so does this.
                if (target && generation == m_generation) land(document, std::move(rendered));
            },
            Qt::QueuedConnection);
    });
}

void CompositionBuilds::stop() {
    // Clearing the pool drops only queued work; a build already rendering runs on, and the raised
    // number makes its result be discarded.
    ++m_generation;
    m_pool.clear();
}

bool CompositionBuilds::setError(std::optional<QString> error) {
    if (error == m_error) return false;
    m_error = std::move(error);
    return true;
}

void CompositionBuilds::finishFirst() {
    // Emptied before the call, so the callback runs once and may itself register another.
    if (auto done = std::exchange(m_afterFirst, {})) done();
}

}  // namespace tessary
