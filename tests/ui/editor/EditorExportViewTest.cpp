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
        o.seconds = 2;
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
        ASSERT_EQ(quick.show(kEditorExportPage, {1200, 820}), "");
    }
    void TearDown() override { page.setEditor(nullptr); }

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
    ASSERT_TRUE(waitFor([&] {
        clock.settle();
        return !host.exportProgress().has_value() && QFile::exists(target);
    }, 60000));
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

} // namespace
} // namespace tessary::test
