/*
 * Saves a camera track as JSON beside a temporary movie and reads it back, then provokes the
 * errors for an absent, undecodable, unwritable and unencodable track.
 */
#include "document/CameraTrackStore.h"

#include "document/TempRecording.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

using namespace tessary;

namespace {

const std::vector<CameraRegion> track{{2.0, Rect(0, 0.5, 1, 0.5)}, {4.5, Rect(0, 0, 1, 0.4)}};

}  // namespace

TEST(CameraTrackStore, WritesTheSidecarBesideTheMovie) {
    TempRecording rec;
    // Saving an empty track succeeds without creating the folder, so a later load reports
    // cannotRead instead of returning an empty list.
    ASSERT_TRUE(CameraTrackStore::save({}, rec.movie));
    EXPECT_FALSE(QFileInfo::exists(rec.dir.filePath(".edits")));
    EXPECT_EQ(CameraTrackStore::load(rec.movie).error().code, DocumentError::Code::cannotRead);

    ASSERT_TRUE(CameraTrackStore::save(track, rec.movie));
    EXPECT_EQ(rec.sidecar(".camera.json"), rec.dir.filePath(".edits/Clip 1.mp4.camera.json"));
    // The text is compared exactly, so key order and number format count. A rect is two pairs:
    // Rect(0, 0.5, 1, 0.5) becomes [[0.0,0.5],[1.0,0.5]].
    EXPECT_EQ(rec.readSidecar(".camera.json").toStdString(),
              R"([{"time":2.0,"rect":[[0.0,0.5],[1.0,0.5]]},{"time":4.5,"rect":[[0.0,0.0],[1.0,0.4]]}])");
    auto loaded = CameraTrackStore::load(rec.movie);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, track);

    rec.writeSidecar(".camera.json", "not json");
    EXPECT_EQ(CameraTrackStore::load(rec.movie).error().code, DocumentError::Code::cannotDecode);
}

TEST(CameraTrackStore, FailedSaveIsReported) {
    TempRecording rec;
    rec.writeSidecar(".keep", "");
    // A folder where the sidecar file should go makes the write fail, even for root.
    ASSERT_TRUE(files::ensureFolder(rec.sidecar(".camera.json")));
    auto saved = CameraTrackStore::save(track, rec.movie);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, DocumentError::Code::cannotWrite);

    TempRecording other;
    std::vector<CameraRegion> nonFinite = track;
    // JSON has no infinity, so encoding must refuse it. The separate recording keeps the blocked
    // sidecar path above from causing the failure.
    nonFinite[0].time = std::numeric_limits<double>::infinity();
    auto refused = CameraTrackStore::save(nonFinite, other.movie);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, DocumentError::Code::cannotEncode);
}
