/*
 * Finds the picture shown at a source time by stepping a forward-only reader until the next
 * picture lies beyond that time. The current picture and the one after it are kept between calls,
 * so rising times continue decoding, while a step back or a long jump reopens the reader at the
 * new time.
 */
#include "render/TrackDecoder.h"

#include <algorithm>

namespace tessary {

namespace {
// A jump forward of more than this is reached by seeking rather than decoding through it.
constexpr double decodeThroughSeconds = 1.0;
}  // namespace

Result<Frame, MediaError> TrackDecoder::frameAt(double t, Size maximumSize) {
    auto picture = pictureAt(t, maximumSize);
    if (!picture) return picture.error();
    return picture->frame;
}

Result<ReadFrame, MediaError> TrackDecoder::pictureAt(double t, Size maximumSize) {
    const bool backwards = current && t + frameTimeSlack < current->time;
    // The distance is measured from the furthest picture decoded: with `ahead` at 5.0 s, a request
    // for 5.9 decodes through and one for 6.1 reopens.
    const double reach = ahead ? ahead->time : (current ? current->time : -1e9);
    if (!reader || backwards || t > reach + decodeThroughSeconds) {
        FrameReader::Options o;
        o.trackId = source.trackId;
        o.maximumSize = maximumSize;
        o.keepPlanes = keepPlanes;
        o.range = MediaTimeRange{MediaTime::fromSeconds(t, 90000), MediaTime::fromSeconds(1e6, 90000)};
        auto opened = FrameReader::open(source.path, o);
        if (!opened) return opened.error();
        reader.emplace(std::move(*opened));
        current.reset();
        ahead.reset();
        ended = false;
    }
    auto advance = [&]() -> Status<MediaError> {
        if (ended) return {};
        auto next = reader->next();
        if (!next) return next.error();
        if (!*next) ended = true;
        else ahead = std::move(**next);
        return {};
    };
    if (!current) {
        if (auto st = advance(); !st) return st.error();
        if (!ahead) return ReadFrame();
        current = std::move(ahead);
        ahead.reset();
    }
    for (;;) {
        if (!ahead) {
            if (auto st = advance(); !st) return st.error();
            if (!ahead) break;
        }
        // With pictures at 1.00 and 1.04, a request for 1.03 stays on the first and one for 1.04
        // moves on.
        if (ahead->time > t + frameTimeSlack) break;
        current = std::move(ahead);
        ahead.reset();
    }
    return *current;
}

// Adding a decoder can reallocate the vector, which invalidates references returned earlier.
// `keepPlanes` matters only when the decoder is added.
TrackDecoder& TrackDecoder::of(std::vector<TrackDecoder>& decoders, const CompositionTrack& track, bool keepPlanes) {
    auto it = std::find_if(decoders.begin(), decoders.end(),
                           [&](const TrackDecoder& d) { return d.trackId == track.trackId; });
    if (it != decoders.end()) return *it;
    return decoders.emplace_back(TrackDecoder{track.trackId, track.source, {}, {}, {}, false, keepPlanes});
}

}  // namespace tessary
