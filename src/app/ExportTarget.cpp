#include "app/ExportTarget.h"

#include <QDir>

namespace tessary {

std::optional<QString> ExportTarget::path(const QString& answer, const QString& folder, const QString& extension,
                                          const QString& home) {
    if (answer.isEmpty()) return QString();
    QString path = answer;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
        if (home.isEmpty()) return std::nullopt;
        path = home + path.mid(1);
    } else if (QDir::isRelativePath(path)) {
        if (folder.isEmpty() || QDir::isRelativePath(folder)) return std::nullopt;
        path = folder + QLatin1Char('/') + path;
    }
    const bool namesFolder = path.endsWith(QLatin1Char('/')) || answer == QLatin1String("~");
    path = QDir::cleanPath(path);
    if (namesFolder || extension.isEmpty()) return path;
    const QString name = path.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return path;
    const QString suffix = QLatin1Char('.') + extension;
    if (name.endsWith(suffix, Qt::CaseInsensitive) && name.size() > suffix.size()) return path;
    // "clip." is "clip" with its full stop already typed.
    return path.endsWith(QLatin1Char('.')) ? path + extension : path + suffix;
}

}  // namespace tessary
