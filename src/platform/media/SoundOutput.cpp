#include "platform/media/SoundOutput.h"

#include "platform/media/MediaLog.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>

namespace tessary {

struct SoundOutput::Impl {
    PcmFormat format;
    std::unique_ptr<QAudioSink> sink;
    QIODevice* io = nullptr;  // owned by the sink
    std::int64_t framesWritten = 0;
};

SoundOutput::SoundOutput() : d(std::make_unique<Impl>()) {}

SoundOutput::~SoundOutput() { stop(); }

Status<MediaError> SoundOutput::start(PcmFormat format, double bufferSeconds) {
    stop();
    if (format.sampleRate <= 0 || format.channels <= 0)
        return MediaError{MediaError::Code::invalidSettings, {}, QStringLiteral("sound format")};
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return MediaError{MediaError::Code::audioOutputUnavailable, {}, QStringLiteral("no default output")};
    QAudioFormat f;
    f.setSampleRate(format.sampleRate);
    f.setChannelCount(format.channels);
    f.setSampleFormat(format.sampleFormat == SampleFormat::int16 ? QAudioFormat::Int16 : QAudioFormat::Float);
    if (!device.isFormatSupported(f))
        return MediaError{
            MediaError::Code::audioOutputUnavailable,
            {},
            QStringLiteral("%1 refuses %2 Hz x %3").arg(device.description()).arg(format.sampleRate).arg(format.channels)};
    auto sink = std::make_unique<QAudioSink>(device, f);
    const int frames = std::max(256, int(std::lround(bufferSeconds * format.sampleRate)));
    sink->setBufferSize(qsizetype(frames) * format.bytesPerFrame());
    QIODevice* io = sink->start();
    if (!io || sink->error() != QAudio::NoError)
        return MediaError{MediaError::Code::audioOutputUnavailable,
                          {},
                          QStringLiteral("%1: error %2").arg(device.description()).arg(int(sink->error()))};
    d->format = format;
    d->sink = std::move(sink);
    d->io = io;
    d->framesWritten = 0;
    qCDebug(logMedia) << "sound output started on" << device.description() << format.sampleRate << "Hz x" << format.channels;
    return {};
}

int SoundOutput::write(const PcmView& pcm) { return write(pcm.data, pcm.frameCount); }

int SoundOutput::write(const void* data, int frameCount) {
    if (!d->io || !data || frameCount <= 0) return 0;
    const int n = std::min(frameCount, freeFrames());
    if (n <= 0) return 0;
    const qint64 bytes = d->io->write(static_cast<const char*>(data), qint64(n) * d->format.bytesPerFrame());
    if (bytes <= 0) return 0;
    const int taken = int(bytes / d->format.bytesPerFrame());
    d->framesWritten += taken;
    return taken;
}

int SoundOutput::freeFrames() const {
    if (!d->sink) return 0;
    return int(d->sink->bytesFree() / d->format.bytesPerFrame());
}

double SoundOutput::playedSeconds() const {
    if (!d->sink) return 0;
    const double written = double(d->framesWritten) / d->format.sampleRate;
    return std::clamp(double(d->sink->processedUSecs()) / 1e6, 0.0, written);
}

double SoundOutput::queuedSeconds() const {
    if (!d->sink) return 0;
    return double(d->framesWritten) / d->format.sampleRate - playedSeconds();
}

void SoundOutput::setVolume(float linear) {
    if (d->sink) d->sink->setVolume(std::clamp(double(linear), 0.0, 1.0));
}

void SoundOutput::stop() {
    if (!d->sink) return;
    d->sink->stop();
    d->sink.reset();
    d->io = nullptr;
}

bool SoundOutput::isRunning() const { return d->sink != nullptr; }

const PcmFormat& SoundOutput::format() const { return d->format; }

}  // namespace tessary
