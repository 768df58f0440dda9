/*
 * Turns an edit document into a composition, a sound mix and an output size and rate. Tracks are
 * created first, then each kept segment is copied onto all of them at the current end of the
 * composition and scaled to its speed, so the segments' order in the document is their order in
 * the output. Music and clicks come afterwards because they are positioned in output time, on a
 * timeline that must already exist. Failures return at once and the half-built composition is
 * dropped with its local pointer.
 */
#include "render/RenderedEdit.h"

#include "capture/ClickSound.h"
#include "effects/VoiceIsolation.h"
#include "layout/AppFolders.h"
#include "platform/files/Files.h"
#include "platform/media/MovieInfo.h"
#include "render/MusicMix.h"
#include "render/RenderLog.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Click positions are counted in ticks of 1/48000 s.
constexpr std::int32_t clickTimescale = 48000;
constexpr float clickVolume = 0.8f;
const Size defaultRenderSize{1080, 1920};

MediaTime t6000(double seconds) { return MediaTime::fromSeconds(seconds, Composition::timescale); }

// A track being filled: what it is read from, and the source track's own time range.
struct Entry {
    SourceTrack source;
    int trackId = 0;  // composition track
    MediaTimeRange range;
};

MediaError invalid(const QString& path, const QString& detail) {
    return MediaError{MediaError::Code::invalidSettings, path, detail};
}

// The voice-isolated sound that replaces the microphone, when it is on, ready and readable.
struct VoiceSubstitution {
    int replaces = 0;  // the recording's microphone track ID
    TrackInfo track;
    QString path;
};

// Anything that keeps the isolated sound from being used yields none, and the caller then keeps
// the microphone track; no case here fails the build.
std::optional<VoiceSubstitution> voiceSubstitution(const EditDocument& document, const OpenedRecording& recording) {
    const QString& moviePath = recording.moviePath;
    if (!document.voiceIsolation.value_or(false) || !VoiceIsolation::isReady(moviePath)) return std::nullopt;
    const std::optional<int> microphone = recording.voiceTrack();
    if (!microphone) return std::nullopt;
    const QString voicePath = VoiceIsolation::sidecarPath(moviePath);
    auto voice = MovieInfo::probe(voicePath);
    if (!voice) {
        // Not an error of the build: the microphone is heard instead.
        qCWarning(logRender) << "voice-isolated sound unreadable, the microphone is used:" << voice.error().detail;
        return std::nullopt;
    }
    const TrackInfo* first = voice->firstAudioTrack();
    if (!first) return std::nullopt;
    return VoiceSubstitution{*microphone, *first, voicePath};
}

// Places the click sound at each click that falls in kept footage, sorted, never overlapping the
// previous click and never past the composition's end.
Result<std::optional<AudioMixInput>, MediaError> addClicks(const EditDocument& document, std::span<const double> clicks,
                                                           Composition& composition) {
    const std::optional<QString> url = ClickSound::url();
    // No click sound, or one without a sound track, only means silent clicks, but a file that is
    // named and cannot be probed fails the build.
    if (!url) return std::optional<AudioMixInput>();
    auto info = MovieInfo::probe(*url);
    if (!info) return info.error();
    const TrackInfo* click = info->firstAudioTrack();
    if (!click) return std::optional<AudioMixInput>();
    const std::optional<int> trackId = composition.addTrack(MediaKind::sound);
    if (!trackId) return std::optional<AudioMixInput>();
    const MediaTimeRange clickRange = click->timeRange;
    const MediaTime length = clickRange.duration;
    if (!clickRange.isValid()) return invalid(*url, QStringLiteral("click sound without a time range"));

    // Taken before the first insertion, so that clicks cannot move the limit they are checked
    // against.
    const MediaTime endLimit = composition.duration();
    const MediaTime zero = MediaTime::zero(clickTimescale);
    MediaTime lastEnd = zero;
    std::vector<double> sorted(clicks.begin(), clicks.end());
    // The overlap check compares with the previous click only, which works because the clicks are
    // visited in ascending order.
    std::sort(sorted.begin(), sorted.end());
    const SourceTrack source{*url, click->trackId};
    for (double t : sorted) {
        if (!std::isfinite(t)) continue;
        const std::optional<Segment> segment = document.segment(t);
        // The bounds are checked here as well as by the lookup: a click exactly at the segment's
        // end does not count as inside it.
        if (!segment || segment->removed || !(segment->start <= t && t < segment->end)) continue;
        const MediaTime position = MediaTime::fromSeconds(document.outputTime(t), clickTimescale);
        // With a click sound of 0.1 s and clicks landing at 1.00, 1.05 and 1.10 s of output, the
        // second is dropped. The third stays, because starting exactly where the first ends is
        // allowed.
        if (position < lastEnd) continue;
        if (position + length > endLimit) continue;
        if (auto st = composition.insert(*trackId, source, clickRange, position); !st) return st.error();
        lastEnd = position + length;
    }
    // `lastEnd` moves away from zero only when a click has been placed; otherwise the track is
    // empty and is taken out again below.
    if (lastEnd > zero) {
        AudioMixInput input;
        input.trackId = *trackId;
        input.setVolume(clickVolume, MediaTime::zero(Composition::timescale));
        return std::optional<AudioMixInput>(std::move(input));
    }
    composition.removeTrack(*trackId);
    return std::optional<AudioMixInput>();
}

}  // namespace

Result<RenderedEdit, MediaError> render(const EditDocument& document, const QString& moviePath,
                                        const std::shared_ptr<GainBox>& gain, const std::shared_ptr<GainBox>& musicGain,
                                        std::span<const double> clicks) {
    // The separate movies are read below only when this edit needs them.
    OpenedRecording recording = OpenedRecording::readSidecars(moviePath);
    // readSidecars() leaves the movie unread, and the overload called next returns the error held
    // in `movie` unless it is filled here.
    recording.movie = MovieInfo::probe(moviePath);
    return render(document, recording, gain, musicGain, clicks);
}

Result<RenderedEdit, MediaError> render(const EditDocument& document, const OpenedRecording& recording,
                                        const std::shared_ptr<GainBox>& gain, const std::shared_ptr<GainBox>& musicGain,
                                        std::span<const double> clicks) {
    const QString& moviePath = recording.moviePath;
    // The document's file form refuses these already; a value built in memory is checked again
    // so that a stretch of infinite or negative length never reaches the timeline.
    for (const Segment& s : document.segments) {
        // The speed is also a divisor further down, so zero must not get through. A segment whose
        // end is not after its start passes this check, but adds nothing: its overlap with each
        // source is empty and it is not scaled.
        if (!std::isfinite(s.start) || !std::isfinite(s.end) || !std::isfinite(s.speed) || !(s.speed > 0))
            return invalid(moviePath, QStringLiteral("segment with a non-finite bound or a speed that is not positive"));
    }

    auto composition = std::make_shared<Composition>();
    const auto& movie = recording.movie;
    if (!movie) return movie.error();
    const TrackInfo* recordedVideo = movie->firstVideoTrack();
    const std::vector<TrackInfo> audioTracks = movie->audioTracks();

    std::optional<int> recordedTrack;
    // The picture tracks ask for the fixed IDs 1, 101 and 102, the same numbers
    // RelayoutInstruction lists as the tracks to decode. Sound tracks take whatever ID they are
    // given.
    if (recordedVideo) recordedTrack = composition->addTrack(MediaKind::video, EditTrack::recorded);

    // Sources and the separately recorded movies.
    std::vector<Entry> sidecars;
    std::optional<Size> screenContent;
    bool desktop = false;
    if (const auto& sources = recording.sources) {
        desktop = sources->isDesktop();
        // A plain edit without fullscreen stretches shows only the recorded picture, so the
        // separate movies are left out and a damaged one cannot fail it.
        const bool relayout = (document.fullscreens && !document.fullscreens->empty()) || desktop;
        if (relayout) {
            struct Row {
                const char* suffix;
                int trackId;
                bool used;
                const std::optional<Result<MovieInfo, MediaError>>* read;
            } rows[] = {
                {".screen.mov", EditTrack::screen, sources->hasScreen, &recording.screenMovie},
                {".camera.mov", EditTrack::camera, sources->hasCamera, &recording.cameraMovie},
            };
            for (const Row& row : rows) {
                if (!row.used) continue;
                // A result stored at opening is used even when it is an error, which then ends the
                // build. Only a movie that was not read at all is probed here.
                const QString path = files::sidecarPath(moviePath, row.suffix);
                // Read when the recording was opened, else now.
                const Result<MovieInfo, MediaError> info = *row.read ? **row.read : MovieInfo::probe(path);
                if (!info) return info.error();
                const TrackInfo* video = info->firstVideoTrack();
                // A movie that opens but has no picture is skipped, unlike one that cannot be
                // read.
                if (!video) continue;
                const std::optional<int> id = composition->addTrack(MediaKind::video, row.trackId);
                if (!id) continue;
                sidecars.push_back({{path, video->trackId}, *id, video->timeRange});
                if (row.trackId == EditTrack::screen)
                    screenContent = sources->screenSize(Size{double(video->width), double(video->height)});
            }
        }
    }

    const std::optional<VoiceSubstitution> voice = voiceSubstitution(document, recording);
    std::vector<Entry> audio;
    for (const TrackInfo& track : audioTracks) {
        // When the track is the microphone, the path, track ID and time range must all come from
        // the isolated file, as its own ID and range may differ from the recording's.
        const bool substituted = voice && voice->replaces == track.trackId;
        const TrackInfo& source = substituted ? voice->track : track;
        const std::optional<int> id = composition->addTrack(MediaKind::sound);
        if (!id) continue;
        audio.push_back({{substituted ? voice->path : moviePath, source.trackId}, *id, source.timeRange});
    }

    // The kept segments, one after the other.
    for (const Segment& segment : document.segments) {
        if (segment.removed) continue;
        // The end of what is placed so far, including earlier scaling, is where this segment
        // begins.
        const MediaTime at = composition->duration();
        const MediaTime start = t6000(segment.start);
        // The length is the difference of two rounded times, so segments that share a bound in the
        // source meet without a gap or an overlap from rounding.
        const MediaTimeRange range{start, t6000(segment.end) - start};
        auto place = [&](const Entry& entry) -> Status<MediaError> {
            // Only the part the source really covers is inserted, shifted so that tracks stay in
            // step. For a segment of 10 to 20 s and a track covering 12 to 18 s, six seconds go in
            // two seconds after `at`.
            const MediaTime s = std::max(range.start, entry.range.start);
            const MediaTime e = std::min(range.end(), entry.range.end());
            if (!(s < e)) return {};
            return composition->insert(entry.trackId, entry.source, {s, e - s}, at + (s - range.start));
        };
        if (recordedVideo && recordedTrack) {
            if (auto st = place({{moviePath, recordedVideo->trackId}, *recordedTrack, recordedVideo->timeRange}); !st)
                return st.error();
        }
        for (const Entry& e : sidecars)
            if (auto st = place(e); !st) return st.error();
        for (const Entry& e : audio)
            if (auto st = place(e); !st) return st.error();
        // Scaling waits until each track has its part at source length, then shrinks or stretches
        // the whole range together: 10 s at speed 2 becomes 5 s. The next segment's `at` depends
        // on it.
        if (segment.speed != 1 && range.duration > MediaTime::zero())
            composition->scale({at, range.duration}, t6000((segment.end - segment.start) / segment.speed));
    }

    // The recorded sound's live gain.
    std::vector<AudioMixInput> inputs;
    // All recorded sound tracks share one gain object, so a change to it reaches them together.
    // Without one they stay in the composition but get no mix parameters.
    if (gain) {
        for (const Entry& e : audio) {
            AudioMixInput input;
            input.trackId = e.trackId;
            input.gain = gain;
            inputs.push_back(std::move(input));
        }
    }

    if (document.music && musicGain) {
        // The music's range is given in source seconds and mapped to output time. Its end is
        // capped at the last segment's end: with footage up to 10 s, a range to 12 s stops at 10.
        const double sourceEnd = document.segments.empty() ? 0 : document.segments.back().end;
        const double from = document.outputTime(document.music->videoFrom.value_or(0));
        const double to = document.outputTime(std::min(sourceEnd, document.music->videoTo.value_or(sourceEnd)));
        const QString musicFolder = QDir(AppFolders::movies()).filePath(QStringLiteral("Music"));
        auto music = addMusic(*document.music, *composition, {from, to}, musicGain, musicFolder);
        if (!music) return music.error();
        if (*music) inputs.push_back(std::move(**music));
    }

    // Clicks come last because addClicks() takes the composition's length as its limit, so the
    // segments must already be in place.
    if (!clicks.empty()) {
        auto placed = addClicks(document, clicks, *composition);
        if (!placed) return placed.error();
        if (*placed) inputs.push_back(std::move(**placed));
    }

    RenderedEdit result;
    if (!inputs.empty()) result.audioMix = AudioMix{std::move(inputs)};

    // Used for desktop recordings only. `screenContent` is empty when no screen movie was added.
    const Size desktopSize = outputSize(document.aspect.value_or(OutputAspect::automatic), screenContent);
    if (!recordedVideo) {
        result.renderSize = desktop ? desktopSize : defaultRenderSize;
        result.frameRate = 30;
    } else {
        // Rates are snapped to two values: 59.94 becomes 60, while 29.97 and exactly 45 become 30.
        result.frameRate = recordedVideo->frameRate > 45 ? 60 : 30;
        if (desktop) result.renderSize = desktopSize;
        else if (recordedVideo->width > 0)
            result.renderSize = Size{double(recordedVideo->width), double(recordedVideo->height)};
        else result.renderSize = defaultRenderSize;
    }
    result.composition = std::move(composition);
    return result;
}

}  // namespace tessary
