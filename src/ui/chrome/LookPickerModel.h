#pragma once

#include "layout/CameraLook.h"
#include "layout/NamedLook.h"
#include "platform/settings/Settings.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tessary {

// The state behind the look picker: the named looks (built-in, then the user's saved ones),
// which of them match the current look, their thumbnails rendered from a camera still, and
// saving and deleting looks. The picker never changes the look itself: it hands new looks to
// its owner, who passes them back in through `look`.
//
// Looks cross into QML as maps with the nine keys of CameraLook ("brightness" ... "mono",
// "intensity"). GUI thread only; thumbnails render on it too, from one 128 × 160 base and only
// when the still (by identity) or the number of saved looks changes.
class LookPickerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap look READ lookMap WRITE setLookMap NOTIFY lookChanged)
    Q_PROPERTY(QImage picture READ picture WRITE setPicture NOTIFY pictureChanged)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY tilesChanged)
    Q_PROPERTY(int thumbnailRevision READ thumbnailRevision NOTIFY thumbnailsChanged)
    Q_PROPERTY(bool neutral READ neutral NOTIFY lookChanged)
    Q_PROPERTY(bool showsIntensity READ showsIntensity NOTIFY lookChanged)
    Q_PROPERTY(bool adjusting READ adjusting WRITE setAdjusting NOTIFY adjustingChanged)
    // Where the saved looks and the "Adjust" fold-out's state are kept: the settings store of the
    // page that shows the picker. Without one they are kept in memory.
    Q_PROPERTY(tessary::Settings* store READ store WRITE setStore NOTIFY storeChanged)

public:
    static constexpr int thumbnailHeight = 160;

    explicit LookPickerModel(QObject* parent = nullptr);
    explicit LookPickerModel(Settings& settings, QObject* parent = nullptr);

    Settings* store() const { return m_settings; }
    // Reads the saved looks and the fold-out's state from the new store.
    void setStore(Settings* settings);

    const CameraLook& look() const { return m_look; }
    void setLook(const CameraLook& look);
    QVariantMap lookMap() const { return toMap(m_look); }
    void setLookMap(const QVariantMap& map) { setLook(fromMap(map)); }
    QImage picture() const { return m_picture; }
    void setPicture(const QImage& picture);
    bool neutral() const { return m_look.isNeutral(); }
    bool showsIntensity() const { return !m_look.isNeutral() || m_look.intensity < 1; }
    bool adjusting() const { return m_adjusting; }
    void setAdjusting(bool adjusting);

    // Built-in looks followed by the saved ones, each {id, name, builtIn}. Changes only when
    // looks are saved or deleted, so the tiles are not rebuilt while a slider moves.
    QVariantList tiles() const;
    // Whether the named look has the current look's style (several tiles may match).
    Q_INVOKABLE bool isSelected(const QString& id) const;
    const std::vector<NamedLook>& saved() const { return m_saved; }
    // The named look's look, intensity included; empty for an unknown id.
    Q_INVOKABLE QVariantMap lookOf(const QString& id) const;
    // The tile's thumbnail; null while it has none.
    Q_INVOKABLE QImage thumbnail(const QString& id) const { return m_thumbnails.value(id); }
    int thumbnailRevision() const { return m_thumbnailRevision; }
    int thumbnailRenders() const { return m_renders; }

    // The current look with one field replaced ("mono" takes 0 or 1).
    Q_INVOKABLE QVariantMap withValue(const QString& key, double value) const;
    // Every amount 0, mono off, intensity 1.
    Q_INVOKABLE static QVariantMap resetLook() { return toMap(CameraLook{}); }

    // Saves the current look under the trimmed name; a blank name saves nothing (false).
    Q_INVOKABLE bool save(const QString& name);
    // Deletes a saved look; built-in looks stay.
    Q_INVOKABLE void remove(const QString& id);

    // "Off" for a neutral look, the name of the first named look of the same style (built-in
    // first, then the ones stored in `settings`, if given), else "Custom".
    static QString title(const CameraLook& look, const Settings* settings);
    // A slider's value as text: the nearest whole percent, halves away from zero; signed
    // values get a "+" from 1 up.
    Q_INVOKABLE static QString valueText(double value, bool isSigned);

    static QVariantMap toMap(const CameraLook& look);
    static CameraLook fromMap(const QVariantMap& map);

signals:
    void lookChanged();
    void pictureChanged();
    void tilesChanged();
    void thumbnailsChanged();
    void adjustingChanged();
    void storeChanged();

private:
    void renderThumbnails();
    // Built-in looks, then the saved ones.
    template <typename Visit>
    void forEachLook(Visit&& visit) const;
    const NamedLook* find(const QString& id) const;

    Settings* m_settings = nullptr;
    CameraLook m_look;
    QImage m_picture;
    qint64 m_pictureKey = 0;    // the still's identity (0: none)
    qint64 m_renderedKey = -1;  // the still the thumbnails were made from
    std::size_t m_renderedCount = 0;
    std::vector<NamedLook> m_saved;
    QHash<QString, QImage> m_thumbnails;
    int m_thumbnailRevision = 0;
    int m_renders = 0;
    bool m_adjusting = false;
};

}  // namespace tessary
