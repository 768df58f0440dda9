#include "studio/LibraryDetails.h"

#include "platform/media/MovieInfo.h"
#include "studio/ThumbnailCache.h"
#include "studio/ThumbnailSource.h"

namespace tessary {

namespace {

constexpr int cardSide = 640;
constexpr int heroSide = 1280;
constexpr double pictureSourceTime = 0.4;

}  // namespace

LibraryDetails LibraryDetails::load(const QString& moviePath, const std::optional<LibraryIndexEntry>& known, bool picture,
                                    bool large, const QString& cacheFolder) {
    LibraryDetails details;
    details.stamp = RecordingProbe::changeStamp(moviePath);

    // The header probe reads no frame; it gives the duration and the natural size at once.
    std::optional<MovieInfo> info;
    bool probed = false;
    const auto movie = [&]() -> const std::optional<MovieInfo>& {
        if (!probed) {
            probed = true;
            if (auto p = MovieInfo::probe(moviePath)) info = std::move(*p);
        }
        return info;
    };
    const auto movieDuration = [&]() -> std::optional<double> {
        if (!movie() || !movie()->duration.isValid()) return std::nullopt;
        return movie()->duration.seconds();
    };

    const std::optional<RecordingKind> trusted = known ? recordingKindFromRaw(known->kind) : std::nullopt;
    if (trusted) {
        details.kind = *trusted;
        details.duration = known->duration ? known->duration : movieDuration();
    } else {
        // Sidecars decide most recordings; the movie is opened only when they do not.
        details.kind = RecordingProbe::detectKind(moviePath, [&]() -> std::optional<RecordingProbe::NaturalSize> {
            if (!movie()) return std::nullopt;
            const TrackInfo* video = movie()->firstVideoTrack();
            if (!video) return std::nullopt;
            return RecordingProbe::NaturalSize{video->width, video->height};
        });
        details.duration = movieDuration();
    }
    if (!picture) return details;

    const QString cardFile = ThumbnailCache::cacheFile(cacheFolder, moviePath, details.stamp, false);
    const QString heroFile = ThumbnailCache::cacheFile(cacheFolder, moviePath, details.stamp, true);
    details.thumbnail = ThumbnailCache::read(cardFile);
    if (large) details.large = ThumbnailCache::read(heroFile);
    if (!details.thumbnail.isNull() && (!large || !details.large.isNull())) return details;

    // Each size is made by its own source, as the decoder scales the frame in one step.
    const auto make = [&](int side) -> QImage {
        auto source = ThumbnailSource::open(moviePath, side, true);
        if (!source) return {};
        return source->picture(source->outputTime(pictureSourceTime));
    };
    if (details.thumbnail.isNull()) {
        details.thumbnail = make(cardSide);
        if (!details.thumbnail.isNull()) (void)ThumbnailCache::write(details.thumbnail, cardFile);
    }
    if (large && details.large.isNull()) {
        details.large = make(heroSide);
        if (!details.large.isNull()) (void)ThumbnailCache::write(details.large, heroFile);
    }
    return details;
}

}  // namespace tessary
