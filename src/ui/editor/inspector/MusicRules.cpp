/*
 * Matches the song an edit stores to the songs of a library and words what the music card says
 * about it. An edit stores only the bare file name, so a song is found again whatever folder the
 * list gives for it. Nothing here keeps state; results depend on the arguments alone.
 */
#include "ui/editor/inspector/MusicRules.h"

#include "ui/editor/EditorText.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace tessary {

std::optional<std::size_t> MusicRules::currentIndex(const std::vector<MusicTrack>& tracks,
                                                    const std::optional<MusicSettings>& music) {
    if (!music) return std::nullopt;
    const QString stored = QString::fromStdString(music->file);
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (fileName(tracks[i]) == stored) return i;
    return std::nullopt;
}

QString MusicRules::fileName(const MusicTrack& track) { return QFileInfo(track.path).fileName(); }

// Only the last extension is dropped: "a.b.mp3" shows as "a.b".
QString MusicRules::title(const MusicTrack& track) { return QFileInfo(track.path).completeBaseName(); }

QString MusicRules::cardTitle(const MusicTrack* current, const MusicSettings& music) {
    return current ? title(*current) : QString::fromStdString(music.file);
}

QString MusicRules::cardSubtitle(const MusicTrack* current) {
    if (!current) return QStringLiteral("File missing");
    return EditorText::preciseClock(current->duration) + QStringLiteral(" \u00b7 plays under your video");
}

bool MusicRules::offersStart(double duration) { return duration > 1; }

// A 10 s song gives 9; a 1.5 s song gives 1, since 0.5 is raised to the minimum.
double MusicRules::startUpper(double duration) { return std::max(duration - 1, 1.0); }

MusicSettings MusicRules::chosen(const MusicTrack& track, const std::optional<MusicSettings>& music) {
    MusicSettings next;
    next.file = fileName(track).toStdString();
    next.volume = music ? music->volume : 0.25;
    next.start = 0;
    return next;
}

QString MusicRules::folderHint(const QString& musicFolder) {
    // Skipping empty parts drops the one before a leading slash, so "/home/ann/Music/Songs" ends
    // as ann, Music, Songs.
    QStringList parts = QDir::cleanPath(musicFolder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    while (parts.size() > 3) parts.removeFirst();
    return QStringLiteral("Import once, reuse on every video. Kept in ") + parts.join(QStringLiteral(" \u203a ")) +
           QLatin1Char('.');
}

}  // namespace tessary
