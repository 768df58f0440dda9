// The editor's player of a desktop take whose privacy switch was carried over from the take
// before, as a person opens it, under Xvfb: until the privacy scan lands the player hides the
// whole screen, as the library's pictures and the export do; once it lands only what it found.
#include "studio/DesktopTakeFixture.h"
#include "support/EventWait.h"
#include "support/HeldPool.h"
#include "support/Screenshot.h"
#include "support/TimeScale.h"
#include "ui/QuickPage.h"

#include "editor/EditorModel.h"
#include "platform/settings/Settings.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/PlayerSurface.h"
#include "ui/studio/StudioPage.h"

#include <QDir>
#include <QQmlContext>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace tessary::test {
namespace {

constexpr auto kPlayerPage = R"(
import QtQuick
import Tessary.Ui.Editor
Item {
    EditorView { anchors.fill: parent; page: editorPage; stagePage: studioStage }
}
)";

struct TakeKind {
    const char* what;
    std::optional<Rect> content;  // where the area or window lies in the screen movie
};

// A rectangle of the recorded screen (unit) on a picture of the player, whose card shows the
// take's content alone.
QRect onPlayer(const DesktopTake& take, std::optional<Rect> content, const Rect& ofScreen, QSize picture) {
    const Rect c = content.value_or(Rect{0, 0, 1, 1});
    const Size contentSize{takeScreenSize.width * c.width(), takeScreenSize.height * c.height()};
    const Rect card = take.style.screenRect(takeCanvas, contentSize);
    const double kx = picture.width() / takeCanvas.width, ky = picture.height() / takeCanvas.height;
    const double x = (ofScreen.minX() - c.minX()) / c.width(), y = (ofScreen.minY() - c.minY()) / c.height();
    return QRectF((card.minX() + x * card.width()) * kx, (card.minY() + y * card.height()) * ky,
                  ofScreen.width() / c.width() * card.width() * kx, ofScreen.height() / c.height() * card.height() * ky)
        .toAlignedRect();
}

}  // namespace

TEST(DesktopPlayerView, ThePlayerHidesTheScreenUntilTheScanLands) {
    const TakeKind kinds[] = {
        {"display", std::nullopt},
        {"area", Rect{0, 0, 0.75, 0.75}},
        {"window", Rect{0.05, 0.05, 0.9, 0.9}},
    };
    for (const TakeKind& k : kinds) {
        SCOPED_TRACE(k.what);
        TempLibraryFolder f;
        DesktopTake take;
        take.write(f.path("Take.mp4"), true, recordedStyle(true), k.content);
        Settings settings(QDir(f.dir.path()).filePath(QStringLiteral("settings.json")));
        auto model = std::make_unique<EditorModel>(take.movie);
        model->setSettings(&settings);
        // The scan waits behind a held pool, as behind a long one.
        auto held = std::make_unique<HeldPool>(model->jobs().pool().threads);
        ASSERT_TRUE(waitUntil("the take loaded", [&] { return model->isLoaded(); }));
        ASSERT_TRUE(model->isDesktop());
        ASSERT_TRUE(model->isPrivacyScanning()) << "the carried-over switch starts a scan";

        EditorPage page;
        StudioPage stage;
        QuickPage quick;
        page.setEditor(model.get());
        quick.context()->setContextProperty(QStringLiteral("editorPage"), &page);
        quick.context()->setContextProperty(QStringLiteral("studioStage"), &stage);
        ASSERT_EQ(quick.show(kPlayerPage, {1200, 820}), "");
        auto* surface = quick.find<PlayerSurface>("playerSurface");
        ASSERT_TRUE(surface);
        // The first picture may have reached the surface while the window was being shown.
        ASSERT_TRUE(waitUntil("a picture in the player", [&] { return surface->framesUploaded() > 0; }))
            << "the player shows " << (model->playback().player().currentFrame() ? "a frame" : "no frame");

        // What the person sees in the player, against the movie at the same size, which shows
        // the screen in clear.
        const auto player = [&] {
            const qreal dpr = quick.view().devicePixelRatio();
            const QRectF area = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
            return quick.view()
                .grabWindow()
                .copy(QRectF(area.topLeft() * dpr, area.size() * dpr).toRect())
                .convertToFormat(QImage::Format_RGB32);
        };
        const auto readable = [&](const QImage& seen, const Rect& line) {
            const QImage raw = rawFrame(take.movie, seen.size());
            const double reference = sharpness(raw, take.onPicture(line, raw.size()));
            EXPECT_GT(reference, 3) << "the movie shows the line in clear";
            return sharpness(seen, onPlayer(take, k.content, line, seen.size())) / reference;
        };
        const QImage before = player();
        (void)saveScreenshot(quick.view(), QStringLiteral("DesktopPlayer-%1-before-scan").arg(QLatin1String(k.what)));
        EXPECT_LT(readable(before, cardNumberLine), 0.2) << "the card number reads before the scan";
        EXPECT_LT(readable(before, plainLine), 0.2) << "the screen is not hidden whole before the scan";

        // The scan lands: the player shows the plain line and still hides the card number.
        held.reset();
        ASSERT_TRUE(waitUntil(
            "the scan landed", [&] { return !model->isPrivacyScanning(); }, scaled(180000)));
        ASSERT_FALSE(model->privacyScanError());
        ASSERT_TRUE(model->lookBox()->privacyValue());
        EXPECT_TRUE(waitUntil([&] { return readable(player(), plainLine) > 0.5; }, scaled(10000)))
            << "the plain line stays hidden after the scan";
        (void)saveScreenshot(quick.view(), QStringLiteral("DesktopPlayer-%1-scanned").arg(QLatin1String(k.what)));
        EXPECT_LT(readable(player(), cardNumberLine), 0.2) << "the card number reads after the scan";

        page.setEditor(nullptr);
        model->close();
    }
}

}  // namespace tessary::test
