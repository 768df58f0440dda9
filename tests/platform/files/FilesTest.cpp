/*
 * Exercises file handling against a real file system: atomic writes either replace a file whole or
 * leave the old one, leftovers of dead writers are cleared while live ones and users' files stay,
 * and path, name and private-folder rules hold. The tests build their scene in a temporary folder,
 * call into files::, then look at the disk through contents, modeOf and folder listings that
 * include hidden entries, since a leftover temporary would be one. Some change state that outlives
 * a call, namely the thread's file-system identity, the process's file-size limit or
 * XDG_RUNTIME_DIR, and must put it back before later tests run.
 */
#include "platform/files/FileNames.h"
#include "platform/files/Files.h"
#include "platform/files/TemporaryJournal.h"

#include "support/FullFileSystem.h"
#include "support/HeldSave.h"
#include "support/QtPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tessary;

namespace {

// Runs `work` with the file-system identity of an unprivileged user, so that folder
// permissions refuse writes even when the tests run as root (whose capabilities otherwise
// bypass them). setfsuid affects the calling thread only.
template <class Work>
auto asUnprivileged(Work work) {
    // Only root needs the switch: for an ordinary user the folder permissions already apply, and
    // changing to another identity would not be permitted.
    const bool root = ::geteuid() == 0;
    if (root) {
        ::setfsgid(65534);
        ::setfsuid(65534);
    }
    // The result is held in a variable so that root's identity is back before the caller makes its
    // checks. It also means that work has to return a value.
    auto result = work();
    if (root) {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    return result;
}

// An unreadable file gives a marker text instead of an empty array, so a missing file cannot pass
// for an empty one in a comparison.
QByteArray contents(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<unreadable>";
    return f.readAll();
}

// Uses lstat, so a symbolic link is judged itself and not its target. The mask drops the file type
// and keeps the permission bits with setuid, setgid and sticky; a path that cannot be examined
// gives 0, which matches none of the modes expected here.
mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

}  // namespace

TEST(Files, AtomicWriteReplacesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    ASSERT_TRUE(files::writeAtomically(path, "first"));
    ASSERT_TRUE(files::writeAtomically(path, "second, longer"));
    EXPECT_EQ(contents(path), "second, longer");
    // QDir::Hidden is needed because a listing otherwise leaves out names that begin with a dot,
    // which is the form the temporaries take.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});
}

TEST(Files, AtomicWriteIntoARefusingFolderLeavesTheOldFile) {
    // QTemporaryDir makes its folder for the owner alone. It is opened to 0755 so that the
    // unprivileged identity can pass through it and is refused by the locked folder inside, not by
    // this outer one.
    QTemporaryDir dir;
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + "/doc.json";
    ASSERT_TRUE(files::writeAtomically(path, "old contents"));
    // Mode 0555 still allows listing and entering the folder but not creating, renaming or
    // removing entries, so no temporary can be made beside the file. The old contents have to be
    // written before this.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);

    // Only the write runs unprivileged. The folder's mode is put back straight afterwards, before
    // any assertion can leave the test, so that the temporary folder can be emptied at its end.
    auto written = asUnprivileged([&] { return files::writeAtomically(path, "new contents"); });
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().code, FileError::Code::cannotWrite);
    EXPECT_EQ(written.error().path, path);
    EXPECT_EQ(contents(path), "old contents");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.json"});  // no temporary left

    // A "folder" that is a regular file refuses everyone, root included.
    const QString blocker = dir.filePath("plain-file");
    ASSERT_TRUE(files::writeAtomically(blocker, "x"));
    auto underFile = files::writeAtomically(blocker + "/doc.json", "y");
    ASSERT_FALSE(underFile);
    EXPECT_EQ(contents(blocker), "x");
    EXPECT_FALSE(files::ensureFolder(blocker + "/sub"));
    EXPECT_FALSE(files::readAll(dir.filePath("missing.json")));
}

// A disk that runs out of room fails the write and keeps the old file whole, whether the room
// runs out at the first byte or part-way through; a process over its file-size limit likewise.
TEST(Files, AtomicWriteOnAFullFileSystemFailsAndLeavesTheOldFile) {
    test::FullFileSystem disk;
    if (!disk.isMounted()) GTEST_SKIP() << disk.skipReason();
    const QByteArray old = "{\"old\": \"contents\"}";
    const QString path = disk.filePath("settings.json");
    ASSERT_TRUE(files::writeAtomically(path, old));

    // Each case leaves less room than the write needs: 40 bytes into none, then 300 KiB into 64
    // KiB, where a part of the data fits before the disk is full.
    struct Case {
        const char* name;
        long room;
        qsizetype bytes;
    } cases[] = {{"no room at all", 0, 40}, {"room for part of it", 64 * 1024, 300 * 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        disk.makeRoom();
        ASSERT_TRUE(disk.fill(c.room));
        auto written = files::writeAtomically(path, QByteArray(c.bytes, 'n'));
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().code, FileError::Code::cannotWrite);
        EXPECT_EQ(written.error().path, path);
        EXPECT_FALSE(written.error().detail.isEmpty());
        EXPECT_EQ(contents(path), old);
        // The filler belongs to the test's disk and is expected to stay. Nothing else may lie
        // beside the old file, so a temporary that was begun has to be gone after the failure.
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{".filler", "settings.json"}));
    }
    // With room again, the same path takes a write, which shows that the failed attempts left
    // nothing behind that blocks later ones.
    disk.makeRoom();
    ASSERT_TRUE(files::writeAtomically(path, "new"));
    EXPECT_EQ(contents(path), "new");
}

TEST(Files, AtomicWriteOverTheFileSizeLimitFailsAndLeavesTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.json");
    ASSERT_TRUE(files::writeAtomically(path, "old contents"));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the code under test can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered; with the hard limit unchanged, the saved value can be set
    // again without privileges. The write of 65536 bytes then meets the limit at 4096, part-way
    // through. Limit and signal handler are both restored before the assertions, because they hold
    // for the whole process and would affect whatever it writes next.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    auto written = files::writeAtomically(path, QByteArray(64 * 1024, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().path, path);
    EXPECT_EQ(contents(path), "old contents");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.json"});
}

TEST(Files, AtomicWriteKeepsTheModeAndWritesThroughALink) {
    QTemporaryDir dir;
    const QString real = dir.filePath("real.json");
    ASSERT_TRUE(files::writeAtomically(real, "one"));
    // 0640 is neither the 0644 a new file usually gets nor the 0600 usual for a temporary, so
    // finding it again after the second write shows that the mode was carried over from the
    // replaced file.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = dir.filePath("link.json");
    // The target is relative, so it has to be resolved against the link's own folder and not the
    // working directory of the test.
    ASSERT_EQ(::symlink("real.json", QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(files::writeAtomically(link, "two"));
    // Renaming a temporary onto the link's path would put a regular file in the link's place and
    // leave real.json at "one". The link must survive and its target receive the data.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(real), "two");
    EXPECT_EQ(modeOf(real), 0640u);
}

// The application's temporaries have a name of their own: a file a person named, however like
// one it looks (the form of old, a near miss of the marker or of the random part), is not one.
TEST(Files, OwnTemporaryNamesAreToldApartFromTheUsersFiles) {
    const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString marker = QStringLiteral(".brimvo-studio-temp-");
    const QString longName = QString(300, QChar(0x00e9));  // 600 bytes in UTF-8
    // The awkward inputs are an empty name, an empty extension, a name far over the limit and a
    // name that already holds the marker and a random part. Each result must be recognised again
    // and fit in 255 bytes, the usual limit for one name, so the 600-byte name has to be cut while
    // the marker and random part stay whole.
    for (const QString& ours :
         {files::ownTemporaryName("settings.json", hex, "part"), files::ownTemporaryName("Long Edited.mp4", hex, "mp4"),
          files::ownTemporaryName("", hex, "part"), files::ownTemporaryName("a.b.c", hex, ""),
          files::ownTemporaryName(longName, hex, "gif"), files::ownTemporaryName("x" + marker + hex, hex, "part")}) {
        EXPECT_TRUE(files::isOwnTemporaryName(ours)) << ours.toStdString();
        EXPECT_LE(ours.toUtf8().size(), 255) << ours.toStdString();
    }
    // Two tests of different width: any own temporary passes isOwnTemporaryName, while
    // isAtomicTempName also wants the "part" ending of an atomic write, so an own temporary ending
    // in "mp4" passes the first and not the second.
    EXPECT_TRUE(files::isAtomicTempName(files::ownTemporaryName("settings.json", hex, "part")));
    EXPECT_FALSE(files::isAtomicTempName(files::ownTemporaryName("Clip.mp4", hex, "mp4")));
    EXPECT_EQ(files::ownTemporaryName("Clip.mp4", hex, "mp4"), ".Clip.mp4" + marker + hex + ".mp4");
    // Each near miss breaks the form in one place or lacks the marker altogether: no leading dot,
    // 31 or 33 digits instead of 32, capitals in the marker or the digits, or something other than
    // a plain extension after the digits. Accepting one of them would let a clean remove a user's
    // file.
    const QString others[] = {".x.abc.part",
                              ".notes.2024.part",
                              ".a.b.part",
                              "x.part",
                              ".part",
                              ".settings.json.1.part",
                              ".settings.json.3w5e11264sgsf.part",
                              ".Long Edited.2af07e8a.mp4",
                              "x" + marker + hex + ".part",
                              ".x" + marker + hex.left(31) + ".part",
                              ".x" + marker + hex + "0.part",
                              ".x" + marker + hex.toUpper() + ".part",
                              ".x" + marker.toUpper() + hex + ".part",
                              ".x" + marker + hex + ".part.bak",
                              ".x" + marker + hex + ".",
                              ".x" + marker + hex + ".my notes",
                              ".x" + marker + hex + "-copy.part"};
    for (const QString& other : others) {
        EXPECT_FALSE(files::isOwnTemporaryName(other)) << other.toStdString();
        EXPECT_FALSE(files::isAtomicTempName(other)) << other.toStdString();
    }
}

// Saves killed in the middle of their write leave their hidden temporaries; the clean removes
// those and keeps the one a running save is still writing, until that save is killed too. The
// files the saves were replacing are untouched.
TEST(Files, TemporariesOfKilledSavesAreRemovedAndARunningSavesKept) {
    QTemporaryDir dir;
    const QString edits = dir.filePath(".edits");
    ASSERT_TRUE(QDir().mkpath(edits));
    const QString settings = dir.filePath("settings.json");
    const QString sidecar = edits + "/Clip.mp4.camera.json";
    const QString index = edits + "/index.json";
    for (const QString& path : {settings, sidecar, index}) ASSERT_TRUE(files::writeAtomically(path, "old contents"));
    // What else sits there and is not a temporary of a save: a user's file, a hidden file of
    // another form, and a link of the temporaries' form to a file elsewhere.
    const QString mine = dir.filePath("notes.1.part");
    const QString hidden = dir.filePath(".notes.part");
    const QString elsewhere = dir.filePath("elsewhere.txt");
    const QString oldForm = edits + "/.notes.2024.part";
    for (const QString& path : {mine, hidden, elsewhere, oldForm}) ASSERT_TRUE(files::createExclusively(path));
    // The link's name passes as an own temporary, so only its being a link can spare it from the
    // clean.
    const QString link = dir.filePath(
        files::ownTemporaryName("link.json", QStringLiteral("0123456789abcdef0123456789abcdef"), "part"));
    ASSERT_TRUE(QFile::link(elsewhere, link));

    // Each save has 4 MiB to write and is held once 256 KiB are on disk, so killing it there
    // leaves a temporary that is surely incomplete.
    const qint64 limit = 256 * 1024;
    const qint64 bytes = 4 * 1024 * 1024;
    test::HeldSave killedSettings(settings, limit, bytes), killedSidecar(sidecar, limit, bytes), running(index, limit, bytes);
    ASSERT_TRUE(killedSettings.waitUntilWriting()) << "the settings save did not reach its write";
    ASSERT_TRUE(killedSidecar.waitUntilWriting()) << "the sidecar save did not reach its write";
    ASSERT_TRUE(running.waitUntilWriting()) << "the index save did not reach its write";
    killedSettings.kill();
    killedSidecar.kill();
    // The counts are checked before cleaning: the settings save left one here, and the edits
    // folder holds the killed sidecar's and the running index save's. Without this the clean could
    // seem to work with nothing to remove.
    ASSERT_EQ(test::atomicTemporariesIn(dir.path()).size(), 1);
    ASSERT_EQ(test::atomicTemporariesIn(edits).size(), 2);
    EXPECT_TRUE(test::atomicTemporariesIn(dir.path()).front().startsWith(".settings.json."));
    // The filter picks the running save's temporary by the name of the file it replaces. value(0)
    // gives an empty string when nothing matches, where indexing would go out of range.
    const QString runningTemp = edits + "/" + test::atomicTemporariesIn(edits).filter(".index.json.").value(0);
    ASSERT_EQ(QFileInfo(runningTemp).size(), limit) << "held in the middle of its write";

    // One temporary from each folder makes 2; the running save's is not counted.
    EXPECT_EQ(files::removeAbandonedTemporaries(dir.path()) + files::removeAbandonedTemporaries(edits), 2);
    EXPECT_TRUE(test::atomicTemporariesIn(dir.path()).isEmpty());
    EXPECT_EQ(test::atomicTemporariesIn(edits), QStringList{files::fileName(runningTemp)}) << "a running save's is kept";
    for (const QString& path : {mine, hidden, elsewhere, oldForm})
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    for (const QString& path : {settings, sidecar, index}) EXPECT_EQ(contents(path), "old contents");

    running.kill();
    // Nothing about the file has changed since the last clean, only its writer is gone. That alone
    // turns the temporary into one to remove.
    EXPECT_EQ(files::removeAbandonedTemporaries(edits), 1);
    EXPECT_TRUE(test::atomicTemporariesIn(edits).isEmpty());
    EXPECT_EQ(contents(index), "old contents");
}

// The journal of temporaries written outside the cleaned folders: a note whose writer is gone
// takes its temporary with it when no one claims that; a running writer's note and temporary stay;
// a note that names anything but an own temporary (a user's file, a folder, a link) is dropped
// and the file it names kept.
TEST(Files, NotedTemporariesOfGoneWritersAreRemovedAndNothingElse) {
    QTemporaryDir dir;
    const files::TemporaryJournal journal(dir.filePath("journal"));
    const QString folder = dir.filePath("chosen");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A writer that is gone: its temporary and its note, both no longer claimed.
    auto gone = files::createOwnTemporary(folder + "/Gone Edited.mp4", "mp4");
    ASSERT_TRUE(gone);
    // A temporary and its note each carry a claim, a descriptor held open by the writer. Closing
    // both here stands in for the end of the process, which would close them too.
    auto goneNote = journal.note(gone->path);
    ASSERT_TRUE(goneNote);
    ::close(gone->claim);
    ::close(goneNote->claim);
    // A running writer: both claimed.
    auto running = files::createOwnTemporary(folder + "/Running Edited.mp4", "mp4");
    ASSERT_TRUE(running);
    auto runningNote = journal.note(running->path);
    ASSERT_TRUE(runningNote);
    // Notes that name what is not an own temporary, written as a gone writer's would be.
    const QString mine = folder + "/.notes.2024.part";
    const QString link = folder + "/" + files::ownTemporaryName("Link.mp4", "0123456789abcdef0123456789abcdef", "mp4");
    ASSERT_TRUE(files::createExclusively(mine));
    ASSERT_TRUE(QFile::link(mine, link));
    // The four notes name a user's file, a folder, a link with the name of an own temporary, and a
    // relative path. Their claims are closed at once, so the journal treats them as abandoned and
    // must judge them by what they name.
    for (const QString& named : {mine, folder, link, QStringLiteral("relative/") + files::fileName(link)}) {
        auto note = journal.note(named);
        ASSERT_TRUE(note);
        ::close(note->claim);
    }

    // The result counts temporaries removed, not notes dropped: five abandoned notes are cleared,
    // but only the one for the gone writer led to a file to delete.
    EXPECT_EQ(journal.removeAbandoned(), 1);
    EXPECT_FALSE(QFileInfo::exists(gone->path));
    EXPECT_TRUE(QFileInfo::exists(running->path)) << "a running writer's temporary is kept";
    EXPECT_TRUE(QFileInfo::exists(mine));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    // Of the six notes written, the running writer's alone remains.
    EXPECT_EQ(QDir(journal.folder()).entryList(QDir::Files | QDir::Hidden), QStringList{files::fileName(runningNote->path)})
        << "only the running writer's note stays";

    ::close(running->claim);
    // The claim on the temporary is closed and its note withdrawn while the file stays, so the
    // journal no longer has a way to find it and reports 0.
    files::TemporaryJournal::forget(runningNote);
    EXPECT_EQ(journal.removeAbandoned(), 0);
    EXPECT_TRUE(QFileInfo::exists(running->path)) << "without a note, only its folder's clean removes it";
    // The clean of the folder itself goes by names and claims, without a note, and so removes the
    // unclaimed temporary. The count of 1 also shows that the link of the same form was passed
    // over.
    EXPECT_EQ(files::removeAbandonedTemporaries(folder), 1);
    EXPECT_TRUE(QDir(journal.folder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(mine));
}

TEST(Files, PathRules) {
    struct Case {
        QString path, fileName, parent, extension, withoutExtension;
    };
    // The extension is what follows the last dot of the final component, with its case kept. A
    // leading dot, a trailing dot and a dot in a parent folder do not start one: "/v.d/file" has
    // none. A slash at the end is ignored, as in "/v/folder.app/", and a bare name has "." as its
    // parent.
    const Case cases[] = {
        {"/v/Clip.mp4", "Clip.mp4", "/v", "mp4", "/v/Clip"},        {"/v/a.b.mp4", "a.b.mp4", "/v", "mp4", "/v/a.b"},
        {"/v/Theme.MP3", "Theme.MP3", "/v", "MP3", "/v/Theme"},     {"/v/.edits", ".edits", "/v", "", "/v/.edits"},
        {"/v/.DS_Store", ".DS_Store", "/v", "", "/v/.DS_Store"},    {"/v/noext", "noext", "/v", "", "/v/noext"},
        {"/v/trailing.", "trailing.", "/v", "", "/v/trailing."},    {"/v.d/file", "file", "/v.d", "", "/v.d/file"},
        {"/v/folder.app/", "folder.app", "/v", "app", "/v/folder"}, {"/Clip.mp4", "Clip.mp4", "/", "mp4", "/Clip"},
        {"Clip 1.mov", "Clip 1.mov", ".", "mov", "Clip 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files::fileName(c.path), c.fileName) << c.path.toStdString();
        EXPECT_EQ(files::parentFolder(c.path), c.parent) << c.path.toStdString();
        EXPECT_EQ(files::pathExtension(c.path), c.extension) << c.path.toStdString();
        EXPECT_EQ(files::deletingPathExtension(c.path), c.withoutExtension) << c.path.toStdString();
    }
    EXPECT_EQ(files::appendingPathExtension("/v/Clip Edited", "gif"), "/v/Clip Edited.gif");
    // An empty extension adds no dot, and below, a component added to the root does not double the
    // slash.
    EXPECT_EQ(files::appendingPathExtension("/v/Clip", ""), "/v/Clip");
    EXPECT_EQ(files::appendingPathComponent("/v", "a"), "/v/a");
    EXPECT_EQ(files::appendingPathComponent("/", "a"), "/a");
}

// Every cache of the application lives in one folder of the user's cache folder, named like its
// settings folder.
TEST(Files, CachesLiveInTheApplicationsOneCacheFolder) {
    // The generic location carries no application name, so the folder's own name has to be added
    // to it.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    EXPECT_EQ(files::cacheFolder(), QDir(cache).filePath(QStringLiteral("brimvo-studio")));
}

// A path kept in an edit or a setting may name anything: only a regular file is opened, and
// nothing else blocks the open (a pipe without a writer would block it for ever) or is read.
TEST(Files, OnlyRegularFilesAreOpenedAndNothingElseBlocks) {
    QTemporaryDir dir;
    const QString file = dir.filePath("picture.png");
    const QString pipe = dir.filePath("pipe.png");
    const QString socketPath = dir.filePath("socket.png");
    const QString device = dir.filePath("device.png");
    const QString link = dir.filePath("link.png");
    {
        // The file is closed at the end of this block, which flushes the ten bytes that the later
        // reads and size bounds rely on.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0123456789");
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The device stands behind a link with a picture's name. Reading /dev/zero never comes to an
    // end, so the refusal has to look at what the link leads to, while the link to a regular file
    // below must still open.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(device).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    // sun_path is a fixed array, and a long temporary folder could overflow it. The strict
    // comparison also leaves a byte for the closing zero, which the zeroed address already holds.
    ASSERT_LT(std::size_t(socketName.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.constData(), std::size_t(socketName.size()));
    // Binding is what creates the socket's entry in the file system. The descriptor stays open
    // until the cases are done.
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Case {
        QString path;
        // Empty means that the path must open; otherwise it holds the code that both opening and
        // reading must report. Something that exists but is no regular file gives notFile, a
        // missing path cannotRead.
        std::optional<FileError::Code> refused;
    };
    for (const Case& c :
         {Case{file, {}}, Case{link, {}}, Case{pipe, FileError::Code::notFile}, Case{socketPath, FileError::Code::notFile},
          Case{device, FileError::Code::notFile}, Case{dir.path(), FileError::Code::notFile},
          Case{dir.filePath("missing.png"), FileError::Code::cannotRead}}) {
        SCOPED_TRACE(c.path.toStdString());
        auto opened = files::openRegularFile(c.path);
        auto read = files::readAll(c.path);
        if (!c.refused) {
            ASSERT_TRUE(opened);
            // The caller must get a descriptor that reads in the ordinary blocking way and, by the
            // next check, is closed when the process executes another program.
            EXPECT_EQ(::fcntl(*opened, F_GETFL) & O_NONBLOCK, 0);
            EXPECT_NE(::fcntl(*opened, F_GETFD) & FD_CLOEXEC, 0);
            ::close(*opened);
            ASSERT_TRUE(read);
            EXPECT_EQ(*read, QByteArray("0123456789"));
            continue;
        }
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().code, *c.refused);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, *c.refused);
        EXPECT_FALSE(read.error().message().isEmpty());
    }
    ::close(listening);

    // A bound refuses a larger file before reading it, and takes one that just fits.
    auto tooLarge = files::readAll(file, 9);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().code, FileError::Code::tooLarge);
    auto fits = files::readAll(file, 10);
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->size(), 10);
}

TEST(Files, SidecarsSitInTheEditsFolderNamedAfterTheWholeFileName) {
    struct Case {
        QString movie;
        const char* suffix;
        QString sidecar;
    };
    // The movie's extension stays in the sidecar's name, so Clip.mp4 and a Clip.mov beside it
    // would not share one. For a movie in the root the folder is "/.edits", with a single slash.
    const Case cases[] = {
        {"/v/Clip.mp4", ".cursor.json", "/v/.edits/Clip.mp4.cursor.json"},
        {"/v/Clip 1.mp4", ".json", "/v/.edits/Clip 1.mp4.json"},
        {"/v/Brimvo Studio 2024-05-01 at 10.11.12.mp4", ".screen.mov",
         "/v/.edits/Brimvo Studio 2024-05-01 at 10.11.12.mp4.screen.mov"},
        {"/Clip.mp4", ".sources.json", "/.edits/Clip.mp4.sources.json"},
    };
    for (const Case& c : cases) EXPECT_EQ(files::sidecarPath(c.movie, c.suffix), c.sidecar);
    EXPECT_EQ(files::sidecarFolder("/v/Clip.mp4"), "/v/.edits");

    QTemporaryDir dir;
    const QString movie = dir.filePath("deep/er/Clip.mp4");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("deep/er/.edits")));
    // Neither "deep" nor "er" exists yet, so preparing the path has to create the missing parents
    // along with the edits folder.
    auto prepared = files::preparedSidecarPath(movie, ".camera.json");
    ASSERT_TRUE(prepared);
    EXPECT_EQ(*prepared, dir.filePath("deep/er/.edits/Clip.mp4.camera.json"));
    EXPECT_TRUE(QFileInfo(dir.filePath("deep/er/.edits")).isDir());
    EXPECT_FALSE(QFileInfo::exists(*prepared));  // the folder only, not the file
}

TEST(Files, NamesAreShortenedAtACharacterBoundaryKeepingTheExtension) {
    struct Case {
        QString name;
        int bytes;
        QString shortened;
    } cases[] = {
        {"Clip.mp4", 20, "Clip.mp4"},
        {"Clip.mp4", 8, "Clip.mp4"},
        {"Clip.mp4", 7, "Cli.mp4"},
        {QString::fromUtf8("Caf\u00e9s.mp4"), 8, "Caf.mp4"},  // "é" takes two bytes: never half of it
        {QString::fromUtf8("Caf\u00e9s.mp4"), 9, QString::fromUtf8("Caf\u00e9.mp4")},
        {QString::fromUtf8("a\U0001F600b.mov"), 8, "a.mov"},  // nor half of a surrogate pair
        {"noextension", 5, "noext"},
        {"x.verylongextension", 6, "x.very"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " in " + std::to_string(c.bytes));
        EXPECT_EQ(files::shortenedName(c.name, c.bytes), c.shortened);
    }
    QTemporaryDir dir;
    // Expects the file system under the temporary folder to allow names of 255 bytes, as ext4 and
    // tmpfs do.
    EXPECT_EQ(files::maxNameBytes(dir.path()), 255);
    EXPECT_EQ(files::maxNameBytes(dir.filePath("not/yet/made")), 255);  // its nearest parent's
}

TEST(Files, NamesThatAreNotUtf8ReadAsLatin1) {
    // One invalid sequence makes the whole name read byte by byte as Latin-1, where bytes 0x80 to
    // 0x9f, control codes there, become U+FFFD. So f0 9f 98 gives one letter and two replacement
    // characters. The literal "a\x80" is split from "b" because the escape would otherwise take
    // the b as a further hex digit.
    struct Case {
        QByteArray native;
        bool decodable;
        QString text;
    } cases[] = {
        {"Clip.mp4", true, "Clip.mp4"},
        {"Caf\xc3\xa9.mp4", true, QString::fromUtf8("Caf\u00e9.mp4")},
        {"Caf\xe9.mp4", false, QString::fromUtf8("Caf\u00e9.mp4")},
        {"a\x80"
         "b",
         false, QString::fromUtf8("a\ufffdb")},
        {"\xc0\xaf", false, QString::fromUtf8("\u00c0\u00af")},            // an overlong "/" is two Latin-1 bytes
        {"\xed\xa0\x80", false, QString::fromUtf8("\u00ed\u00a0\ufffd")},  // a surrogate's encoding
        {"\xf0\x9f\x98\x80", true, QString::fromUtf8("\U0001F600")},
        {"\xf0\x9f\x98", false, QString::fromUtf8("\u00f0\ufffd\ufffd")},  // cut short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.native.toHex().toStdString());
        EXPECT_EQ(files::isDecodableName(c.native), c.decodable);
        EXPECT_EQ(files::decodedName(c.native), c.text);
    }
}

// Points XDG_RUNTIME_DIR at a fresh folder for each test, so the private folder is created there
// and not in the user's real runtime folder, and each test begins without one.
class PrivateTemp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_base.isValid());
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_base.path()));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_saved); }
    // The user's number is part of the folder's name, so two users do not meet in the same one.
    QString expectedFolder() const { return m_base.path() + "/brimvo-studio-" + QString::number(::getuid()); }

    QTemporaryDir m_base;
    QByteArray m_saved;
};

TEST_F(PrivateTemp, FolderIsPrivateAndFilesAreCreatedExclusively) {
    auto folder = files::privateTempFolder();
    ASSERT_TRUE(folder) << folder.error().detail.toStdString();
    EXPECT_EQ(*folder, expectedFolder());
    EXPECT_EQ(modeOf(*folder), 0700u);
    EXPECT_TRUE(files::privateTempFolder());  // again: the same folder is accepted

    auto a = files::createTempFile("TessaryTest-", ".wav");
    auto b = files::createTempFile("TessaryTest-", ".wav");
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    // The same prefix and suffix are asked for twice, so the difference has to come from the part
    // between them.
    EXPECT_NE(*a, *b);
    EXPECT_EQ(files::parentFolder(*a), *folder);
    EXPECT_TRUE(files::fileName(*a).startsWith("TessaryTest-"));
    EXPECT_TRUE(a->endsWith(".wav"));
    EXPECT_EQ(modeOf(*a), 0600u);

    // Exclusive creation never opens what is already there.
    auto again = files::createExclusively(*a);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().code, FileError::Code::exists);
    const QString link = *folder + "/link";
    // The link points at nothing. A plain creating open would follow it and make the target, so
    // the call must fail and the target must still be absent afterwards.
    ASSERT_EQ(::symlink("/tmp/brimvo-nonexistent-target", QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(files::createExclusively(link));
    EXPECT_FALSE(QFileInfo::exists("/tmp/brimvo-nonexistent-target"));
}

TEST_F(PrivateTemp, RefusesAFolderThatIsNotPrivate) {
    const QByteArray path = QFile::encodeName(expectedFolder());
    // The umask may take bits away from the mode given to mkdir, so it is set again with chmod to
    // make sure that others can enter the folder.
    ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
    ::chmod(path.constData(), 0755);
    auto open = files::privateTempFolder();
    ASSERT_FALSE(open);
    EXPECT_EQ(open.error().code, FileError::Code::unsafeFolder);
    // No temporary file may be made when its folder is refused. The rmdir below depends on this
    // too, since it removes only an empty folder, and the link could not take its place otherwise.
    EXPECT_FALSE(files::createTempFile("x", ".tmp"));

    // A symbolic link in its place is refused even when it points at a private folder.
    ::rmdir(path.constData());
    const QByteArray elsewhere = QFile::encodeName(m_base.path() + "/elsewhere");
    // The target has the very mode that is accepted for a real folder, which leaves the link as
    // the only ground for refusal.
    ASSERT_EQ(::mkdir(elsewhere.constData(), 0700), 0);
    ASSERT_EQ(::symlink(elsewhere.constData(), path.constData()), 0);
    auto linked = files::privateTempFolder();
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error().code, FileError::Code::unsafeFolder);
}
