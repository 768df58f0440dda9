#include "effects/ScrubAudio.h"

#include "effects/EffectsLog.h"
#include "platform/devices/SoundPlayback.h"
#include "platform/log/Log.h"
#include "platform/media/SoundReader.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tessary {

// The scrub logs under a category of its own, so a silent drag can be told from a silent file.
TESSARY_DEFINE_LOG(logScrub, "scrub");

namespace {
constexpr double pauseSeconds = 0.25;    // a longer gap between positions starts afresh
constexpr double previewSeconds = 0.06;  // what a fresh start plays, forwards at normal speed
constexpr double minMove = 0.004;        // smaller moves are silent
constexpr double minLength = 0.02, maxLength = 0.12;
constexpr double minSpeed = 0.25, maxSpeed = 3;
constexpr double horizon = 0.1;           // never more than this queued ahead
constexpr int maxRamp = 96;               // frames of fade at each end of a snippet
constexpr double playbackLatency = 0.05;  // buffered in the sound server ahead of the speaker
constexpr double playbackQueue = 0.5;     // room for snippets waiting (at most ~0.22 s is used)
}  // namespace

ScrubAudio::ScrubAudio() = default;

ScrubAudio::~ScrubAudio() { shutDown(); }

double ScrubAudio::hostSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<std::int16_t> ScrubAudio::decode(const QString& path) {
    SoundReader::Options options;
    options.choice = SoundTrackChoice::first;
    options.format = PcmFormat{sampleRate, 1, SampleFormat::int16};
    auto reader = SoundReader::open(path, options);
    if (!reader) {
        qCDebug(logScrub) << "no sound to scrub in" << path << reader.error().detail;
        return {};
    }
    std::vector<std::int16_t> samples;
    for (;;) {
        auto next = reader->next();
        // A read error ends the sound where it is: what was decoded so far is still heard.
        if (!next || !*next) break;
        const PcmBuffer& b = **next;
        samples.insert(samples.end(), b.int16s(), b.int16s() + b.frameCount);
    }
    return samples;
}

void ScrubAudio::prepare(const QString& path) {
    if (m_samples || m_loading) return;
    m_loading = ++m_generation;
    const std::uint64_t generation = m_loading;
    std::weak_ptr<Alive> alive = m_alive;
    // The decode runs to its end even when reset() drops its result meanwhile (on the shared
    // pool, which the application waits for when it quits).
    QThreadPool::globalInstance()->start([this, alive, generation, path] {
        auto samples = std::make_shared<std::vector<std::int16_t>>(decode(path));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, generation, samples] {
                // On the main thread: the object, if it still exists, is not being destroyed.
                if (alive.expired() || m_loading != generation) return;
                m_samples = std::move(*samples);
                qCDebug(logScrub) << "scrub sound decoded:" << m_samples->size() << "samples";
            },
            Qt::QueuedConnection);
    });
}

std::optional<ScrubAudio::Snippet> ScrubAudio::plan(const std::optional<Position>& last, double x, double now,
                                                    double queuedUntil) {
    if (!last) return std::nullopt;
    const double dt = now - last->at;
    Snippet s;
    if (dt > pauseSeconds) {
        s = {x, previewSeconds, previewSeconds};
    } else {
        const double d = x - last->time;
        if (std::fabs(d) < minMove) return std::nullopt;
        const double c = std::clamp(dt, minLength, maxLength);
        const double v = std::clamp(std::fabs(d) / c, minSpeed, maxSpeed);
        const double b = d < 0 ? -c * v : c * v;
        // The stretch just passed over, ending at x: dragging backwards plays it backwards.
        s = {x - b, b, c};
    }
    if (queuedUntil - now > horizon) return std::nullopt;
    return s;
}

bool ScrubAudio::render(const std::vector<std::int16_t>& samples, const Snippet& snippet, float gain, std::vector<float>& out) {
    const int n = int(snippet.length * sampleRate);
    if (n <= 8) {
        out.clear();
        return false;
    }
    out.resize(std::size_t(n));
    const int ramp = std::min(n / 4, maxRamp);
    const double first = snippet.start * sampleRate;
    const double step = snippet.span * sampleRate / n;
    const auto count = std::int64_t(samples.size());
    for (int i = 0; i < n; ++i) {
        const double p = first + step * i;
        const auto k = std::int64_t(p);  // toward zero
        float value = 0;
        if (k >= 0 && k < count - 1) {
            const double f = p - double(k);
            value = float(((1 - f) * samples[std::size_t(k)] + f * samples[std::size_t(k + 1)]) / 32768.0);
        }
        float e = 1;
        if (i < ramp) e = float(i) / float(ramp);
        if (n - 1 - i < ramp) e = std::min(e, float(n - 1 - i) / float(ramp));
        out[std::size_t(i)] = value * e * gain;
    }
    return true;
}

bool ScrubAudio::start() {
    if (m_playback) return true;
    SoundPlayback::Options options;
    options.sampleRate = sampleRate;
    options.channels = 1;
    options.latencySeconds = playbackLatency;
    options.queueSeconds = playbackQueue;
    options.threadLabel = "app.tessary.scrub";
    auto started = SoundPlayback::start(options);
    if (!started) {
        const std::string text = started.error().message() + " (" + started.error().detail + ")";
        qCCritical(logScrub, "scrub engine: %s", text.c_str());
        return false;
    }
    m_playback = std::move(*started);
    return true;
}

void ScrubAudio::move(double seconds, std::optional<double> now) {
    const double t = now.value_or(hostSeconds());
    if (!m_samples || m_samples->empty() || !m_last) {
        m_last = Position{seconds, t};
        return;
    }
    const auto snippet = plan(m_last, seconds, t, m_queuedUntil);
    m_last = Position{seconds, t};
    if (!snippet || !render(*m_samples, *snippet, m_gain, m_snippet)) return;
    if (!start()) return;
    const int frames = int(m_snippet.size());
    const int taken = m_playback->write(m_snippet.data(), frames);
    if (taken < frames) qCDebug(logScrub) << "scrub output full:" << frames - taken << "frames left out";
    m_queuedUntil = std::max(m_queuedUntil, t) + snippet->length;
}

void ScrubAudio::reset() {
    m_loading = 0;
    m_last.reset();
    m_queuedUntil = 0;
    // What still waits belongs to the sound being forgotten.
    if (m_playback) m_playback->clear();
    m_samples.reset();
}

void ScrubAudio::stop() {
    m_last.reset();
    m_queuedUntil = 0;
    if (m_playback) m_playback->clear();
}

void ScrubAudio::shutDown() {
    reset();
    m_playback.reset();
}

}  // namespace tessary
