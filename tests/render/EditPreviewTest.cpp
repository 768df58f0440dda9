/*
 * Checks which edits call for a preview picture of their own, when a preview can be built, and
 * what its frames show. Edits travel through storage: a test saves a document against the movie,
 * and the preview is then made from the movie's path alone, so each save has to come before the
 * make that should see it. The shared starting document only cuts, which by itself never calls for
 * a preview.
 */
#include "render/EditPreview.h"

#include "MediaFixtures.h"
#include "document/EditStore.h"

#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::fixtures;

namespace {

// A 2-second recording of numbered frames at 10 frames a second.
struct Recording {
    // Must stay above movie, whose initialiser uses it. The directory and the clip are deleted
    // with the Recording, so it has to outlive the previews.
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Clip.mp4"));

    Recording() {
        FixtureOptions o;
        o.width = 160;
        o.height = 120;
        o.fps = 10;
        o.seconds = 2;
        o.keyFrameInterval = 10;
        writeFixture(movie, o);
    }
    // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
    void save(const EditDocument& document) { ASSERT_TRUE(EditStore::save(document, movie).ok()); }
};

// The first half second cut away, the rest kept.
EditDocument cutDocument(double end = 2) {
    EditDocument d(end);
    d.segments = {Segment{Uuid::create(), 0, 0.5, 1, true}, Segment{Uuid::create(), 0.5, end, 1, false}};
    return d;
}

}  // namespace

TEST(EditPreview, OnlyPictureSettingsChangeThePicture) {
    struct Case {
        const char* what;
        void (*change)(EditDocument&);
        bool changes;
    };
    // For zooms and fullscreens a list that is present counts even when empty, while captions need
    // both words and their last flag true.
    const Case cases[] = {
        {"nothing", [](EditDocument&) {}, false},
        {"volume and transitions",
         [](EditDocument& d) {
             d.volume = 0.5;
             d.transitions = std::vector<CutTransition>{{}};
         },
         false},
        {"empty zoom list", [](EditDocument& d) { d.zooms = std::vector<ZoomRegion>{}; }, true},
        {"empty fullscreen list", [](EditDocument& d) { d.fullscreens = std::vector<LayoutRegion>{}; }, true},
        {"captions switched off",
         [](EditDocument& d) {
             d.captions = Captions{{CaptionWord{Uuid::create(), "a", 0, 1}}, "en", {}, false};
         },
         false},
        {"captions without words", [](EditDocument& d) { d.captions = Captions{}; }, false},
        {"captions with words",
         [](EditDocument& d) {
             d.captions = Captions{{CaptionWord{Uuid::create(), "a", 0, 1}}, "en", {}, true};
         },
         true},
        {"look", [](EditDocument& d) { d.look = CameraLook{}; }, true},
        {"cursor", [](EditDocument& d) { d.cursor = CursorSettings{}; }, true},
    };
    for (const Case& c : cases) {
        // A fresh document for each case keeps one change from leaking into the next.
        EditDocument d = cutDocument();
        c.change(d);
        EXPECT_EQ(changesPicture(d), c.changes) << c.what;
    }
}

TEST(EditPreview, BuiltOnlyForAPictureEditOfThisRecording) {
    Recording recording;
    EXPECT_FALSE(EditPreview::make(recording.movie)) << "no edit";

    recording.save(cutDocument());
    EXPECT_FALSE(EditPreview::make(recording.movie)) << "cuts only";

    struct Case {
        double end;
        bool built;
    };
    // Against the 2-second movie, an edit ending 0.2 short is accepted and one 0.3 short is
    // refused.
    for (const Case c : {Case{2, true}, Case{1.8, true}, Case{1.7, false}}) {
        EditDocument d = cutDocument(c.end);
        // Enough to count as a picture edit, so the end alone decides the result.
        d.zooms = std::vector<ZoomRegion>{};
        recording.save(d);
        EXPECT_EQ(EditPreview::make(recording.movie).has_value(), c.built) << c.end;
    }
}

TEST(EditPreview, FramesShowTheEditedRecording) {
    Recording recording;
    EditDocument d = cutDocument();
    d.zooms = std::vector<ZoomRegion>{};
    recording.save(d);
    auto preview = EditPreview::make(recording.movie);
    ASSERT_TRUE(preview);
    EditPreview::Pictures pictures(std::move(*preview));
    EXPECT_NEAR(pictures.duration(), 1.5, 0.01);
    // Output 0 shows source 0.5 (frame 5); output 1.0 shows frame 15.
    Frame plain;
    for (const auto& [t, number] : {std::pair{0.0, 5}, std::pair{1.0, 15}}) {
        // After the loop this holds output 1.0, which the zoomed frame is compared with, so that
        // time must stay last.
        plain = pictures.frame(t);
        ASSERT_FALSE(plain.isNull()) << t;
        EXPECT_EQ(readFrameNumber(plain), number) << t;
    }

    // A zoom in the stored edit shows in the preview's frames.
    d.zooms = std::vector<ZoomRegion>{ZoomRegion{Uuid::create(), 0.5, 2, 2, {0.5, 0.5}, false}};
    recording.save(d);
    auto zoomed = EditPreview::make(recording.movie);
    ASSERT_TRUE(zoomed);
    EditPreview::Pictures zoomedPictures(std::move(*zoomed));
    // Output 1.0 is source 1.5, inside the zoom.
    const Frame zoomedFrame = zoomedPictures.frame(1.0);
    // The row comparison below relies on equal sizes.
    ASSERT_EQ(zoomedFrame.size(), plain.size());
    int changedRows = 0;
    for (int y = 0; y < plain.height(); ++y)
        changedRows += std::memcmp(zoomedFrame.row(y), plain.row(y), std::size_t(plain.width()) * 4) != 0;
    EXPECT_GT(changedRows, plain.height() / 2);
}
