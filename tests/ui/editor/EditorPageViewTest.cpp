// The editor page as a person uses it: the real QML page on a real editor model of a recording
// the test writes itself (a vertical movie with a voice track and a camera band, so the edit can
// be cut, zoomed, stretched to fullscreen and given transitions), under Xvfb.
#include "MediaFixtures.h"
#include "support/EventWait.h"
#include "support/HeaderOnlyMovie.h"
#include "support/MessageWatch.h"
#include "support/Screenshot.h"
#include "support/TimeScale.h"
#include "support/ToneFile.h"
#include "ui/QuickPage.h"

#include "document/CameraTrackStore.h"
#include "document/EditStore.h"
#include "editor/EditorModel.h"
#include "effects/MusicLibrary.h"
#include "platform/files/Files.h"
#include "platform/settings/Settings.h"
#include "render/EditPlayer.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/PlayerSurface.h"
#include "ui/studio/StudioPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlContext>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tessary_Ui_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_StudioPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_ChromePlugin)

namespace tessary::test {
namespace {

// Whether `item` or an item inside it shows text starting with `start`.
bool findText(QQuickItem* item, const QString& start) {
    if (item->property("text").toString().startsWith(start)) return true;
    for (QQuickItem* child : item->childItems())
        if (findText(child, start)) return true;
    return false;
}

constexpr auto kEditorPage = R"(
import QtQuick
import Tessary.Ui.Editor
Item {
    EditorView { anchors.fill: parent; page: editorPage; stagePage: studioStage }
}
)";

// A 4-second vertical recording with a voice track whose layout puts the camera in a
// full-width band under the screen.
struct DualRecording {
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Dual.mp4"));
    DualRecording() {
        tessary::fixtures::FixtureOptions o;
        o.width = 180;
        o.height = 320;
        o.fps = 30;
        o.seconds = 4;
        o.keyFrameInterval = 15;
        o.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 64000}};
        tessary::fixtures::writeFixture(movie, o);
        EXPECT_TRUE(CameraTrackStore::save({CameraRegion{0, Rect{0, 0.6, 1, 0.4}}}, movie).ok());
    }
};

class EditorPageView : public ::testing::Test {
protected:
    // The recording's file cut off half way into its media, as a copy that stopped.
    virtual bool damaged() const { return false; }
    // The recording's file holds its header alone, as a take killed before its first media.
    virtual bool headerOnly() const { return false; }
    // What the stored edit holds before the recording is opened; none: there is no stored edit.
    virtual std::optional<QByteArray> storedEdit() const { return std::nullopt; }
    // The page is on screen, its player drawn empty, before the recording opens in it (as the
    // application shows the editor while a recording loads).
    virtual bool opensOnShownPage() const { return false; }
    // The recording's picture is 16:9, which the stage shows on a monitor with rounded corners.
    virtual bool landscape() const { return false; }

    void SetUp() override {
        if (landscape()) {
            ASSERT_TRUE(QFile::remove(recording.movie));
            tessary::fixtures::FixtureOptions o;
            o.width = 320;
            o.height = 180;
            tessary::fixtures::writeFixture(recording.movie, o);
        }
        if (headerOnly()) {
            ASSERT_TRUE(QFile::remove(recording.movie));
            ASSERT_TRUE(writeHeaderOnlyMovie(recording.movie));
        }
        if (damaged()) {
            // Half of its media gone: cut half way into the media data, behind the header.
            QFile file(recording.movie);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const qint64 media = file.readAll().indexOf("mdat") - 4;
            ASSERT_GT(media, 0);
            ASSERT_TRUE(file.resize(media + (file.size() - media) / 2));
        }
        if (const auto stored = storedEdit()) {
            ASSERT_TRUE(QDir().mkpath(files::sidecarFolder(recording.movie)));
            QFile file(files::sidecarPath(recording.movie, EditStore::suffix));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(*stored), stored->size());
            writtenEdit = *stored;
        }
        model = std::make_unique<EditorModel>(recording.movie);
        model->setSettings(&settings);
        ASSERT_TRUE(waitFor([&] { return model->isLoaded() && !model->isWorking(); }, 15000));
        if (!opensOnShownPage()) page.setEditor(model.get());
        quick.context()->setContextProperty(QStringLiteral("editorPage"), &page);
        quick.context()->setContextProperty(QStringLiteral("studioStage"), &stage);
        ASSERT_EQ(quick.show(kEditorPage, {1200, 820}), "");
        quick.view().requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&quick.view(), tessary::test::scaled(30000)));
        if (opensOnShownPage()) {
            QSignalSpy drawn(&quick.view(), &QQuickWindow::frameSwapped);
            quick.find("playerSurface")->update();
            ASSERT_TRUE(waitFor([&] { return drawn.count() > 0; })) << "the empty page was not drawn";
            page.setEditor(model.get());
        }
        // The page fades in when it comes on screen.
        ASSERT_TRUE(waitFor([&] { return quick.find("editorView")->opacity() == 1; }));
    }
    void TearDown() override {
        page.setEditor(nullptr);
        if (model) model->close();
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(&quick.view(), k, mods); }
    QPoint at(QQuickItem* item, double fx, double fy = 0.5) {
        return item->mapToScene(QPointF(item->width() * fx, item->height() * fy)).toPoint();
    }
    int undoSteps() { return page.undoStack()->index(); }

    // A visible menu item of a popup menu, found by its text.
    QQuickItem* menuItem(const QString& text, QQuickItem* from = nullptr) {
        if (!from) from = quick.view().contentItem();
        for (QQuickItem* child : from->childItems()) {
            if (child->isVisible() && child->inherits("QQuickMenuItem") && child->property("text").toString() == text)
                return child;
            if (QQuickItem* found = menuItem(text, child)) return found;
        }
        return nullptr;
    }

    DualRecording recording;
    QByteArray writtenEdit;  // the stored edit's bytes as written before opening
    Settings settings{recording.dir.filePath(QStringLiteral("settings.json"))};
    std::unique_ptr<EditorModel> model;
    EditorPage page;
    StudioPage stage;
    QuickPage quick;
};

TEST_F(EditorPageView, OpensTheRecordingAndPlaysIt) {
    auto* surface = quick.find<PlayerSurface>("playerSurface");
    ASSERT_TRUE(surface);
    ASSERT_TRUE(waitFor([&] { return surface->framesUploaded() > 0; }, 10000)) << "no frame reached the player surface";
    EXPECT_EQ(surface->frameSize().width() * 16, surface->frameSize().height() * 9);
    EXPECT_TRUE(quick.find("lengthText")->property("text").toString().startsWith(QStringLiteral("0:04.0")));
    EXPECT_TRUE(page.canFullscreen());
    EXPECT_FALSE(quick.find("damagedNotice")->isVisible());
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("EditorPage-rest")).isEmpty());

    // Space plays; the playhead and the readout move; Space again pauses.
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return model->isPlaying(); }));
    // New pictures reach the surface while it plays (how many a second depends on the machine:
    // a busy one skips frames to keep up with the sound).
    const qint64 uploaded = surface->framesUploaded();
    ASSERT_TRUE(waitFor([&] { return model->clock()->sourceTime() > 0.8; }, 6000));
    ASSERT_TRUE(waitFor([&] { return surface->framesUploaded() > uploaded + 1; }, 6000)) << "no new picture while playing";
    EXPECT_NE(quick.find("timeReadout")->property("text").toString(), QStringLiteral("0:00.00"));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return !model->isPlaying(); }));
}

// What the player shows of the recording: the saturated red, green and blue quarters of the
// fixture's lower half, each as a share of the player's pixels.
struct PlayerColours {
    double red = 0, green = 0, blue = 0;
};
PlayerColours playerColours(QQuickWindow& window, QQuickItem* surface) {
    const qreal dpr = window.devicePixelRatio();
    const QRectF area = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
    const QImage seen =
        window.grabWindow().copy(QRectF(area.topLeft() * dpr, area.size() * dpr).toRect()).convertToFormat(QImage::Format_RGB32);
    PlayerColours c;
    if (seen.isNull()) return c;
    for (int y = 0; y < seen.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(seen.constScanLine(y));
        for (int x = 0; x < seen.width(); ++x) {
            const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
            c.red += r > 180 && g < 80 && b < 80;
            c.green += g > 180 && r < 80 && b < 80;
            c.blue += b > 180 && r < 80 && g < 80;
        }
    }
    const double all = double(seen.width()) * seen.height();
    return {c.red / all, c.green / all, c.blue / all};
}

class LateEditorPageView : public EditorPageView {
protected:
    bool opensOnShownPage() const override { return true; }
};

// A recording opened on the page already on screen shows its pictures in the player and plays,
// on the scene graph asked for (QT_QUICK_BACKEND=software: where OpenGL does not work, each
// picture reaches the player's node already in the scene).
TEST_F(LateEditorPageView, ShowsThePicturesOfTheRecordingAndPlaysIt) {
    const bool software = qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software");
    ASSERT_EQ(quick.view().rendererInterface()->graphicsApi() == QSGRendererInterface::Software, software);
    auto* surface = quick.find<PlayerSurface>("playerSurface");
    ASSERT_TRUE(surface);
    ASSERT_TRUE(waitFor([&] { return surface->framesUploaded() > 0; }, 10000)) << "no frame reached the player surface";
    // Each quarter covers an eighth of the picture, less where the frame's corners round it.
    PlayerColours seen;
    EXPECT_TRUE(waitFor([&] {
        seen = playerColours(quick.view(), surface);
        return seen.red > 0.05 && seen.green > 0.05 && seen.blue > 0.05;
    })) << "red "
        << seen.red << ", green " << seen.green << ", blue " << seen.blue;
    EXPECT_FALSE(
        saveScreenshot(quick.view(), software ? QStringLiteral("EditorPage-software") : QStringLiteral("EditorPage-late"))
            .isEmpty());

    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return model->isPlaying(); }));
    const qint64 uploaded = surface->framesUploaded();
    ASSERT_TRUE(waitFor([&] { return surface->framesUploaded() > uploaded + 1; }, 6000)) << "no new picture while playing";
    seen = playerColours(quick.view(), surface);
    EXPECT_GT(seen.red, 0.05) << "the picture went while playing";
    EXPECT_FALSE(saveScreenshot(quick.view(), software ? QStringLiteral("EditorPage-software-playing")
                                                       : QStringLiteral("EditorPage-late-playing"))
                     .isEmpty());
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return !model->isPlaying(); }));
}

class LandscapeEditorPageView : public EditorPageView {
protected:
    bool landscape() const override { return true; }
};

// The player's picture has rounded corners on the scene graph the test runs on (also the
// software one, which runs no shaders): at the picture's outermost corner pixels what lies
// behind it shows, as just beside it, not the picture (red at the lower left, grey at the lower
// right), which shows a little further in.
TEST_F(LandscapeEditorPageView, ThePlayersCornersShowWhatLiesBehindNotThePicture) {
    auto* surface = quick.find<PlayerSurface>("playerSurface");
    auto* stage = quick.find("deviceStage");
    ASSERT_TRUE(surface && stage);
    ASSERT_EQ(stage->property("kind").toString(), "monitor");
    const double radius = stage->property("cornerRadius").toDouble();
    ASSERT_GE(radius, 4);
    ASSERT_TRUE(waitFor([&] { return surface->framesUploaded() > 0; }, 10000)) << "no frame reached the player surface";
    const qreal dpr = quick.view().devicePixelRatio();
    const QRectF shown = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
    QImage seen;
    const auto at = [&](double x, double y) { return seen.pixel(QPointF(x * dpr, y * dpr).toPoint()); };
    const auto near = [](QRgb a, QRgb b, int by) {
        return std::abs(qRed(a) - qRed(b)) <= by && std::abs(qGreen(a) - qGreen(b)) <= by &&
               std::abs(qBlue(a) - qBlue(b)) <= by;
    };
    // The picture shows inside the rounding at the lower corners.
    const double bottom = shown.bottom() - 1, right = shown.right() - 1;
    ASSERT_TRUE(waitFor([&] {
        seen = quick.view().grabWindow().convertToFormat(QImage::Format_RGB32);
        return near(at(shown.left() + radius, bottom - radius), qRgb(255, 0, 0), 60) &&
               near(at(right - radius, bottom - radius), qRgb(128, 128, 128), 40);
    })) << "the picture is not shown";
    const bool software = quick.view().rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    EXPECT_FALSE(saveScreenshot(quick.view(), software ? QStringLiteral("EditorPage-landscape-software")
                                                       : QStringLiteral("EditorPage-landscape"))
                     .isEmpty());
    struct Corner {
        const char* what;
        double x, y, outsideX;  // the corner pixel, and a pixel beside the picture at its height
        QRgb picture;
    };
    const Corner corners[] = {{"lower left", shown.left(), bottom, shown.left() - 2, qRgb(255, 0, 0)},
                              {"lower right", right, bottom, right + 2, qRgb(128, 128, 128)}};
    for (const Corner& c : corners) {
        SCOPED_TRACE(c.what);
        const QRgb corner = at(c.x, c.y);
        EXPECT_FALSE(near(corner, c.picture, 40)) << "the picture shows at the corner: " << std::hex << corner;
        EXPECT_TRUE(near(corner, at(c.outsideX, c.y), 24))
            << "the corner " << std::hex << corner << " is not what lies beside the picture " << at(c.outsideX, c.y);
    }
}

class DamagedEditorPageView : public EditorPageView {
protected:
    bool damaged() const override { return true; }
};

// A recording cut short says so over the player, and its timeline is as long as what decodes.
TEST_F(DamagedEditorPageView, SaysTheRecordingIsDamagedAndShowsOnlyWhatDecodes) {
    QQuickItem* notice = quick.find("damagedNotice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(findText(notice, QStringLiteral("This recording is damaged")));
    EXPECT_LT(model->sourceDuration(), 3.0);
    EXPECT_FALSE(quick.find("lengthText")->property("text").toString().startsWith(QStringLiteral("0:04")));
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("EditorPage-damaged")).isEmpty());
}

class HeaderOnlyEditorPageView : public EditorPageView {
protected:
    bool headerOnly() const override { return true; }
};

// A recording without media opens to a notice that says what is wrong with it, not to an empty
// player and timeline.
TEST_F(HeaderOnlyEditorPageView, SaysWhyTheRecordingCannotBePlayed) {
    QQuickItem* notice = quick.find("unplayableNotice");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(findText(notice, QStringLiteral("This recording can't be played.")));
    EXPECT_FALSE(quick.find("timeline")->isVisible());
    EXPECT_FALSE(quick.find("playerSurface")->isVisible());
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("EditorPage-unplayable")).isEmpty());
}

// A stored edit the reader refuses (here: a caption word at -1e308 seconds in an edit of twenty
// thousand segments, more than anyone cuts) opens as a new edit, and the page says so and where
// the old file went; the old file is there, byte for byte, and the next save does not touch it.
class UnreadableEditPageView : public EditorPageView {
protected:
    std::optional<QByteArray> storedEdit() const override {
        EditDocument d(4);
        d.segments.clear();
        for (int i = 0; i < 20000; ++i)
            d.segments.push_back(Segment{Uuid::create(), i * 0.0002, (i + 1) * 0.0002, 1, false});
        d.captions = Captions{};
        d.captions->words = {CaptionWord{Uuid::create(), "hello", -1e308, 1}};
        return QByteArray::fromStdString(encodeJson(d)->dump());
    }
};

TEST_F(UnreadableEditPageView, SaysTheEditCouldNotBeReadAndWhereTheOldFileWasKept) {
    const QString kept = QDir(files::sidecarFolder(recording.movie)).filePath(QStringLiteral("Dual.mp4 (unreadable).json"));
    QQuickItem* notice = quick.find("unreadableEditNotice");
    ASSERT_TRUE(notice);
    ASSERT_TRUE(waitFor([&] { return notice->isVisible(); }));
    EXPECT_TRUE(findText(notice, QStringLiteral("The saved edit of this recording could not be read, so it opens as a new edit. "
                                                "The old edit was kept as \u201CDual.mp4 (unreadable).json\u201D")));
    EXPECT_EQ(model->document().segments.size(), 1u);
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("EditorPage-unreadable-edit")).isEmpty());

    const auto keptBytes = [&] {
        QFile file(kept);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(keptBytes(), writtenEdit);

    // The note closes when the user is done with it; the fresh edit saves beside the kept file.
    QQuickItem* close = quick.find("closeUnreadableEditNotice");
    ASSERT_TRUE(close);
    QTest::mouseClick(&quick.view(), Qt::LeftButton, {}, at(close, 0.5));
    ASSERT_TRUE(waitFor([&] { return !notice->isVisible(); }));
    model->setVolume(0.5, false);
    const QString stored = files::sidecarPath(recording.movie, EditStore::suffix);
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(stored); }, 10000));
    EXPECT_EQ(keptBytes(), writtenEdit);
    EXPECT_FALSE(QFileInfo::exists(
        QDir(files::sidecarFolder(recording.movie)).filePath(QStringLiteral("Dual.mp4 (unreadable 2).json"))));
}

TEST_F(EditorPageView, OpensAPlayableRecordingWithoutANotice) {
    ASSERT_TRUE(quick.find("unreadableEditNotice"));
    EXPECT_FALSE(quick.find("unreadableEditNotice")->isVisible());
    ASSERT_TRUE(quick.find("unplayableNotice"));
    EXPECT_FALSE(quick.find("unplayableNotice")->isVisible());
    EXPECT_TRUE(quick.find("timeline")->isVisible());
}

TEST_F(EditorPageView, CutToolSplitsTheClickedClip) {
    auto* clip = quick.find("clip0");
    ASSERT_TRUE(clip);
    key(Qt::Key_C);
    ASSERT_TRUE(model->isCutting());
    EXPECT_TRUE(quick.find("cutHint")->isVisible());

    // A click at a quarter of the clip cuts it there (about 1 s in) as one undo step.
    const int steps = undoSteps();
    QTest::mouseMove(&quick.view(), at(clip, 0.25));
    QTest::mouseClick(&quick.view(), Qt::LeftButton, {}, at(clip, 0.25));
    ASSERT_TRUE(waitFor([&] { return model->segments().size() == 2; }));
    EXPECT_NEAR(model->segments().front().end, 1.0, 0.1);
    EXPECT_EQ(undoSteps(), steps + 1);

    // C again leaves the cut tool; a click then selects the clip and cuts nothing.
    key(Qt::Key_C);
    EXPECT_FALSE(model->isCutting());
    EXPECT_FALSE(quick.find("cutHint")->isVisible());
    QTest::mouseClick(&quick.view(), Qt::LeftButton, {}, at(quick.find("clip1"), 0.5));
    EXPECT_EQ(model->segments().size(), 2u);
    EXPECT_EQ(model->selection(), model->segments()[1].id);
}

TEST_F(EditorPageView, DraggingAZoomGripIsOneUndoStep) {
    // "z" adds a zoom at the playhead (0 s, 2 s long) and selects it: the pan surface shows.
    key(Qt::Key_Z);
    ASSERT_TRUE(waitFor([&] { return model->zoomRegions().size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return quick.find("zoomPanOverlay") != nullptr; }));
    auto* bar = quick.find("zoomBar");
    ASSERT_TRUE(bar);
    auto* grip = bar->findChild<QQuickItem*>("trailingGrip");
    ASSERT_TRUE(grip);
    const double endBefore = model->zoomRegions().front().end;
    const int steps = undoSteps();

    // Drag the trailing grip 150 points to the right in small steps.
    const QPoint from = at(grip, 0.5);
    QTest::mousePress(&quick.view(), Qt::LeftButton, {}, from);
    for (int dx = 10; dx <= 150; dx += 10) QTest::mouseMove(&quick.view(), from + QPoint(dx, 0));
    QTest::mouseRelease(&quick.view(), Qt::LeftButton, {}, from + QPoint(150, 0));

    const double endAfter = model->zoomRegions().front().end;
    EXPECT_GT(endAfter, endBefore + 0.4);
    EXPECT_EQ(undoSteps(), steps + 1) << "the drag is one undo step";
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("EditorPage-zoom")).isEmpty());
    page.undoStack()->undo();
    EXPECT_DOUBLE_EQ(model->zoomRegions().front().end, endBefore);

    // Dragging on the pan surface moves the focus against the drag, as one more undo step.
    auto* overlay = quick.find("zoomPanOverlay");
    const QPoint centre = at(overlay, 0.5, 0.3);
    const int before = undoSteps();
    QTest::mousePress(&quick.view(), Qt::LeftButton, {}, centre);
    for (int dx = 5; dx <= 60; dx += 5) QTest::mouseMove(&quick.view(), centre + QPoint(dx, 0));
    QTest::mouseRelease(&quick.view(), Qt::LeftButton, {}, centre + QPoint(60, 0));
    EXPECT_LT(model->zoomRegions().front().focus.x, 0.5);
    EXPECT_EQ(model->zoomRegions().front().follow, std::optional<bool>(false));
    EXPECT_EQ(undoSteps(), before + 1);
}

TEST_F(EditorPageView, DraggingACutGripMovesTheCut) {
    // Clips 0-1, 1-2 and 2-4 s. Only markers near the pointer keep their grips: a press on a
    // grip the pointer has not hovered yet still takes the drag.
    for (double t : {1.0, 2.0}) {
        model->clock()->setSourceTime(t);
        page.splitHere(QString(), 0.01);
    }
    ASSERT_TRUE(waitFor([&] { return model->segments().size() == 3; }));
    const QString first = QString::fromStdString(model->segments()[0].id.toString());
    QQuickItem* marker = nullptr;
    ASSERT_TRUE(waitFor([&] { return (marker = QuickPage::findItem(quick.view().contentItem(), "cut" + first)) != nullptr; }));
    auto* grip = marker->findChild<QQuickItem*>("cutGrip");
    ASSERT_TRUE(grip);
    QTest::mouseMove(&quick.view(), at(quick.find("playerArea"), 0.5));
    const double before = model->segments()[0].end;
    const int steps = undoSteps();

    const QPoint from = at(grip, 0.5);
    QTest::mousePress(&quick.view(), Qt::LeftButton, {}, from);
    for (int dx = 5; dx <= 60; dx += 5) QTest::mouseMove(&quick.view(), from + QPoint(dx, 0));
    QTest::mouseRelease(&quick.view(), Qt::LeftButton, {}, from + QPoint(60, 0));
    ASSERT_TRUE(waitFor([&] { return model->segments()[0].end > before + 0.1; }));
    EXPECT_LT(model->segments()[0].end, model->segments()[1].end);
    EXPECT_EQ(undoSteps(), steps + 1) << "the drag is one undo step";

    // The other cut's grip takes a drag too, the pointer coming from the first one.
    const QString second = QString::fromStdString(model->segments()[1].id.toString());
    QQuickItem* otherMarker = QuickPage::findItem(quick.view().contentItem(), "cut" + second);
    ASSERT_TRUE(otherMarker);
    auto* otherGrip = otherMarker->findChild<QQuickItem*>("cutGrip");
    const double secondBefore = model->segments()[1].end;
    const QPoint start = at(otherGrip, 0.5);
    QTest::mousePress(&quick.view(), Qt::LeftButton, {}, start);
    for (int dx = 5; dx <= 40; dx += 5) QTest::mouseMove(&quick.view(), start + QPoint(dx, 0));
    QTest::mouseRelease(&quick.view(), Qt::LeftButton, {}, start + QPoint(40, 0));
    ASSERT_TRUE(waitFor([&] { return model->segments()[1].end > secondBefore + 0.05; }));
    EXPECT_EQ(undoSteps(), steps + 2);
}

TEST_F(EditorPageView, TransitionFromThePinMenuShowsDuringPlayback) {
    // Split at 2 s, then add a flash at the cut from the scissors pin's menu.
    model->clock()->setSourceTime(2.0);
    page.splitHere(QString(), 0.15);
    ASSERT_TRUE(waitFor([&] { return model->segments().size() == 2; }));
    auto* pin = quick.find("scissorsPin");
    ASSERT_TRUE(waitFor([&] { return pin && pin->isVisible(); }));
    QTest::mouseClick(&quick.view(), Qt::RightButton, {}, at(pin, 0.5));
    QQuickItem* add = nullptr;
    ASSERT_TRUE(waitFor([&] { return (add = menuItem(QStringLiteral("Add Transition"))) != nullptr; }));
    QTest::mouseClick(&quick.view(), Qt::LeftButton, {}, at(add, 0.5));
    QQuickItem* flash = nullptr;
    ASSERT_TRUE(waitFor([&] { return (flash = menuItem(QStringLiteral("Flash"))) != nullptr; }));
    QTest::mouseClick(&quick.view(), Qt::LeftButton, {}, at(flash, 0.5));
    ASSERT_TRUE(waitFor([&] { return model->transitions().size() == 1; }));
    EXPECT_EQ(model->transitions().front().kind, TransitionKind::flash);
    ASSERT_TRUE(waitFor([&] { return !model->isWorking(); }, 10000));

    // Play across the cut and keep the brightest picture the player shows around it.
    const auto brightestAroundCut = [&] {
        double brightest = 0;
        auto connection = QObject::connect(model->player(), &EditPlayer::frameChanged, [&] {
            const double t = model->livePlayheadTime();
            if (t < 1.6 || t > 2.4) return;
            const QImage image = model->player()->currentFrame().image();
            double sum = 0;
            for (int y = 0; y < image.height(); y += 8)
                for (int x = 0; x < image.width(); x += 8) sum += qGray(image.pixel(x, y));
            brightest = std::max(brightest, sum / ((image.height() / 8 + 1) * (image.width() / 8 + 1)));
        });
        model->seek(1.4);
        waitFor([&] { return model->seeksInFlight() == 0; });
        model->togglePlay();
        waitFor([&] { return model->clock()->sourceTime() > 2.6; }, 8000);
        if (model->isPlaying()) model->togglePlay();
        QObject::disconnect(connection);
        return brightest;
    };
    const double withFlash = brightestAroundCut();
    page.removeTransition(QString::fromStdString(model->transitions().front().id.toString()));
    ASSERT_TRUE(waitFor([&] { return !model->isWorking(); }, 10000));
    const double without = brightestAroundCut();
    EXPECT_GT(withFlash, without + 20) << "the flash brightens the pictures at the cut";
}

TEST_F(EditorPageView, AClickOnTheScissorsPinKeepsTheSpeedOfTheNextClip) {
    // Two clips, the second sped up to 2x, as a person sets them.
    model->clock()->setSourceTime(2.0);
    page.splitHere(QString(), 0.15);
    ASSERT_TRUE(waitFor([&] { return model->segments().size() == 2; }));
    page.setSpeed(2.0, QString::fromStdString(model->segments()[1].id.toString()));
    ASSERT_EQ(model->segments()[1].speed, 2.0);
    auto* pin = quick.find("scissorsPin");
    ASSERT_TRUE(waitFor([&] { return pin && pin->isVisible(); }));

    // A right-click opens the pin's menu and removes nothing.
    QTest::mouseMove(&quick.view(), at(pin, 0.5));
    QTest::mouseClick(&quick.view(), Qt::RightButton, {}, at(pin, 0.5));
    ASSERT_TRUE(waitFor([&] { return menuItem(QStringLiteral("Remove This Cut")) != nullptr; }));
    EXPECT_EQ(model->segments().size(), 2u);
    QTest::qWait(200);
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("EditorPage-pin-menu")).isEmpty());
    key(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return menuItem(QStringLiteral("Remove This Cut")) == nullptr; }));

    // A left click on the cut between a 1x and a 2x clip keeps both: joining them would retime
    // footage the user did not touch.
    int steps = undoSteps();
    QTest::mouseMove(&quick.view(), at(pin, 0.5));
    QTest::mouseClick(&quick.view(), Qt::LeftButton, {}, at(pin, 0.5));
    test::runEventsFor(300);
    ASSERT_EQ(model->segments().size(), 2u) << "the cut between clips of two speeds was removed";
    EXPECT_EQ(model->segments()[0].speed, 1.0);
    EXPECT_EQ(model->segments()[1].speed, 2.0) << "removing the cut dropped the 2x speed";
    EXPECT_EQ(undoSteps(), steps);

    // With both clips at 2x a left click removes the cut; the joined clip plays at the 2x set.
    page.setSpeed(2.0, QString::fromStdString(model->segments()[0].id.toString()));
    ASSERT_EQ(model->segments()[0].speed, 2.0);
    ASSERT_TRUE(waitFor([&] {
        pin = quick.find("scissorsPin");
        return pin && pin->isVisible();
    }));
    steps = undoSteps();
    QTest::mouseMove(&quick.view(), at(pin, 0.5));
    QTest::mouseClick(&quick.view(), Qt::LeftButton, {}, at(pin, 0.5));
    ASSERT_TRUE(waitFor([&] { return model->segments().size() == 1; }));
    EXPECT_EQ(model->segments()[0].speed, 2.0) << "removing the cut dropped the 2x speed";
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(page.undoStack()->undoText(), QStringLiteral("Remove Cut"));
    QTest::qWait(300);
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("EditorPage-cut-removed")).isEmpty());
}

TEST_F(EditorPageView, TheCutHintToolsAndPlayButtonsNeverOverlap) {
    // The editor page in the window at its default size beside the inspector, in the smallest
    // window (the inspector keeps its width), and on a page with room to spare.
    struct Case {
        int width;
        bool hintInBar;  // the bar has room for the hint after the tools
        int barHeight;   // one row, or the tools on a row of their own
    };
    const Case cases[] = {{1009, false, 48}, {669, true, 96}, {1400, true, 48}};
    auto* bar = quick.find("transportBar");
    auto* hint = quick.find("cutHint");
    auto* tools = quick.find("transportTools");
    auto* middle = quick.find("transportMiddle");
    auto* right = quick.find("transportRight");
    auto* picture = quick.find("deviceStage");
    ASSERT_TRUE(bar && hint && tools && middle && right && picture);
    const auto scene = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    const auto settle = [&] {
        QQuickTest::qWaitForPolish(&quick.view(), tessary::test::scaled(5000));
        QTest::qWait(100);
    };
    for (const Case& c : cases) {
        if (model->isCutting()) key(Qt::Key_C);
        quick.view().resize(c.width, 820);
        ASSERT_TRUE(waitFor([&] { return quick.view().width() == c.width; }));
        settle();
        const QRectF resting = scene(middle);
        key(Qt::Key_C);
        ASSERT_TRUE(model->isCutting());
        settle();
        const QRectF mid = scene(middle);
        EXPECT_EQ(mid, resting) << c.width << ": the play buttons moved when the cut tool came on";
        EXPECT_EQ(bar->height(), c.barHeight) << c.width;

        // Every visible piece of the bar, the hint by where its letters end (a text squeezed
        // without eliding draws past its own width).
        std::vector<std::pair<QString, QRectF>> pieces;
        for (QQuickItem* tool : tools->childItems())
            if (tool->isVisible() && tool->width() > 0) pieces.emplace_back(QStringLiteral("a tool"), scene(tool));
        ASSERT_TRUE(hint->isVisible()) << c.width << ": no hint while cutting";
        EXPECT_FALSE(hint->property("truncated").toBool()) << c.width;
        QRectF letters = scene(hint);
        letters.setWidth(
            std::max(letters.width(), hint->property("leftPadding").toDouble() + hint->property("contentWidth").toDouble()));
        pieces.emplace_back(QStringLiteral("the hint"), letters);
        pieces.emplace_back(QStringLiteral("the play buttons"), mid);
        pieces.emplace_back(QStringLiteral("the zoom slider"), scene(right));
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_GE(pieces[i].second.left(), 0) << c.width << ": " << pieces[i].first.toStdString() << " off the page";
            EXPECT_LE(pieces[i].second.right(), c.width)
                << c.width << ": " << pieces[i].first.toStdString() << " off the page";
            for (std::size_t j = i + 1; j < pieces.size(); ++j)
                if (pieces[i].first != pieces[j].first) {
                    EXPECT_FALSE(pieces[i].second.intersects(pieces[j].second))
                        << c.width << ": " << pieces[i].first.toStdString() << " over " << pieces[j].first.toStdString();
                }
        }
        EXPECT_EQ(bar->contains(bar->mapFromScene(letters.center())), c.hintInBar) << c.width;
        EXPECT_FALSE(letters.intersects(scene(picture))) << c.width << ": the hint lies on the picture";
        EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("EditorPage-cut-hint-%1").arg(c.width)).isEmpty());
    }
}

// A song under part of the recording: its lane shows the song's name under the effect rows,
// and goes again with the song, and neither says anything in the log.
TEST_F(EditorPageView, TheMusicLaneComesAndGoesWithoutAWarning) {
    QmlWarnings warnings;
    ASSERT_TRUE(QDir().mkpath(MusicLibrary::musicFolder()));
    const QString song = QDir(MusicLibrary::musicFolder()).filePath(QStringLiteral("Morning Tone.wav"));
    QFile::remove(song);
    ASSERT_TRUE(QFile::copy(QString::fromStdString(writeToneFile(440, 0.5, 6)), song));
    MusicSettings music;
    music.file = "Morning Tone.wav";
    music.volume = 0.6;
    music.videoFrom = 1;
    music.videoTo = 3.5;
    model->setMusic(music, false);
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* lane = quick.find("musicLane");
        return lane && lane->isVisible() && lane->width() > 20 && findText(lane, QStringLiteral("Morning Tone"));
    })) << "no music lane with the song's name";
    // Its waveform once the song is read, then a drag of its end as a person makes it.
    ASSERT_TRUE(waitFor([&] { return !model->musicWaveform().isEmpty(); }, 20000)) << "the song's waveform";
    QQuickItem* lane = quick.find("musicLane");
    const QPoint end = at(lane, 1.0, 0.5) - QPoint(7, 0);
    QTest::mousePress(&quick.view(), Qt::LeftButton, {}, end);
    QTest::mouseMove(&quick.view(), end - QPoint(20, 0));
    QTest::mouseRelease(&quick.view(), Qt::LeftButton, {}, end - QPoint(20, 0));
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("EditorPage-music")).isEmpty());

    model->setMusic(std::nullopt, false);
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* gone = quick.find("musicLane");
        return !gone || !gone->isVisible();
    })) << "the lane stayed after the song went";
    EXPECT_TRUE(warnings.text().isEmpty()) << warnings.text().toStdString();
    QFile::remove(song);
}

}  // namespace
}  // namespace tessary::test
