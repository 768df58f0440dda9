/*
 * Exercises the mapping between a composition's output timeline and the source media. Pieces are
 * inserted on tracks, stretches of the timeline are scaled to change speed, and the result is
 * queried by output time, where a null piece means a gap or a time outside. Further tests cover
 * track numbering, refused inserts and volume over time.
 */
#include "document/Composition.h"

#include <gtest/gtest.h>

using namespace tessary;

namespace {
// One shared timescale lets the tests compare times for equality.
MediaTime t(double seconds) { return MediaTime::fromSeconds(seconds, Composition::timescale); }
// The range stores a start and a duration, not an end: range(6, 10) is 6 with a length of 4.
MediaTimeRange range(double start, double end) { return {t(start), t(end) - t(start)}; }
const SourceTrack movie{QStringLiteral("/rec/Clip.mp4"), 1};
const SourceTrack sound{QStringLiteral("/rec/Clip.mp4"), 2};

// Appends [start, end) of the source at the composition's end on every listed track (clipped to
// what each source holds, as the edit build does) and scales the stretch to play at `speed`.
void appendSegment(Composition& c, std::vector<std::pair<int, MediaTimeRange>> tracks, double start, double end, double speed) {
    // Read once, before any insert: asking again after the first track had grown would place the
    // next track's media behind it.
    const MediaTime at = c.duration();
    const MediaTimeRange wanted = range(start, end);
    for (auto& [id, available] : tracks) {
        const MediaTime s = std::max(wanted.start, available.start);
        const MediaTime e = std::min(wanted.end(), available.end());
        if (!(s < e)) continue;
        const SourceTrack& src = c.track(id)->kind == MediaKind::video ? movie : sound;
        // The offset keeps a stretch whose beginning was clipped at its proper distance from the
        // segment's start.
        ASSERT_TRUE(c.insert(id, src, {s, e - s}, at + (s - wanted.start)).ok());
    }
    // Scaling comes last and spans the wanted duration, not the clipped one, so all tracks and
    // their gaps shrink together. For 6 to 10 at speed 2, the 4 seconds at output 4 become 2.
    if (speed != 1) c.scale({at, wanted.duration}, t((end - start) / speed));
}
}  // namespace

TEST(Composition, CutAndFastSegmentsMapEveryTrackAlike) {
    Composition c;
    const int video = *c.addTrack(MediaKind::video, 1);
    const int audio = *c.addTrack(MediaKind::sound);
    // The sound ends a second before the picture: its track keeps a gap, the timeline does not shift.
    const std::vector<std::pair<int, MediaTimeRange>> tracks{{video, range(0, 10)}, {audio, range(0, 9)}};
    appendSegment(c, tracks, 0, 4, 1);
    appendSegment(c, tracks, 6, 10, 2);

    EXPECT_EQ(c.duration(), t(6));
    // Output 5 lies 1 second into the fast segment, which is 2 seconds of source: 6 + 2 = 8. The
    // sound stops at source 9, so its output ends at 4 + 3 / 2 = 5.5 and 5.6 finds nothing. A
    // piece includes its start but not its end, hence 4 belongs to the later segment and 6 to
    // none.
    struct Case {
        const char* what;
        int track;
        double output;
        std::optional<double> source;
    } cases[] = {
        {"first segment", video, 3, 3},
        {"cut lands on the later segment", video, 4, 6},
        {"fast segment, picture", video, 5, 8},
        {"fast segment, sound", audio, 5, 8},
        {"sound past its end is a gap", audio, 5.6, std::nullopt},
        {"end is outside", video, 6, std::nullopt},
    };
    for (const auto& k : cases) {
        const CompositionPiece* p = c.track(k.track)->piece(t(k.output));
        ASSERT_EQ(p != nullptr, k.source.has_value()) << k.what;
        if (p) {
            EXPECT_EQ(p->sourceTime(t(k.output)), t(*k.source)) << k.what;
            EXPECT_EQ(p->outputTime(t(*k.source)), t(k.output)) << k.what;
        }
    }
    EXPECT_DOUBLE_EQ(c.track(video)->piece(t(5))->speed(), 2.0);
    EXPECT_EQ(c.track(audio)->end(), t(5.5));
}

TEST(Composition, InsertShiftsLaterPiecesAndLeavesGaps) {
    Composition c;
    const int v = *c.addTrack(MediaKind::video, 1);
    ASSERT_TRUE(c.insert(v, movie, range(0, 4), t(0)).ok());
    // Past the end: a gap of one second.
    ASSERT_TRUE(c.insert(v, movie, range(10, 12), t(5)).ok());
    EXPECT_EQ(c.track(v)->piece(t(4.5)), nullptr);
    // Into the middle of the first piece: it is split and the rest moves later.
    ASSERT_TRUE(c.insert(v, movie, range(20, 21), t(1)).ok());
    const auto& pieces = c.track(v)->pieces;
    // Now output 0-1 plays source 0-1, 1-2 plays 20-21, 2-5 plays 1-4, 5-6 is the gap and 6-8
    // plays 10-12.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[1].source.start, t(20));
    EXPECT_EQ(pieces[2].output.start, t(2));
    EXPECT_EQ(pieces[2].source.start, t(1));
    EXPECT_EQ(pieces[3].output.start, t(6));
    EXPECT_EQ(c.duration(), t(8));
    // Scaling a range that cuts through pieces splits them at its ends.
    c.scale(range(3, 7), t(2));
    // Four seconds became two, so 8 shrinks to 6. Output 3.25 was 3.5 before scaling, which is
    // source 1 + 1.5 = 2.5. Output 5.5 lies behind the scaled part and was 7.5, so it plays 11.5
    // at normal speed.
    EXPECT_EQ(c.duration(), t(6));
    EXPECT_EQ(c.track(v)->piece(t(3.25))->sourceTime(t(3.25)), t(2.5));
    EXPECT_EQ(c.track(v)->piece(t(4.25)), nullptr) << "the gap is scaled too";
    EXPECT_EQ(c.track(v)->piece(t(4.75))->sourceTime(t(4.75)), t(10.5));
    EXPECT_EQ(c.track(v)->piece(t(5.5))->sourceTime(t(5.5)), t(11.5));
}

TEST(Composition, TrackIdsAndRefusals) {
    Composition c;
    EXPECT_EQ(c.addTrack(MediaKind::video, 1), 1);
    EXPECT_EQ(c.addTrack(MediaKind::video, 101), 101);
    EXPECT_EQ(c.addTrack(MediaKind::video, 101), std::nullopt);
    // The invalid id asks for an automatic one: the result follows the highest in use, 101, and
    // does not fill the hole at 2.
    EXPECT_EQ(c.addTrack(MediaKind::sound, Composition::invalidTrackId), 102);
    EXPECT_EQ(c.tracks(MediaKind::sound).size(), 1u);

    struct Case {
        const char* what;
        int track;
        SourceTrack source;
        MediaTimeRange r;
        MediaTime at;
    } refused[] = {
        {"unknown track", 7, movie, range(0, 1), t(0)},
        {"empty range", 1, movie, range(1, 1), t(0)},
        {"negative time", 1, movie, range(0, 1), t(-1)},
        {"no source", 1, {}, range(0, 1), t(0)},
    };
    for (const auto& k : refused) EXPECT_FALSE(c.insert(k.track, k.source, k.r, k.at).ok()) << k.what;
    // The first successful insert ties the track to its source. Another track of the same file
    // then counts as a different source.
    ASSERT_TRUE(c.insert(1, movie, range(0, 1), t(0)).ok());
    EXPECT_FALSE(c.insert(1, sound, range(0, 1), t(1)).ok()) << "a second source on one track";
    EXPECT_TRUE(c.removeTrack(102));
    EXPECT_FALSE(c.removeTrack(102));
}

TEST(Composition, VolumeRamps) {
    AudioMixInput input;
    // The later ramp is added first, so lookups cannot depend on the order of calls.
    input.setVolumeRamp(1, 0, range(8.5, 10));
    input.setVolumeRamp(0, 1, range(2, 2.4));
    struct Case {
        double at;
        // Volume is 1 before the first ramp, linear within one and held at its end value
        // afterwards: 9.25 is halfway from 8.5 to 10, giving 0.5, and 12 stays at 0.
        float volume;
    } cases[] = {
        {0, 1}, {2, 0}, {2.2, 0.5f}, {3, 1}, {8.5, 1}, {9.25, 0.5f}, {10, 0}, {12, 0},
    };
    for (const auto& k : cases) EXPECT_NEAR(input.volume(t(k.at)), k.volume, 1e-4) << k.at;
    AudioMixInput click;
    click.setVolume(0.8f, t(0));
    EXPECT_FLOAT_EQ(click.volume(t(3)), 0.8f);
}
