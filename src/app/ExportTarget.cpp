#include "app/ExportTarget.h"

#include <QDir>

namespace tessary {

std::optional<QString> ExportTarget::path(const QString& answer, const QString& folder, const QString& extension,
                                          const QString& home) {
    if (answer.isEmpty()) return QString();
    // Spaces at the ends of the answer and of the file's name are never meant: "Clip " is
    // "Clip.mp4", not "Clip .mp4".
    QString path = answer.trimmed();
    if (path.isEmpty()) return QString();
    if (const qsizetype slash = path.lastIndexOf(QLatin1Char('/')); slash >= 0 && slash + 1 < path.size())
        path = path.left(slash + 1) + path.mid(slash + 1).trimmed();
    const bool namesFolder = path.endsWith(QLatin1Char('/')) || path == QLatin1String("~");
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
        if (home.isEmpty()) return std::nullopt;
        path = home + path.mid(1);
    } else if (QDir::isRelativePath(path)) {
        if (folder.isEmpty() || QDir::isRelativePath(folder)) return std::nullopt;
        path = folder + QLatin1Char('/') + path;
    }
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
