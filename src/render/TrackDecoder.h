#pragma once

#include "document/Composition.h"
#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/image/Frame.h"
#include "platform/media/FrameReader.h"
#include "platform/media/MediaError.h"

#include <optional>
#include <vector>

namespace tessary {

// Frame times are compared with this slack so rounding never picks the frame before.
inline constexpr double frameTimeSlack = 1e-4;

// Decodes one video track's source in order for a reader that asks for ever later times (the
// player's frames ahead, an export): it holds the frame shown at the last time asked for and
// the one after it, and seeks when asked backwards or more than a second ahead. Used by one
// thread at a time.
struct TrackDecoder {
    int trackId = 0;
    SourceTrack source;
    std::optional<FrameReader> reader;
    std::optional<ReadFrame> current;
    std::optional<ReadFrame> ahead;
    bool ended = false;
    bool keepPlanes = false;  // pictures that allow it come as their decoded planes (FrameReader)

    // The picture shown at source second t (the last one at or before it), decoded no larger
    // than `maximumSize`: its frame, or its planes when kept; empty when the source has none;
    // the reader's error.
    Result<ReadFrame, MediaError> pictureAt(double t, Size maximumSize);
    // The same as a frame, for a decoder that does not keep planes.
    Result<Frame, MediaError> frameAt(double t, Size maximumSize);

    // The decoder of `track` among `decoders`, added when there is none yet.
    static TrackDecoder& of(std::vector<TrackDecoder>& decoders, const CompositionTrack& track, bool keepPlanes = false);
};

}  // namespace tessary
