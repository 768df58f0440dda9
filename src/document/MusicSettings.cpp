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

namespace {
using Outside = JsonNumber::Outside;
// The music's slider runs 0 to 1: louder clips the mix. Times are seconds from a start.
constexpr JsonNumber musicFields[] = {
    {"volume", 0, 1, Outside::refuse, Outside::clamp, "a volume cannot be negative"},
    {"start", 0, maximumStoredSeconds},
    {"videoFrom", 0, maximumStoredSeconds},
    {"videoTo", 0, maximumStoredSeconds},
};
// A file name of the music folder: no file system takes a longer one.
constexpr JsonBound musicFileBound{"file", 1024};
}  // namespace

std::span<const JsonNumber> jsonNumbers(const MusicSettings&) { return musicFields; }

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
    music.file = r.required<std::string>(musicFileBound);
    music.volume = r.required<double>(musicFields[0]);
    music.start = r.required<double>(musicFields[1]);
    music.videoFrom = r.optional<double>(musicFields[2]);
    // A window that ends before it starts is kept as an empty one: it plays no music.
    music.videoTo = r.optional<double>(musicFields[3]);
    if (music.videoTo) music.videoTo = std::max(*music.videoTo, music.videoFrom.value_or(0.0));
}

}  // namespace tessary
