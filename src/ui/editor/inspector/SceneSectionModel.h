#pragma once

#include "editor/EditorModel.h"
#include "ui/editor/inspector/RememberedSelection.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tessary {

// The scene section's view of the selected layout region: the region, the kinds offered, the
// two defaults taken from the edit's desktop style, and the commands of the tiles, controls,
// delete and Done. Edits start from the region as the model holds it now, or, once it is gone,
// from the last one this section showed. GUI thread only.
class SceneSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::EditorModel* editor READ editor WRITE setEditor NOTIFY changed)
    // The region in its stored form (its absent fields follow the desktop style); an empty map
    // when none was ever selected.
    Q_PROPERTY(QVariantMap region READ regionValue NOTIFY changed)
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    // [{raw, title}] of the kinds this recording offers.
    Q_PROPERTY(QVariantList kinds READ kinds NOTIFY changed)
    // The desktop style's camera size and split ratio, shown while the region has none.
    Q_PROPERTY(double cameraSize READ cameraSize NOTIFY changed)
    Q_PROPERTY(QString splitRatio READ splitRatio NOTIFY changed)

public:
    explicit SceneSectionModel(QObject* parent = nullptr) : QObject(parent) {}

    EditorModel* editor() const { return m_selection.editor(); }
    void setEditor(EditorModel* editor);

    std::optional<SceneRegion> shown() const { return m_selection.shown(); }
    QVariantMap regionValue() const;
    QString kind() const;
    QVariantList kinds() const;
    double cameraSize() const;
    QString splitRatio() const;

    // A kind tile: the kind, with corner, size and slide cleared, as one committed change.
    Q_INVOKABLE void chooseKind(const QString& kind);
    // One field of the region in its stored form ("size", "corner", "framed" ...).
    Q_INVOKABLE void set(const QString& field, const QVariant& value, bool editing);
    Q_INVOKABLE void remove();
    Q_INVOKABLE void done();

    Q_INVOKABLE static QString description(const QString& kind);
    // Rows of corner names, "" for the empty cell.
    Q_INVOKABLE static QVariantList cornerRows();
    Q_INVOKABLE static QString cornerTitle(const QString& corner);
    // The corner a kind shows ("" when none is stored reads as the kind's default).
    Q_INVOKABLE static QString shownCorner(const QString& kind, const QString& corner);
    Q_INVOKABLE static bool showsAside(const QString& corner);
    Q_INVOKABLE static double shownStrength(const QVariant& strength);
    // [{camera, x, y, width, height, radius, person, turned}] of a kind's miniature.
    Q_INVOKABLE static QVariantList diagram(const QString& kind, bool cameraFirst);
    // The region's length as "m:ss.hh" and the morph's as "0.60 s".
    Q_INVOKABLE static QString clock(double seconds);
    Q_INVOKABLE static QString secondsText(double seconds);

signals:
    void changed();

private:
    RememberedSelection<SceneRegion> m_selection{&EditorModel::selectedSceneRegion, &EditorModel::selectedSceneChanged};
};

}  // namespace tessary
