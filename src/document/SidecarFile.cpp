#include "document/SidecarFile.h"

#include "document/DocumentLog.h"
#include "platform/files/Files.h"

namespace tessary::sidecar {

namespace {
DocumentError fromFileError(DocumentError::Code code, const FileError& e) {
    return DocumentError{code, e.path, e.detail};
}
} // namespace

Status<DocumentError> writeJson(const QString& moviePath, std::string_view suffix, const Json& json, Folder folder) {
    if (folder == Folder::create) {
        auto made = files::ensureFolder(files::sidecarFolder(moviePath));
        if (!made) {
            qCCritical(logDocument) << "cannot create the sidecar folder" << made.error().path;
            return fromFileError(DocumentError::Code::cannotCreateFolder, made.error());
        }
    }
    const QString path = files::sidecarPath(moviePath, suffix);
    const auto text = dumpJson(json);
    if (!text) return encodeFailure(moviePath, text.error());
    auto written = files::writeAtomically(path, QByteArray(text->data(), qsizetype(text->size())));
    if (!written) {
        qCCritical(logDocument) << "cannot write" << path << written.error().detail;
        return fromFileError(DocumentError::Code::cannotWrite, written.error());
    }
    return {};
}

QString sidecarPath(const QString& moviePath, std::string_view suffix) {
    return files::sidecarPath(moviePath, suffix);
}

Result<QByteArray, DocumentError> readBytes(const QString& moviePath, std::string_view suffix) {
    auto bytes = files::readAll(files::sidecarPath(moviePath, suffix));
    if (!bytes) return fromFileError(DocumentError::Code::cannotRead, bytes.error());
    return std::move(*bytes);
}

DocumentError decodeFailure(const QString& path, const JsonError& error) {
    const QString detail = QString::fromStdString(error.message());
    qCWarning(logDocument) << "cannot read" << path << detail;
    return DocumentError{DocumentError::Code::cannotDecode, path, detail};
}

DocumentError encodeFailure(const QString& path, const JsonError& error) {
    const QString detail = QString::fromStdString(error.message());
    qCCritical(logDocument) << "cannot encode the sidecar of" << path << detail;
    return DocumentError{DocumentError::Code::cannotEncode, path, detail};
}

} // namespace tessary::sidecar
