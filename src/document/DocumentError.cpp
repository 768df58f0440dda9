/*
 * Maps each failure code to one fixed text without `path` or `detail`; `none` gives an empty
 * string.
 */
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
    // Reached only by a value outside the enumerators. Without a default label, compilers can warn
    // when a new code has no text.
    return {};
}

}  // namespace tessary
