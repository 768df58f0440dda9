/*
 * Translates between the selected scene region and the names, maps and lists that QML works with.
 * Reads go through shown(), which falls back to the last region seen, so the section still has
 * content after the selection is cleared. Each edit starts from that same region, changes a copy
 * and hands the whole region to the editor. The static helpers turn names into enum values, ask
 * SceneRules, and turn the answer back.
 */
#include "ui/editor/inspector/SceneSectionModel.h"

#include "editor/QmlValue.h"
#include "ui/editor/EditorText.h"
#include "ui/editor/EffectKind.h"
#include "ui/editor/inspector/SceneRules.h"
#include "ui/editor/inspector/TransitionSectionModel.h"

#include <QVariantMap>

#include <cmath>

namespace tessary {

namespace {

// The result is empty when the name stands for no corner, which the callers treat as no corner
// stored.
std::optional<BubbleCorner> cornerNamed(const QString& name) { return qml::enumValue<BubbleCorner>(name); }

}  // namespace

void SceneSectionModel::setEditor(EditorModel* editor) { m_selection.setEditor(editor, this, &SceneSectionModel::changed); }

QVariantMap SceneSectionModel::regionValue() const {
    const auto r = shown();
    return r ? qml::toVariant(*r).toMap() : QVariantMap();
}

QString SceneSectionModel::kind() const {
    const auto r = shown();
    return r ? qml::name(r->kind) : QString();
}

QVariantList SceneSectionModel::kinds() const {
    QVariantList list;
    if (!editor()) return list;
    for (SceneKind k : editor()->sceneKinds())
        list.append(QVariantMap{{QStringLiteral("raw"), qml::name(k)}, {QStringLiteral("title"), EffectKinds::sceneTitle(k)}});
    return list;
}

double SceneSectionModel::cameraSize() const {
    // Without an editor the value is that of a default DesktopStyle, so the control has a number
    // to show from the start.
    return editor() ? editor()->desktopStyle(editor()->document()).cameraSize : DesktopStyle{}.cameraSize;
}

QString SceneSectionModel::splitRatio() const {
    return qml::name(editor() ? editor()->desktopStyle(editor()->document()).splitRatio : DesktopStyle{}.splitRatio);
}

void SceneSectionModel::chooseKind(const QString& name) {
    const auto kind = qml::enumValue<SceneKind>(name);
    const auto region = shown();
    // An unknown kind name is ignored, as is a tile pressed before any region was seen.
    if (!editor() || !kind || !region) return;
    editor()->setScene(SceneRules::withKind(*region, *kind), false);
}

void SceneSectionModel::set(const QString& field, const QVariant& value, bool editing) {
    const auto region = shown();
    // The id says which region is meant, so a field edit must not change it. The kind has to go
    // through chooseKind, which also clears the fields that depend on it.
    if (!editor() || !region || field == QLatin1String("id") || field == QLatin1String("kind")) return;
    // The region goes to a map and back so that one method can serve every field by name. If the
    // changed map no longer converts to a region, the edit is dropped and the document stays as it
    // was.
    QVariantMap map = qml::toVariant(*region).toMap();
    map.insert(field, value);
    if (const auto changed = qml::fromVariant<SceneRegion>(map)) editor()->setScene(*changed, editing);
}

void SceneSectionModel::remove() {
    if (const auto r = shown(); editor() && r) editor()->removeScene(r->id);
}

void SceneSectionModel::done() {
    // Only the selection is cleared; the remembered region stays, so the section does not go blank
    // while it closes.
    if (editor()) editor()->setSelectedScene(std::nullopt);
}

QString SceneSectionModel::description(const QString& kind) {
    const auto k = qml::enumValue<SceneKind>(kind);
    return k ? SceneRules::description(*k) : QString();
}

QVariantList SceneSectionModel::cornerRows() {
    QVariantList rows;
    for (const auto& row : SceneRules::cornerRows()) {
        // A QStringList is appended as one value, which keeps the rows nested. Appending a
        // QVariantList instead would splice its cells into the outer list.
        QStringList cells;
        for (const auto& cell : row) cells.append(cell ? qml::name(*cell) : QString());
        rows.append(cells);
    }
    return rows;
}

QString SceneSectionModel::cornerTitle(const QString& corner) {
    const auto c = cornerNamed(corner);
    return c ? SceneRules::cornerTitle(*c) : QString();
}

QString SceneSectionModel::shownCorner(const QString& kind, const QString& corner) {
    const auto k = qml::enumValue<SceneKind>(kind);
    // An unknown kind is treated as the bubble, so with no corner the answer is the bottom left
    // one.
    return qml::name(SceneRules::shownCorner(k.value_or(SceneKind::bubble), cornerNamed(corner)));
}

bool SceneSectionModel::showsAside(const QString& corner) { return SceneRules::showsAside(cornerNamed(corner)); }

double SceneSectionModel::shownStrength(const QVariant& strength) {
    bool ok = false;
    const double value = strength.toDouble(&ok);
    // A missing, null or non-numeric value counts as none stored and shows as 0.6. Taken as the
    // number 0 it would show as 0.2 instead.
    return SceneRules::shownStrength(ok && strength.isValid() && !strength.isNull() ? std::optional<double>(value)
                                                                                    : std::nullopt);
}

QVariantList SceneSectionModel::diagram(const QString& kind, bool cameraFirst) {
    QVariantList cards;
    const auto k = qml::enumValue<SceneKind>(kind);
    // An unknown kind draws nothing: the list stays empty.
    if (!k) return cards;
    for (const auto& c : SceneRules::diagram(*k, cameraFirst))
        cards.append(QVariantMap{{QStringLiteral("camera"), c.role == SceneRules::Card::Role::camera},
                                 {QStringLiteral("x"), c.x},
                                 {QStringLiteral("y"), c.y},
                                 {QStringLiteral("width"), c.width},
                                 {QStringLiteral("height"), c.height},
                                 {QStringLiteral("radius"), c.radius},
                                 {QStringLiteral("person"), c.person},
                                 {QStringLiteral("turned"), c.turned}});
    return cards;
}

QString SceneSectionModel::clock(double seconds) { return EditorText::preciseClock(seconds); }

QString SceneSectionModel::secondsText(double seconds) { return TransitionSectionModel::secondsText(seconds); }

}  // namespace tessary

#include "moc_SceneSectionModel.cpp"
