/*
 * Turns millisecond timestamps into the section titles, search texts and card dates of one locale
 * and time zone. The constructor fixes today and the start of the week, and the later calls
 * measure against those, so an instance kept past midnight goes on using the old day. Titles and
 * search texts are cached by Julian day, which lets all timestamps of one day share an entry.
 */
#include "ui/library/LibraryCalendar.h"

#include <QRegularExpression>

namespace tessary {

LibraryCalendar::LibraryCalendar(QDateTime now, QTimeZone zone, QLocale locale)
    : m_zone(std::move(zone)), m_locale(std::move(locale)) {
    // The zone decides which day it is, so the conversion comes before date(). The members are
    // read here because the parameters have been moved from.
    m_today = now.toTimeZone(m_zone).date();
    // Adding 7 keeps the remainder from going negative. On a Wednesday (3), a week starting on
    // Monday (1) goes back 2 days, and one starting on Sunday (7) goes back (3 - 7 + 7) % 7 = 3.
    const int back = (m_today.dayOfWeek() - int(m_locale.firstDayOfWeek()) + 7) % 7;
    m_weekStart = m_today.addDays(-back);
}

LibraryCalendar LibraryCalendar::system() {
    return LibraryCalendar(QDateTime::currentDateTime(), QTimeZone::systemTimeZone(), QLocale());
}

QDateTime LibraryCalendar::local(std::int64_t dateMs) const { return QDateTime::fromMSecsSinceEpoch(dateMs, m_zone); }

QDate LibraryCalendar::day(std::int64_t dateMs) const { return local(dateMs).date(); }

QString LibraryCalendar::dayTitle(std::int64_t dateMs) {
    const QDate d = day(dateMs);
    if (auto it = m_titles.constFind(d.toJulianDay()); it != m_titles.cend()) return *it;
    QString title;
    // The first match wins, so the order matters: yesterday usually lies in this week as well, and
    // must be tested before it. The week test spans all seven days, so a later day of the current
    // week is also "This Week".
    if (d == m_today) title = QStringLiteral("Today");
    else if (d == m_today.addDays(-1)) title = QStringLiteral("Yesterday");
    else if (d >= m_weekStart && d < m_weekStart.addDays(7)) title = QStringLiteral("This Week");
    else if (d.year() == m_today.year() && d.month() == m_today.month()) title = QStringLiteral("Earlier This Month");
    else title = m_locale.standaloneMonthName(d.month(), QLocale::LongFormat) + u' ' + QString::number(d.year());
    m_titles.insert(d.toJulianDay(), title);
    return title;
}

QString LibraryCalendar::searchText(std::int64_t dateMs) {
    const QDate d = day(dateMs);
    if (auto it = m_searchTexts.constFind(d.toJulianDay()); it != m_searchTexts.cend()) return *it;
    const QString text = m_locale.toString(d, QLocale::LongFormat).toLower();
    m_searchTexts.insert(d.toJulianDay(), text);
    return text;
}

// Judges by which letter comes first in the short date pattern: "M/d/yy" gives true, "dd/MM/yyyy"
// false. A pattern lacking either letter counts as day first.
bool LibraryCalendar::monthFirst() const {
    const QString format = m_locale.dateFormat(QLocale::ShortFormat);
    const qsizetype month = format.indexOf(u'M');
    const qsizetype dayAt = format.indexOf(u'd');
    return month >= 0 && dayAt >= 0 && month < dayAt;
}

QString LibraryCalendar::shortTime(const QTime& time) const {
    // The locale's short time, without seconds where it writes them.
    QString format = m_locale.timeFormat(QLocale::ShortFormat);
    // Removes the separator along with the seconds, so "HH:mm:ss" becomes "HH:mm" and "h.mm.ss"
    // becomes "h.mm"; an AM/PM marker stays.
    format.remove(QRegularExpression(QStringLiteral("[:.]ss?")));
    return m_locale.toString(time, format);
}

QString LibraryCalendar::cardDate(std::int64_t dateMs) const {
    const QDateTime t = local(dateMs);
    // Only the order of day and month follows the locale's pattern; the year is left out.
    const QString date = m_locale.toString(t.date(), monthFirst() ? QStringLiteral("MMM d") : QStringLiteral("d MMM"));
    return date + QStringLiteral(", ") + shortTime(t.time());
}

QString LibraryCalendar::longDate(std::int64_t dateMs) const {
    const QDate d = day(dateMs);
    return m_locale.toString(d, monthFirst() ? QStringLiteral("dddd, MMMM d") : QStringLiteral("dddd, d MMMM"));
}

QString LibraryCalendar::timeOfDay(std::int64_t dateMs) const { return shortTime(local(dateMs).time()); }

}  // namespace tessary
