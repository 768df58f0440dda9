/*
 * Plays a composition's sound on a thread of its own and reports which moment is being heard. The
 * public methods only queue calls to the worker, so its state is touched by the sound thread
 * alone. start() builds a mixer from the last mix set, and a short timer then keeps topping up the
 * output. Each tick ends by publishing a clock, stamped with the caller's generation, from which
 * others can follow the sound.
 */
#include "render/SoundFeeder.h"

#include "platform/core/ThreadName.h"
#include "platform/media/SoundFilterGraph.h"
#include "platform/media/SoundOutput.h"
#include "render/RenderLog.h"
#include "render/SoundMixer.h"

#include <QThread>
#include <QTimer>

#include <vector>

namespace tessary {

namespace {
constexpr int blockFrames = 480;  // 10 ms per mix call
// The buffer lasts 30 feed intervals of 5 ms, so some late timer ticks do not interrupt the sound.
constexpr double outputBufferSeconds = 0.15;
constexpr int feedIntervalMs = 5;
}  // namespace

class SoundFeeder::Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<SoundClockShare> clock) : m_clock(std::move(clock)) {}

    void setMix(std::shared_ptr<const Composition> composition, std::optional<AudioMix> mix) {
        m_composition = std::move(composition);
        m_mix = std::move(mix);
        const bool running = m_running;
        // A running player restarts where it is, with the same rate and generation. The current
        // time is worked out before start() stops the output whose played seconds it relies on.
        if (running) start(currentTime(), m_rate, m_generation);
        else m_mixer.reset();
    }

    void start(MediaTime from, double rate, std::uint64_t generation) {
        stopOutput();
        m_generation = generation;
        m_rate = rate;
        m_from = from;
        m_mixer = std::make_unique<SoundMixer>(m_composition, m_mix, 2);
        m_mixer->seek(from);
        m_tempo.reset();
        // At normal speed the blocks go straight to the output without a filter.
        if (std::abs(rate - 1.0) > 1e-6) {
            auto tempo = SoundFilterGraph::create(SoundMixer::tempoChain(rate), m_mixer->format());
            if (tempo) m_tempo.emplace(std::move(*tempo));
            else qCWarning(logRender) << "player sound rate" << rate << "unavailable:" << tempo.error().detail;
        }
        auto started = m_output.start(m_mixer->format(), outputBufferSeconds);
        // A missing output is not fatal: the clock then runs on wall time from `m_startedAt`, so
        // the picture can still be timed.
        m_hasOutput = started.ok();
        if (!m_hasOutput) qCWarning(logRender) << "player plays without sound:" << started.error().detail;
        m_startedAt = std::chrono::steady_clock::now();
        m_running = true;
        m_pending.clear();
        m_pendingRead = 0;
        // Made at the first start, on the sound thread, because a Qt timer must be started on the
        // thread it lives in. The worker is its parent and deletes it.
        if (!m_timer) {
            m_timer = new QTimer(this);
            m_timer->setTimerType(Qt::PreciseTimer);
            m_timer->setInterval(feedIntervalMs);
            QObject::connect(m_timer, &QTimer::timeout, this, [this] { feed(); });
        }
        m_timer->start();
        // Fills the output at once instead of waiting for the first tick.
        feed();
    }

    void stop(std::uint64_t generation) {
        stopOutput();
        m_generation = generation;
        SoundClock c;
        c.generation = generation;
        // The new generation is published even though nothing plays, so a reader can tell this
        // clock from one of an earlier start.
        m_clock->write(c);
    }

private:
    void stopOutput() {
        if (m_timer) m_timer->stop();
        m_output.stop();
        m_running = false;
    }

    double playedSeconds() const {
        if (m_hasOutput) return m_output.playedSeconds();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_startedAt).count();
    }

    MediaTime currentTime() const {
        // Played seconds are real time and the rate turns them into composition time: from 10 s, 2
        // s played at rate 1.5 gives 13 s.
        return m_from + MediaTime::fromSeconds(playedSeconds() * m_rate, SoundMixer::sampleRate);
    }

    void feed() {
        if (!m_running || !m_mixer) return;
        if (m_hasOutput) {
            for (;;) {
                // New sound is mixed only when the previous block has been written completely,
                // which keeps the samples in order.
                if (m_pendingRead >= m_pending.size()) {
                    m_pending.clear();
                    m_pendingRead = 0;
                    if (!mixNext()) break;
                    // The tempo filter may take in a block and give nothing back yet, so another
                    // one is mixed.
                    if (m_pending.empty()) continue;
                }
                const int frames = int((m_pending.size() - m_pendingRead) / 2);
                const int taken = m_output.write(m_pending.data() + m_pendingRead, frames);
                m_pendingRead += std::size_t(taken) * 2;
                // A short write means the output is full. If 200 of 480 frames are taken, the read
                // index moves by 400 samples and the other 280 frames wait for the next tick.
                if (taken < frames) break;
            }
        }
        const double played = playedSeconds();
        SoundClock c;
        c.heard = m_from + MediaTime::fromSeconds(played * m_rate, SoundMixer::sampleRate);
        c.at = std::chrono::steady_clock::now();
        c.rate = m_rate;
        c.generation = m_generation;
        // The clock counts as running only once some sound has been played, not while the output
        // is still starting up.
        c.running = played > 0;
        m_clock->write(c);
    }

    // Mixes the next block (through the rate's tempo chain) into m_pending; false when the
    // output has no room at all (what does not fit waits in m_pending for the next feed).
    bool mixNext() {
        if (m_output.freeFrames() <= 0) return false;
        m_block.resize(std::size_t(blockFrames) * 2);
        if (auto st = m_mixer->render(m_block.data(), blockFrames); !st) {
            // Already logged by the mixer; the failing track is silent, the rest plays on.
        }
        if (!m_tempo) {
            m_pending.assign(m_block.begin(), m_block.end());
            return true;
        }
        // Rendering has already moved the mixer on by one block, so the block's own start time is
        // 480 frames before its position.
        const PcmView view{m_mixer->format(), reinterpret_cast<const std::uint8_t*>(m_block.data()), blockFrames,
                           MediaTime{m_mixer->position() - blockFrames, SoundMixer::sampleRate}};
        if (!m_tempo->push(view)) return false;
        // One push can yield no output or several pieces, so the filter is drained until it has no
        // more.
        for (;;) {
            auto out = m_tempo->pull();
            if (!out || !*out) break;
            m_pending.insert(m_pending.end(), (*out)->floats(), (*out)->floats() + std::size_t((*out)->frameCount) * 2);
        }
        return true;
    }

    std::shared_ptr<SoundClockShare> m_clock;
    std::shared_ptr<const Composition> m_composition;
    std::optional<AudioMix> m_mix;
    std::unique_ptr<SoundMixer> m_mixer;
    std::optional<SoundFilterGraph> m_tempo;
    SoundOutput m_output;
    bool m_hasOutput = false;
    bool m_running = false;
    double m_rate = 1;
    // Composition time at which the current output started; played time is added to it.
    MediaTime m_from = MediaTime::zero();
    std::uint64_t m_generation = 0;
    std::chrono::steady_clock::time_point m_startedAt;
    QTimer* m_timer = nullptr;
    std::vector<float> m_block;
    std::vector<float> m_pending;
    // Counts samples, not frames: two per stereo frame.
    std::size_t m_pendingRead = 0;
};

SoundFeeder::SoundFeeder(std::shared_ptr<SoundClockShare> clock) {
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("player.sound"));
    m_worker = new Worker(std::move(clock));
    // The worker is created without a parent, since Qt does not move an object that has one to
    // another thread.
    m_worker->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::started, m_worker, [] { setCurrentThreadName("player.sound"); });
    m_thread->start();
}

SoundFeeder::~SoundFeeder() {
    // The worker (and its sound output) is destroyed on its own thread, then the thread ends.
    Worker* worker = m_worker;
    // Waits until the deletion has run, after calls queued earlier. Destroying the feeder from the
    // sound thread itself would therefore deadlock.
    QMetaObject::invokeMethod(
        worker, [worker] { delete worker; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void SoundFeeder::setMix(std::shared_ptr<const Composition> composition, std::optional<AudioMix> mix) {
    Worker* w = m_worker;
    // From another thread this returns before the worker has acted; calls queued by one thread run
    // in the order they were made.
    QMetaObject::invokeMethod(w, [w, composition = std::move(composition), mix = std::move(mix)]() mutable {
        w->setMix(std::move(composition), std::move(mix));
    });
}

void SoundFeeder::start(MediaTime from, double rate, std::uint64_t generation) {
    Worker* w = m_worker;
    QMetaObject::invokeMethod(w, [w, from, rate, generation] { w->start(from, rate, generation); });
}

void SoundFeeder::stop(std::uint64_t generation) {
    Worker* w = m_worker;
    QMetaObject::invokeMethod(w, [w, generation] { w->stop(generation); });
}

}  // namespace tessary
