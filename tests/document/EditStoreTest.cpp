#include "document/EditStore.h"

#include "TempRecording.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

#include <unistd.h>

using namespace tessary;

TEST(EditStore, SaveCreatesTheFolderAndReplacesTheDocument) {
    TempRecording rec;
    EditDocument first(12.5);
    ASSERT_TRUE(EditStore::save(first, rec.movie));
    EXPECT_TRUE(QFileInfo::exists(rec.dir.filePath(".edits/Clip 1.mp4.json")));
    EXPECT_EQ(*EditStore::load(rec.movie), first);

    EditDocument second = first;
    second.split(4);
    second.zooms = std::vector<ZoomRegion>{};
    ASSERT_TRUE(EditStore::save(second, rec.movie));
    EXPECT_EQ(*EditStore::load(rec.movie), second);
    EXPECT_EQ(QDir(rec.dir.filePath(".edits")).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(EditStore, UnsavableDocumentLeavesThePreviousFileAndSaysSo) {
    TempRecording rec;
    const EditDocument good(8);
    ASSERT_TRUE(EditStore::save(good, rec.movie));
    const QByteArray before = rec.readSidecar(".json");

    EditDocument nan = good;
    nan.volume = std::numeric_limits<double>::infinity();
    EditDocument stopped = good;
    stopped.segments[0].speed = -1;
    for (const EditDocument& bad : {nan, stopped}) {
        auto saved = EditStore::save(bad, rec.movie);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().code, DocumentError::Code::cannotEncode);
        EXPECT_FALSE(saved.error().message().isEmpty());
        EXPECT_EQ(rec.readSidecar(".json"), before);
    }
}

TEST(EditStore, TextThatIsNotUtf8IsReportedNotThrown) {
    TempRecording rec;
    const EditDocument good(8);
    ASSERT_TRUE(EditStore::save(good, rec.movie));
    const QByteArray before = rec.readSidecar(".json");

    EditDocument broken = good;
    broken.music = MusicSettings{};
    broken.music->file = "Song \xff.mp3";
    auto saved = EditStore::save(broken, rec.movie);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, DocumentError::Code::cannotEncode);
    EXPECT_EQ(rec.readSidecar(".json"), before);
}

TEST(EditStore, FailedWriteIsReported) {
    TempRecording rec;
    ASSERT_TRUE(files::ensureFolder(rec.sidecar(".json") + "/blocker"));  // a folder where the file goes
    auto saved = EditStore::save(EditDocument(3), rec.movie);
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().code, DocumentError::Code::none);

    TempRecording unwritable;
    QFile::setPermissions(unwritable.dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    auto refused = EditStore::save(EditDocument(3), unwritable.movie);
    QFile::setPermissions(unwritable.dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (::geteuid() != 0) {  // root writes anyway
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().code, DocumentError::Code::cannotCreateFolder);
    }
}

TEST(EditStore, UnreadableStoredEditIsKeptAsideBeforeSaving) {
    TempRecording rec;
    const QByteArray damaged = R"({"segments":[{"id":"x"}],"volume":1, "aspect":"cinema"})";
    rec.writeSidecar(".json", damaged);
    auto load = EditStore::load(rec.movie);
    ASSERT_FALSE(load);
    EXPECT_EQ(load.error().code, DocumentError::Code::cannotDecode);

    ASSERT_TRUE(EditStore::save(EditDocument(5), rec.movie));
    EXPECT_EQ(rec.readSidecar(" (unreadable).json"), damaged);
    EXPECT_TRUE(EditStore::load(rec.movie));

    // A readable document is simply replaced; a second unreadable one gets its own name.
    ASSERT_TRUE(EditStore::save(EditDocument(6), rec.movie));
    EXPECT_FALSE(QFileInfo::exists(rec.sidecar(" (unreadable 2).json")));
    rec.writeSidecar(".json", "{");
    ASSERT_TRUE(EditStore::save(EditDocument(7), rec.movie));
    EXPECT_EQ(rec.readSidecar(" (unreadable 2).json"), "{");
    EXPECT_EQ(rec.readSidecar(" (unreadable).json"), damaged);
}

TEST(EditStore, ExportNames) {
    struct Case { QStringList present; QString movie; QString extension; QString expected; } cases[] = {
        {{}, "Clip.mp4", "mp4", "Clip Edited.mp4"},
        {{"Clip Edited.mp4", "Clip Edited 2.mp4"}, "Clip.mp4", "mp4", "Clip Edited 3.mp4"},
        {{"Clip Edited 2.mp4"}, "Clip.mp4", "mp4", "Clip Edited.mp4"},
        {{"Clip Edited.mp4"}, "Clip.mp4", "gif", "Clip Edited.gif"},
        {{}, "a.b.mp4", "mov", "a.b Edited.mov"},
        {{"Clip Edited.mov/"}, "Clip.mp4", "mov", "Clip Edited 2.mov"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        for (const QString& name : c.present) {
            if (name.endsWith('/')) {
                ASSERT_TRUE(QDir().mkpath(dir.filePath(name)));
            } else {
                QFile f(dir.filePath(name));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            }
        }
        EXPECT_EQ(EditStore::exportPath(dir.filePath(c.movie), c.extension), dir.filePath(c.expected)) << c.expected.toStdString();
    }
}
