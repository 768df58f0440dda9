#include "studio/LibraryDetails.h"

#include "document/EditStore.h"
#include "platform/media/MovieInfo.h"
#include "render/EditPreview.h"
#include "render/OpenedRecording.h"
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

    const QString cardFile = ThumbnailCache::cacheFile(cacheFolder, moviePath, details.stamp, false);
    const QString heroFile = ThumbnailCache::cacheFile(cacheFolder, moviePath, details.stamp, true);
    if (picture) details.thumbnail = ThumbnailCache::read(cardFile);
    if (picture && large) details.large = ThumbnailCache::read(heroFile);
    const bool makesCard = picture && details.thumbnail.isNull();
    const bool makesHero = picture && large && details.large.isNull();

    // Pictures to be made show the edited video when the stored edit changes the picture.
    std::optional<EditDocument> edit;
    if (makesCard || makesHero)
        if (auto stored = EditStore::load(moviePath); stored && changesPicture(*stored)) edit = std::move(*stored);

    // The recording is read once, and only as far as this load needs it: all of it for an edited
    // video, else its sidecars and its movie's header (which reads no frame).
    std::optional<OpenedRecording> opened;
    const auto recording = [&]() -> const OpenedRecording& {
        if (!opened && edit) opened = OpenedRecording::read(moviePath);
        if (!opened) {
            opened = OpenedRecording::readSidecars(moviePath);
            opened->movie = MovieInfo::probe(moviePath);
        }
        return *opened;
    };

    // An index entry whose kind is known is trusted, and so is its duration; sidecars decide most
    // other recordings, the movie the rest.
    const std::optional<RecordingKind> trusted = known ? recordingKindFromRaw(known->kind) : std::nullopt;
    // A movie whose header promises tracks that hold nothing failed to save, as an empty file did.
    const auto holdsNothing = [&] { return recording().movie && recording().movie->noMedia; };
    details.kind = trusted ? *trusted : holdsNothing() ? RecordingKind::empty : RecordingProbe::detectKind(recording());
    if (details.kind == RecordingKind::empty) return details;  // nothing to time or to show
    details.duration = trusted && known->duration ? known->duration : recording().duration();
    if (!makesCard && !makesHero) return details;

    // One edited video serves both sizes; each size is drawn by its own source, as the decoder
    // scales the frame in one step.
    std::optional<EditPreview::Preview> edited;
    if (edit) edited = EditPreview::make(std::move(*edit), recording());
    const auto make = [&](int side) -> QImage {
        auto source = ThumbnailSource::open(moviePath, edited, side, true);
        if (!source) return {};
        return source->picture(source->outputTime(pictureSourceTime));
    };
    if (makesCard) {
        details.thumbnail = make(cardSide);
        if (!details.thumbnail.isNull()) (void)ThumbnailCache::write(details.thumbnail, cardFile);
    }
    if (makesHero) {
        details.large = make(heroSide);
        if (!details.large.isNull()) (void)ThumbnailCache::write(details.large, heroFile);
    }
    return details;
}

}  // namespace tessary
