#pragma once

#include "document/MusicSettings.h"
#include "effects/MusicTrack.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

namespace tessary {

// The music section's pure rules: which song of the library the edit uses, the card's texts,
// the song-start range and the settings a chosen song starts with.
namespace MusicRules {

// The first song whose file name equals the edit's stored name exactly (letter case counts);
// none without music or when no song carries the name.
std::optional<std::size_t> currentIndex(const std::vector<MusicTrack>& tracks, const std::optional<MusicSettings>& music);
// The file name stored in an edit for a song, and the name shown for it (without extension).
QString fileName(const MusicTrack& track);
QString title(const MusicTrack& track);
// The card's title: the song's title, or the stored name as it is while the song is missing.
QString cardTitle(const MusicTrack* current, const MusicSettings& music);
QString cardSubtitle(const MusicTrack* current);
// The song-start slider exists for songs longer than a second, over 0 to max(d - 1, 1).
bool offersStart(double duration);
double startUpper(double duration);
// A song picked from the list: from its start, over the whole video, at the edit's current
// music volume (a quarter while there is no music).
MusicSettings chosen(const MusicTrack& track, const std::optional<MusicSettings>& music);
// Where the songs are kept, as the drop zone says it: the last three folders of the path.
QString folderHint(const QString& musicFolder);

}  // namespace MusicRules
}  // namespace tessary
