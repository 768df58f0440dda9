#include "studio/Filmstrip.h"

#include "studio/ThumbnailSource.h"

namespace tessary::Filmstrip {

std::optional<std::vector<QImage>> make(const QString& moviePath, int side, const std::atomic_bool& cancelled) {
    std::vector<QImage> frames;
    if (cancelled.load()) return std::nullopt;
    // Exact frames: the times only increase, so the grabber decodes on instead of seeking.
    auto source = ThumbnailSource::open(moviePath, side, true);
    if (!source) return frames;
    const double duration = source->duration();
    if (!(duration > 0)) return frames;
    frames.reserve(frameCount);
    for (int i = 0; i < frameCount; ++i) {
        if (cancelled.load()) return std::nullopt;
        QImage picture = source->picture((i + 0.5) * duration / frameCount);
        if (!picture.isNull()) frames.push_back(std::move(picture));
    }
    return frames;
}

}  // namespace tessary::Filmstrip
