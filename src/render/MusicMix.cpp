/*
 * Lays a song under a stretch of the composition, looping it as needed, and returns the volume
 * ramps and gain to mix it with. Having nothing to play is a success with an empty optional; an
 * error is returned only when probing the file or inserting a piece fails.
 */
#include "render/MusicMix.h"

#include "platform/media/MovieInfo.h"

#include <algorithm>

namespace tessary {

Result<std::optional<AudioMixInput>, MediaError> addMusic(const MusicSettings& music, Composition& composition,
                                                          std::pair<double, double> during,
                                                          const std::shared_ptr<GainBox>& gain, const QString& musicFolder) {
    const std::optional<QString> path = music.songPath(musicFolder);
    if (!path) return std::optional<AudioMixInput>();
    auto info = MovieInfo::probe(*path);
    if (!info) return info.error();
    const TrackInfo* song = info->firstAudioTrack();
    if (!song) return std::optional<AudioMixInput>();
    const std::optional<int> trackId = composition.addTrack(MediaKind::sound);
    if (!trackId) return std::optional<AudioMixInput>();
    auto t = [](double s) { return MediaTime::fromSeconds(s, Composition::timescale); };

    const double d = song->timeRange.duration.isValid() ? song->timeRange.duration.seconds() : info->duration.seconds();
    const double a = std::max(during.first, 0.0);
    // The composition's length is read before any music goes in, so the song stops where the
    // existing content ends.
    const double b = std::min(during.second, composition.duration().seconds());
    const double l = b - a;
    // Lengths are compared in the composition's ticks: in doubles 1.1 - 1.0 is more than 0.1,
    // and a window of 0.1 s would get music or not depending on where it lies.
    const auto ticks = [&](double seconds) { return t(seconds).value; };
    if (ticks(d) <= ticks(0.5) || ticks(b) - ticks(a) <= ticks(0.1)) return std::optional<AudioMixInput>();
    // At least 0.5 s of song is left for the first piece: a start of 20 s in a 10 s song becomes
    // 9.5.
    const double offset = std::min(d - 0.5, std::max(music.start, 0.0));
    const SourceTrack source{*path, song->trackId};
    double cursor = a;
    double from = offset;
    double length = std::min(d - offset, l);
    // A 10 s song started at 4 in a window from 0 to 25 gives pieces of 6, 10 and 9 s; only the
    // first begins at the offset.
    while (cursor < b && length > 0) {
        if (auto st = composition.insert(*trackId, source, {t(from), t(from + length) - t(from)}, t(cursor)); !st)
            return st.error();
        cursor += length;
        from = 0;
        length = std::min(d, b - cursor);
    }
    AudioMixInput input;
    input.trackId = *trackId;
    input.gain = gain;
    // The fades take at most a quarter and a third of the window, so they cannot overlap: a 1 s
    // window rises for 0.25 s and falls for 0.33 s.
    input.setVolumeRamp(0, 1, {t(a), t(std::min(l * 0.25, 0.4))});
    const double fadeOut = std::min(l / 3, 1.5);
    input.setVolumeRamp(1, 0, {t(b - fadeOut), t(fadeOut)});
    return std::optional<AudioMixInput>(std::move(input));
}

}  // namespace tessary
