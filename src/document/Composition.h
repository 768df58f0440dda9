#pragma once

#include "document/GainBox.h"
#include "platform/core/Result.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

enum class MediaKind {
    video = 1,
    sound,
};

// A track of a movie or sound file that a composition refers to.
struct SourceTrack {
    QString path;
    int trackId = 0;  // the container's track ID (MovieInfo, FrameReader, SoundReader)

    bool isNull() const { return path.isEmpty(); }
    friend bool operator==(const SourceTrack&, const SourceTrack&) = default;
};

// A stretch of a source track placed on the composition's timeline. Its output duration differs
// from its source duration when the stretch plays faster or slower.
struct CompositionPiece {
    MediaTimeRange source;  // time of the source track
    MediaTimeRange output;  // time of the composition

    double speed() const;  // source seconds per output second
    // The source time shown at composition time t (t need not lie inside `output`).
    MediaTime sourceTime(MediaTime t) const;
    // The composition time at which source time s is shown.
    MediaTime outputTime(MediaTime s) const;
};

// One track of a composition: pieces of one source track in ascending, non-overlapping output
// order. Time not covered by a piece is a gap (nothing to show, silence), never a shift.
struct CompositionTrack {
    int trackId = 0;
    MediaKind kind = MediaKind::video;
    SourceTrack source;  // null until the first insertion
    std::vector<CompositionPiece> pieces;

    MediaTime end() const;  // the end of the last piece, zero without pieces
    // The piece that covers composition time t (start inclusive, end exclusive), or null.
    // Allocation-free; a binary search.
    const CompositionPiece* piece(MediaTime t) const;
    // The index of the first piece that ends after t (pieces.size() when none).
    std::size_t firstPieceEndingAfter(MediaTime t) const;
};

// The editable timeline that the edit is played and exported from: tracks that refer to stretches
// of recorded media placed on the output time axis, with speed changes, and nothing decoded.
// A plain value: copy it, hand a copy to another thread as std::shared_ptr<const Composition>.
//
//   Composition c;
//   int video = *c.addTrack(MediaKind::video, 1);
//   c.insert(video, {moviePath, 1}, {MediaTime::fromSeconds(6, 6000), MediaTime::fromSeconds(4, 6000)},
//            c.duration());
//   c.scale({at, fourSeconds}, twoSeconds);  // that stretch now plays at twice the speed
class Composition {
public:
    static constexpr std::int32_t timescale = 6000;
    static constexpr int invalidTrackId = 0;

    // Adds an empty track. A preferred ID of invalidTrackId (or below) picks a free ID (one above
    // the highest in use). Nothing when the preferred ID is taken.
    std::optional<int> addTrack(MediaKind kind, int preferredId = invalidTrackId);
    // Removes a track with its pieces; false when there is none with that ID.
    bool removeTrack(int trackId);

    const std::vector<CompositionTrack>& tracks() const { return m_tracks; }
    const CompositionTrack* track(int trackId) const;
    // The tracks of one kind, in the order they were added.
    std::vector<const CompositionTrack*> tracks(MediaKind kind) const;

    // Inserts `sourceRange` of `source` into the track at composition time `at`: what the track
    // holds from `at` on moves later by the range's duration; an `at` past the track's end leaves
    // a gap before the piece. A track takes pieces of one source track only. Fails with
    // invalidSettings for an unknown track, an empty or invalid range, a negative `at`, or a
    // source other than the track's.
    Status<MediaError> insert(int trackId, const SourceTrack& source, MediaTimeRange sourceRange, MediaTime at);
    // Scales the composition time `range` of every track to last `duration`: pieces inside play
    // faster or slower, later pieces move by the difference, and pieces that straddle an end of
    // the range are split there. A range or duration that is empty or invalid changes nothing.
    void scale(MediaTimeRange range, MediaTime duration);

    // The end of the latest piece of any track; zero when empty.
    MediaTime duration() const;

private:
    CompositionTrack* mutableTrack(int trackId);
    std::vector<CompositionTrack> m_tracks;
};

// A change of a track's volume over a stretch of composition time, or at one instant when the
// range lasts zero.
struct VolumeRamp {
    float from = 1;
    float to = 1;
    MediaTimeRange range;
};

// How one sound track of a composition is mixed: its volume over time and a live gain box.
struct AudioMixInput {
    int trackId = 0;
    std::vector<VolumeRamp> ramps;  // ascending start; kept sorted by the setters
    // The live gain that the mix applies after the volume, read once per buffer; none: no live
    // gain (the track plays at its volume).
    std::shared_ptr<GainBox> gain;

    // From `at` on the volume is `volume` (until the next ramp).
    void setVolume(float volume, MediaTime at);
    // The volume goes linearly from `from` to `to` over `range`, and stays at `to` after it.
    void setVolumeRamp(float from, float to, MediaTimeRange range);
    // The volume at composition time t: 1 before the first ramp; inside a ramp interpolated;
    // after a ramp its final value until the next. Allocation-free.
    float volume(MediaTime t) const;
};

// The sound mix of a composition: one input per track that has parameters, in the order given.
struct AudioMix {
    std::vector<AudioMixInput> inputs;

    const AudioMixInput* input(int trackId) const;
};

}  // namespace tessary
