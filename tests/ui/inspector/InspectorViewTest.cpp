#include "../QuickPage.h"
#include "MediaFixtures.h"
#include "support/MessageWatch.h"
#include "support/Screenshot.h"
#include "support/TimeScale.h"

#include "editor/EditorModel.h"
#include "layout/LookPresetStore.h"
#include "platform/media/MovieInfo.h"
#include "platform/settings/Settings.h"

#include <QUndoStack>

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

constexpr auto kInspectorColumn = R"(
import QtQuick
import Tessary.Ui.Inspector
EditorInspectorView { objectName: "column"; width: 360; height: 720; editor: editorModel }
)";

// A loaded editor on a short recording of our own writer, in a private folder.
struct OpenEditor {
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Clip.mp4"));
    QUndoStack undo;
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    std::unique_ptr<EditorModel> model;

    OpenEditor() {
        tessary::fixtures::FixtureOptions o;
        o.width = 160;
        o.height = 90;
        o.seconds = 2;
        o.keyFrameInterval = 30;
        tessary::fixtures::writeFixture(movie, o);
        model = std::make_unique<EditorModel>(movie);
        model->setUndoStack(&undo);
        model->setSettings(&settings);
        EXPECT_TRUE(waitFor([&] { return model->isLoaded() && !model->isWorking(); }, 10000));
    }
    ~OpenEditor() { model->close(); }
};

QString text(QuickPage& q, const char* name) {
    auto* item = q.find(name);
    return item ? item->property("title").toString() : QString();
}

TEST(InspectorColumnView, PanesTabsAndTheSelectionTurnTheColumn) {
    const MissingIcons icons;    // the rail's symbols, an absent pane's included
    const QmlWarnings warnings;  // the rail's held slot names no pane of its own
    OpenEditor open;
    QuickPage q;
    q.context()->setContextProperty(QStringLiteral("editorModel"), open.model.get());
    ASSERT_EQ(q.show(kInspectorColumn, {360, 720}), "");
    q.view().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&q.view(), tessary::test::scaled(30000)));
    // Not a desktop recording, nothing stored: the cursor pane, without tabs (no pointer track).
    EXPECT_EQ(text(q, "paneTitle"), "Cursor");
    EXPECT_EQ(q.find("rail_background"), nullptr);
    EXPECT_EQ(q.find("rail_clip"), nullptr);
    EXPECT_FALSE(q.find("paneTabs")->isVisible());
    // Where each pane's button stands in the window before anything is selected.
    const QStringList fixedPanes{"cursor", "camera", "audio"};
    const auto railPlaces = [&] {
        QList<QPointF> places;
        for (const QString& pane : fixedPanes)
            if (QQuickItem* button = q.find(("rail_" + pane).toUtf8().constData())) places << button->mapToScene({0, 0});
        return places;
    };
    // The rail lays its buttons out one below the other on a later frame.
    const auto laidOut = [](const QList<QPointF>& places) {
        for (qsizetype i = 1; i < places.size(); ++i)
            if (places[i].y() <= places[i - 1].y()) return false;
        return true;
    };
    ASSERT_TRUE(waitFor([&] { return railPlaces().size() == fixedPanes.size() && laidOut(railPlaces()); }, 5000));
    const QList<QPointF> placesAtRest = railPlaces();

    // The audio pane has two pages; its choice is remembered.
    q.click(q.find("rail_audio"));
    EXPECT_TRUE(q.waitForTurns());
    EXPECT_EQ(text(q, "paneTitle"), "Audio & Music");
    EXPECT_EQ(open.settings.string("editorPane"), "audio");
    auto* tabs = q.find("paneTabs");
    ASSERT_TRUE(tabs && tabs->isVisible());
    QTest::mouseClick(&q.view(), Qt::LeftButton, {},
                      tabs->mapToScene(QPointF(tabs->width() * 0.75, tabs->height() / 2)).toPoint());
    EXPECT_EQ(tabs->property("selection").toInt(), 1);
    q.click(q.find("rail_camera"));
    EXPECT_TRUE(q.waitForTurns());
    q.click(q.find("rail_audio"));
    EXPECT_TRUE(q.waitForTurns());
    EXPECT_EQ(tabs->property("selection").toInt(), 1) << "each pane keeps its page";

    // Selecting a zoom on the timeline shows the contextual pane; Esc deselects and goes back.
    EditDocument edit = open.model->document();
    ZoomRegion zoom;
    zoom.id = Uuid::create();
    zoom.start = 0.2;
    zoom.end = 1.0;
    edit.zooms = std::vector<ZoomRegion>{zoom};
    open.model->apply(edit, QStringLiteral("Add Zoom"));
    open.model->setSelectedZoom(zoom.id);
    ASSERT_TRUE(waitFor([&] { return text(q, "paneTitle") == QLatin1String("Zoom"); }, 1000));
    EXPECT_TRUE(q.find("rail_clip"));
    ASSERT_TRUE(waitFor([&] { return q.find("rail_clip") && q.find("rail_clip")->isVisible(); }, 1000));
    // The contextual pane leads the rail once it is laid out; the others stand where they stood.
    ASSERT_TRUE(waitFor(
        [&] {
            const QList<QPointF> places = railPlaces();
            return laidOut(places) && q.find("rail_clip")->mapToScene({0, 0}).y() < places.front().y();
        },
        5000));
    EXPECT_EQ(railPlaces(), placesAtRest) << "the other buttons moved when the contextual pane came";
    EXPECT_TRUE(q.find("rail_clip")->findChild<QQuickItem*>("editedDot")->isVisible()) << "the edit holds a zoom";
    EXPECT_TRUE(q.waitForTurns());
    EXPECT_FALSE(saveScreenshot(q.view(), QStringLiteral("EditorInspector-zoom-selected")).isEmpty());
    QTest::keyClick(&q.view(), Qt::Key_Escape);
    EXPECT_FALSE(open.model->selectedZoom());
    EXPECT_EQ(text(q, "paneTitle"), "Audio & Music");

    // In cut mode Esc belongs to the cut tool.
    open.model->setSelectedZoom(zoom.id);
    open.model->setIsCutting(true);
    QTest::keyClick(&q.view(), Qt::Key_Escape);
    EXPECT_TRUE(open.model->selectedZoom());
    // Choosing a pane in the rail ends the selection.
    open.model->setIsCutting(false);
    QTest::qWait(100);  // the rail lays out its returning "Clip & Zoom" button
    q.click(q.find("rail_cursor"));
    EXPECT_FALSE(open.model->selectedZoom());
    EXPECT_EQ(open.settings.string("editorPane"), "cursor");
    EXPECT_EQ(text(q, "paneTitle"), "Cursor");
    EXPECT_TRUE(icons.none()) << icons.text().toStdString();
    EXPECT_TRUE(warnings.none()) << warnings.text().toStdString();
}

TEST(InspectorColumnView, TheClipPaneChangesTheZoomAndTheClipAsOneStepEach) {
    OpenEditor open;
    QuickPage q;
    q.context()->setContextProperty(QStringLiteral("editorModel"), open.model.get());
    ASSERT_EQ(q.show(kInspectorColumn, {360, 720}), "");
    q.view().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&q.view(), tessary::test::scaled(30000)));

    EditDocument edit = open.model->document();
    ZoomRegion zoom;
    zoom.id = Uuid::create();
    zoom.start = 0.25;
    zoom.end = 1.5;
    zoom.scale = 2.5;
    zoom.focus = {0.9, 0.9};
    edit.zooms = std::vector<ZoomRegion>{zoom};
    open.model->apply(edit, QStringLiteral("Add Zoom"));
    open.model->setSelectedZoom(zoom.id);
    ASSERT_TRUE(waitFor([&] { return q.find("zoomSection") && q.find("zoomSection")->isVisible(); }, 2000));
    EXPECT_TRUE(q.waitForTurns());
    EXPECT_EQ(q.find("zoomLength")->property("text").toString(), "0:01.25");
    const int steps = open.undo.count();

    // Reset brings the level back to 1.6 in one step, the focus kept inside the frame.
    auto* reset = q.find("zoomLevel")->findChild<QQuickItem*>("resetButton");
    ASSERT_TRUE(reset && reset->isVisible());
    q.click(reset);
    ASSERT_EQ(open.model->zoomRegions().size(), 1u);
    const ZoomRegion changed = open.model->zoomRegions().front();
    EXPECT_DOUBLE_EQ(changed.scale, 1.6);
    EXPECT_LE(changed.focus.x, 1 - 0.5 / 1.6 + 1e-9);
    EXPECT_EQ(open.undo.count(), steps + 1);
    EXPECT_FALSE(saveScreenshot(q.view(), QStringLiteral("EditorInspector-zoom")).isEmpty());

    // Without a selected clip the clip section explains cutting; "Done" leaves the zoom.
    EXPECT_TRUE(q.find("clipSection")->isVisible());
    q.click(q.find("zoomDone"));
    EXPECT_FALSE(open.model->selectedZoom());
    EXPECT_EQ(open.model->zoomRegions().size(), 1u);

    // A selected clip can be deleted only when another is kept: the only clip stays.
    open.model->setSelection(open.model->segments().front().id);
    ASSERT_TRUE(waitFor([&] { return q.find("clipRemove") && q.find("clipRemove")->isVisible(); }, 2000));
    EXPECT_TRUE(q.waitForTurns());
    q.click(q.find("clipRemove"));
    EXPECT_FALSE(open.model->segments().front().removed);
}

TEST(InspectorColumnView, TheCameraPaneShowsTheLookPickerOnTheEditsLook) {
    OpenEditor open;
    CameraLook mine;
    mine.vignette = 0.4;
    ASSERT_TRUE(LookPresetStore::save({NamedLook{Uuid::create(), "Mine", mine, false}}, open.settings));
    QuickPage q;
    q.context()->setContextProperty(QStringLiteral("editorModel"), open.model.get());
    ASSERT_EQ(q.show(kInspectorColumn, {360, 720}), "");
    q.click(q.find("rail_camera"));
    ASSERT_TRUE(waitFor([&] { return q.find("editorLookPicker") != nullptr; }, 2000));
    EXPECT_TRUE(q.waitForTurns());
    EXPECT_TRUE(waitFor([&] { return q.find("lookTile_Mine") != nullptr; }, 2000)) << "the looks saved in the editor's store";
    EXPECT_EQ(q.find("lookHeader")->property("text").toString(), QString::fromUtf8("Look \u00b7 Off"));
    auto* warm = q.find("lookTile_Warm");
    ASSERT_TRUE(warm);
    const int steps = open.undo.count();
    q.click(warm);
    ASSERT_TRUE(open.model->document().look.has_value());
    EXPECT_GT(open.model->document().look->warmth, 0);
    EXPECT_EQ(open.undo.count(), steps + 1);
    EXPECT_TRUE(
        waitFor([&] { return q.find("lookHeader")->property("text").toString().endsWith(QLatin1String("Warm")); }, 1000));
    EXPECT_FALSE(saveScreenshot(q.view(), QStringLiteral("EditorInspector-camera-look")).isEmpty());
}

}  // namespace
}  // namespace tessary::test
