#pragma once

// The studio page on the real studio: the capture engine, a pattern camera, the test display's
// screen and sound server, its own settings, recordings folder and presets.

#include "QuickPage.h"

#include "capture/CaptureEngine.h"
#include "platform/settings/Settings.h"
#include "studio/Library.h"
#include "studio/LiveStudioEngine.h"
#include "studio/PresetStore.h"
#include "studio/StudioModel.h"
#include "support/PatternCamera.h"
#include "ui/studio/PreviewSource.h"
#include "ui/studio/StudioPage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tessary::test {

class OpenedNowhere final : public EditorHost {
public:
    void open(const QString&) override {}
    void close() override {}
    void setPicturesChanged(PicturesChanged) override {}
    std::optional<double> exportProgress() const override { return std::nullopt; }
    void saveOptions(const ExportRequest&) override {}
    void exportEdit(const ExportRequest&, OutputSettings::Codec, const QString&, ExportDone done) override {
        done(QStringLiteral("no editor"));
    }
};

class StudioPageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
        ASSERT_TRUE(dir.isValid());
        cameras = std::make_shared<PatternCameraBackend>(cameraSpecs);
        settings = std::make_unique<Settings>(dir.filePath("settings.json"));
        library = std::make_unique<Library>(Library::Options{dir.filePath("Recordings"), dir.filePath("Cache"), {}});
        presets = std::make_unique<PresetStore>(*settings);
        scheduler = StudioScheduler::eventLoop();
        CaptureEngine::Services services;
        services.cameras.push_back(cameras);
        if (screens) services.screens = screens;
        engine = std::make_unique<CaptureEngine>(std::move(services));
        live = screens ? std::make_unique<LiveStudioEngine>(*engine, screens) : std::make_unique<LiveStudioEngine>(*engine);
        model = std::make_unique<StudioModel>(
            StudioModel::Services{*live, *library, *presets, *settings, *scheduler, &editor, [](const QString&) {}});
        model->setShowingLibrary(false);
        preview = std::make_unique<PreviewSource>(*engine);
        page.setStudio(model.get());
        page.setPresets(presets.get());
        quick.context()->setContextProperty(QStringLiteral("studioPage"), &page);
        quick.context()->setContextProperty(QStringLiteral("previewSource"), preview.get());
    }

    void TearDown() override {
        if (model) model->flushSettings();
    }

    // The cameras connected; a fixture may leave none.
    std::vector<PatternCameraSpec> cameraSpecs{{{"pattern-1", "Pattern Camera"}, {{1280, 720}, {640, 480}}, 150, false}};
    // The screen capture the studio uses: the display server's standard one when left empty
    // (a fixture may set it before SetUp).
    std::shared_ptr<ScreenCaptureService> screens;
    QTemporaryDir dir;
    OpenedNowhere editor;
    std::shared_ptr<PatternCameraBackend> cameras;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Library> library;
    std::unique_ptr<PresetStore> presets;
    std::unique_ptr<StudioScheduler> scheduler;
    std::unique_ptr<CaptureEngine> engine;
    std::unique_ptr<LiveStudioEngine> live;
    std::unique_ptr<StudioModel> model;
    std::unique_ptr<PreviewSource> preview;
    StudioPage page;
    QuickPage quick;  // last: the view goes before the objects it shows
};

}  // namespace tessary::test
