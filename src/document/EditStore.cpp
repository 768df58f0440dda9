#include "document/EditStore.h"

#include "document/DocumentLog.h"
#include "document/SidecarFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/Files.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace tessary::EditStore {

namespace {

// The stored file as it stands: none when there is no regular file (a symbolic link is not read
// through: the write moves it aside as it stands; anything else in the way, such as a folder,
// makes the write fail and is reported then), else its bytes, empty when it cannot be read.
std::optional<QByteArray> storedBytes(const QString& moviePath) {
    const QString path = files::sidecarPath(moviePath, suffix);
    if (QFileInfo(path).isSymLink() || !QFileInfo(path).isFile()) return std::nullopt;
    auto bytes = sidecar::readBytes(moviePath, suffix, maxBytes);
    return bytes ? std::move(*bytes) : QByteArray();
}

StoredVersion versionOf(const std::optional<QByteArray>& bytes) {
    if (!bytes) return {};
    return QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256);
}

bool readsAsDocument(const QByteArray& bytes) { return bool(decode(bytes)); }

// Writes the encoded document, first moving aside a stored file that does not read as one.
Status<DocumentError> writeOver(const Json& json, const QString& moviePath, const std::optional<QByteArray>& stored) {
    if (stored && !readsAsDocument(*stored)) {
        auto kept = keepAside(moviePath, QStringLiteral("unreadable"));
        if (!kept) return kept.error();
    }
    return sidecar::writeJson(moviePath, suffix, json, sidecar::Folder::create);
}

}  // namespace

Result<EditDocument, JsonError> decode(const QByteArray& bytes) {
    if (bytes.size() > maxBytes)
        return JsonError{JsonError::Kind::malformed, {}, "more than " + std::to_string(maxBytes) + " bytes"};
    return decodeJson<EditDocument>(std::string_view(bytes.constData(), std::size_t(bytes.size())), maxValues);
}

Result<QString, DocumentError> keepAside(const QString& moviePath, const QString& label) {
    return sidecar::keepAside(moviePath, suffix, label);
}

Status<DocumentError> save(const EditDocument& document, const QString& moviePath) {
    auto json = encodeJson(document);
    if (!json) return sidecar::encodeFailure(moviePath, json.error());
    return writeOver(*json, moviePath, storedBytes(moviePath));
}

Result<Saved, DocumentError> save(const EditDocument& document, const QString& moviePath, StoredVersion& seen) {
    auto json = encodeJson(document);
    if (!json) return sidecar::encodeFailure(moviePath, json.error());
    std::optional<QByteArray> stored = storedBytes(moviePath);
    Saved saved;
    if (stored && versionOf(stored) != seen) {
        qCWarning(logDocument) << "the stored edit changed since it was read; keeping that version" << moviePath;
        auto kept = keepAside(moviePath, QStringLiteral("changed elsewhere"));
        if (!kept) return kept.error();
        saved.keptAside = std::move(*kept);
        stored.reset();
    }
    if (auto written = writeOver(*json, moviePath, stored); !written) return written.error();
    seen = versionOf(storedBytes(moviePath));
    return saved;
}

Result<EditDocument, DocumentError> load(const QString& moviePath) {
    StoredVersion seen;
    return load(moviePath, seen);
}

Result<EditDocument, DocumentError> load(const QString& moviePath, StoredVersion& seen) {
    auto bytes = sidecar::readBytes(moviePath, suffix, maxBytes);
    seen = bytes ? versionOf(*bytes) : StoredVersion();
    if (!bytes) return bytes.error();
    auto document = decode(*bytes);
    if (!document) return sidecar::decodeFailure(files::sidecarPath(moviePath, suffix), document.error());
    return std::move(*document);
}

QString exportPath(const QString& moviePath, const QString& fileExtension) {
    const QString folder = files::parentFolder(moviePath);
    // The export's own sidecars must fit too: the name gives way, leaving room for the longest
    // numbered ending.
    const QString ending = QStringLiteral(" Edited 9999.") + fileExtension;
    const QString base = files::shortenedName(files::deletingPathExtension(files::fileName(moviePath)),
                                              files::maxNameBytes(folder) - sidecar::sidecarSuffixRoom -
                                                  int(ending.toUtf8().size()));
    const auto candidate = [&](const QString& name) {
        return files::appendingPathComponent(folder, name + QLatin1Char('.') + fileExtension);
    };
    QString path = candidate(base + QStringLiteral(" Edited"));
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = candidate(base + QStringLiteral(" Edited %1").arg(n));
    return path;
}

}  // namespace tessary::EditStore
