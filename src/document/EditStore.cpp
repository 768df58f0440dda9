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
    if (!QFileInfo(path).isFile()) return false;
    auto bytes = files::readAll(path);
    if (!bytes) return true;
    return !decodeJson<EditDocument>(std::string_view(bytes->constData(), std::size_t(bytes->size())));
}

} // namespace

Status<DocumentError> keepAside(const QString& moviePath, const QString& label) {
    const QString path = files::sidecarPath(moviePath, suffix);
    const QString base = files::appendingPathComponent(files::sidecarFolder(moviePath), files::fileName(moviePath));
    for (int n = 1; n < 1000; ++n) {
        const QString aside = n == 1 ? base + QStringLiteral(" (%1).json").arg(label)
                                     : base + QStringLiteral(" (%1 %2).json").arg(label).arg(n);
        if (QFileInfo(aside).exists() || QFileInfo(aside).isSymLink()) continue;
        if (QFile::rename(path, aside)) {
            qCWarning(logDocument) << "kept the stored edit aside as" << aside;
            return {};
        }
        break;
    }
    qCCritical(logDocument) << "cannot move the stored edit aside; not saving over it" << path;
    return DocumentError{DocumentError::Code::cannotKeepAside, path, QStringLiteral("rename failed")};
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
