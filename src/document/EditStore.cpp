#include "document/EditStore.h"

#include "document/DocumentLog.h"
#include "document/SidecarFile.h"
#include "platform/files/Files.h"

#include <QFile>
#include <QFileInfo>

namespace tessary::EditStore {

namespace {

// True when a stored file exists that does not read as a document. (Anything else in the way,
// such as a folder, makes the write fail and is reported then.)
bool storedFileIsUnreadable(const QString& moviePath) {
    const QString path = files::sidecarPath(moviePath, suffix);
    // A symbolic link is not read through: the write moves it aside as it stands.
    if (QFileInfo(path).isSymLink() || !QFileInfo(path).isFile()) return false;
    auto bytes = files::readAll(path);
    if (!bytes) return true;
    return !decodeJson<EditDocument>(std::string_view(bytes->constData(), std::size_t(bytes->size())));
}

} // namespace

Status<DocumentError> keepAside(const QString& moviePath, const QString& label) {
    return sidecar::keepAside(moviePath, suffix, label);
}

Status<DocumentError> save(const EditDocument& document, const QString& moviePath) {
    auto json = encodeJson(document);
    if (!json) return sidecar::encodeFailure(moviePath, json.error());
    if (storedFileIsUnreadable(moviePath)) {
        auto kept = keepAside(moviePath, QStringLiteral("unreadable"));
        if (!kept) return kept.error();
    }
    return sidecar::writeJson(moviePath, suffix, *json, sidecar::Folder::create);
}

Result<EditDocument, DocumentError> load(const QString& moviePath) {
    return sidecar::load<EditDocument>(moviePath, suffix);
}

QString exportPath(const QString& moviePath, const QString& fileExtension) {
    const QString folder = files::parentFolder(moviePath);
    const QString base = files::deletingPathExtension(files::fileName(moviePath));
    const auto candidate = [&](const QString& name) {
        return files::appendingPathComponent(folder, name + QLatin1Char('.') + fileExtension);
    };
    QString path = candidate(base + QStringLiteral(" Edited"));
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = candidate(base + QStringLiteral(" Edited %1").arg(n));
    return path;
}

} // namespace tessary::EditStore
