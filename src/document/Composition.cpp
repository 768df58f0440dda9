/*
 * Edits and reads a timeline made of pieces, each mapping a stretch of source time to a stretch of
 * output time. Insertion and scaling both first split pieces at their boundary times, then move or
 * resize whole pieces, so a piece is never partly affected. Time mapping goes through one exact
 * rounding helper, and lookups are binary searches that hold only while the pieces stay sorted and
 * apart. The volume half keeps its ramps sorted by start and lets the latest one begun decide.
 */
#include "document/Composition.h"

#include <algorithm>

namespace tessary {

namespace {

// 128 bits hold the product of two 64-bit time values, which could overflow 64 bits; __extension__
// keeps pedantic builds from warning about the non-standard type.
__extension__ typedef __int128 Wide;

// a × num / den, rounded half away from zero, in a's timescale (at least the composition's).
MediaTime scaled(MediaTime a, MediaTime num, MediaTime den) {
    if (!a.isValid() || !num.isValid() || !den.isValid()) return MediaTime::invalid();
    // A coarser time is raised to the composition's timescale first, so the result is not rounded
    // to the coarse step; a finer one keeps its own.
    const std::int32_t ts = std::max(a.timescale, Composition::timescale);
    const MediaTime base = a.converted(ts);
    // Bring num and den to one timescale so that their values are in the right ratio.
    const std::int32_t common = std::max(num.timescale, den.timescale);
    const Wide n = num.converted(common).value;
    const Wide d = den.converted(common).value;
    // A zero divisor gives zero, so callers that need another answer for an empty range test for
    // it beforehand.
    if (d == 0) return MediaTime::zero(ts);
    const Wide p = Wide(base.value) * n;
    Wide q = p / d;
    const Wide r = p % d;
    const Wide absR = r < 0 ? -r : r;
    const Wide absD = d < 0 ? -d : d;
    // Division truncates towards zero, so a remainder of at least half the divisor moves the
    // quotient one further out: 10 × 1 / 4 gives 2 remainder 2 and becomes 3, and -10 × 1 / 4
    // becomes -3.
    if (2 * absR >= absD) q += ((p < 0) != (d < 0)) ? -1 : 1;
    return {std::int64_t(q), ts};
}

bool isPositive(MediaTime t) { return t.isValid() && t > MediaTime::zero(); }

// The first piece of `track` that starts at or after t. Pieces are kept in output order, so
// every edit finds its place by bisection: an edit built segment by segment stays linear.
std::size_t firstPieceStartingAtOrAfter(const CompositionTrack& track, MediaTime t) {
    auto it = std::lower_bound(track.pieces.begin(), track.pieces.end(), t,
                               [](const CompositionPiece& p, MediaTime time) { return p.output.start < time; });
    return std::size_t(it - track.pieces.begin());
}

// Splits the piece of `track` that holds t strictly inside, so that a piece starts at t.
void splitAt(CompositionTrack& track, MediaTime t) {
    const std::size_t after = firstPieceStartingAtOrAfter(track, t);
    // With no piece starting before t there is nothing to cut; otherwise only the piece just
    // before that index can hold t.
    if (after == 0) return;
    const std::size_t i = after - 1;
    CompositionPiece& p = track.pieces[i];
    // A time in a gap or exactly on a piece's edge needs no cut, so splitting twice at one time
    // never makes an empty piece.
    if (!(p.output.start < t && t < p.output.end())) return;
    const MediaTime cut = p.sourceTime(t);
    // The right half is built while p still has its full ranges. A piece with source 0–4 s and
    // output 0–2 s, cut at 0.5 s, becomes source 0–1 s over 0–0.5 s and source 1–4 s over 0.5–2 s.
    CompositionPiece right{{cut, p.source.end() - cut}, {t, p.output.end() - t}};
    p.source.duration = cut - p.source.start;
    p.output.duration = t - p.output.start;
    // This comes last because the insertion can reallocate the vector and leave p dangling.
    track.pieces.insert(track.pieces.begin() + std::ptrdiff_t(i) + 1, right);
}

}  // namespace

// Source 4 s shown in 2 s gives 2; a piece without output time reports normal speed instead of
// dividing by zero.
double CompositionPiece::speed() const {
    const double out = output.duration.seconds();
    return out > 0 ? source.duration.seconds() / out : 1.0;
}

// Linear from the piece's start, so a t before or after the output range extrapolates at the same
// speed.
MediaTime CompositionPiece::sourceTime(MediaTime t) const {
    if (!(output.duration > MediaTime::zero())) return source.start;
    return source.start + scaled(t - output.start, source.duration, output.duration);
}

// The inverse of sourceTime up to rounding; a piece without source time puts everything at its
// output start.
MediaTime CompositionPiece::outputTime(MediaTime s) const {
    if (!(source.duration > MediaTime::zero())) return output.start;
    return output.start + scaled(s - source.start, output.duration, source.duration);
}

MediaTime CompositionTrack::end() const {
    return pieces.empty() ? MediaTime::zero(Composition::timescale) : pieces.back().output.end();
}

// Returns null in a gap, before the first piece and from the last end on. The pointer goes into
// the pieces vector and lasts only until the track is edited.
const CompositionPiece* CompositionTrack::piece(MediaTime t) const {
    // The last piece starting at or before t.
    auto it = std::upper_bound(pieces.begin(), pieces.end(), t,
                               [](MediaTime time, const CompositionPiece& p) { return time < p.output.start; });
    if (it == pieces.begin()) return nullptr;
    --it;
    return t < it->output.end() ? &*it : nullptr;
}

// For a t in a gap this is the next piece, which makes it the starting index for a walk over the
// pieces from t on. The search needs ascending ends, which sorted, non-overlapping pieces give.
std::size_t CompositionTrack::firstPieceEndingAfter(MediaTime t) const {
    auto it = std::upper_bound(pieces.begin(), pieces.end(), t,
                               [](MediaTime time, const CompositionPiece& p) { return time < p.output.end(); });
    return std::size_t(it - pieces.begin());
}

std::optional<int> Composition::addTrack(MediaKind kind, int preferredId) {
    int id = preferredId;
    if (id <= invalidTrackId) {
        id = 1;
        // Starting from 1 keeps the ID above invalidTrackId even without tracks; with tracks 1 and
        // 5 the new one gets 6, and the gap between them is not filled.
        for (const auto& t : m_tracks) id = std::max(id, t.trackId + 1);
    } else if (track(id)) {
        return std::nullopt;
    }
    CompositionTrack t;
    t.trackId = id;
    t.kind = kind;
    m_tracks.push_back(std::move(t));
    return id;
}

bool Composition::removeTrack(int trackId) {
    auto it = std::find_if(m_tracks.begin(), m_tracks.end(), [&](const CompositionTrack& t) { return t.trackId == trackId; });
    if (it == m_tracks.end()) return false;
    m_tracks.erase(it);
    return true;
}

// The pointer goes into m_tracks, so adding or removing a track can invalidate it.
const CompositionTrack* Composition::track(int trackId) const {
    for (const auto& t : m_tracks)
        if (t.trackId == trackId) return &t;
    return nullptr;
}

CompositionTrack* Composition::mutableTrack(int trackId) {
    for (auto& t : m_tracks)
        if (t.trackId == trackId) return &t;
    return nullptr;
}

std::vector<const CompositionTrack*> Composition::tracks(MediaKind kind) const {
    std::vector<const CompositionTrack*> out;
    for (const auto& t : m_tracks)
        if (t.kind == kind) out.push_back(&t);
    return out;
}

// Every check comes before the first change, so a refused insertion leaves the track as it was.
// The first success ties the track to its source, and later insertions must name an equal one.
Status<MediaError> Composition::insert(int trackId, const SourceTrack& source, MediaTimeRange sourceRange, MediaTime at) {
    CompositionTrack* track = mutableTrack(trackId);
    auto refuse = [&](const char* why) {
        return MediaError{MediaError::Code::invalidSettings, source.path, QString::fromLatin1(why)};
    };
    if (!track) return refuse("no such composition track");
    if (source.isNull()) return refuse("no source");
    if (!sourceRange.isValid() || !isPositive(sourceRange.duration)) return refuse("empty source range");
    if (!at.isValid() || at < MediaTime::zero()) return refuse("insertion time before zero");
    if (!track->source.isNull() && !(track->source == source)) return refuse("a second source on one track");
    track->source = source;

    // Splitting first means that each piece from index on starts at or after the insertion time
    // and can move whole. Inserting 2 s at 1 s into a piece over 0–4 s leaves 0–1 s, the new piece
    // at 1–3 s and the rest at 3–6 s.
    splitAt(*track, at);
    const std::size_t index = firstPieceStartingAtOrAfter(*track, at);
    for (std::size_t i = index; i < track->pieces.size(); ++i)
        track->pieces[i].output.start = track->pieces[i].output.start + sourceRange.duration;
    track->pieces.insert(track->pieces.begin() + std::ptrdiff_t(index),
                         CompositionPiece{sourceRange, {at, sourceRange.duration}});
    return {};
}

void Composition::scale(MediaTimeRange range, MediaTime duration) {
    if (!range.isValid() || !isPositive(range.duration) || !isPositive(duration)) return;
    const MediaTime start = range.start;
    const MediaTime end = range.end();
    const MediaTime shift = duration - range.duration;
    for (auto& track : m_tracks) {
        // After both cuts each piece lies wholly before, inside or after the range, so the loop
        // only has to look at its start.
        splitAt(track, start);
        splitAt(track, end);
        for (std::size_t i = firstPieceStartingAtOrAfter(track, start); i < track.pieces.size(); ++i) {
            CompositionPiece& p = track.pieces[i];
            if (p.output.start >= end) {
                p.output.start = p.output.start + shift;
            } else if (p.output.start >= start) {
                // Both edges are scaled from the range's start and the duration is their
                // difference, so pieces that touched still share one rounded edge. Squeezing 2–6 s
                // into 2 s takes a piece at 3–5 s to 2.5–3.5 s. The source range stays, which is
                // what changes the speed.
                const MediaTime s = start + scaled(p.output.start - start, duration, range.duration);
                const MediaTime e = start + scaled(p.output.end() - start, duration, range.duration);
                p.output = {s, e - s};
            }
        }
    }
}

MediaTime Composition::duration() const {
    MediaTime d = MediaTime::zero(timescale);
    for (const auto& t : m_tracks) d = std::max(d, t.end());
    return d;
}

void AudioMixInput::setVolume(float volume, MediaTime at) {
    setVolumeRamp(volume, volume, {at, MediaTime::zero(Composition::timescale)});
}

// A ramp with the same start as an existing one goes after it, so the one set last takes effect.
// An invalid range is ignored.
void AudioMixInput::setVolumeRamp(float from, float to, MediaTimeRange range) {
    if (!range.isValid()) return;
    auto it = std::upper_bound(ramps.begin(), ramps.end(), range.start,
                               [](MediaTime t, const VolumeRamp& r) { return t < r.range.start; });
    ramps.insert(it, VolumeRamp{from, to, range});
}

// The last ramp that starts at or before t decides, even if an earlier one has not finished by
// then. A ramp from 1 to 0 over 2–4 s gives 0.5 at 3 s.
float AudioMixInput::volume(MediaTime t) const {
    const VolumeRamp* current = nullptr;
    for (const auto& r : ramps) {
        if (r.range.start > t) break;
        current = &r;
    }
    if (!current) return 1.0f;
    const MediaTime end = current->range.end();
    if (t >= end || !(current->range.duration > MediaTime::zero())) return current->to;
    const double f = (t - current->range.start).seconds() / current->range.duration.seconds();
    return float(current->from + (current->to - current->from) * f);
}

const AudioMixInput* AudioMix::input(int trackId) const {
    for (const auto& i : inputs)
        if (i.trackId == trackId) return &i;
    return nullptr;
}

}  // namespace tessary
