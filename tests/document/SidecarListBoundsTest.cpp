// The tracks beside a recording are bounded list by list by what a recording of its length
// holds: a file larger than such lists take is refused before it is read, a list longer than its
// bound after, and a real track of a long recording loads.
#include "document/CursorTrack.h"
#include "document/FaceTrack.h"
#include "document/PrivacyTrack.h"
#include "document/SidecarFile.h"

#include "TempRecording.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tessary;

namespace {

// A list of `count` copies of `item`, comma-separated.
std::string listOf(const std::string& item, int count) {
    std::string out;
    out.reserve(std::size_t(count) * (item.size() + 1));
    for (int i = 0; i < count; ++i) out += (i ? "," : "") + item;
    return out;
}

struct TrackStore {
    const char* name;
    std::string_view suffix;
    std::function<Result<bool, DocumentError>(const QString& movie, std::optional<double> span)> load;
};

template <class Load>
std::function<Result<bool, DocumentError>(const QString&, std::optional<double>)> loading(Load load) {
    return [load](const QString& movie, std::optional<double> span) -> Result<bool, DocumentError> {
        auto r = load(movie, span);
        if (!r) return r.error();
        return true;
    };
}

// A file far larger than a ten-second recording's lists take, and one within that size whose
// list is still too long, for each track.
TEST(SidecarListBounds, ListsBeyondTheRecordingAreRefusedWithAReason) {
    struct Case {
        TrackStore store;
        std::string tooLarge;  // refused by its size, before it is read
        std::string tooLong;   // small, but one list holds more entries than ten seconds do
        std::string list;      // the list the refusal names
    };
    const int many = 100'000;
    const std::string time = "12345.678901234567";
    const std::vector<Case> cases{
        {{"cursor", CursorTrackStore::suffix, loading(&CursorTrackStore::load)},
         R"({"showsCursor":true,"t":[)" + listOf(time, many) + R"(],"x":[],"y":[],"s":[],"k":[],"v":[],"clicks":[]})",
         R"({"showsCursor":true,"t":[],"x":[],"y":[],"s":[],"k":[],"v":[],"clicks":[)" + listOf("1", 9000) + "]}",
         "the clicks"},
        {{"face", FaceTrackStore::suffix, loading(&FaceTrackStore::load)},
         R"({"times":[)" + listOf(time, many) + R"(],"points":[]})",
         R"({"times":[)" + listOf("0", 5000) + R"(],"points":[]})",
         "the face's path"},
        {{"privacy", PrivacyStore::suffix, loading(&PrivacyStore::load)},
         R"({"frames":[)" + listOf(R"({"time":0,"spots":[]})", 3 * many) + R"(],"step":0.5})",
         R"({"frames":[)" + listOf(R"({"time":0,"spots":[]})", 3000) + R"(],"step":0.5})",
         "the stills"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store.name);
        TempRecording rec;
        rec.writeSidecar(c.store.suffix, QByteArray::fromStdString(c.tooLarge));
        auto large = c.store.load(rec.movie, 10.0);
        ASSERT_FALSE(large);
        EXPECT_EQ(large.error().code, DocumentError::Code::cannotDecode);
        EXPECT_TRUE(large.error().detail.contains("more than")) << large.error().detail.toStdString();

        rec.writeSidecar(c.store.suffix, QByteArray::fromStdString(c.tooLong));
        ASSERT_LT(QFileInfo(rec.sidecar(c.store.suffix)).size(), 100'000);
        auto overLong = c.store.load(rec.movie, 10.0);
        ASSERT_FALSE(overLong);
        EXPECT_EQ(overLong.error().code, DocumentError::Code::cannotDecode);
        EXPECT_TRUE(overLong.error().detail.startsWith(QString::fromStdString(c.list)))
            << overLong.error().detail.toStdString();
        // The same lists beside a recording long enough for them load.
        EXPECT_TRUE(c.store.load(rec.movie, 3600.0)) << c.store.name;
    }
}

// The tracks of a recording that ran through a day, as the recorder and the scans write them:
// ten minutes of its end (the times of their widest form) stand for the rest, whose files grow
// in step with the bounds.
TEST(SidecarListBounds, TheTracksOfADayLongRecordingLoad) {
    const double start = 86'400 - 600, seconds = 600;
    TempRecording rec;
    ASSERT_TRUE(files::ensureFolder(files::sidecarFolder(rec.movie)));

    CursorTrack cursor;
    for (int i = 0; i < int(seconds * 60); ++i) {
        const double t = start + i / 60.0;
        cursor.append(CursorSample{Point{0.123456789 + i * 1e-7, 0.987654321 - i * 1e-7}, 0.0123456789, CursorKind::hand,
                                   i % 7 != 0},
                      t);
        if (i % 6 == 0) cursor.clicks.push_back(t);  // ten clicks a second
    }
    ASSERT_TRUE(CursorTrackStore::save(cursor, rec.movie));

    FaceTrack face;
    for (int i = 0; i < int(seconds * 4); ++i) {
        face.times.push_back(start + i * 0.25);
        face.points.push_back(Point{0.4123456789012345 + i * 1e-9, 0.4598765432109876});
    }
    ASSERT_TRUE(FaceTrackStore::save(face, rec.movie));

    PrivacyTrack privacy;
    for (int i = 0; i < int(seconds * 2); ++i) {
        PrivacyTrack::Frame frame{start + i * 0.5, {}};
        // A screen full of addresses and numbers: forty spots on every still.
        for (int k = 0; k < 40; ++k)
            frame.spots.push_back({Rect(0.0123456789012345 * k, 0.0165432109876543, 0.1234567890123456, 0.0213456789012345),
                                   k % 5 ? PrivacyTrack::Kind::text : PrivacyTrack::Kind::face});
        privacy.frames.push_back(std::move(frame));
    }
    ASSERT_TRUE(PrivacyStore::save(privacy, rec.movie));

    auto cursorRead = CursorTrackStore::load(rec.movie, seconds);
    ASSERT_TRUE(cursorRead) << cursorRead.error().detail.toStdString();
    EXPECT_EQ(cursorRead->t.size(), cursor.t.size());
    auto faceRead = FaceTrackStore::load(rec.movie, seconds);
    ASSERT_TRUE(faceRead) << faceRead.error().detail.toStdString();
    EXPECT_EQ(*faceRead, face);
    auto privacyRead = PrivacyStore::load(rec.movie, seconds);
    ASSERT_TRUE(privacyRead) << privacyRead.error().detail.toStdString();
    EXPECT_EQ(privacyRead->frames.size(), privacy.frames.size());
}

}  // namespace
