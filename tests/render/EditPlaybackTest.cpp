#include "render/EditPlayer.h"
#include "render/EditPreview.h"
#include "render/EditRenderer.h"
#include "render/RenderedEdit.h"

#include "MediaFixtures.h"
#include "support/EventWait.h"
#include "support/PixelCompare.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tessary;
using namespace tessary::fixtures;

namespace {

using test::waitUntil;

}  // namespace

// What the player shows is what the renderer draws (and what an export writes, which calls the
// same frame function): a short edit with a cut, a zoom and a caption, seeked while paused.
TEST(EditRendererOnPlayer, ShownFrameIsTheRenderersOutput) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("Clip.mp4"));
    FixtureOptions o;
    o.width = 320;
    o.height = 240;
    o.fps = 30;
    o.seconds = 2;
    o.keyFrameInterval = 30;
    writeFixture(movie, o);

    EditDocument document(2.0);
    document.segments = {Segment{Uuid::create(), 0, 0.5, 1, true}, Segment{Uuid::create(), 0.5, 2, 1, false}};
    auto box = std::make_shared<LookBox>();
    box->setZoomsValue({ZoomRegion{Uuid::create(), 0.5, 2, 1.8, {0.3, 0.6}, false}});
    Captions captions;
    captions.words = {CaptionWord{Uuid::create(), "Shown", 1.0, 1.6}};
    box->setCaptionsValue(captions);

    auto edit = render(document, movie, std::make_shared<GainBox>(), nullptr, {});
    ASSERT_TRUE(edit);
    const VideoComposition video = lookComposition(document, *edit->composition, box, std::nullopt, nullptr, std::nullopt,
                                                   edit->renderSize, edit->frameRate, std::make_shared<Relayout>(),
                                                   std::make_shared<DesktopEditCompositor>());

    EditPlayer player;
    ASSERT_TRUE(
        player.replaceComposition(edit->composition, edit->audioMix, edit->renderSize, edit->frameRate, video.renderer).ok());
    bool done = false, finished = false;
    player.seek(MediaTime::fromSeconds(0.8, Composition::timescale), SeekTolerance::exact, [&](bool f) {
        done = true;
        finished = f;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_TRUE(finished);
    const Frame shown = player.currentFrame();
    ASSERT_FALSE(shown.isNull());

    // The renderer's own output for the shown frame's time, from pictures decoded apart.
    EditPreview::Pictures pictures(EditPreview::Preview{edit->composition, video, document});
    const double at = player.currentFrameTime().seconds();
    const Frame rendered = pictures.frame(at);
    ASSERT_EQ(rendered.size(), shown.size());
    EXPECT_LE(test::largestDifference(shown, rendered), 3);

    // And the edit shows in it: the plain recorded frame of that time differs a lot.
    box->setZoomsValue({});
    box->setCaptionsValue(std::nullopt);
    const Frame plain = pictures.frame(at);
    EXPECT_GT(test::largestDifference(shown, plain), 100);
}
