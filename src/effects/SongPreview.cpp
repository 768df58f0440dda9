/*
 * Moves a song from a decoding reader to the sound output. start() opens both and fills the output
 * once, then a timer calls feed() to top it up; what the output has no room for waits in
 * m_pending, from m_offset on, for the next tick.
 */
#include "effects/SongPreview.h"

#include "effects/EffectsLog.h"
#include "platform/media/SoundOutput.h"
#include "platform/media/SoundReader.h"

namespace tessary {

namespace {
constexpr PcmFormat previewFormat{48000, 2, SampleFormat::float32};
constexpr int feedIntervalMs = 20;
// At 48000 frames a second this is 24000 frames, or 25 feed intervals, so a briefly busy main
// thread does not interrupt the sound.
constexpr double outputBufferSeconds = 0.5;
}  // namespace

SongPreview::SongPreview(QObject* parent) : QObject(parent) {
    m_timer.setInterval(feedIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SongPreview::feed);
}

SongPreview::~SongPreview() { stop(); }

Status<MediaError> SongPreview::start(const QString& path) {
    stop();
    SoundReader::Options options;
    options.format = previewFormat;
    auto reader = SoundReader::open(path, options);
    if (!reader) return reader.error();
    // A file that opens but does not decode plays nothing: read its first sound now.
    auto first = reader->next();
    if (!first) return first.error();
    if (!*first) return MediaError{MediaError::Code::noAudioTrack, path, QStringLiteral("no sound to play")};
    // Kept local until it has started, so a failure here leaves the object stopped.
    auto output = std::make_unique<SoundOutput>();
    if (auto s = output->start(previewFormat, outputBufferSeconds); !s) return s.error();
    m_reader = std::make_unique<SoundReader>(std::move(*reader));
    m_output = std::move(output);
    // The buffer read as a test is the song's beginning, so it is queued first.
    m_pending = std::move((*first)->bytes);
    m_offset = 0;
    m_ended = false;
    feed();
    m_timer.start();
    return {};
}

void SongPreview::stop() {
    m_timer.stop();
    if (m_output) m_output->stop();
    m_output.reset();
    m_reader.reset();
    m_pending.clear();
    m_offset = 0;
}

bool SongPreview::isPlaying() const { return m_output != nullptr; }

void SongPreview::feed() {
    if (!m_output) return;
    const int frameBytes = previewFormat.bytesPerFrame();
    while (m_output->freeFrames() > 0) {
        if (m_offset >= m_pending.size()) {
            if (m_ended) {
                m_timer.stop();
                return;
            }
            auto next = m_reader->next();
            if (!next || !*next) {
                // The song ended (or its rest cannot be read): what is queued still plays out.
                m_ended = true;
                continue;
            }
            m_pending = std::move((*next)->bytes);
            m_offset = 0;
            continue;
        }
        // The output counts frames but m_offset counts bytes: a stereo float frame is 8 bytes, so
        // 480 frames taken advance it by 3840.
        const int frames = int((m_pending.size() - m_offset) / std::size_t(frameBytes));
        const int taken = m_output->write(m_pending.data() + m_offset, frames);
        // Trying again at once could spin on the main thread.
        if (taken <= 0) return;
        m_offset += std::size_t(taken) * std::size_t(frameBytes);
    }
}

}  // namespace tessary

#include "moc_SongPreview.cpp"
