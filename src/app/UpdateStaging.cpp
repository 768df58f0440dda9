/*
 * Keeps downloaded builds on disk and puts one in place of the installed application. A build is
 * first checked against its manifest, unpacked, and stored with its archive and a small record;
 * later the newest stored build that still verifies is picked, and finally its archive is unpacked
 * afresh and exchanged with the install. What the steps share lies in the build folder: contents/,
 * archive.zip and record.json. The signature is checked again from the kept archive each time, so
 * the record alone proves nothing.
 */
#include "app/UpdateStaging.h"

#include "app/AppInfo.h"
#include "app/UpdateArchive.h"
#include "app/UpdateSignature.h"
#include "platform/files/Files.h"
#include "platform/json/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>

namespace tessary::updatestaging {
namespace {

constexpr auto kArchive = "archive.zip";
constexpr auto kRecord = "record.json";
constexpr auto kContents = "contents";

// What is needed to verify the kept archive again without the manifest. Only `version` may be
// absent from the file.
struct Record {
    QString version;
    std::int64_t build = 0;
    QString sha256;
    QByteArray signature;
};

// `sha256` is the hash computed from the archive, not the manifest's spelling of it. The signature
// is stored as base64 because JSON text cannot hold raw bytes.
Status<QString> writeRecord(const QString& buildFolder, const UpdateManifest& manifest, const QString& sha256) {
    Json json = Json::object();
    json["version"] = manifest.version.toStdString();
    json["build"] = manifest.build;
    json["sha256"] = sha256.toStdString();
    json["signature"] = manifest.signature.toBase64().toStdString();
    auto text = dumpJson(json);
    if (!text) return QString::fromStdString(text.error().message());
    auto written = files::writeAtomically(QDir(buildFolder).filePath(QString::fromLatin1(kRecord)),
                                          QByteArray::fromStdString(*text));
    if (!written) return written.error().message();
    return {};
}

// A missing, unreadable or malformed record gives none, which isTrusted answers with false.
std::optional<Record> readRecord(const QString& buildFolder) {
    auto data = files::readAll(QDir(buildFolder).filePath(QString::fromLatin1(kRecord)));
    if (!data) return std::nullopt;
    auto json = parseJson(std::string_view(data->constData(), std::size_t(data->size())));
    if (!json || !json->is_object()) return std::nullopt;
    const Json& j = *json;
    // Reading a const Json with [] requires the key to exist, so each `contains` has to come
    // first.
    if (!j.contains("build") || !j["build"].is_number_integer() || !j.contains("sha256") || !j["sha256"].is_string() ||
        !j.contains("signature") || !j["signature"].is_string())
        return std::nullopt;
    Record record;
    record.build = j["build"].get<std::int64_t>();
    record.sha256 = QString::fromStdString(j["sha256"].get<std::string>());
    record.signature = QByteArray::fromBase64(QByteArray::fromStdString(j["signature"].get<std::string>()));
    if (j.contains("version") && j["version"].is_string())
        record.version = QString::fromStdString(j["version"].get<std::string>());
    return record;
}

// The archive hashes to `sha256` and the signature covers this application and build.
bool archiveIsGenuine(const QString& archive, const QString& sha256, std::int64_t build, const QByteArray& signature,
                      const Running& running) {
    auto computed = updatesig::sha256OfFile(archive);
    if (!computed || computed->compare(sha256.trimmed(), Qt::CaseInsensitive) != 0) return false;
    // The statement is built from the hash just computed, which ties the signature to the bytes on
    // disk.
    return updatesig::verify(running.publicKey, updatesig::statement(running.id, build, *computed), signature);
}

// The build in the application's info is optional; an application that states none matches no
// number.
bool statesIdentity(const QString& app, const Running& running, std::int64_t build) {
    const auto info = AppInfo::read(app);
    return info && info->id == running.id && info->build == build;
}

void removeFolder(const QString& path) { QDir(path).removeRecursively(); }

bool moveFile(const QString& from, const QString& to) {
    if (QFile::rename(from, to)) return true;
    // Another file system: copy, then drop the original.
    if (!QFile::copy(from, to)) return false;
    // A source that cannot be removed still counts as moved, since the caller needs only the file
    // at `to`.
    QFile::remove(from);
    return true;
}

}  // namespace

// Returns the first folder by name directly under contents/ that holds the info file, or an empty
// string. If A/ lacks the file and B/ has it, B/ is returned. Links are skipped, so the result is
// a real folder inside the tree.
QString appIn(const QString& folder) {
    const QDir contents(QDir(folder).filePath(QString::fromLatin1(kContents)));
    const auto entries = contents.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!entry.isSymLink() &&
            QFileInfo(QDir(entry.absoluteFilePath()).filePath(QString::fromLatin1(AppInfo::fileName))).isFile())
            return entry.absoluteFilePath();
    }
    return {};
}

std::optional<std::int64_t> buildOf(const QString& app) {
    const auto info = AppInfo::read(app);
    return info ? info->build : std::nullopt;
}

// Expects the layout <build folder>/contents/<application>: from /s/58/contents/App, two steps up
// give /s/58, where the record and archive lie. The application must state the same build as the
// record whose signature was checked.
bool isTrusted(const QString& app, const Running& running) {
    const QString buildFolder = QFileInfo(QFileInfo(app).absolutePath()).absolutePath();
    const auto record = readRecord(buildFolder);
    if (!record) return false;
    return archiveIsGenuine(QDir(buildFolder).filePath(QString::fromLatin1(kArchive)), record->sha256, record->build,
                            record->signature, running) &&
           statesIdentity(app, running, record->build);
}

// The checks that need only the archive and manifest run before the build folder is touched, so a
// refusal there leaves an earlier staged copy alone. The record is written last: a run cut short
// leaves a folder without one, which isTrusted rejects. On success the archive has moved into the
// build folder.
Result<QString, UpdateError> stage(const QString& archive, const UpdateManifest& manifest, const QString& buildFolder,
                                   const Running& running) {
    auto computed = updatesig::sha256OfFile(archive);
    if (!computed) return computed.error();
    if (computed->compare(manifest.sha256.trimmed(), Qt::CaseInsensitive) != 0)
        return UpdateError{UpdateError::Code::corrupt, QStringLiteral("SHA-256 differs from the manifest's")};
    if (manifest.signature.isEmpty())
        return UpdateError{UpdateError::Code::untrusted, QStringLiteral("the archive is not signed")};
    if (!updatesig::verify(running.publicKey, updatesig::statement(running.id, manifest.build, *computed), manifest.signature))
        return UpdateError{UpdateError::Code::untrusted, QStringLiteral("the signature does not verify")};
    // An equal build is refused too: with 57 running, 57 fails and 58 goes on.
    if (manifest.build <= running.build)
        return UpdateError{UpdateError::Code::untrusted,
                           QStringLiteral("build %1 is not newer than %2").arg(manifest.build).arg(running.build)};

    // Leftovers of an earlier attempt have to go first, because neither the unpacking nor the move
    // replaces existing files.
    removeFolder(buildFolder);
    // Nothing of a refused build stays: whatever was unpacked goes with the refusal.
    const auto refuse = [&buildFolder](UpdateError error) {
        removeFolder(buildFolder);
        return error;
    };
    const QString contents = QDir(buildFolder).filePath(QString::fromLatin1(kContents));
    if (!QDir().mkpath(contents))
        return refuse(UpdateError{UpdateError::Code::transport, QStringLiteral("cannot create %1").arg(contents)});
    if (auto unpacked = updatearchive::unpackZip(archive, contents, running.maxArchiveBytes); !unpacked)
        return refuse(UpdateError{UpdateError::Code::corrupt, unpacked.error()});
    const QString app = appIn(buildFolder);
    if (app.isEmpty())
        return refuse(UpdateError{UpdateError::Code::corrupt, QStringLiteral("no application in the archive")});
    // The signature covers the id and build as claimed; this compares the claim with what the
    // unpacked application says of itself.
    if (!statesIdentity(app, running, manifest.build))
        return refuse(UpdateError{UpdateError::Code::untrusted, QStringLiteral("another application or build")});
    // Moved only after unpacking, which still reads the archive at its old path.
    if (!moveFile(archive, QDir(buildFolder).filePath(QString::fromLatin1(kArchive))))
        return refuse(UpdateError{UpdateError::Code::transport, QStringLiteral("cannot keep the archive")});
    if (auto written = writeRecord(buildFolder, manifest, *computed); !written)
        return refuse(UpdateError{UpdateError::Code::transport, written.error()});
    return app;
}

// Also cleans up: whatever in the staging folder is not a valid newer build is deleted, so nothing
// else may be kept there. With 57 running and valid builds 56, 58 and 60 staged, 56 is removed, 58
// and 60 stay, and 60 is returned.
std::optional<StagedBuild> chooseStaged(const QString& stagingFolder, const Running& running) {
    std::optional<StagedBuild> best;
    const QDir staging(stagingFolder);
    const auto entries = staging.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const auto number = parseBuildNumber(entry.fileName());
        QString app;
        bool valid = number && *number > running.build && entry.isDir() && !entry.isSymLink();
        if (valid) {
            app = appIn(entry.absoluteFilePath());
            // The folder's name must agree with the build the application states. This cheap
            // comparison comes before isTrusted, which hashes the whole archive.
            valid = !app.isEmpty() && buildOf(app) == number && isTrusted(app, running);
        }
        if (!valid) {
            // A link is removed as a file, so the folder it points to is left alone.
            if (entry.isDir() && !entry.isSymLink()) removeFolder(entry.absoluteFilePath());
            else QFile::remove(entry.absoluteFilePath());
            continue;
        }
        if (*number > (best ? best->build : 0)) {
            const auto info = AppInfo::read(app);
            best = StagedBuild{app, *number, info ? info->version : QString()};
        }
    }
    return best;
}

// Everything is prepared beside the install first, so a failure before the exchange leaves both
// the installed application and the staged build as they were.
Status<QString> swapIn(const QString& app, std::int64_t build, const QString& installFolder, const Running& running) {
    if (!isTrusted(app, running) || buildOf(app) != build) return QStringLiteral("the staged build no longer verifies");
    const QString buildFolder = QFileInfo(QFileInfo(app).absolutePath()).absolutePath();
    const QString install = QDir(installFolder).absolutePath();
    const QString parent = QFileInfo(install).absolutePath();

    // The folder lies next to the install to be on the same file system, as a rename cannot cross
    // to another.
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/.brimvo-update-XXXXXX"));
    if (!mkdtemp(pattern.data()))
        return QStringLiteral("cannot create a folder beside %1: %2").arg(install, QString::fromLocal8Bit(strerror(errno)));
    // mkdtemp has written the real name over the X characters of `pattern`, so it is read back
    // only now.
    const QString swapFolder = QFile::decodeName(pattern);
    // Runs on every return from here on. After a successful exchange the folder holds the previous
    // application, which is thereby deleted; after an earlier failure it holds the unused copy.
    struct Cleanup {
        QString path;
        ~Cleanup() { QDir(path).removeRecursively(); }
    } cleanup{swapFolder};

    // The copy that goes in place comes from the verified archive, not from the staged tree,
    // which could have changed since it was checked.
    const QString contents = QDir(swapFolder).filePath(QString::fromLatin1(kContents));
    if (!QDir().mkpath(contents)) return QStringLiteral("cannot create %1").arg(contents);
    if (auto unpacked = updatearchive::unpackZip(QDir(buildFolder).filePath(QString::fromLatin1(kArchive)), contents,
                                                 running.maxArchiveBytes);
        !unpacked)
        return unpacked.error();
    // The swap folder has the same contents/ layout as a build folder, so appIn works on it too.
    const QString fresh = appIn(swapFolder);
    if (fresh.isEmpty() || !statesIdentity(fresh, running, build))
        return QStringLiteral("the kept archive holds no matching application");
    const QString incoming = QDir(swapFolder).filePath(QFileInfo(install).fileName());
    if (!QFile::rename(fresh, incoming)) return QStringLiteral("cannot prepare %1").arg(incoming);

    const QByteArray from = QFile::encodeName(incoming);
    const QByteArray to = QFile::encodeName(install);
    // Exchanges the two paths in one step, so the install path names a complete application
    // throughout. The old one ends up at `incoming`, inside the swap folder.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) != 0) {
        // These two errors can mean that the file system or the kernel lacks the exchange; others,
        // such as a missing install folder, are reported.
        if (errno != EINVAL && errno != ENOSYS)
            return QStringLiteral("cannot exchange %1: %2").arg(install, QString::fromLocal8Bit(strerror(errno)));
        // A file system without atomic exchange: two renames, undone when the second fails.
        const QByteArray aside = QFile::encodeName(QDir(swapFolder).filePath(QStringLiteral("previous")));
        if (::rename(to.constData(), aside.constData()) != 0)
            return QStringLiteral("cannot move %1 aside: %2").arg(install, QString::fromLocal8Bit(strerror(errno)));
        if (::rename(from.constData(), to.constData()) != 0) {
            // Saved first, because the rename that puts the old application back may overwrite
            // errno.
            const int error = errno;
            ::rename(aside.constData(), to.constData());
            return QStringLiteral("cannot put the update in place: %1").arg(QString::fromLocal8Bit(strerror(error)));
        }
    }
    // Reached only once the new application is in place, so a failed swap can be tried again from
    // the same staged build.
    removeFolder(buildFolder);
    return {};
}

}  // namespace tessary::updatestaging
