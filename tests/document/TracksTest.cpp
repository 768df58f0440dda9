/*
 * Exercises the two time-sampled tracks kept beside a movie: privacy spots (text and faces found
 * in frames) and the path of a face. Lookups run on tracks built in memory, while the store tests
 * write through a TempRecording and read the same sidecar file back. The sidecar folder has to
 * exist before a save. Damaged sidecar text has to come back as a cannotDecode error rather than
 * as a partly filled track.
 */
#include "document/FaceTrack.h"
#include "document/PrivacyTrack.h"

#include "TempRecording.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessary;

namespace {
using Kind = PrivacyTrack::Kind;

// Frames at 0, 0.5, 1, 1.5 and 2 s hold one text spot, and those at 0, 1 and 2 s also a face; the
// frame at 2.5 s is empty. The text moves right by 0.1 per frame, which keeps every text spot
// distinct.
PrivacyTrack privacyTrack() {
    PrivacyTrack track;
    track.step = 0.5;
    for (int i = 0; i <= 4; ++i) {
        PrivacyTrack::Frame frame{i * 0.5, {}};
        frame.spots.push_back({Rect{0.1 * i, 0.2, 0.3, 0.05}, Kind::text});
        if (i % 2 == 0) frame.spots.push_back({Rect{0.5, 0.5, 0.1, 0.1}, Kind::face});
        track.frames.push_back(frame);
    }
    track.frames.push_back({2.5, {}});
    return track;
}

// Turns spots back into the times of the frames that hold an equal spot. This suits text spots
// only: the three faces share one rect, so a single face would yield 0, 1 and 2.
std::vector<double> timesOf(const PrivacyTrack& track, const std::vector<PrivacyTrack::Spot>& spots) {
    std::vector<double> times;
    for (const auto& spot : spots)
        for (const auto& frame : track.frames)
            for (const auto& s : frame.spots)
                if (s == spot) times.push_back(frame.time);
    return times;
}
}  // namespace

TEST(PrivacyTrack, SpotsWithinTheReachOfATime) {
    const PrivacyTrack track = privacyTrack();
    // The text at 1.0 is 0.2 away and that at 1.5 is 0.3 away; 0.5 and 2.0 lie 0.7 and 0.8 away,
    // out of reach.
    EXPECT_EQ(timesOf(track, track.spots(1.2, true, false)), (std::vector<double>{1.0, 1.5}));
    // The frame at 1.0 sits right on the edge of the 0.55 reach and still counts.
    EXPECT_EQ(timesOf(track, track.spots(1.55, true, false)), (std::vector<double>{1.0, 1.5, 2.0}));
    EXPECT_EQ(track.spots(1.0, false, true).size(), 1u);  // only the face at 1.0 lies within 0.55
    EXPECT_EQ(track.spots(1.0, true, true).size(), 4u);   // text at 0.5, 1.0, 1.5 and the face
    EXPECT_TRUE(track.spots(1.0, false, false).empty());
    EXPECT_TRUE(track.spots(10, true, true).empty());

    std::vector<PrivacyTrack::Spot> reused{{Rect{}, Kind::face}};
    track.spots(0, true, false, reused);
    EXPECT_EQ(timesOf(track, reused), (std::vector<double>{0.0, 0.5}));
}

TEST(PrivacyStore, RoundTripsBesideTheMovieAndReportsDamage) {
    TempRecording rec;
    const PrivacyTrack track = privacyTrack();
    auto noFolder = PrivacyStore::save(track, rec.movie);  // the ".edits" folder is not made here
    ASSERT_FALSE(noFolder);
    EXPECT_EQ(noFolder.error().code, DocumentError::Code::cannotWrite);

    ASSERT_TRUE(files::ensureFolder(files::sidecarFolder(rec.movie)));
    ASSERT_TRUE(PrivacyStore::save(track, rec.movie));
    EXPECT_TRUE(rec.readSidecar(".privacy.json").startsWith(R"({"frames":[{"time":0.0,"spots":[{"rect":[[0.0,0.2],)"));
    EXPECT_EQ(*PrivacyStore::load(rec.movie), track);

    // In turn: an unknown kind, a missing step, JSON that breaks off, and a frame without its
    // spots list.
    for (const char* text : {R"({"frames":[{"time":0,"spots":[{"rect":[[0,0],[1,1]],"kind":"logo"}]}],"step":0.5})",
                             R"({"frames":[]})", "{\"frames\":[", R"({"frames":[{"time":0}],"step":0.5})"}) {
        rec.writeSidecar(".privacy.json", text);
        auto r = PrivacyStore::load(rec.movie);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().code, DocumentError::Code::cannotDecode) << text;
    }
}

TEST(FaceTrack, PointClampsAndInterpolates) {
    // Two samples share the time 0.5, and a lookup there gives the later one. Between samples the
    // point is linear: 0.375 is halfway from (0.4, 0.6) to (0.6, 0.2), so (0.5, 0.4). NaN falls
    // back to the first point.
    const FaceTrack track{{0, 0.25, 0.5, 0.5}, {{0.2, 0.4}, {0.4, 0.6}, {0.6, 0.2}, {0.8, 0.8}}};
    struct Case {
        double t;
        Point p;
    } cases[] = {
        {-1, {0.2, 0.4}},    {0, {0.2, 0.4}},   {0.125, {0.3, 0.5}}, {0.25, {0.4, 0.6}},
        {0.375, {0.5, 0.4}}, {0.5, {0.8, 0.8}}, {99, {0.8, 0.8}},    {std::nan(""), {0.2, 0.4}},
    };
    for (const auto& c : cases) {
        auto p = track.point(c.t);
        ASSERT_TRUE(p) << c.t;
        EXPECT_NEAR(p->x, c.p.x, 1e-12) << c.t;
        EXPECT_NEAR(p->y, c.p.y, 1e-12) << c.t;
    }
    // Equal times divide by the 0.001 s floor instead of zero.
    const FaceTrack same{{1, 1}, {{0, 0}, {1, 1}}};
    EXPECT_TRUE(std::isfinite(same.point(1)->x));
    EXPECT_FALSE(FaceTrack{}.point(1));
    // Fewer points than times: only samples with both are used.
    const FaceTrack shortPoints{{0, 1, 2}, {{0.1, 0.1}, {0.3, 0.3}}};
    EXPECT_EQ(*shortPoints.point(5), (Point{0.3, 0.3}));
    EXPECT_FALSE((FaceTrack{{0, 1}, {}}).point(0.5));
}

TEST(FaceTrackStore, RoundTripsBesideTheMovieAndReportsDamage) {
    TempRecording rec;
    ASSERT_TRUE(files::ensureFolder(files::sidecarFolder(rec.movie)));
    const FaceTrack track{{0, 0.25}, {{0.5, 0.45}, {0.52, 0.44}}};
    ASSERT_TRUE(FaceTrackStore::save(track, rec.movie));
    EXPECT_EQ(rec.readSidecar(".face.json"), R"({"times":[0.0,0.25],"points":[[0.5,0.45],[0.52,0.44]]})");
    EXPECT_EQ(*FaceTrackStore::load(rec.movie), track);

    // In turn: no points list, a point with one coordinate, and text that is not JSON.
    for (const char* text : {R"({"times":[0]})", R"({"times":[0],"points":[[0.5]]})", "nonsense"}) {
        rec.writeSidecar(".face.json", text);
        auto r = FaceTrackStore::load(rec.movie);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().code, DocumentError::Code::cannotDecode) << text;
    }
}
