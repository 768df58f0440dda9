// The export sheet over the editor page, on the real studio model (a fake capture engine on a
// manual clock), the application's editor host and a recording the test writes: the sheet's
// choices are stored, and Export makes an MP4 that ffprobe reads.
#include "MediaFixtures.h"
#include "support/Screenshot.h"
#include "ui/QuickPage.h"

#include "studio/FakeStudioEngine.h"
#include "studio/ManualScheduler.h"

#include "document/CameraTrackStore.h"
#include "editor/EditorModel.h"
#include "platform/settings/Settings.h"
#include "studio/Library.h"
#include "studio/LiveEditorHost.h"
#include "studio/PresetStore.h"
#include "studio/StudioModel.h"
#include "ui/editor/EditorPage.h"
#include "ui/editor/ExportSheetModel.h"
#include "ui/studio/StudioPage.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QQmlContext>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessary::test {
namespace {

constexpr auto kEditorExportPage = R"(
import QtQuick
import Tessary.Ui.Editor
Item {
    EditorView { anchors.fill: parent; page: editorPage; stagePage: studioStage }
    ExportSheet { sheet: exportSheet; visible: studioModel.showingExport }
}
)";

class EditorExportView : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        tessary::fixtures::FixtureOptions o;
        o.width = 180;
        o.height = 320;
        o.seconds = seconds;
        o.fps = fps;
        o.dropEvery = dropEvery;
        o.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 64000}};
        tessary::fixtures::writeFixture(movie, o);
        ASSERT_TRUE(CameraTrackStore::save({CameraRegion{0, Rect{0, 0.6, 1, 0.4}}}, movie).ok());

        studio.openEditor(movie);
        ASSERT_TRUE(host.editor());
        ASSERT_TRUE(waitFor([&] { return host.editor()->isLoaded() && !host.editor()->isWorking(); }, 15000));
        page.setEditor(host.editor());
        page.setUndoStack(host.undoStack());
        sheet.setSettings(&settings);
        sheet.setStudio(&studio);
        sheet.setEditor(host.editor());
        quick.context()->setContextProperty(QStringLiteral("editorPage"), &page);
        quick.context()->setContextProperty(QStringLiteral("studioStage"), &stage);
        quick.context()->setContextProperty(QStringLiteral("exportSheet"), &sheet);
        quick.context()->setContextProperty(QStringLiteral("studioModel"), &studio);
        QObject::connect(quick.view().engine(), &QQmlEngine::warnings, [this](const QList<QQmlError>& errors) {
            for (const QQmlError& e : errors) qmlWarnings << e.toString();
        });
        ASSERT_EQ(quick.show(kEditorExportPage, {1200, 820}), "");
    }
    // The QML warnings of the page's file `name`.
    QStringList warningsOf(const QString& name) const {
        QStringList list;
        for (const QString& w : qmlWarnings)
            if (w.contains(u'/' + name + u':')) list << w;
        return list;
    }
    void TearDown() override { page.setEditor(nullptr); }

    // The rect of an item in window coordinates.
    static QRectF sceneRect(QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

    // The recording's frame grid, and every how many frames one is missing (0: none).
    int fps = 30;
    int dropEvery = 0;
    double seconds = 2;

    // The size in a summary ("0:05.00 · about 1.2 MB"), in bytes; -1 without one.
    static double summaryBytes(const QString& summary) {
        const int at = summary.indexOf(QStringLiteral("about "));
        if (at < 0) return -1;
        const QStringList parts = summary.mid(at + 6).split(QLatin1Char(' '));
        if (parts.size() != 2) return -1;
        const double number = QLocale().toDouble(parts[0]);
        const QString unit = parts[1];
        const double scale = unit == "B" ? 1 : unit == "kB" ? 1e3 : unit == "MB" ? 1e6 : unit == "GB" ? 1e9 : -1;
        return scale > 0 ? number * scale : -1;
    }
    // Exports through the sheet's button to `target` and waits for the file.
    void exportTo(const QString& target) {
        auto connection = QObject::connect(&studio, &StudioModel::exportSaveRequested, &studio,
                                           [&](const QString&, const QString&) { studio.completeExportSave(target); });
        quick.click(quick.find("exportButton"));
        ASSERT_TRUE(waitFor(
            [&] {
                clock.settle();
                return !host.exportProgress().has_value() && QFile::exists(target);
            },
            60000));
        QObject::disconnect(connection);
    }

    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Recordings/Export me.mp4"));
    Settings settings{dir.filePath(QStringLiteral("settings.json"))};
    Library library{Library::Options{dir.filePath(QStringLiteral("Recordings")), dir.filePath(QStringLiteral("Cache")), {}}};
    PresetStore presets{settings};
    ManualScheduler clock;
    FakeStudioEngine engine{clock};
    LiveEditorHost host{settings};
    std::vector<QString> revealed;
    StudioModel studio{StudioModel::Services{engine, library, presets, settings, clock, &host,
                                             [this](const QString& p) { revealed.push_back(p); }}};
    EditorPage page;
    StudioPage stage;
    ExportSheetModel sheet;
    QuickPage quick;
    QStringList qmlWarnings;
};

TEST_F(EditorExportView, TheSheetStoresItsChoicesAndExportsAnMp4) {
    studio.exportEdit();
    auto* button = quick.find("exportButton");
    ASSERT_TRUE(waitFor([&] { return button && button->isVisible(); }));
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Export…"));
    EXPECT_TRUE(quick.find("exportSummary")->property("text").toString().startsWith(QStringLiteral("0:02.0")));

    // 720p: stored at once, and the output size follows (a 9:16 edit, shorter side 720).
    quick.click(quick.find("segment_720p"));
    ASSERT_TRUE(waitFor([&] { return sheet.resolution() == QStringLiteral("p720"); }));
    EXPECT_EQ(ExportOptions::load(settings).resolution, ExportOptions::Resolution::p720);
    EXPECT_EQ(quick.find("outputSize")->property("text").toString(), QStringLiteral("720 \u00D7 1280"));
    QTest::qWait(600);  // the page's fade-in and the picker's pill come to rest
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("EditorPage-export")).isEmpty());

    // Export: the studio asks where to save; the file is written while the button is disabled.
    const QString target = dir.filePath(QStringLiteral("out.mp4"));
    QObject::connect(&studio, &StudioModel::exportSaveRequested, &studio,
                     [&](const QString&, const QString&) { studio.completeExportSave(target); });
    quick.click(button);
    ASSERT_TRUE(waitFor([&] { return !studio.showingExport(); }));
    ASSERT_TRUE(waitFor([&] { return host.exportProgress().has_value(); }, 5000));
    EXPECT_FALSE(sheet.exportEnabled());
    ASSERT_TRUE(waitFor(
        [&] {
            clock.settle();
            return !host.exportProgress().has_value() && QFile::exists(target);
        },
        60000));
    EXPECT_TRUE(sheet.exportEnabled());

    const Json probe = tessary::fixtures::ffprobe(target);
    ASSERT_FALSE(probe.is_null()) << "ffprobe cannot read the export";
    bool video = false;
    for (const auto& stream : probe["streams"])
        if (stream.value("codec_type", "") == "video") {
            video = true;
            EXPECT_EQ(stream.value("codec_name", ""), "h264");
            EXPECT_GT(stream.value("width", 0), 0);
            EXPECT_GT(stream.value("height", 0), stream.value("width", 0));  // the vertical edit
        }
    EXPECT_TRUE(video);
}

TEST_F(EditorExportView, TheGifSwitchesStandBesideTheirLabels) {
    studio.exportEdit();
    ASSERT_TRUE(waitFor([&] { return quick.find("exportButton") && quick.find("exportButton")->isVisible(); }));
    quick.click(quick.find("segment_GIF"));
    ASSERT_TRUE(waitFor([&] { return sheet.format() == QStringLiteral("gif"); }));
    QTest::qWait(400);  // the rows of the GIF options settle
    for (const char* name : {"gifHighQuality", "gifPlayOnce"}) {
        auto* control = quick.find(name);
        ASSERT_TRUE(control && control->isVisible()) << name;
        auto* indicator = control->property("indicator").value<QQuickItem*>();
        auto* title = quick.find((std::string(name) + "Title").c_str());
        ASSERT_TRUE(indicator && title) << name;
        const QRectF knob = sceneRect(indicator), label = sceneRect(title);
        EXPECT_FALSE(knob.intersects(label)) << name << ": the switch lies over its title";
        EXPECT_LE(knob.right(), label.left()) << name << ": the title starts after the switch";
    }
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ExportSheet-gif")).isEmpty());

    // A click on the switch itself flips its setting.
    const bool before = sheet.gifHighQuality();
    quick.click(quick.find("gifHighQuality")->property("indicator").value<QQuickItem*>());
    EXPECT_TRUE(waitFor([&] { return sheet.gifHighQuality() != before; }));
    // The sheet's pickers, made and remade with their choices, draw without a warning.
    EXPECT_TRUE(warningsOf("Segmented.qml").isEmpty()) << warningsOf("Segmented.qml").join('\n').toStdString();
}

// A 60 fps recording that dropped every third frame under load: it averages 40 frames a second,
// yet every frame it has stands on the 1/60 s grid.
class EditorExportViewSixty : public EditorExportView {
protected:
    EditorExportViewSixty() {
        fps = 60;
        dropEvery = 3;
    }
};

TEST_F(EditorExportViewSixty, ARecordingAtSixtyThatDroppedFramesIsOfferedSixty) {
    EXPECT_EQ(host.editor()->recordedFPS(), 60);
    studio.exportEdit();
    ASSERT_TRUE(waitFor([&] { return quick.find("exportButton") && quick.find("exportButton")->isVisible(); }));
    EXPECT_EQ(sheet.frameRates(), (QVariantList{30, 60}));
    EXPECT_EQ(sheet.fpsNote(), QString()) << "the sheet says the recording was made at 30 fps";
    EXPECT_TRUE(quick.find("segment_60 fps") != nullptr);
    QTest::qWait(600);
    EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ExportSheet-sixty")).isEmpty());
}

// Five seconds, so that the size is measured on a part of the edit.
class EditorExportViewLonger : public EditorExportView {
protected:
    EditorExportViewLonger() { seconds = 5; }
};

TEST_F(EditorExportViewLonger, TheSizeShownIsAboutTheSizeWritten) {
    for (const char* format : {"MP4", "ProRes"}) {
        studio.exportEdit();
        ASSERT_TRUE(waitFor([&] { return quick.find("exportButton") && quick.find("exportButton")->isVisible(); }));
        quick.click(quick.find(QStringLiteral("segment_%1").arg(format).toUtf8().constData()));
        double estimate = -1;
        ASSERT_TRUE(waitFor([&] { return (estimate = summaryBytes(sheet.summary())) > 0; }, 60000))
            << format << ": " << sheet.summary().toStdString();
        QTest::qWait(300);
        EXPECT_FALSE(saveScreenshot(quick.view(), QStringLiteral("ExportSheet-size-%1").arg(format)).isEmpty());
        const QString target = dir.filePath(QStringLiteral("sized.%1").arg(format == std::string("MP4") ? "mp4" : "mov"));
        exportTo(target);
        const double written = double(QFileInfo(target).size());
        // About: a sample of two seconds carries a key frame and the sound's start of its own.
        EXPECT_GT(estimate, written * 0.67) << format << ": about " << estimate << " shown, " << written << " written";
        EXPECT_LT(estimate, written * 1.5) << format << ": about " << estimate << " shown, " << written << " written";
    }
}

}  // namespace
}  // namespace tessary::test
