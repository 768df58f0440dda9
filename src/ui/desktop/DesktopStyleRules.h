#pragma once

#include "layout/DesktopStyle.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tessary {

// The desktop style controls' rules, reachable from QML as the `DesktopStyleRules` singleton.
// The controls work on a style as a map with the keys of its JSON form and report a complete
// new map; hosts convert with toMap() and fromMap().
//
// Value texts take any number: a value that is not finite, or lies beyond the range of whole
// numbers, reads as 0 or the nearest whole number that exists.
class DesktopStyleRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The default style as a map: every key with its default value, for the controls' resets
    // and for a host that has no style yet.
    Q_PROPERTY(QVariantMap defaults READ defaults CONSTANT)

public:
    explicit DesktopStyleRules(QObject* parent = nullptr) : QObject(parent) {}

    static QVariantMap toMap(const DesktopStyle& style);
    QVariantMap defaults() const { return toMap(DesktopStyle{}); }
    // None when the map is not a readable style.
    static std::optional<DesktopStyle> fromMap(const QVariantMap& map);

    Q_INVOKABLE static QString paddingText(double value);   // 0.07 reads "44%"
    Q_INVOKABLE static QString pixelsText(double value);    // "18 px"
    Q_INVOKABLE static QString strengthText(double value);  // "Off" below 0.01, else "60%"
    Q_INVOKABLE static QString percentText(double value);   // 0.35 reads "35%"
    Q_INVOKABLE static QString degreesText(double value);   // "90°"
    Q_INVOKABLE static QString cornersText(double value);   // "Circle", "Square" or "48%"
    Q_INVOKABLE static QString zoomText(double value);      // "Same" at 1, else "70%"
    // The bubble's roundness: its radius when set, else by its shape.
    Q_INVOKABLE static double roundness(const QVariantMap& style);
    // The frame preview's card: padding, radius, inner radius (inset), and its shadow
    // (opacity, radius, dx, dy) for a preview `width` × `height`.
    Q_INVOKABLE static QVariantMap framePreview(const QVariantMap& style, double width, double height);
    // The gradient preset's two colours.
    Q_INVOKABLE static QVariantList gradientColors(const QString& background);
    // The wallpaper collections: the one a stored value names ("tessary" for anything else),
    // its items as {id, title}, a random item other than `current` ("" when there is none), and
    // the user's pictures added from `urls` (the first added item's id, or "").
    Q_INVOKABLE static QString resolvedCollection(const QString& stored);
    Q_INVOKABLE static QVariantList wallpapers(const QString& collection);
    Q_INVOKABLE static QString randomWallpaper(const QString& collection, const QString& current);
    Q_INVOKABLE static QString addWallpapers(const QList<QUrl>& urls);
    Q_INVOKABLE static void showWallpaperFolder();
    // The image source of a wallpaper's tile picture ("image://wallpaper/<id>").
    Q_INVOKABLE QString wallpaperSource(const QString& id);
};

}  // namespace tessary
