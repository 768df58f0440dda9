/*
 * Checks the recorded pointer track as parallel arrays, as JSON and as a sidecar file beside the
 * movie. Samples go in through append, clicks are set directly, and the store encodes the track on
 * save and decodes it on load. The failure tests tell apart the codes for a file that is absent,
 * damaged, unwritable or never encoded. Most tests start from the same two-sample track.
 */
#include "document/CursorTrack.h"

#include "TempRecording.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tessary;

namespace {
CursorTrack sampleTrack() {
    CursorTrack track;
    track.showsCursor = false;
    track.append({{0.3, 0.25}, 0.001, CursorKind::hand, true}, 0);
    // The position lies outside 0 to 1 and has to come back unclamped. The time 1/60 has no short
    // decimal, so it also shows whether double precision is kept.
    track.append({{1.2, -0.1}, 0.001, CursorKind::text, false}, 1.0 / 60);
    track.clicks = {0.5, 0.75};
    return track;
}
}  // namespace

TEST(CursorTrack, AppendKeepsTheArraysParallelAndNarrowsToFloat) {
    CursorTrack track = sampleTrack();
    EXPECT_EQ(track.t.size(), 2u);
    // The samples were given as doubles, so equality with 0.3f holds only if append narrowed them
    // to float.
    EXPECT_EQ(track.x, (std::vector<float>{0.3f, 1.2f}));
    EXPECT_EQ(track.k, (std::vector<std::uint8_t>{2, 1}));
    EXPECT_EQ(track.v, (std::vector<bool>{true, false}));
    EXPECT_TRUE(CursorTrack{}.showsCursor);
}

TEST(CursorTrack, JsonHasTheEightKeysInOrderWithShortFloats) {
    auto text = encodeJsonText(sampleTrack());
    ASSERT_TRUE(text);
    // Positions print as the shortest text that gives the same float, so 0.3f is 0.3 and not
    // 0.30000001192092896. Times stay doubles and keep their full digits.
    EXPECT_EQ(*text, R"({"showsCursor":false,"t":[0.0,0.016666666666666666],"x":[0.3,1.2],"y":[0.25,-0.1],)"
                     R"("s":[0.001,0.001],"k":[2,1],"v":[true,false],"clicks":[0.5,0.75]})");
    EXPECT_EQ(*decodeJson<CursorTrack>(std::string_view(*text)), sampleTrack());
}

TEST(CursorTrack, ReadRefusesMissingKeysAndValuesThatDoNotFit) {
    const Json good = *encodeJson(sampleTrack());
    for (const char* key : {"showsCursor", "t", "x", "y", "s", "k", "v", "clicks"}) {
        Json j = good;
        j.erase(key);
        auto r = decodeJson<CursorTrack>(j);
        ASSERT_FALSE(r) << key;
        EXPECT_EQ(r.error().kind, JsonError::Kind::missingKey);
    }
    struct Case {
        const char* key;
        Json value;
    } bad[] = {
        {"k", Json::array({2, 256})},
        {"k", Json::array({-1})},
        {"x", Json::array({1e300})},
        {"v", Json::array({1})},
        {"t", "0"},
        {"showsCursor", 1},
    };
    // 256 and -1 do not fit the unsigned byte of a kind, and 1e300 overflows a float. The number 1
    // is no boolean here, in an array or alone, and a string is no list of times.
    for (const auto& c : bad) {
        Json j = good;
        j[c.key] = c.value;
        EXPECT_FALSE(decodeJson<CursorTrack>(j)) << c.key << " " << c.value.dump();
    }
}

TEST(CursorTrackStore, RoundTripsBesideTheMovieKeepingOddValues) {
    TempRecording rec;
    CursorTrack track = sampleTrack();
    track.k.back() = 7;  // an unknown kind survives
    track.x.pop_back();  // unequal lengths are stored as they are
    ASSERT_TRUE(CursorTrackStore::save(track, rec.movie));
    EXPECT_TRUE(QFileInfo::exists(rec.dir.filePath(".edits/Clip 1.mp4.cursor.json")));
    auto back = CursorTrackStore::load(rec.movie);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, track);

    CursorTrack second;
    second.append({{0.5, 0.5}, 0.002, CursorKind::arrow, true}, 3);
    ASSERT_TRUE(CursorTrackStore::save(second, rec.movie));
    // Equality with the second track shows that a save replaces the file whole and leaves no
    // sample of the first.
    EXPECT_EQ(*CursorTrackStore::load(rec.movie), second);
}

TEST(CursorTrackStore, TrackWithoutSamplesWritesNothing) {
    TempRecording rec;
    CursorTrack track;
    // Clicks alone do not make a track worth storing: the save succeeds without a file, and a
    // later load fails as unreadable instead of giving an empty track.
    track.clicks = {1, 2};
    EXPECT_TRUE(CursorTrackStore::save(track, rec.movie));
    EXPECT_FALSE(QFileInfo::exists(rec.sidecar(".cursor.json")));
    auto missing = CursorTrackStore::load(rec.movie);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, DocumentError::Code::cannotRead);
}

TEST(CursorTrackStore, DamagedSidecarIsAClearFailure) {
    TempRecording rec;
    for (const char* text : {"{\"showsCursor\":true,\"t\":[0", "[]", "", "{\"showsCursor\":true}"}) {
        rec.writeSidecar(".cursor.json", text);
        auto r = CursorTrackStore::load(rec.movie);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().code, DocumentError::Code::cannotDecode) << text;
        EXPECT_FALSE(r.error().detail.isEmpty());
    }
}

TEST(CursorTrackStore, FailedSaveIsReported) {
    TempRecording rec;
    rec.writeSidecar(".keep", "");  // makes .edits
    // A folder where the sidecar file should go makes the write fail.
    ASSERT_TRUE(files::ensureFolder(rec.sidecar(".cursor.json")));
    auto saved = CursorTrackStore::save(sampleTrack(), rec.movie);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, DocumentError::Code::cannotWrite);

    CursorTrack nonFinite = sampleTrack();
    nonFinite.t[0] = std::numeric_limits<double>::infinity();
    // A fresh recording, so that the blocked path above cannot be the cause of the failure:
    // infinity has no JSON form and is refused while encoding.
    TempRecording other;
    auto refused = CursorTrackStore::save(nonFinite, other.movie);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, DocumentError::Code::cannotEncode);
}
