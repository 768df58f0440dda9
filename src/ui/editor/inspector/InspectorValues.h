#pragma once

#include "editor/EditorModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// What the background, privacy, cursor, camera style and fullscreen sections read of the open
// edit, in the stored JSON form of each value, and their one-field writes. Each write reads
// the value in force at the moment it runs and replaces only its own field, so two quick
// changes to different fields both survive. GUI thread only.
class InspectorValues : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::EditorModel* editor READ editor WRITE setEditor NOTIFY changed)
    // The edit's desktop style: its own, else the one recorded with the first frame, else the
    // default style.
    Q_PROPERTY(QVariantMap desktopStyle READ desktopStyle NOTIFY changed)
    // Whether the camera picture is shown flipped: the style's choice, else the recording's.
    Q_PROPERTY(bool cameraMirror READ cameraMirror NOTIFY changed)
    // The edit's pointer settings, the defaults when it stores none.
    Q_PROPERTY(QVariantMap cursor READ cursor NOTIFY changed)
    // The stored pointer style has no arrow to keep ("Always use pointer cursor" is off limits).
    Q_PROPERTY(bool pointerLocked READ pointerLocked NOTIFY changed)
    Q_PROPERTY(bool clicksRecorded READ clicksRecorded NOTIFY changed)
    // This desktop lets applications see clicks (a Wayland session does not).
    Q_PROPERTY(bool clicksObservable READ clicksObservable CONSTANT)
    // [{name, title}] of every pointer style, in grid order.
    Q_PROPERTY(QVariantList cursorStyles READ cursorStyles CONSTANT)
    // The fullscreen stretch selected on the timeline; undefined while none is.
    Q_PROPERTY(QVariant selectedFullscreen READ selectedFullscreen NOTIFY changed)
    // The recording kept apart the movie that the selected fullscreen stretch enlarges (the
    // screen's when none is selected).
    Q_PROPERTY(bool keepsSources READ keepsSources NOTIFY changed)
    // The progress texts of the running scans; empty while none runs.
    Q_PROPERTY(QString privacyProgress READ privacyProgress NOTIFY changed)
    Q_PROPERTY(double privacyFraction READ privacyFraction NOTIFY changed)
    Q_PROPERTY(QString faceProgress READ faceProgress NOTIFY changed)
    Q_PROPERTY(double faceFraction READ faceFraction NOTIFY changed)
    // The wallpaper collection tab of the background page ("wallpaperCollection").
    Q_PROPERTY(QString wallpaperCollection READ wallpaperCollection WRITE setWallpaperCollection NOTIFY wallpaperCollectionChanged)

public:
    explicit InspectorValues(QObject* parent = nullptr);

    EditorModel* editor() const { return m_editor; }
    void setEditor(EditorModel* editor);

    QVariantMap desktopStyle() const;
    bool cameraMirror() const;
    QVariantMap cursor() const;
    bool pointerLocked() const;
    bool clicksRecorded() const;
    bool clicksObservable() const;
    QVariantList cursorStyles() const;
    QVariant selectedFullscreen() const;
    bool keepsSources() const;
    QString privacyProgress() const;
    double privacyFraction() const;
    QString faceProgress() const;
    double faceFraction() const;
    QString wallpaperCollection() const;
    void setWallpaperCollection(const QString& collection);

    // The desktop style in force with `key` set to `value` (removed for undefined or null),
    // handed to the editor.
    Q_INVOKABLE void setDesktopField(const QString& key, const QVariant& value, bool editing);
    // The pointer settings in force with `key` set to `value`, handed to the editor.
    Q_INVOKABLE void setCursorField(const QString& key, const QVariant& value, bool editing);
    // An amount 0...1 as "Off" below 1 %, else a rounded percentage.
    Q_INVOKABLE static QString amount(double value);
    // Seconds as minutes, seconds and hundredths ("0:02.50").
    Q_INVOKABLE static QString clock(double seconds);

signals:
    void changed();
    void wallpaperCollectionChanged();

private:
    QPointer<EditorModel> m_editor;
};

}  // namespace tessary
