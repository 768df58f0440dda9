// Where an export goes for each answer a save dialog can give: a typed name, a relative, an
// absolute and a "~/" path, names with dots, every format's extension in any case, another
// format's extension, and the answers that name no file.
#include "app/ExportTarget.h"
#include "app/MainWindowModel.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace tessary {
namespace {

TEST(ExportTarget, EveryFormOfANameGoesWhereItSaysWithTheFormatsExtension) {
    const QString folder = QStringLiteral("/home/ana/Videos/Brimvo Studio");
    const QString home = QStringLiteral("/home/ana");
    const struct {
        QString answer, extension;
        std::optional<QString> path;
    } cases[] = {
        // A name, in the folder the dialog shows.
        {"Take Edited", "mp4", folder + "/Take Edited.mp4"},
        {"Take Edited.mp4", "mp4", folder + "/Take Edited.mp4"},
        {"Take Edited.MP4", "mp4", folder + "/Take Edited.MP4"},
        {"Take Edited.Mov", "mov", folder + "/Take Edited.Mov"},
        {"Take Edited.gif", "gif", folder + "/Take Edited.gif"},
        {"Take Edited", "mov", folder + "/Take Edited.mov"},
        {"Take Edited", "gif", folder + "/Take Edited.gif"},
        {"Take.", "mp4", folder + "/Take.mp4"},
        // Dots inside a name stay; the format's extension follows them.
        {"Bericht 16.12.2026", "mp4", folder + "/Bericht 16.12.2026.mp4"},
        {"Bericht 16.12.2026", "gif", folder + "/Bericht 16.12.2026.gif"},
        {"v1.2 final", "mov", folder + "/v1.2 final.mov"},
        {"Take.mp4.bak", "mp4", folder + "/Take.mp4.bak.mp4"},
        // The format decides the kind of file, whatever extension was typed.
        {"clip.mp4", "gif", folder + "/clip.mp4.gif"},
        {"clip.mov", "mp4", folder + "/clip.mov.mp4"},
        {"clip.gif", "mov", folder + "/clip.gif.mov"},
        {"clip.mp4v", "mp4", folder + "/clip.mp4v.mp4"},
        // Relative paths start in the dialog's folder.
        {"Clips/Take", "mp4", folder + "/Clips/Take.mp4"},
        {"../Take", "gif", "/home/ana/Videos/Take.gif"},
        {"./Take.mp4", "mp4", folder + "/Take.mp4"},
        // Absolute paths and "~/" paths go where they say, never below the dialog's folder.
        {"/home/ana/Videos/abs test", "mp4", "/home/ana/Videos/abs test.mp4"},
        {"/tmp//two  spaces/Take", "mov", "/tmp/two  spaces/Take.mov"},
        {"~/Videos/Take", "mp4", "/home/ana/Videos/Take.mp4"},
        {"~/Take 1.2.gif", "gif", "/home/ana/Take 1.2.gif"},
        {"~", "mp4", "/home/ana"},
        // "~name" is a name like any other.
        {"~draft", "mp4", folder + "/~draft.mp4"},
        // A folder keeps its name (writing there is refused in words); nothing answered is nothing.
        {"Clips/", "mp4", folder + "/Clips"},
        {"/", "mp4", "/"},
        {"", "mp4", QString()},
        // Spaces at the ends of a name or of the whole answer are not part of it; inner ones are.
        {"Clip ", "mp4", folder + "/Clip.mp4"},
        {"  Two  words  ", "gif", folder + "/Two  words.gif"},
        {"Clip .mp4", "mp4", folder + "/Clip .mp4"},
        {"Clip.mp4 ", "mp4", folder + "/Clip.mp4"},
        {"Clips/ Take\t", "mov", folder + "/Clips/Take.mov"},
        {" ~/Videos/Take ", "mp4", "/home/ana/Videos/Take.mp4"},
        {"/home/ana/Videos/abs test ", "mp4", "/home/ana/Videos/abs test.mp4"},
        {"Clips/   ", "mp4", folder + "/Clips"},
        {"   ", "mp4", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportTarget::path(c.answer, folder, c.extension, home), c.path)
            << c.answer.toStdString() << " as " << c.extension.toStdString();
}

// A relative answer without a folder to take it in, or a "~/" path without a home, names no file.
TEST(ExportTarget, ARelativeAnswerWithoutItsFolderNamesNoFile) {
    EXPECT_EQ(ExportTarget::path("Take", "", "mp4", "/home/ana"), std::nullopt);
    EXPECT_EQ(ExportTarget::path("Take", "relative/folder", "mp4", "/home/ana"), std::nullopt);
    EXPECT_EQ(ExportTarget::path("~/Take", "/tmp", "mp4", ""), std::nullopt);
    EXPECT_EQ(ExportTarget::path("/tmp/Take", "", "mp4", ""), QString("/tmp/Take.mp4"));
}

// Every form in which a dialog gives the chosen file names a local path: a file URL, a path
// without a scheme, a "~/" path and a bare name typed in the folder the dialog shows; the
// format's extension goes on every name, not on an existing folder's.
TEST(ExportTarget, EveryFormOfTheDialogsAnswerIsALocalPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Clips"));
    const QUrl folder = QUrl::fromLocalFile(dir.path());
    const QString in = dir.path() + "/";
    const struct {
        QUrl answer;
        std::optional<QString> path;
    } cases[] = {
        {QUrl::fromLocalFile(in + "Take Edited.mp4"), in + "Take Edited.mp4"},
        {QUrl(in + "Typed name.mp4"), in + "Typed name.mp4"},
        {QUrl("Typed name.mp4"), in + "Typed name.mp4"},
        {QUrl("Typed name"), in + "Typed name.mp4"},
        {QUrl("Typed 1.2"), in + "Typed 1.2.mp4"},
        {QUrl("Clips/Typed.mp4"), in + "Clips/Typed.mp4"},
        {QUrl("Clips"), in + "Clips"},
        {QUrl("~/Typed"), QDir::homePath() + "/Typed.mp4"},
        {QUrl(QString(300, QLatin1Char('n'))), in + QString(300, QLatin1Char('n')) + ".mp4"},
        {QUrl(), QString()},
        {QUrl("https://example.org/Take.mp4"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainWindowModel::chosenExportPath(c.answer, folder, "mp4"), c.path) << c.answer.toString().toStdString();
}

}  // namespace
}  // namespace tessary
