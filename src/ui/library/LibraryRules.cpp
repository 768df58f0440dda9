/*
 * Turns the library's items and the page's stored choices into the lists, numbers and notices the
 * page shows. LibraryFacts::kind() settles what an item counts as, and the filter, the search and
 * the counts by kind or failure go through it, so they agree. shown() filters, searches and sorts;
 * gridItems() takes such a list and leaves out the recording hero() chose; groups() cuts a list
 * into titled sections, keeping the order within each. Nothing is remembered between calls.
 */
#include "ui/library/LibraryRules.h"

#include "ui/chrome/ClockText.h"
#include "ui/library/LibraryKinds.h"

#include <algorithm>

namespace tessary {

RecordingKind LibraryFacts::kind(const LibraryItem& item) const {
    // The size is tested first, so a file of 0 bytes is empty whatever kind was detected for it.
    if (item.bytes == 0) return RecordingKind::empty;
    const RecordingKind known = kinds.value(item.path, RecordingKind::cameraVertical);
    // These two outrank the export flag: a damaged export is counted and filtered as damaged, not
    // as exported.
    if (known == RecordingKind::empty || known == RecordingKind::damaged) return known;
    if (item.isExport) return RecordingKind::exported;
    return known;
}

// The match is exact and case-sensitive: "oldest" is found, "Oldest" gives nullopt, which
// effectiveSort() turns into newest.
std::optional<LibrarySort> LibraryRules::sortFromRaw(const QString& raw) {
    for (LibrarySort sort : sorts)
        if (rawValue(sort) == raw) return sort;
    return std::nullopt;
}

// sortFromRaw() compares stored choices with these strings, so changing one makes choices already
// stored fall back to newest.
QString LibraryRules::rawValue(LibrarySort sort) {
    switch (sort) {
    case LibrarySort::newest: return QStringLiteral("newest");
    case LibrarySort::oldest: return QStringLiteral("oldest");
    case LibrarySort::longest: return QStringLiteral("longest");
    case LibrarySort::largest: return QStringLiteral("largest");
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // about an order left out.
    return {};
}

QString LibraryRules::label(LibrarySort sort) {
    switch (sort) {
    case LibrarySort::newest: return QStringLiteral("Newest first");
    case LibrarySort::oldest: return QStringLiteral("Oldest first");
    case LibrarySort::longest: return QStringLiteral("Longest first");
    case LibrarySort::largest: return QStringLiteral("Largest first");
    }
    return {};
}

// A tab, "Demo Clip" and a space become "demo clip". Text of blanks alone leaves begin equal to
// end and gives an empty key, which matches() accepts for every item.
QString LibraryRules::searchKey(const QString& search) {
    qsizetype begin = 0;
    qsizetype end = search.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(search[begin])) ++begin;
    while (end > begin && blank(search[end - 1])) --end;
    return search.mid(begin, end - begin).toLower();
}

// The key must come from searchKey(): the file name and kind title are lower-cased here, the key
// is not, so a capital in it would never match them.
bool LibraryRules::matches(const LibraryFacts& facts, const LibraryItem& item, const QString& key, LibraryCalendar& calendar) {
    if (key.isEmpty()) return true;
    return item.fileName().toLower().contains(key) || LibraryKinds::title(facts.kind(item)).toLower().contains(key) ||
           calendar.searchText(item.dateMs).contains(key);
}

std::vector<LibraryItem> LibraryRules::shown(const LibraryFacts& facts, const LibraryQuery& query, LibraryCalendar& calendar) {
    // Filter and key are worked out once for the whole list; without a kind, no item is dropped by
    // the filter.
    const std::optional<RecordingKind> kind = filter(query.filterRaw);
    const QString key = searchKey(query.search);
    std::vector<LibraryItem> list;
    list.reserve(facts.items.size());
    for (const LibraryItem& item : facts.items) {
        if (kind && facts.kind(item) != *kind) continue;
        if (!matches(facts, item, key, calendar)) continue;
        list.push_back(item);
    }
    // Ties keep the library's order. Under longest, recordings not yet measured count as 0 seconds
    // and so gather at the end in that order.
    switch (effectiveSort(query.sortRaw)) {
    case LibrarySort::newest:
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.dateMs > b.dateMs; });
        break;
    case LibrarySort::oldest:
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.dateMs < b.dateMs; });
        break;
    case LibrarySort::longest:
        std::stable_sort(list.begin(), list.end(),
                         [&](const auto& a, const auto& b) { return facts.duration(a.path) > facts.duration(b.path); });
        break;
    case LibrarySort::largest:
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
        break;
    }
    return list;
}

std::optional<LibraryItem> LibraryRules::latest(const LibraryFacts& facts) {
    // Points into facts.items to avoid copying each candidate; only the winner is copied on
    // return.
    const LibraryItem* best = nullptr;
    for (const LibraryItem& item : facts.items) {
        if (item.isExport || facts.failed(item)) continue;
        if (!best || item.dateMs > best->dateMs) best = &item;
    }
    return best ? std::optional(*best) : std::nullopt;
}

// Only the unfiltered, unsearched page sorted by newest has a hero, and selection mode removes it,
// which puts that recording back among the grid's cards.
std::optional<LibraryItem> LibraryRules::hero(const LibraryFacts& facts, const LibraryQuery& query) {
    if (facts.items.empty() || filter(query.filterRaw) || !query.search.isEmpty() ||
        effectiveSort(query.sortRaw) != LibrarySort::newest)
        return std::nullopt;
    std::optional<LibraryItem> item = latest(facts);
    if (!item || query.selecting) return std::nullopt;
    return item;
}

// Matched by path, so the hero is left out wherever it stands in the list; without a hero the list
// passes through unchanged.
std::vector<LibraryItem> LibraryRules::gridItems(const std::vector<LibraryItem>& shown,
                                                 const std::optional<LibraryItem>& hero) {
    if (!hero) return shown;
    std::vector<LibraryItem> list;
    list.reserve(shown.size());
    for (const LibraryItem& item : shown)
        if (item.path != hero->path) list.push_back(item);
    return list;
}

std::vector<LibraryGroup> LibraryRules::groups(const std::vector<LibraryItem>& items, LibrarySort sort,
                                               LibraryCalendar& calendar, const LibraryFacts* facts) {
    std::vector<LibraryGroup> groups;
    // An order by length or size would be broken up by day sections, so all items, failed ones
    // included, share one section named after the sort. An empty list gives no section.
    if (sort == LibrarySort::longest || sort == LibrarySort::largest) {
        if (!items.empty()) groups.push_back({label(sort), items});
        return groups;
    }
    // Maps a title to a position in groups, not to an element's address, because push_back may
    // move the elements. Sections appear in the order their titles are first met: items of today,
    // yesterday and today give two sections, the first holding two items.
    QHash<QString, std::size_t> index;
    for (const LibraryItem& item : items) {
        const bool failed = facts ? facts->failed(item) : item.bytes == 0;
        const QString title = failed ? failedTitle() : calendar.dayTitle(item.dateMs);
        auto it = index.constFind(title);
        if (it == index.cend()) {
            // The size is read before the push_back below, so it is the position the new section
            // will take.
            it = index.insert(title, groups.size());
            groups.push_back({title, {}});
        }
        groups[*it].items.push_back(item);
    }
    return groups;
}

// Exports are left out here but not in allCount(): three recordings, one export and one failed
// file give 3 here and 4 there.
int LibraryRules::recordingCount(const LibraryFacts& facts) {
    return int(std::count_if(facts.items.begin(), facts.items.end(),
                             [&](const LibraryItem& i) { return !i.isExport && !facts.failed(i); }));
}

// A recording not yet measured adds 0, so the sum grows as durations become known.
double LibraryRules::totalSeconds(const LibraryFacts& facts) {
    double sum = 0;
    for (const LibraryItem& item : facts.items)
        if (!item.isExport && !facts.failed(item)) sum += facts.duration(item.path);
    return sum;
}

// Unlike the count and the length, this includes exports and failed files, since they take up disk
// space too.
std::int64_t LibraryRules::totalBytes(const LibraryFacts& facts) {
    std::int64_t sum = 0;
    for (const LibraryItem& item : facts.items) sum += item.bytes;
    return sum;
}

int LibraryRules::allCount(const LibraryFacts& facts) {
    return int(std::count_if(facts.items.begin(), facts.items.end(), [&](const LibraryItem& i) { return !facts.failed(i); }));
}

// Counts by the settled kind, the same test shown() filters with, so an export of 0 bytes counts
// as empty and not as exported.
int LibraryRules::kindCount(const LibraryFacts& facts, RecordingKind kind) {
    return int(
        std::count_if(facts.items.begin(), facts.items.end(), [&](const LibraryItem& i) { return facts.kind(i) == kind; }));
}

QString LibraryRules::totalLengthText(double seconds) { return ClockText::clock(seconds) + QStringLiteral(" recorded"); }

// Units step by 1000, with one decimal from 1000 bytes up: 1,200,000,000 bytes read "1.2 GB" in an
// English locale. Zero and negative sizes share one fixed text.
QString LibraryRules::bytesText(std::int64_t bytes, const QLocale& locale) {
    if (bytes <= 0) return QStringLiteral("Zero KB");
    return locale.formattedDataSize(bytes, bytes < 1000 ? 0 : 1, QLocale::DataSizeSIFormat);
}

std::vector<LibraryItem> LibraryRules::picked(const LibraryFacts& facts, const QSet<QString>& paths) {
    std::vector<LibraryItem> list;
    if (paths.isEmpty()) return list;
    for (const LibraryItem& item : facts.items)
        if (paths.contains(item.path)) list.push_back(item);
    return list;
}

QString LibraryRules::movedText(int moved) {
    return moved == 1 ? QStringLiteral("Moved to the Trash") : QStringLiteral("Moved %1 recordings to the Trash").arg(moved);
}

QString LibraryRules::refusedText(int refused) {
    return refused == 1 ? QStringLiteral("Couldn't move the recording to the Trash")
                        : QStringLiteral("Couldn't move %1 recordings to the Trash").arg(refused);
}

QString LibraryRules::noPlayerText() {
    return QStringLiteral("No application on this computer is set up to open this file");
}

QString LibraryRules::noFileManagerText() { return QStringLiteral("No file manager on this computer could show it"); }

// Only the ending is looked at, in either case: "clip.GIF" is called a GIF, and a path with any
// other ending, or none, a video.
QString LibraryRules::sharedText(const QString& path) {
    return (path.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive) ? QStringLiteral("GIF") : QStringLiteral("Video")) +
           QStringLiteral(" copied. Paste it where you want to share it.");
}

}  // namespace tessary
