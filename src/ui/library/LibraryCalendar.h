#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <cstdint>

namespace tessary {

// The user's calendar as the library page reads dates: days start at midnight in `zone`, weeks
// on the locale's first weekday, names in the locale's language. `now` is the current moment.
// The page makes one per evaluation, so each day's texts are worked out once and reused.
class LibraryCalendar {
public:
    LibraryCalendar(QDateTime now, QTimeZone zone, QLocale locale);
    // The system's clock, time zone and locale.
    static LibraryCalendar system();

    QDate day(std::int64_t dateMs) const;
    // "Today", "Yesterday", "This Week", "Earlier This Month", else the month and year
    // ("March 2025").
    QString dayTitle(std::int64_t dateMs);
    // The complete date without the time, lower-cased ("sunday, 13 december 2026"), as the
    // search matches it.
    QString searchText(std::int64_t dateMs);

    // A card's date and time ("13 Dec, 14:05"), the large card's long date ("Sunday,
    // 13 December") and time of day ("14:05"), in the locale's order.
    QString cardDate(std::int64_t dateMs) const;
    QString longDate(std::int64_t dateMs) const;
    QString timeOfDay(std::int64_t dateMs) const;

    const QLocale& locale() const { return m_locale; }

private:
    QDateTime local(std::int64_t dateMs) const;
    bool monthFirst() const;
    QString shortTime(const QTime& time) const;

    QTimeZone m_zone;
    QLocale m_locale;
    QDate m_today;
    QDate m_weekStart;
    QHash<qint64, QString> m_titles;
    QHash<qint64, QString> m_searchTexts;
};

}  // namespace tessary
