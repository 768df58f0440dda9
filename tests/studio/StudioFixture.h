#pragma once

// A studio model on the fake engine and a manual clock, with its own settings file, recordings
// folder and a stand-in editor, for the tests of the studio's rules.

#include "FakeEditorHost.h"
#include "FakeStudioEngine.h"
#include "ManualScheduler.h"

#include "platform/image/FramePool.h"
#include "platform/settings/Settings.h"
#include "studio/Library.h"
#include "studio/PresetStore.h"
#include "studio/StudioModel.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tessary::test {

class StudioFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<Settings>(dir.filePath("settings.json"));
        library = std::make_unique<Library>(Library::Options{dir.filePath("Recordings"), dir.filePath("Cache"), {}});
        presets = std::make_unique<PresetStore>(*settings);
    }

    // Builds the model and lets the start-up access answers arrive.
    StudioModel& start() {
        model = std::make_unique<StudioModel>(StudioModel::Services{engine, *library, *presets, *settings, clock, &editor,
                                                                    [this](const QString& p) { revealed.push_back(p); },
                                                                    screenSaver});
        clock.settle();
        return *model;
    }
    // Builds the model on the studio's page with fresh frames from the camera and the screen, so
    // that a recording starts at once.
    StudioModel& warmStudio(bool countdown) {
        StudioModel& m = start();
        OutputSettings o = m.output();
        o.countdown = countdown;
        m.setOutput(o);
        m.setShowingLibrary(false);
        clock.settle();
        engine.cameraTime = clock.now();
        engine.screenFrame = pool->acquire(64, 64);
        return m;
    }

    QTemporaryDir dir;
    std::shared_ptr<FramePool> pool = FramePool::create("studio-test", 4);
    ManualScheduler clock;
    FakeStudioEngine engine{clock};
    FakeEditorHost editor;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Library> library;
    std::unique_ptr<PresetStore> presets;
    std::vector<QString> revealed;
    ScreenSaverInhibitor* screenSaver = nullptr;  // given to the model when set before start()
    std::unique_ptr<StudioModel> model;
};

}  // namespace tessary::test
