#include "document/DocumentError.h"

namespace tessary {

QString DocumentError::message() const {
    switch (code) {
    case Code::none: return {};
    case Code::cannotCreateFolder: return QStringLiteral("The folder for the edit could not be created.");
    case Code::cannotEncode: return QStringLiteral("The edit holds a value that cannot be stored.");
    case Code::cannotWrite: return QStringLiteral("The file could not be saved.");
    case Code::cannotRead: return QStringLiteral("The file could not be read.");
    case Code::cannotDecode: return QStringLiteral("The file is damaged or from a newer version.");
    case Code::cannotKeepAside:
        return QStringLiteral("An earlier edit that could not be read was kept, so the edit was not saved.");
    }
    return {};
}

QString DocumentError::noticeText() const {
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString file = slash < 0 ? path : path.mid(slash + 1);
    if ((code == Code::cannotWrite || code == Code::cannotCreateFolder) && !detail.isEmpty())
        return QStringLiteral("\u201c%1\u201d could not be saved: %2").arg(file, detail);
    return QStringLiteral("\u201c%1\u201d: %2").arg(file, message());
}

} // namespace tessary
