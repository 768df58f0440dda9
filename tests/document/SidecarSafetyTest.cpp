// Every sidecar store against planted and hostile files: symbolic links at the sidecar's path,
// and files nested far deeper than any stored value.
#include "document/CameraTrackStore.h"
#include "document/CursorTrack.h"
#include "document/EditStore.h"
#include "document/FaceTrack.h"
#include "document/PrivacyTrack.h"
#include "document/SourceInfo.h"

#include "TempRecording.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>

using namespace tessary;

namespace {

// Runs every store through the same three checks by way of a table: each row ties a sidecar suffix
// to a save and a load call with the value type hidden inside. A test loops over stores(), plants
// a link, a deeply nested file or a pipe at the path the suffix gives, then calls the row's
// functions and looks at what is on disk. Each store gets a new TempRecording, so nothing planted
// for one can affect the next.
struct Store {
    const char* name;
    std::string_view suffix;
    std::function<Status<DocumentError>(const QString& movie)> save;  // a small valid value
    std::function<bool(const QString& movie)> loads;
};

// The lambdas outlive this function, so those that need a local value capture it by copy; a
// reference would dangle once the table is returned. Each load is reduced to whether it yielded a
// value, so the reason for a refusal is not checked.
std::vector<Store> stores() {
    CursorTrack cursor;
    cursor.append(CursorSample{}, 0.5);
    cursor.clicks.push_back(0.5);
    SourceInfo sources;
    sources.hasScreen = true;
    sources.frames.push_back(SourceInfo::Frame{});
    PrivacyTrack privacy;
    FaceTrack face{{0.0}, {Point{0.5, 0.5}}};
    return {
        {"edit", EditStore::suffix, [](const QString& m) { return EditStore::save(EditDocument(4), m); },
         [](const QString& m) { return bool(EditStore::load(m)); }},
        {"camera", CameraTrackStore::suffix,
         [](const QString& m) {
             return CameraTrackStore::save({CameraRegion{0, Rect(0, 0, 0.5, 0.5)}}, m);
         },
         [](const QString& m) { return bool(CameraTrackStore::load(m)); }},
        {"cursor", CursorTrackStore::suffix, [cursor](const QString& m) { return CursorTrackStore::save(cursor, m); },
         [](const QString& m) { return bool(CursorTrackStore::load(m)); }},
        {"sources", SourceStore::suffix, [sources](const QString& m) { return SourceStore::save(sources, m); },
         [](const QString& m) { return bool(SourceStore::load(m)); }},
        {"privacy", PrivacyStore::suffix, [privacy](const QString& m) { return PrivacyStore::save(privacy, m); },
         [](const QString& m) { return bool(PrivacyStore::load(m)); }},
        {"face", FaceTrackStore::suffix, [face](const QString& m) { return FaceTrackStore::save(face, m); },
         [](const QString& m) { return bool(FaceTrackStore::load(m)); }},
    };
}

// A file that cannot be opened reads as empty, so a victim that had vanished would also fail the
// comparison with its text.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(SidecarSafety, ALinkAtTheSidecarPathIsMovedAsideAndNeverFollowed) {
    for (const Store& store : stores()) {
        SCOPED_TRACE(store.name);
        TempRecording rec;
        // Neither a link nor a pipe can be made in a folder that does not exist.
        ASSERT_TRUE(files::ensureFolder(files::sidecarFolder(rec.movie)));
        // One link to a file of the user's, one dangling link whose target a write would create.
        const QString victim = rec.dir.filePath("notes.txt");
        {
            // The inner scope closes the file, which flushes the text before a store runs.
            QFile f(victim);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep me");
        }
        const QString missing = rec.dir.filePath("created-through-the-link");
        for (const QString& target : {victim, missing}) {
            // On the second pass the file saved by the first is still here, and QFile::link does
            // not overwrite. On the first pass there is nothing to remove, and the result is
            // ignored.
            QFile::remove(rec.sidecar(store.suffix));
            ASSERT_TRUE(QFile::link(target, rec.sidecar(store.suffix)));
            ASSERT_TRUE(store.save(rec.movie));
            EXPECT_EQ(fileBytes(victim), QByteArray("keep me"));
            EXPECT_FALSE(QFileInfo::exists(missing));
            const QFileInfo written(rec.sidecar(store.suffix));
            // isFile follows links, so a link to a regular file would pass it; the isSymLink test
            // rules that out.
            EXPECT_TRUE(written.isFile() && !written.isSymLink());
            EXPECT_TRUE(store.loads(rec.movie));
        }
        // Both links were kept, under numbered names, still pointing where they pointed.
        const QStringList aside =
            QDir(files::sidecarFolder(rec.movie)).entryList({"*(link*"}, QDir::Files | QDir::System | QDir::Hidden);
        // One link per pass, so the second must not take the first one's name. The System filter
        // is what lists the dangling link.
        EXPECT_EQ(aside.size(), 2) << aside.join(", ").toStdString();
        for (const QString& name : aside)
            EXPECT_TRUE(QFileInfo(files::appendingPathComponent(files::sidecarFolder(rec.movie), name)).isSymLink());
    }
}

TEST(SidecarSafety, FilesNestedTenThousandLevelsDeepAreRefusedByEveryStore) {
    const int depth = 10'000;
    // Both texts are balanced, so neither can be refused merely for being cut short.
    const QByteArray arrays = QByteArray(depth, '[') + QByteArray(depth, ']');
    QByteArray objects;
    for (int i = 0; i < depth; ++i) objects += "{\"frames\":";
    objects += "1" + QByteArray(depth, '}');
    for (const Store& store : stores()) {
        SCOPED_TRACE(store.name);
        for (const QByteArray& bytes : {arrays, objects}) {
            TempRecording rec;
            rec.writeSidecar(store.suffix, bytes);
            EXPECT_FALSE(store.loads(rec.movie));
        }
    }
}

// A pipe at a sidecar's path is never opened for reading (the open would wait for a writer for
// ever): every store refuses it at once, and the next save replaces it.
TEST(SidecarSafety, APipeAtTheSidecarPathIsRefusedAtOnceByEveryStore) {
    for (const Store& store : stores()) {
        SCOPED_TRACE(store.name);
        TempRecording rec;
        ASSERT_TRUE(files::ensureFolder(files::sidecarFolder(rec.movie)));
        // Mode 0600 lets the owner read and write, so permissions do not explain the refusal.
        ASSERT_EQ(::mkfifo(QFile::encodeName(rec.sidecar(store.suffix)).constData(), 0600), 0);
        EXPECT_FALSE(store.loads(rec.movie));
        ASSERT_TRUE(store.save(rec.movie));
        // isFile is false for a pipe, so this holds only once a regular file has taken its place.
        EXPECT_TRUE(QFileInfo(rec.sidecar(store.suffix)).isFile());
        EXPECT_TRUE(store.loads(rec.movie));
    }
}

}  // namespace
