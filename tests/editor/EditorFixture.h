#pragma once

// Recordings and open editors for the editor command and job tests, made by the tests
// themselves in private folders.

#include "editor/EditorModel.h"

#include "MediaFixtures.h"
#include "document/EditStore.h"
#include "document/SourceInfo.h"
#include "effects/AnalysisFixtures.h"
#include "platform/files/Files.h"
#include "platform/media/MovieInfo.h"
#include "platform/settings/Settings.h"
#include "support/EventWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessary::editortest {

using test::waitUntil;

// Lets queued results, timers and seeks run for a while.
inline void settle(int ms = 100) { test::runEventsFor(ms); }

// A small movie with a mono sound track, written by our own writer.
struct Recording {
    QTemporaryDir dir;
    QString movie = dir.filePath(QStringLiteral("Clip.mp4"));
    double duration = 0;

    explicit Recording(double seconds, bool make = true) {
        if (!make) return;
        fixtures::FixtureOptions o;
        o.width = 160;
        o.height = 90;
        o.fps = 10;
        o.seconds = seconds;
        o.keyFrameInterval = 10;
        o.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 64000}};
        fixtures::writeFixture(movie, o);
        if (auto info = MovieInfo::probe(movie)) duration = info->duration.seconds();
    }
    QString sidecar(const char* suffix) const { return files::sidecarPath(movie, suffix); }
};

// A desktop recording: the recorded movie, its screen (and camera) movies and a source sidecar
// whose first frame is in desktop mode with the given style.
struct DesktopRecording : Recording {
    explicit DesktopRecording(double screenSeconds, bool camera = true, DesktopStyle style = {}) : Recording(1) {
        QDir().mkpath(files::sidecarFolder(movie));
        tessary::fixtures::MovieSpec screen;
        screen.seconds = screenSeconds;
        screen.width = 320;
        screen.height = 200;
        tessary::fixtures::writeMovie(sidecar(".screen.mov"), screen);
        if (camera) {
            tessary::fixtures::MovieSpec cam;
            cam.width = 200;
            cam.height = 150;
            tessary::fixtures::writeMovie(sidecar(".camera.mov"), cam);
        }
        writeSources(style, camera);
    }
    void writeSources(const DesktopStyle& style, bool camera) const {
        SourceInfo info;
        SourceInfo::Frame frame;
        frame.layout.mode = CaptureMode::desktop;
        frame.layout.desktop = style;
        info.frames = {frame};
        info.hasScreen = true;
        info.hasCamera = camera;
        ASSERT_TRUE(SourceStore::save(info, movie).ok());
    }
};

// An open, loaded editor with its own undo stack, beep counter and settings store.
struct Editor {
    QUndoStack undo;
    int beeps = 0;
    Settings settings;
    std::unique_ptr<EditorModel> model;

    explicit Editor(const Recording& r, bool pictureFunction = false)
        : settings(r.dir.filePath(QStringLiteral("settings.json"))) {
        model = std::make_unique<EditorModel>(r.movie);
        model->setUndoStack(&undo);
        model->setBeeper([this] { ++beeps; });
        model->setSettings(&settings);
        if (!pictureFunction)
            model->setFrameFunctionBuilder(
                [](const EditorModel::FrameInputs&) { return std::make_shared<RecordedPictureFunction>(); });
        EXPECT_TRUE(waitUntil([&] { return model->isLoaded() && !model->isWorking(); }));
    }
    ~Editor() {
        if (model) model->close();
    }
    // Waits until the model's background work, its saving included, has ended.
    void idle() {
        EXPECT_TRUE(waitUntil([&] { return !model->isWorking(); }));
    }
    EditorModel& operator*() { return *model; }
    EditorModel* operator->() { return model.get(); }
};

inline Segment clip(double start, double end, bool removed = false, double speed = 1) {
    Segment s;
    s.id = Uuid::create();
    s.start = start;
    s.end = end;
    s.removed = removed;
    s.speed = speed;
    return s;
}

}  // namespace tessary::editortest
