// The application's editor side: the open editor, the remembered export choices, and exports
// that outlive their editor or end early when the application quits.
#include "studio/LiveEditorHost.h"

#include "MediaFixtures.h"
#include "platform/files/Files.h"
#include "platform/settings/Settings.h"
#include "support/EventWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace tessary;
using namespace tessary::fixtures;

namespace {

using tessary::test::waitUntil;

// Members are built in this order and destroyed in reverse: the folder must exist before the two
// paths taken from it, and the host, which is given the settings, goes before them. The folder is
// deleted last, with whatever the tests wrote in it.
struct Host {
    QTemporaryDir dir;
    QString movie = dir.filePath("Clip.mp4");
    Settings settings{dir.filePath("settings.json")};
    LiveEditorHost host{settings};

    explicit Host(double seconds = 2.0) {
        FixtureOptions o;
        o.width = 320;
        o.height = 180;
        o.seconds = seconds;
        o.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 64000}};
        writeFixture(movie, o);
    }
    // Opening only starts the load, so this runs events until the editor is both loaded and idle.
    // It has to return void for ASSERT_TRUE to compile, and a timeout leaves only this helper, not
    // the calling test.
    void openLoaded() {
        host.open(movie);
        ASSERT_TRUE(waitUntil([&] { return host.editor()->isLoaded() && !host.editor()->isWorking(); }));
    }
};

TEST(LiveEditorHost, OpensAndClosesTheEditorItShowsAndRemembersTheChoices) {
    Host h;
    QSignalSpy changed(&h.host, &LiveEditorHost::editorChanged);
    EXPECT_EQ(h.host.editor(), nullptr);
    h.openLoaded();
    ASSERT_NE(h.host.editor(), nullptr);
    EXPECT_EQ(h.host.editor()->moviePath(), h.movie);
    EXPECT_EQ(h.host.editor()->undoStack(), h.host.undoStack());
    // The property is read by name through the meta-object, so renaming it breaks this line at run
    // time, not at compile time.
    EXPECT_EQ(h.host.property("editor").value<EditorModel*>(), h.host.editor());
    h.host.close();
    EXPECT_EQ(h.host.editor(), nullptr);
    // One change for the open and one for the close; finishing the load in between must not signal
    // another.
    EXPECT_EQ(changed.count(), 2);

    ExportOptions o;
    o.format = ExportOptions::Format::gif;
    o.gifFPS = 15;
    h.host.saveOptions(o);
    EXPECT_EQ(ExportOptions::load(h.settings), o);
}

// What goes wrong saving the open editor's edit reaches the application, naming the file.
TEST(LiveEditorHost, PassesOnTheEditorsNotices) {
    Host h;
    h.openLoaded();
    QSignalSpy notices(&h.host, &LiveEditorHost::notice);
    ASSERT_TRUE(QDir().mkpath(files::sidecarPath(h.movie, ".json")));  // a folder where the edit goes
    EditDocument d = h.host.editor()->document();
    d.volume = 0.5;
    h.host.editor()->apply(d, QStringLiteral("Change Volume"));
    ASSERT_TRUE(waitUntil([&] { return !h.host.editor()->isWorking(); }));  // the edit is saved off the GUI thread
    // Fatal on purpose: the next line reads the first notice and would index an empty list.
    ASSERT_EQ(notices.count(), 1);
    EXPECT_TRUE(notices.at(0).at(0).toString().contains(QStringLiteral("Clip.mp4.json")));
    h.host.close();
}

TEST(LiveEditorHost, AnExportOutlivesItsEditor) {
    Host h;
    h.openLoaded();
    const QString target = h.dir.filePath("Clip Edited.mp4");
    // The outer optional stays empty until the callback runs. The inner one is its result: nullopt
    // for a finished export, a string for one that was not done.
    std::optional<std::optional<QString>> outcome;
    h.host.exportEdit(ExportOptions{}, OutputSettings::Codec::h264, target, [&](std::optional<QString> e) { outcome = e; });
    EXPECT_TRUE(h.host.exportProgress().has_value());
    EXPECT_TRUE(h.host.isExporting());
    h.host.close();  // the export goes on
    EXPECT_EQ(h.host.editor(), nullptr);
    EXPECT_TRUE(h.host.exportProgress().has_value());
    // The callback writes to a local by reference, so the test must not end before it has run.
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, std::nullopt);
    EXPECT_FALSE(h.host.exportProgress().has_value());
    EXPECT_FALSE(h.host.isExporting());
    EXPECT_EQ(probe::streamsOf(ffprobe(target), "video").size(), 1u);
}

TEST(LiveEditorHost, QuittingEndsTheExportAndLeavesNoFile) {
    Host h(4.0);
    h.openLoaded();
    const QString target = h.dir.filePath("Clip Edited.mp4");
    std::optional<std::optional<QString>> outcome;
    h.host.exportEdit(ExportOptions{}, OutputSettings::Codec::h264, target, [&](std::optional<QString> e) { outcome = e; });
    bool ended = false;
    h.host.cancelExport([&] { ended = true; });
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_FALSE(h.host.isExporting());
    // No events are run after the wait, so the export's own callback must already have come by the
    // time the end of the cancel is seen.
    ASSERT_TRUE(outcome.has_value());
    EXPECT_TRUE(outcome->has_value());  // reported as not done
    EXPECT_FALSE(QFile::exists(target));
    bool again = false;
    h.host.cancelExport([&] { again = true; });  // nothing runs: at once
    EXPECT_TRUE(again);
}

}  // namespace
