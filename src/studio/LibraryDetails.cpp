#include "studio/LibraryDetails.h"

#include "platform/media/MovieInfo.h"
#include "render/EditPreview.h"
#include "render/OpenedRecording.h"
#include "studio/RecordingKind.h"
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

    // The recording is read once, and only as far as this load needs it: its sidecars to name
    // its pictures, all of it for an edited video, else its movie's header (which reads no frame).
    std::optional<OpenedRecording> opened;
    bool movieRead = false;
    const auto sidecars = [&]() -> const OpenedRecording& {
        if (!opened) opened = OpenedRecording::readSidecars(moviePath);
        return *opened;
    };
    const auto recording = [&](bool whole = false) -> const OpenedRecording& {
        (void)sidecars();
        if (whole && !movieRead) opened->readRest();
        else if (!movieRead) opened->movie = MovieInfo::probe(moviePath);
        movieRead = true;
        return *opened;
    };

    // A desktop recording's pictures also depend on what its style hides and on its privacy scan.
    std::optional<EditDocument> stored;
    bool editRead = false;
    QString state;
    if (picture && sidecars().isDesktop()) {
        stored = RecordingProbe::storedEdit(moviePath);
        editRead = true;
        state = RecordingProbe::pictureState(sidecars(), stored);
    }
    const QString cardFile = ThumbnailCache::cacheFile(cacheFolder, moviePath, details.stamp, false, state);
    const QString heroFile = ThumbnailCache::cacheFile(cacheFolder, moviePath, details.stamp, true, state);
    // While the style hides part of the screen no other picture of the recording stays on disk:
    // one drawn before a switch was turned on shows what the switch hides.
    if (editRead && RecordingProbe::hidesScreen(sidecars(), stored))
        ThumbnailCache::dropOthers(cacheFolder, moviePath, details.stamp, {cardFile, heroFile});
    if (picture) details.thumbnail = ThumbnailCache::read(cardFile);
    if (picture && large) details.large = ThumbnailCache::read(heroFile);
    const bool makesCard = picture && details.thumbnail.isNull();
    const bool makesHero = picture && large && details.large.isNull();

    // Pictures to be made show the edited video when the stored edit changes the picture, and
    // for every desktop recording, which the player draws from its screen and camera movies.
    if ((makesCard || makesHero) && !editRead) stored = RecordingProbe::storedEdit(moviePath);
    const bool drawn = (makesCard || makesHero) && (sidecars().isDesktop() || (stored && changesPicture(*stored)));
    if (drawn) (void)recording(true);

    // An index entry whose kind is known is trusted, and so is its duration; sidecars decide most
    // other recordings, the movie the rest.
    const std::optional<RecordingKind> trusted = known ? recordingKindFromRaw(known->kind) : std::nullopt;
    // A movie whose header promises tracks that hold nothing failed to save, as an empty file did;
    // one the media layer refuses as damaged is damaged whatever its sidecars say.
    const auto holdsNothing = [&] { return recording().movie && recording().movie->noMedia; };
    const auto unreadable = [&] { return !recording().movie && recording().movie.error().code == MediaError::Code::damaged; };
    details.kind = trusted          ? *trusted
                   : holdsNothing() ? RecordingKind::empty
                   : unreadable()   ? RecordingKind::damaged
                                    : RecordingProbe::detectKind(recording());
    if (movieRead && !opened->movie) {
        const MediaError::Code code = opened->movie.error().code;
        details.lasting = code != MediaError::Code::cannotOpen && code != MediaError::Code::cancelled;
    }
    // Nothing to time or to show.
    if (details.kind == RecordingKind::empty || details.kind == RecordingKind::damaged) return details;
    details.duration = trusted && known->duration ? known->duration : recording().duration();
    if (!makesCard && !makesHero) return details;

    // Each size is drawn by its own source: the decoder scales the frame in one step, and an
    // edited video is composed at the picture's size rather than the whole canvas's.
    const auto make = [&](int side) -> QImage {
        std::optional<EditPreview::Preview> edited;
        if (drawn) edited = EditPreview::make(stored, recording(), side);
        auto source = ThumbnailSource::open(moviePath, std::move(edited), side, true);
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
