#pragma once

#include "studio/LibraryItem.h"
#include "studio/RecordingKind.h"
#include "ui/library/LibraryCalendar.h"

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace tessary {

// The orders of the library page, in the order of its sort menu.
enum class LibrarySort { newest, oldest, longest, largest };

// What the page reads of the library: its items newest first, the detected kinds and the
// measured durations by path.
struct LibraryFacts {
    const std::vector<LibraryItem>& items;
    const QHash<QString, RecordingKind>& kinds;
    const QHash<QString, double>& durations;

    // Empty for 0 bytes or a movie found to hold no media, exported for an export, else the
    // detected kind, and cameraVertical while none is known (the library's own rule).
    RecordingKind kind(const LibraryItem& item) const;
    // A recording that failed to save: empty, or a movie without media.
    bool failed(const LibraryItem& item) const { return kind(item) == RecordingKind::empty; }
    // 0 while not measured.
    double duration(const QString& path) const { return durations.value(path, 0.0); }
};

// The page's choices: the stored kind filter and sort (raw values as stored), the search text
// and whether selection mode is on.
struct LibraryQuery {
    int filterRaw = -1;
    QString sortRaw = QStringLiteral("newest");
    QString search;
    bool selecting = false;
};

// One titled section of cards.
struct LibraryGroup {
    QString title;
    std::vector<LibraryItem> items;
};

// The rules of the library page, each a pure function of the library's data and the page's
// choices: filter, search, sort, the latest recording and the hero, the day sections, the
// header's numbers and the pills' counts.
struct LibraryRules {
    static constexpr std::array<LibrarySort, 4> sorts{LibrarySort::newest, LibrarySort::oldest, LibrarySort::longest,
                                                      LibrarySort::largest};
    static QString failedTitle() { return QStringLiteral("Couldn't Be Saved"); }

    static std::optional<LibrarySort> sortFromRaw(const QString& raw);
    // An unrecognised stored value counts as newest.
    static LibrarySort effectiveSort(const QString& raw) { return sortFromRaw(raw).value_or(LibrarySort::newest); }
    static QString rawValue(LibrarySort sort);
    static QString label(LibrarySort sort);
    // 0 to 5 name a kind; anything else means all kinds.
    static std::optional<RecordingKind> filter(int raw) {
        return raw == tessary::rawValue(RecordingKind::damaged) ? RecordingKind::damaged : recordingKindFromRaw(raw);
    }

    // Spaces and tabs trimmed from both ends (line breaks stay), lower-cased.
    static QString searchKey(const QString& search);
    static bool matches(const LibraryFacts& facts, const LibraryItem& item, const QString& key, LibraryCalendar& calendar);
    // The library's items after the kind filter, the search and the (stable) sort.
    static std::vector<LibraryItem> shown(const LibraryFacts& facts, const LibraryQuery& query, LibraryCalendar& calendar);
    // The newest recording that is neither an export nor failed; the first in the library's
    // order among equal dates.
    static std::optional<LibraryItem> latest(const LibraryFacts& facts);
    // The large card's recording, when the page's choices admit one.
    static std::optional<LibraryItem> hero(const LibraryFacts& facts, const LibraryQuery& query);
    static std::vector<LibraryItem> gridItems(const std::vector<LibraryItem>& shown, const std::optional<LibraryItem>& hero);
    // Day sections, with the recordings that failed to save in one section of their own (by
    // `facts` when given, else those of 0 bytes).
    static std::vector<LibraryGroup> groups(const std::vector<LibraryItem>& items, LibrarySort sort,
                                            LibraryCalendar& calendar, const LibraryFacts* facts = nullptr);

    // Header and pills.
    static int recordingCount(const LibraryFacts& facts);
    static double totalSeconds(const LibraryFacts& facts);
    static std::int64_t totalBytes(const LibraryFacts& facts);
    static int allCount(const LibraryFacts& facts);
    static int kindCount(const LibraryFacts& facts, RecordingKind kind);
    static QString recordingCountText(int count) { return QString::number(count) + QStringLiteral(" recordings"); }
    static QString totalLengthText(double seconds);
    // A file size as the desktop writes it ("1.2 GB").
    static QString bytesText(std::int64_t bytes, const QLocale& locale = QLocale());

    // The library's items whose path is picked, in the library's order: a picked path the
    // library no longer lists is not among them.
    static std::vector<LibraryItem> picked(const LibraryFacts& facts, const QSet<QString>& paths);

    // The notices after a move to the Trash: what moved, then what the Trash refused.
    static QString movedText(int moved);
    static QString refusedText(int refused);
    // The notice when no application opens a recording.
    static QString noPlayerText();
    // The notice after Show in Folder found no file manager to show the files.
    static QString noFileManagerText();
    // The notice after Share… put a file on the clipboard: a GIF or a video, by its extension.
    static QString sharedText(const QString& path);
};

}  // namespace tessary
