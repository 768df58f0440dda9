// Opening recordings in the editor, and exports to a file or the clipboard.
#include "StudioFixture.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>

#include <functional>

namespace tessary {
namespace {

using Format = EditorHost::ExportFormat;
using Destination = EditorHost::ExportDestination;

// Checks how StudioModel opens recordings and exports them, with a fake editor host standing in
// for the real one. A file export takes three steps in order: runExport emits exportSaveRequested
// with a proposed path and an extension, completeExportSave starts the export or, on an empty
// path, drops it, and editor.finishExport plays the host's answer. A clipboard export has no
// dialog and goes straight from runExport to finishExport. The model takes one export at a time,
// so a test has to finish or cancel one before the next is accepted.
EditorHost::ExportRequest request(Format format, Destination destination) {
    EditorHost::ExportRequest r;
    r.format = format;
    r.destination = destination;
    return r;
}

class StudioExportTest : public test::StudioFixture {
protected:
    // Gives the tests a recording on disk; they expect its base name plus " Edited" as the
    // proposed export name. EXPECT is used because ASSERT cannot return from a function that has a
    // result. The file is flushed and closed when f goes out of scope.
    QString recording() {
        const QString path = library->folder() + "/Brimvo Studio 2025-03-04 at 10.11.12.mp4";
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("movie");  // not empty: an empty movie is a take that failed to save
        return path;
    }
};

TEST_F(StudioExportTest, OpeningAndClosingTheEditor) {
    StudioModel& m = start();
    m.openEditor(QStringLiteral("/r/a.mp4"));
    m.openEditor(QStringLiteral("/r/a.mp4"));  // already open: nothing
    EXPECT_EQ(editor.opened, (std::vector<QString>{"/r/a.mp4"}));
    // Switching recordings closes the one that was open, so closes is 1 here and 2 once nullopt
    // closes b.mp4 as well.
    m.openEditor(QStringLiteral("/r/b.mp4"));
    EXPECT_EQ(editor.closes, 1);
    m.openEditor(std::nullopt);
    EXPECT_EQ(editor.closes, 2);
    EXPECT_FALSE(m.editor());
}

TEST_F(StudioExportTest, FileExportsAreNamedAfterTheRecordingSavedRevealedAndAnnounced) {
    StudioModel& m = start();
    const QString movie = recording();
    m.openEditor(movie);
    QSignalSpy asks(&m, &StudioModel::exportSaveRequested);
    // request() sets no codec, so the one that reaches the editor below has to come from the
    // model's output settings.
    OutputSettings o = m.output();
    o.codec = OutputSettings::Codec::hevc;
    m.setOutput(o);

    m.exportEdit();
    EXPECT_TRUE(m.showingExport());
    // For a file this only closes the sheet and asks where to save; the editor gets its export
    // from completeExportSave.
    m.runExport(request(Format::mp4, Destination::file));
    EXPECT_FALSE(m.showingExport());
    ASSERT_EQ(asks.count(), 1);
    const QString proposed = asks[0][0].toString();
    EXPECT_EQ(QFileInfo(proposed).fileName(), "Brimvo Studio 2025-03-04 at 10.11.12 Edited.mp4");
    // While the dialog is open, another export is refused.
    m.runExport(request(Format::gif, Destination::clipboard));
    // One save of the options, from the accepted request: the refused one left no trace.
    EXPECT_EQ(editor.optionSaves, 1);
    m.completeExportSave(proposed);
    ASSERT_EQ(editor.exports.size(), 1u);
    EXPECT_EQ(editor.codecs[0], OutputSettings::Codec::hevc);
    {
        QFile written(proposed);  // what the export writes, not empty so that the scan keeps it
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write("movie");
    }
    editor.finishExport();
    EXPECT_EQ(revealed, (std::vector<QString>{proposed}));
    EXPECT_EQ(m.toast()->message, "Exported Brimvo Studio 2025-03-04 at 10.11.12 Edited.mp4");
    EXPECT_EQ(m.toast()->symbol, "checkmark.circle.fill");

    // The next MP4 gets a number; a GIF and a ProRes movie their own extensions.
    const std::pair<Format, const char*> next[] = {
        {Format::mp4, "Brimvo Studio 2025-03-04 at 10.11.12 Edited 2.mp4"},
        {Format::gif, "Brimvo Studio 2025-03-04 at 10.11.12 Edited.gif"},
        {Format::proRes, "Brimvo Studio 2025-03-04 at 10.11.12 Edited.mov"},
    };
    // Only "Edited.mp4" exists by now, so the MP4 moves on to "Edited 2" while the other two
    // extensions are still free. Each round ends with the empty path, or its open dialog would
    // have the next runExport refused.
    for (const auto& [format, name] : next) {
        m.runExport(request(format, Destination::file));
        EXPECT_EQ(QFileInfo(asks.back()[0].toString()).fileName(), name);
        EXPECT_EQ(asks.back()[1].toString(), StudioModel::exportExtension(format));
        m.completeExportSave(QString());  // cancelled: nothing exported, nothing shown
    }
    EXPECT_EQ(editor.exports.size(), 1u);
}

// The save dialog starts in the folder of the last file export, on a name free there; a
// cancelled dialog, a clipboard export or a folder since removed leave it where it was or take
// it back to the recording's folder.
TEST_F(StudioExportTest, TheSaveDialogStartsInTheFolderOfTheLastExport) {
    StudioModel& m = start();
    const QString movie = recording();
    const QString edited = "Brimvo Studio 2025-03-04 at 10.11.12 Edited.mp4";
    m.openEditor(movie);
    QSignalSpy asks(&m, &StudioModel::exportSaveRequested);
    // A sibling of the recordings folder, still inside the fixture's temporary directory.
    const QString elsewhere = QFileInfo(library->folder()).absolutePath() + "/Elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // Plays one whole file export to the path. The movie is written and closed before
    // finishExport, so it is on disk when the model hears of the end. A failed ASSERT leaves only
    // this lambda, hence the ASSERT_NO_FATAL_FAILURE around its calls.
    const auto exportTo = [&](const QString& path) {
        m.runExport(request(Format::mp4, Destination::file));
        m.completeExportSave(path);
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write("movie");
        written.close();
        editor.finishExport();
    };
    ASSERT_NO_FATAL_FAILURE(exportTo(elsewhere + "/Chosen.mp4"));
    struct Step {
        const char* name;
        std::function<void()> before;
        QString proposed;
    };
    // The steps share one model and one folder, so their order counts: the fourth takes the
    // proposed name in Elsewhere, and the last removes that folder with everything in it.
    const Step steps[] = {
        {"after an export elsewhere", [] {}, elsewhere + "/" + edited},
        {"after a cancelled dialog",
         [&] {
             m.runExport(request(Format::mp4, Destination::file));
             m.completeExportSave(QString());
         },
         elsewhere + "/" + edited},
        {"after a clipboard export",
         [&] {
             m.runExport(request(Format::gif, Destination::clipboard));
             editor.finishExport();
         },
         elsewhere + "/" + edited},
        {"with the proposed name taken there", [&] { ASSERT_NO_FATAL_FAILURE(exportTo(elsewhere + "/" + edited)); },
         elsewhere + "/Brimvo Studio 2025-03-04 at 10.11.12 Edited 2.mp4"},
        {"once the folder is gone", [&] { ASSERT_TRUE(QDir(elsewhere).removeRecursively()); },
         library->folder() + "/" + edited},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.before();
        m.runExport(request(Format::mp4, Destination::file));
        ASSERT_FALSE(asks.isEmpty());
        EXPECT_EQ(asks.back()[0].toString(), step.proposed);
        // Closes the dialog this step opened, so that the next step's export is not refused.
        m.completeExportSave(QString());
    }
}

TEST_F(StudioExportTest, ClipboardExportsGoToAPrivateFileAndASecondQuickOneIsRefused) {
    StudioModel& m = start();
    m.openEditor(recording());
    m.runExport(request(Format::gif, Destination::clipboard));
    m.runExport(request(Format::gif, Destination::clipboard));  // refused: the first one runs
    ASSERT_EQ(editor.exports.size(), 1u);
    const QString file = editor.exports[0].second;
    EXPECT_EQ(QFileInfo(file).fileName(), "Brimvo Studio 2025-03-04 at 10.11.12 Edited.gif");
    // The file stays out of the recordings folder, and the folder that holds it gives neither the
    // group nor others read permission.
    EXPECT_NE(QFileInfo(file).absolutePath(), library->folder());
    EXPECT_EQ(QFileInfo(QFileInfo(file).absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
    // While an export runs, the export sheet does not open either.
    m.exportEdit();
    EXPECT_FALSE(m.showingExport());
    editor.finishExport();
    EXPECT_EQ(m.toast()->message, "GIF copied. Paste it where you want to share it.");
    EXPECT_EQ(m.toast()->symbol, "doc.on.clipboard.fill");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->urls().size(), 1);
    // The clipboard holds a link to the exported file, not its bytes, so the file has to outlive
    // the export.
    EXPECT_EQ(data->urls()[0].toLocalFile(), file);

    // A movie says "Video"; a failure says why, and nothing is revealed.
    m.runExport(request(Format::mp4, Destination::clipboard));
    editor.finishExport();
    EXPECT_EQ(m.toast()->message, "Video copied. Paste it where you want to share it.");
    m.runExport(request(Format::mp4, Destination::clipboard));
    editor.finishExport(QStringLiteral("The disk is full."));
    EXPECT_EQ(m.toast()->message, "Export failed: The disk is full.");
    EXPECT_EQ(m.toast()->symbol, "exclamationmark.triangle.fill");
    EXPECT_TRUE(revealed.empty());
}

}  // namespace
}  // namespace tessary
