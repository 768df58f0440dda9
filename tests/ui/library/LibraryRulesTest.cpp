/*
 * Checks the library page's rules as plain functions over values made in memory, with no page,
 * studio or files. A test lists LibraryItem values, joins them with detected kinds and measured
 * durations in a LibraryFacts, and hands that to LibraryRules together with a LibraryQuery for
 * filter, sort, search and selection mode. Whatever depends on the day goes through a
 * LibraryCalendar with a given instant, time zone and locale, so the titles do not change with the
 * day or the machine. Results are turned into lists of names or titles, which compare content and
 * order at once.
 */
#include "ui/library/LibraryRules.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace tessary {
namespace {

// The default of noon keeps a date given without a time away from midnight, so it stays on the
// same day in the zones used here: 13:00 in Berlin, 07:00 in New York.
QDateTime utc(int y, int m, int d, int h = 12, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc());
}

// Paths get the prefix "/r/", so the keys of kinds and durations must be spelled with it too.
// Passing 0 bytes makes a take that failed to save, and an export is marked by the flag here, not
// by its name.
LibraryItem item(const char* name, const QDateTime& date, std::int64_t bytes = 1000, bool isExport = false) {
    return {QStringLiteral("/r/") + QString::fromLatin1(name), date.toMSecsSinceEpoch(), bytes, isExport};
}

QStringList names(const std::vector<LibraryItem>& items) {
    QStringList list;
    for (const auto& i : items) list << i.fileName();
    return list;
}

// Writes the size into the title, as in "Today (2)", so that one comparison covers the titles,
// their order and how many items each group took.
QStringList titles(const std::vector<LibraryGroup>& groups) {
    QStringList list;
    for (const auto& g : groups) list << QStringLiteral("%1 (%2)").arg(g.title).arg(g.items.size());
    return list;
}

// Wednesday 16 December 2026, 10:00 UTC.
const QDateTime now = utc(2026, 12, 16, 10);
// The locale decides the first day of the week and the month names, the zone decides which day an
// instant falls on, and the last argument stands in for the current time.
LibraryCalendar calendar(const char* locale = "en_GB", QTimeZone zone = QTimeZone::utc(), QDateTime at = now) {
    return LibraryCalendar(at, zone, QLocale(QString::fromLatin1(locale)));
}

// The expected titles show which rule wins: today and yesterday first, then the calendar week,
// then the month, and last the month with its year. For the British locale the week of 16 December
// runs from Monday 14 to Sunday 20, so the 13th and the 28th both fall through to the month.
TEST(LibraryRulesTest, DayTitlesFollowTheCalendarWeekAndMonth) {
    struct Case {
        const char* locale;
        // This name hides the constant inside the struct only; in the table below "now" is still
        // Wednesday 16 December.
        QDateTime now;
        QDateTime date;
        // Read back as UTF-8 further down, because the German month name has a letter outside
        // ASCII.
        const char* title;
    };
    // Its British week runs from Monday 28 September to Sunday 4 October. The 30th would fit both
    // the week and yesterday, and yesterday wins; the 27th is outside the week and gets its month.
    const QDateTime october1 = utc(2026, 10, 1, 9);  // a Thursday
    const Case cases[] = {
        {"en_GB", now, utc(2026, 12, 16, 0, 1), "Today"},
        {"en_GB", now, utc(2026, 12, 16, 23, 59), "Today"},  // later today
        {"en_GB", now, utc(2026, 12, 15, 23, 59), "Yesterday"},
        {"en_GB", now, utc(2026, 12, 14), "This Week"},  // Monday starts the week here
        {"en_GB", now, utc(2026, 12, 13), "Earlier This Month"},
        {"en_US", now, utc(2026, 12, 13), "This Week"},  // Sunday starts it there
        {"en_GB", now, utc(2026, 12, 19), "This Week"},  // a future day of this week
        {"en_GB", now, utc(2026, 12, 28), "Earlier This Month"},
        {"en_GB", now, utc(2026, 11, 30), "November 2026"},
        {"en_GB", now, utc(2025, 12, 16), "December 2025"},
        {"de_DE", now, utc(2026, 3, 2), "März 2026"},
        // The last days of the previous month that fall in this week read "This Week".
        {"en_GB", october1, utc(2026, 9, 28), "This Week"},
        {"en_GB", october1, utc(2026, 9, 30), "Yesterday"},
        {"en_GB", october1, utc(2026, 9, 27), "September 2026"},
    };
    // Each case needs a calendar of its own, since both the locale and the current time change
    // from row to row.
    for (const Case& c : cases) {
        LibraryCalendar cal = calendar(c.locale, QTimeZone::utc(), c.now);
        EXPECT_EQ(cal.dayTitle(c.date.toMSecsSinceEpoch()), QString::fromUtf8(c.title))
            << c.locale << " " << c.date.toString(Qt::ISODate).toStdString();
    }
}

TEST(LibraryRulesTest, GroupsAcrossMidnightAndATimeZoneChange) {
    // Ten past midnight UTC: a take from 23:30 is yesterday's, one from 00:05 today's.
    const QDateTime justAfterMidnight = utc(2026, 12, 16, 0, 10);
    // The same two instants go through all three calendars below; nothing but the zone and the
    // locale changes, so a different grouping can come only from there.
    const std::vector<LibraryItem> items{item("b.mp4", utc(2026, 12, 16, 0, 5)), item("a.mp4", utc(2026, 12, 15, 23, 30))};
    LibraryCalendar inUtc = calendar("en_GB", QTimeZone::utc(), justAfterMidnight);
    EXPECT_EQ(titles(LibraryRules::groups(items, LibrarySort::newest, inUtc)), (QStringList{"Today (1)", "Yesterday (1)"}));
    // The user moved to Berlin (an hour ahead): both takes fall on the 16th there.
    LibraryCalendar inBerlin = calendar("en_GB", QTimeZone("Europe/Berlin"), justAfterMidnight);
    // In Berlin the takes read 01:05 and 00:30 and the current time 01:10, all on the 16th.
    EXPECT_EQ(titles(LibraryRules::groups(items, LibrarySort::newest, inBerlin)), (QStringList{"Today (2)"}));
    // New York is still on the 15th for both.
    LibraryCalendar inNewYork = calendar("en_US", QTimeZone("America/New_York"), justAfterMidnight);
    // New York is five hours behind in December: the takes read 19:05 and 18:30 and the current
    // time 19:10, all on the 15th.
    EXPECT_EQ(titles(LibraryRules::groups(items, LibrarySort::newest, inNewYork)), (QStringList{"Today (2)"}));
    // The title "Today" alone would not tell the 15th from the 16th, so the day itself is checked
    // as well.
    EXPECT_EQ(inNewYork.day(items[0].dateMs), QDate(2026, 12, 15));
}

// Failed takes from different days share one group, which stands where the first of them comes in
// the list. Newest first that is the take of the 16th, right after today's; oldest first it is the
// one of 2 December, right after the take of the 1st.
TEST(LibraryRulesTest, GroupsByDayWithFailedTakesTogetherAndOneGroupForLengthAndSize) {
    const std::vector<LibraryItem> items{
        item("today.mp4", utc(2026, 12, 16, 9)),     item("failed-new.mp4", utc(2026, 12, 16, 8), 0),
        item("yesterday.mp4", utc(2026, 12, 15)),    item("monday.mp4", utc(2026, 12, 14)),
        item("failed-old.mp4", utc(2026, 12, 2), 0), item("dec1.mp4", utc(2026, 12, 1)),
        item("nov.mp4", utc(2026, 11, 3)),           item("oct.mp4", utc(2026, 10, 9)),
    };
    LibraryCalendar cal = calendar();
    EXPECT_EQ(titles(LibraryRules::groups(items, LibrarySort::newest, cal)),
              (QStringList{"Today (1)", "Couldn't Be Saved (2)", "Yesterday (1)", "This Week (1)", "Earlier This Month (1)",
                           "November 2026 (1)", "October 2026 (1)"}));
    // The items are handed over already in the order that belongs to the sort passed with them.
    std::vector<LibraryItem> reversed(items.rbegin(), items.rend());
    EXPECT_EQ(titles(LibraryRules::groups(reversed, LibrarySort::oldest, cal)),
              (QStringList{"October 2026 (1)", "November 2026 (1)", "Earlier This Month (1)", "Couldn't Be Saved (2)",
                           "This Week (1)", "Yesterday (1)", "Today (1)"}));
    // Length and size have no days to group by, so the eight items, failed ones included, share
    // one group named after the sort.
    EXPECT_EQ(titles(LibraryRules::groups(items, LibrarySort::longest, cal)), QStringList{"Longest first (8)"});
    EXPECT_EQ(titles(LibraryRules::groups(items, LibrarySort::largest, cal)), QStringList{"Largest first (8)"});
    // With no items there is no group at all, not a heading with a count of 0.
    EXPECT_TRUE(LibraryRules::groups({}, LibrarySort::largest, cal).empty());
}

// A small library with one item for each special case: an export, a detected camera take, a
// desktop take, an empty file, and a movie whose kind is not known yet. Tests that need more
// change the items or kinds first and call facts() afterwards.
struct Library5 {
    std::vector<LibraryItem> items{
        item("Talk Edited.mp4", utc(2026, 12, 16, 9, 30), 9000, true),
        item("Talk.mp4", utc(2026, 12, 16, 9), 5000),
        item("Screen.mp4", utc(2026, 12, 14), 3000),
        item("Broken.mp4", utc(2026, 12, 13), 0),
        item("Unknown.mov", utc(2026, 11, 4), 7000),
    };
    // Broken.mp4 is entered as a desktop take on purpose, to show that its 0 bytes outweigh the
    // detected kind. Unknown.mov has no entry and is treated as a vertical camera take.
    QHash<QString, RecordingKind> kinds{{"/r/Talk.mp4", RecordingKind::cameraLandscape},
                                        {"/r/Screen.mp4", RecordingKind::desktop},
                                        {"/r/Broken.mp4", RecordingKind::desktop}};
    // Broken.mp4 and Unknown.mov are left out, so they count as unmeasured.
    QHash<QString, double> durations{{"/r/Talk.mp4", 65.9}, {"/r/Talk Edited.mp4", 30}, {"/r/Screen.mp4", 660}};
    LibraryFacts facts() const { return {items, kinds, durations}; }
};

TEST(LibraryRulesTest, SearchAndFilterPickTheShownRecordings) {
    Library5 l;
    struct Case {
        int filter;
        const char* search;
        QStringList shown;
    };
    // The search reads more than the file name: "camera 9" and "exports" find items by their kind,
    // "monday" and "november" by their date, and "couldn" the failed take. Case does not matter,
    // spaces and tabs at the ends are dropped, and an item must pass both filter and search, so
    // "talk" among desktop takes finds nothing.
    const Case cases[] = {
        {-1, "", {"Talk Edited.mp4", "Talk.mp4", "Screen.mp4", "Broken.mp4", "Unknown.mov"}},
        {99, "", {"Talk Edited.mp4", "Talk.mp4", "Screen.mp4", "Broken.mp4", "Unknown.mov"}},  // unknown filter: all
        {int(RecordingKind::desktop), "", {"Screen.mp4"}},
        {int(RecordingKind::empty), "", {"Broken.mp4"}},            // 0 bytes: empty, whatever was detected
        {int(RecordingKind::cameraVertical), "", {"Unknown.mov"}},  // not detected yet
        {-1, "camera 9", {"Unknown.mov"}},
        {-1, "CAMERA 16", {"Talk.mp4"}},
        {-1, "exports", {"Talk Edited.mp4"}},
        {-1, "  mp4\t", {"Talk Edited.mp4", "Talk.mp4", "Screen.mp4", "Broken.mp4"}},
        {-1, "mp4\n", {}},  // line breaks are not trimmed
        {-1, "monday", {"Screen.mp4"}},
        {-1, "november", {"Unknown.mov"}},
        {-1, "wednesday, 16 december", {"Talk Edited.mp4", "Talk.mp4"}},
        {-1, "couldn", {"Broken.mp4"}},
        {int(RecordingKind::desktop), "talk", {}},
    };
    for (const Case& c : cases) {
        LibraryCalendar cal = calendar();
        LibraryQuery q;
        q.filterRaw = c.filter;
        q.search = QString::fromLatin1(c.search);
        EXPECT_EQ(names(LibraryRules::shown(l.facts(), q, cal)), c.shown) << c.filter << " '" << c.search << "'";
    }
}

TEST(LibraryRulesTest, SortsAreStableAndUnknownSortsReadAsNewest) {
    Library5 l;
    // Twin equals Talk in date and size and stands right after it, so Talk must come first under
    // newest, oldest and largest alike. Oldest is therefore not simply newest reversed. Twin has
    // no duration and drops among the unmeasured under longest.
    l.items.insert(l.items.begin() + 2, item("Twin.mp4", utc(2026, 12, 16, 9), 5000));  // same date as Talk
    struct Case {
        const char* sort;
        QStringList shown;
    };
    const Case cases[] = {
        {"newest", {"Talk Edited.mp4", "Talk.mp4", "Twin.mp4", "Screen.mp4", "Broken.mp4", "Unknown.mov"}},
        {"sideways", {"Talk Edited.mp4", "Talk.mp4", "Twin.mp4", "Screen.mp4", "Broken.mp4", "Unknown.mov"}},
        {"oldest", {"Unknown.mov", "Broken.mp4", "Screen.mp4", "Talk.mp4", "Twin.mp4", "Talk Edited.mp4"}},
        // Unmeasured recordings count as 0 and keep the library's order among themselves.
        {"longest", {"Screen.mp4", "Talk.mp4", "Talk Edited.mp4", "Twin.mp4", "Broken.mp4", "Unknown.mov"}},
        {"largest", {"Talk Edited.mp4", "Unknown.mov", "Talk.mp4", "Twin.mp4", "Screen.mp4", "Broken.mp4"}},
    };
    for (const Case& c : cases) {
        LibraryCalendar cal = calendar();
        LibraryQuery q;
        q.sortRaw = QString::fromLatin1(c.sort);
        EXPECT_EQ(names(LibraryRules::shown(l.facts(), q, cal)), c.shown) << c.sort;
    }
    EXPECT_EQ(LibraryRules::label(LibraryRules::effectiveSort("sideways")), "Newest first");
}

// The hero needs the newest sort, no valid filter, an untouched search and no selection mode. An
// unknown sort or filter does not hide it, because those read as newest and as all kinds.
TEST(LibraryRulesTest, TheHeroIsTheLatestRecordingOnlyWithNothingNarrowingThePage) {
    Library5 l;
    l.items.insert(l.items.begin() + 2, item("Twin.mp4", utc(2026, 12, 16, 9), 5000));
    const LibraryFacts facts = l.facts();
    ASSERT_TRUE(LibraryRules::latest(facts));
    EXPECT_EQ(LibraryRules::latest(facts)->fileName(), "Talk.mp4");  // not the newer export; first of equals

    struct Case {
        int filter;
        const char* sort;
        const char* search;
        bool selecting;
        bool hero;
    };
    const Case cases[] = {
        {-1, "newest", "", false, true},      {-1, "bogus", "", false, true},
        {-1, "oldest", "", false, false},     {-1, "longest", "", false, false},
        {0, "newest", "", false, false},      {-1, "newest", " ", false, false},
        {-1, "newest", "talk", false, false}, {-1, "newest", "", true, false},
        {42, "newest", "", false, true},  // out of range: all kinds
    };
    for (const Case& c : cases) {
        // The fields are filled by position. Sort and search are both strings, so swapping them
        // would still compile.
        const LibraryQuery q{c.filter, QString::fromLatin1(c.sort), QString::fromLatin1(c.search), c.selecting};
        EXPECT_EQ(LibraryRules::hero(facts, q).has_value(), c.hero) << c.filter << c.sort << "'" << c.search << "'";
    }
    // With the hero the grid leaves it out; a search of only spaces filters nothing but hides it.
    LibraryCalendar cal = calendar();
    LibraryQuery plain;
    const auto hero = LibraryRules::hero(facts, plain);
    // Six items are shown and the hero is taken out, which leaves five for the grid. In the search
    // of spaces below there is no hero, so all six stay.
    EXPECT_EQ(LibraryRules::gridItems(LibraryRules::shown(facts, plain, cal), hero).size(), 5u);
    LibraryQuery spaces;
    spaces.search = QStringLiteral("   ");
    EXPECT_EQ(LibraryRules::gridItems(LibraryRules::shown(facts, spaces, cal), LibraryRules::hero(facts, spaces)).size(), 6u);

    // Neither an export nor an empty file can be the latest recording, so this library has none
    // although it is not empty.
    const std::vector<LibraryItem> onlyExports{item("A Edited.mp4", now, 10, true), item("B.mp4", now, 0)};
    const QHash<QString, RecordingKind> none;
    const QHash<QString, double> noDurations;
    EXPECT_FALSE(LibraryRules::latest({onlyExports, none, noDurations}));
    EXPECT_FALSE(LibraryRules::hero({{}, none, noDurations}, plain));
}

TEST(LibraryRulesTest, HeaderNumbersAndPillCounts) {
    Library5 l;
    const LibraryFacts facts = l.facts();
    EXPECT_EQ(LibraryRules::recordingCount(facts), 3);  // no export, no empty file
    // The sum is 725.9 seconds; the fraction is dropped, not rounded, giving 12 minutes and 5
    // seconds.
    EXPECT_EQ(LibraryRules::totalLengthText(LibraryRules::totalSeconds(facts)), "12:05 recorded");  // 65.9 + 660, no export
    EXPECT_EQ(LibraryRules::totalBytes(facts), 24000);                                              // exports included
    EXPECT_EQ(LibraryRules::allCount(facts), 4);  // the empty file is not in "All"
    EXPECT_EQ(LibraryRules::kindCount(facts, RecordingKind::empty), 1);
    EXPECT_EQ(LibraryRules::kindCount(facts, RecordingKind::exported), 1);
    // This is Unknown.mov, counted as vertical while its kind is not detected.
    EXPECT_EQ(LibraryRules::kindCount(facts, RecordingKind::cameraVertical), 1);
    EXPECT_EQ(LibraryRules::kindCount(facts, RecordingKind::dual), 0);
    EXPECT_EQ(LibraryRules::recordingCountText(1), "1 recordings");

    const std::vector<LibraryItem> empty;
    const QHash<QString, RecordingKind> none;
    const QHash<QString, double> noDurations;
    const LibraryFacts nothing{empty, none, noDurations};
    EXPECT_EQ(LibraryRules::recordingCountText(LibraryRules::recordingCount(nothing)), "0 recordings");
    EXPECT_EQ(LibraryRules::totalLengthText(LibraryRules::totalSeconds(nothing)), "0:00 recorded");
    EXPECT_EQ(LibraryRules::bytesText(0), "Zero KB");
    // Units are decimal: 1,234,567,890 bytes are 1.23 times a thousand million. Counted in powers
    // of 1024 it would be 1.15.
    EXPECT_EQ(LibraryRules::bytesText(1'234'567'890, QLocale(QStringLiteral("en_US"))), "1.2 GB");
    EXPECT_EQ(LibraryRules::totalLengthText(3725), "1:02:05 recorded");

    // Picked: the library's items in its order; a path it no longer lists is not counted.
    const auto picked = LibraryRules::picked(facts, {"/r/Unknown.mov", "/r/Talk.mp4", "/r/Gone.mp4"});
    EXPECT_EQ(names(picked), (QStringList{"Talk.mp4", "Unknown.mov"}));

    EXPECT_EQ(LibraryRules::movedText(1), "Moved to the Trash");
    EXPECT_EQ(LibraryRules::movedText(3), "Moved 3 recordings to the Trash");
    EXPECT_EQ(LibraryRules::refusedText(2), "Couldn't move 2 recordings to the Trash");
}

// A movie the library found to hold no media (its header alone) failed to save as an empty file
// did, whatever its size or name: it shows with the failed ones, is never the latest recording,
// and counts under the empty pill only.
TEST(LibraryRulesTest, AMovieWithoutMediaCountsAsFailed) {
    Library5 l;
    l.items.insert(l.items.begin(), item("Header only.mp4", utc(2026, 12, 16, 9, 45), 1369));
    // Flagged as an export as well, to show that holding no media outweighs that flag: the count
    // of exports below stays at 1.
    l.items.insert(l.items.begin() + 1, item("Header only Edited.mp4", utc(2026, 12, 16, 9, 40), 1369, true));
    l.kinds.insert("/r/Header only.mp4", RecordingKind::empty);
    l.kinds.insert("/r/Header only Edited.mp4", RecordingKind::empty);
    const LibraryFacts facts = l.facts();
    EXPECT_EQ(facts.kind(l.items[0]), RecordingKind::empty);
    EXPECT_EQ(facts.kind(l.items[1]), RecordingKind::empty);
    EXPECT_EQ(LibraryRules::latest(facts)->fileName(), "Talk.mp4");
    EXPECT_EQ(LibraryRules::recordingCount(facts), 3);
    EXPECT_EQ(LibraryRules::allCount(facts), 4);
    EXPECT_EQ(LibraryRules::kindCount(facts, RecordingKind::empty), 3);
    EXPECT_EQ(LibraryRules::kindCount(facts, RecordingKind::exported), 1);
    LibraryCalendar cal = calendar();
    // The facts go along because these movies have 1369 bytes, so their size does not give them
    // away; the kind does. The failed group comes first since its first item heads the list, and
    // it takes in Broken.mp4 from the 13th.
    EXPECT_EQ(titles(LibraryRules::groups(l.items, LibrarySort::newest, cal, &facts)),
              (QStringList{"Couldn't Be Saved (3)", "Today (2)", "This Week (1)", "November 2026 (1)"}));
}

TEST(LibraryRulesTest, CardDatesFollowTheLocalesOrder) {
    const qint64 at = utc(2026, 12, 13, 14, 5).toMSecsSinceEpoch();
    LibraryCalendar gb = calendar("en_GB");
    LibraryCalendar us = calendar("en_US");
    EXPECT_EQ(gb.cardDate(at), "13 Dec, 14:05");
    EXPECT_EQ(gb.longDate(at), "Sunday, 13 December");
    // Only the start is compared, because the kind of space before the day half differs between
    // releases of the locale data.
    EXPECT_TRUE(us.cardDate(at).startsWith("Dec 13, 2:05")) << us.cardDate(at).toStdString();
    EXPECT_EQ(us.longDate(at), "Sunday, December 13");
    // The text is in lower case and carries the year, which the long date on the card leaves out;
    // this is what lets a search such as "wednesday, 16 december" match.
    EXPECT_EQ(gb.searchText(at), "sunday, 13 december 2026");
}

}  // namespace
}  // namespace tessary
