#include "document/MusicSettings.h"

#include "platform/files/Files.h"

#include <QFileInfo>

#include <algorithm>

namespace tessary {

std::optional<QString> MusicSettings::songPath(const QString& musicFolder) const {
    const QString name = QString::fromStdString(file);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")) || name.contains(QChar(0)) || name == QLatin1String("."))
        return std::nullopt;
    const QString path = files::appendingPathComponent(musicFolder, name);
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    // A symbolic link in the folder could still lead the mix to any file of the user's: the
    // song must really lie in the music folder, whatever links lead there.
    const QString real = info.canonicalFilePath();
    const QString folder = QFileInfo(musicFolder).canonicalFilePath();
    if (real.isEmpty() || folder.isEmpty() || QFileInfo(real).absolutePath() != folder) return std::nullopt;
    return path;
}

Json toJson(const MusicSettings& music) {
    return JsonObjectWriter()
        .add("file", music.file)
        .add("volume", music.volume)
        .add("start", music.start)
        .add("videoFrom", music.videoFrom)
        .add("videoTo", music.videoTo)
        .take();
}

void fromJson(const Json& json, MusicSettings& music) {
    JsonObjectReader r(json);
    music.file = r.required<std::string>("file");
    music.volume = r.required<double>("volume");
    if (!(music.volume >= 0)) throwJson(JsonError::Kind::invalidValue, "a volume cannot be negative", "volume");
    // Times are seconds from a start: none lies before it.
    music.start = std::max(r.required<double>("start"), 0.0);
    music.videoFrom = r.optional<double>("videoFrom");
    if (music.videoFrom) music.videoFrom = std::max(*music.videoFrom, 0.0);
    // A window that ends before it starts is kept: it plays no music.
    music.videoTo = r.optional<double>("videoTo");
}

}  // namespace tessary
