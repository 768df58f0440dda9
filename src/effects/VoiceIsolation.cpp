#include "effects/VoiceIsolation.h"

#include "effects/EffectsLog.h"
#include "effects/NoiseFloor.h"
#include "effects/VoiceFeeder.h"
#include "platform/files/Files.h"
#include "platform/media/MovieInfo.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/SoundFilterGraph.h"
#include "platform/media/SoundReader.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace tessary::VoiceIsolation {

namespace {

constexpr int sliceFrames = 4096;
// Share of the progress bar taken by the first pass that measures the noise floor.
constexpr double analysisShare = 0.1;

using Error = VoiceIsolationError;

Error mediaFailure(MediaError e) {
    qCWarning(logEffects) << "voice isolation:" << e.message() << e.detail;
    return Error::fromMedia(std::move(e));
}

SoundReader::Options micOptions(int trackId) {
    SoundReader::Options options;
    options.choice = SoundTrackChoice::trackId;
    options.trackId = trackId;
    options.format = PcmFormat{sampleRate, 1, SampleFormat::float32};
    return options;
}

// The noise floor of the microphone track (NoiseFloor), in a first pass over the whole track.
Result<double, MediaError> measureNoiseFloor(const QString& path, int trackId, double seconds, const Progress& progress,
                                             const std::stop_token& stop, bool& stopped) {
    auto reader = SoundReader::open(path, micOptions(trackId));
    if (!reader) return reader.error();
    NoiseFloor floor(sampleRate);
    std::int64_t samples = 0;
    for (;;) {
        if (stop.stop_requested()) {
            stopped = true;
            return 0.0;
        }
        auto next = reader->next();
        if (!next) return next.error();
        if (!*next) break;
        floor.add((*next)->floats(), (*next)->frameCount);
        samples += (*next)->frameCount;
        if (progress && seconds > 0) progress(analysisShare * std::min(1.0, samples / (seconds * sampleRate)));
    }
    return floor.db();
}

// Removes the temporary file on every way out but a successful rename.
// The result is written under a hidden name of the application's own beside its target, claimed
// while it is written: what a killed run leaves is removed at the next start.
struct TempFile {
    QString path;
    int claim = -1;
    bool kept = false;
    ~TempFile() {
        if (!kept && !path.isEmpty()) QFile::remove(path);
        if (claim >= 0) ::close(claim);
    }
};

}  // namespace

bool isAvailable() {
    static const bool available = SoundFilterGraph::filtersExist(
        {QStringLiteral("highpass"), QStringLiteral("afftdn"), QStringLiteral("dynaudnorm"), QStringLiteral("aresample"),
         QStringLiteral("aformat"), QStringLiteral("abuffer"), QStringLiteral("abuffersink")});
    return available;
}

// Measured on the chain itself with a sharp-edged tone burst (where its level first reaches
// half the burst's peak, out against in), so it holds for whichever version of the filters runs.
Result<std::int64_t, MediaError> chainLatency(const QString& chain, const PcmFormat& format) {
    const int rate = format.sampleRate;
    auto graph = SoundFilterGraph::create(chain, format, 1);
    if (!graph) return graph.error();
    const int lead = rate / 2, length = rate;
    std::vector<float> probe(std::size_t(lead + length), 0.0f);
    for (int i = 0; i < length / 2; ++i) probe[std::size_t(lead + i)] = float(0.5 * std::sin(2 * M_PI * 1000.0 * i / rate));
    auto onset = [](const float* s, std::size_t n) -> std::int64_t {
        float peak = 0;
        for (std::size_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(s[i]));
        for (std::size_t i = 0; i < n; ++i)
            if (peak > 0 && std::fabs(s[i]) >= peak / 2) return std::int64_t(i);
        return -1;
    };
    std::vector<float> out(probe.size(), 0.0f);
    auto drain = [&]() -> Status<MediaError> {
        for (;;) {
            auto b = graph->pull();
            if (!b) return b.error();
            if (!*b) return {};
            const std::int64_t at = (*b)->time.isValid() ? (*b)->time.value : 0;
            for (int i = 0; i < (*b)->frameCount; ++i)
                if (at + i >= 0 && at + i < std::int64_t(out.size())) out[std::size_t(at + i)] = (*b)->floats()[i];
        }
    };
    const PcmView view{format, reinterpret_cast<const std::uint8_t*>(probe.data()), int(probe.size()), MediaTime::zero(rate)};
    if (auto s = graph->push(view); !s) return s.error();
    if (auto s = drain(); !s) return s.error();
    if (auto s = graph->finish(); !s) return s.error();
    if (auto s = drain(); !s) return s.error();
    const std::int64_t in = onset(probe.data(), probe.size()), delayed = onset(out.data(), out.size());
    return delayed < 0 ? std::int64_t(0) : std::max<std::int64_t>(0, delayed - in);
}

QString sidecarPath(const QString& moviePath) { return files::sidecarPath(moviePath, sidecarSuffix); }

bool isReady(const QString& moviePath) { return QFileInfo::exists(sidecarPath(moviePath)); }

std::optional<int> voiceTrack(const QString& path) {
    auto info = MovieInfo::probe(path);
    if (!info) return std::nullopt;
    const TrackInfo* mic = info->firstMonoAudioTrack();
    if (!mic) return std::nullopt;
    return mic->trackId;
}

QString filterChain(float strength, double noiseFloorDb) {
    const double s = std::isfinite(strength) ? std::clamp(double(strength), 0.0, 1.0) : 0.0;
    // The denoiser takes away up to 24 dB of noise at full strength. Its floor setting sits a
    // little above the measured RMS floor: broadband noise spreads over its bands, and that
    // offset is what takes a steady hiss down by 15 to 20 dB without touching the voice.
    const double reduction = std::max(0.01, 24.0 * s);
    const double floor = std::clamp(std::isfinite(noiseFloorDb) ? noiseFloorDb + 3.0 : -80.0, -80.0, -20.0);
    char text[256];
    // highpass: rumble and handling noise below the voice. dynaudnorm: levels speech towards
    // -16.5 dBFS RMS, raising quiet passages by at most 3 x and never past a peak of 0.9.
    std::snprintf(text, sizeof text, "highpass=f=80,afftdn=nr=%.2f:nf=%.1f,dynaudnorm=f=250:g=15:p=0.9:m=3:r=0.15",
                  reduction, floor);
    return QString::fromLatin1(text);
}

Status<VoiceIsolationError> process(const QString& moviePath, std::optional<QString> destination, float strength,
                                    const Progress& progress, std::stop_token stop) {
    if (!isAvailable()) return Error{Error::Code::unavailable};
    auto info = MovieInfo::probe(moviePath);
    if (!info) return mediaFailure(info.error());
    const TrackInfo* mic = info->firstMonoAudioTrack();
    if (!mic) return Error{Error::Code::noVoice};
    const int trackId = mic->trackId;
    const double seconds = std::max(0.0, info->duration.seconds());
    // Frames of sound in the result: the whole movie, at least one.
    const std::int64_t total = std::max<std::int64_t>(1, std::int64_t(seconds * sampleRate));
    const QString target = destination.value_or(sidecarPath(moviePath));
    qCInfo(logEffects) << "voice isolation of" << moviePath << "track" << trackId << seconds << "s, strength" << strength;

    bool stopped = false;
    auto floor = measureNoiseFloor(moviePath, trackId, seconds, progress, stop, stopped);
    if (stopped) return Error{Error::Code::cancelled};
    if (!floor) return mediaFailure(floor.error());
    const QString chain = filterChain(strength, *floor);
    const PcmFormat format{sampleRate, 1, SampleFormat::float32};
    auto graph = SoundFilterGraph::create(chain, format, 1);
    if (!graph) {
        qCWarning(logEffects) << "voice isolation: filter chain refused" << graph.error().detail;
        return Error{Error::Code::failed, {}, graph.error().detail};
    }
    auto latency = chainLatency(chain, format);
    if (!latency) return Error{Error::Code::failed, {}, latency.error().detail};
    qCDebug(logEffects) << "voice isolation: noise floor" << *floor << "dBFS, delay" << *latency << "frames, chain" << chain;
    // The chain's first `latency` frames are its delay: feed that much more and drop as much.
    const std::int64_t frames = *latency + total;
    auto reader = SoundReader::open(moviePath, micOptions(trackId));
    if (!reader) return mediaFailure(reader.error());
    VoiceFeeder feeder([&reader] { return reader->next(); }, sampleRate);

    const QString folder = files::parentFolder(target);
    (void)files::ensureFolder(folder);  // a failure shows when the file cannot be created
    TempFile temp;
    auto own = files::createOwnTemporary(target, QStringLiteral("m4a"));
    if (!own) return mediaFailure(MediaError{MediaError::Code::cannotCreateFile, target, own.error().detail});
    temp.path = own->path;
    temp.claim = own->claim;
    MovieWriterSettings settings;
    settings.path = temp.path;
    settings.pathReserved = true;
    settings.fileType = MovieFileType::mp4;
    settings.audio = {AudioSettings{AudioCodec::aac, sampleRate, 1, 128000}};
    settings.realTime = false;
    settings.crashSafe = false;
    settings.optimizeForNetworkUse = false;
    MovieWriter writer(settings);
    if (auto s = writer.start(); !s) return mediaFailure(s.error());
    writer.startSession(MediaTime::zero(sampleRate));

    std::int64_t written = 0;  // frames of the result appended so far
    // Appends what the chain has ready, `latency` frames earlier than its times say. Filters that
    // look ahead keep their input's times, so each buffer goes where its time says; what falls
    // before what is written (the chain's delay) or past the end is dropped.
    auto drain = [&]() -> Status<MediaError> {
        for (;;) {
            auto out = graph->pull();
            if (!out) return out.error();
            if (!*out) return {};
            const PcmBuffer& b = **out;
            const std::int64_t at = b.time.isValid() ? b.time.value - *latency : written;
            const std::int64_t begin = std::max(at, written);
            const std::int64_t end = std::min(at + b.frameCount, total);
            if (end <= begin) continue;
            PcmView view{format, b.bytes.data() + (begin - at) * format.bytesPerFrame(), int(end - begin),
                         MediaTime{begin, sampleRate}};
            if (!writer.appendAudio(0, view)) {
                auto e = writer.error();
                return e ? *e : MediaError{MediaError::Code::writingFailed, temp.path, QStringLiteral("sound refused")};
            }
            written = end;
        }
    };

    std::vector<float> slice(sliceFrames);
    std::int64_t fed = 0;
    while (fed < frames) {
        if (stop.stop_requested()) {
            writer.cancel();
            qCInfo(logEffects) << "voice isolation stopped";
            return Error{Error::Code::cancelled};
        }
        const int n = int(std::min<std::int64_t>(sliceFrames, frames - fed));
        if (auto s = feeder.fill(slice.data(), n); !s) {
            writer.cancel();
            return mediaFailure(s.error());
        }
        const PcmView view{format, reinterpret_cast<const std::uint8_t*>(slice.data()), n, MediaTime{fed, sampleRate}};
        if (auto s = graph->push(view); !s) {
            writer.cancel();
            return mediaFailure(s.error());
        }
        fed += n;
        if (auto s = drain(); !s) {
            writer.cancel();
            return mediaFailure(s.error());
        }
        if (progress) progress(std::min(1.0, analysisShare + (1 - analysisShare) * double(fed) / double(frames)));
    }
    Status<MediaError> ended = graph->finish();
    if (ended) ended = drain();
    if (!ended) {
        writer.cancel();
        return mediaFailure(ended.error());
    }
    // A chain that kept back its last samples leaves the end silent rather than short.
    if (written < total) {
        std::vector<float> silence(std::size_t(std::min<std::int64_t>(total - written, sliceFrames)), 0.0f);
        while (written < total) {
            const int n = int(std::min<std::int64_t>(std::int64_t(silence.size()), total - written));
            writer.appendAudio(0, PcmView{format, reinterpret_cast<const std::uint8_t*>(silence.data()), n,
                                          MediaTime{written, sampleRate}});
            written += n;
        }
    }
    writer.endSession(MediaTime{total, sampleRate});
    if (auto s = writer.finishAndWait(); !s) return mediaFailure(s.error());

    // rename() replaces the old sidecar in one step: there is never a moment without one.
    if (std::rename(QFile::encodeName(temp.path).constData(), QFile::encodeName(target).constData()) != 0) {
        const int err = errno;
        return mediaFailure(MediaError{MediaError::Code::writingFailed, target, QString::fromLocal8Bit(std::strerror(err))});
    }
    temp.kept = true;
    if (progress) progress(1.0);
    qCInfo(logEffects) << "voice isolation wrote" << target;
    return {};
}

}  // namespace tessary::VoiceIsolation
