/*
 * Builds the editor's label texts for times, clip lengths and speeds, replacing negative or
 * non-finite input before any arithmetic is done on it.
 */
#include "ui/editor/EditorText.h"

#include <QLocale>

#include <cmath>

namespace tessary {

namespace {

double nonNegative(double t) { return std::isfinite(t) && t >= 0 ? t : 0; }

// Minutes and seconds of a time already rounded to `unitsPerSecond`.
QString minutesAndSeconds(double t, double unitsPerSecond, int width, int decimals) {
    // Counting whole units before the split lets rounding carry into the minutes: 59.996 at 100
    // units per second is 5999.6, rounds to 6000 and gives 1 minute and 0 seconds.
    const long long units = std::llround(nonNegative(t) * unitsPerSecond);
    const long long perMinute = static_cast<long long>(60 * unitsPerSecond);
    const long long minutes = units / perMinute;
    const double seconds = double(units - minutes * perMinute) / unitsPerSecond;
    // The width counts the point and the decimals too, so width 5 with 2 decimals pads 5 seconds
    // to "05.00".
    return QString::asprintf("%lld:%0*.*f", minutes, width, decimals, seconds);
}

}  // namespace

QString EditorText::preciseClock(double seconds) { return minutesAndSeconds(seconds, 100, 5, 2); }

QString EditorText::shortDuration(double seconds) {
    const double t = nonNegative(seconds);
    if (t < 10) return QLocale().toString(t, 'f', 1) + QLatin1Char('s');
    return QString::number(std::llround(t)) + QLatin1Char('s');
}

QString EditorText::speedLabel(double speed) {
    const double v = std::isfinite(speed) && speed > 0 ? speed : 1;
    const QString times = QStringLiteral("\u00D7");
    if (v == std::round(v)) return QString::number(static_cast<long long>(v)) + times;
    const double rounded = std::round(v * 100) / 100;
    return QLocale().toString(rounded, 'g', QLocale::FloatingPointShortest) + times;
}

QString EditorText::rulerLabel(double seconds, double step) {
    // Fine steps round and coarse ones truncate: 59.96 reads "1:00.0" at step 0.5 but "0:59" at
    // step 5.
    if (step < 1) return minutesAndSeconds(seconds, 10, 4, 1);
    const long long whole = static_cast<long long>(nonNegative(seconds));
    return QString::asprintf("%lld:%02lld", whole / 60, whole % 60);
}

}  // namespace tessary
