/*
 * Turns values of the open edit into maps and texts for the inspector's sections and writes single
 * fields back. Getters ask the model on each call and fall back to defaults without an editor. A
 * field write starts from the map of the matching getter, replaces one key through withField,
 * converts the result back to its struct and hands that to the model, whose signals then refresh
 * the views. The wallpaper collection goes to the settings store instead and has its own signal.
 */
#include "ui/editor/inspector/InspectorValues.h"

#include "editor/QmlValue.h"
#include "platform/devices/DisplaySession.h"
#include "platform/settings/Settings.h"
#include "ui/editor/EditorText.h"
#include "ui/editor/inspector/InspectorFormat.h"

#include <QJSValue>

namespace tessary {

namespace {

constexpr std::string_view kCollectionKey = "wallpaperCollection";

// A value from a QML handler may arrive as a script value (an array handed on through a
// signal); the JSON conversion needs plain variants.
QVariant plain(const QVariant& value) {
    if (value.metaType() == QMetaType::fromType<QJSValue>()) return value.value<QJSValue>().toVariant();
    return value;
}

QVariantMap withField(QVariantMap map, const QString& key, const QVariant& given) {
    // Unwrapped before the test below: a variant holding an undefined script value is itself
    // valid, so without this step the key would be set instead of removed.
    const QVariant value = plain(given);
    if (!value.isValid() || value.isNull()) map.remove(key);
    else map.insert(key, value);
    return map;
}

bool hasNoArrow(CursorStyle style) {
    switch (style) {
    case CursorStyle::crosshair:
    case CursorStyle::hand:
    case CursorStyle::cartoonHand:
    case CursorStyle::dot:
    case CursorStyle::bead:
    case CursorStyle::spotlight: return true;
    // A style added later counts as having an arrow until it is listed above.
    default: return false;
    }
}

}  // namespace

InspectorValues::InspectorValues(QObject* parent) : QObject(parent) {}

void InspectorValues::setEditor(EditorModel* editor) {
    if (editor == m_editor) return;
    if (m_editor) disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor) {
        // The signals behind the values read here. A getter that depends on other model state
        // needs its signal in this list to refresh.
        for (auto signal :
             {&EditorModel::documentChanged, &EditorModel::cursorTimelineChanged, &EditorModel::selectedLayoutChanged,
              &EditorModel::privacyScanChanged, &EditorModel::faceScanChanged})
            connect(editor, signal, this, &InspectorValues::changed);
    }
    emit changed();
    // The collection is read from the editor's own settings store, so a new editor can change it
    // as well.
    emit wallpaperCollectionChanged();
}

QVariantMap InspectorValues::desktopStyle() const {
    const DesktopStyle style = m_editor ? m_editor->desktopStyle(m_editor->document()) : DesktopStyle{};
    return qml::toVariant(style).toMap();
}

bool InspectorValues::cameraMirror() const {
    if (!m_editor) return true;
    // Tests whether a choice is present, not its value, so a stored false wins over the recording.
    // Next comes the layout of the first recorded frame, and true when there is none.
    if (const auto mirror = m_editor->desktopStyle(m_editor->document()).cameraMirror) return *mirror;
    const auto& sources = m_editor->sources();
    if (sources && !sources->frames.empty()) return sources->frames.front().layout.mirrorCamera;
    return true;
}

QVariantMap InspectorValues::cursor() const {
    return qml::toVariant(m_editor ? m_editor->cursorSettings() : CursorSettings{}).toMap();
}

bool InspectorValues::pointerLocked() const {
    // Looks at the settings stored in the document, not at cursorSettings(), so an edit that
    // stores none is never locked.
    return m_editor && m_editor->document().cursor && hasNoArrow(m_editor->document().cursor->style);
}

bool InspectorValues::clicksObservable() const { return currentDisplaySession() != DisplaySession::wayland; }

bool InspectorValues::clicksRecorded() const {
    const auto timeline = m_editor ? m_editor->cursorTimeline() : nullptr;
    return timeline && !timeline->track().clicks.empty();
}

QVariantList InspectorValues::cursorStyles() const {
    QVariantList list;
    for (CursorStyle style : allCursorStyles()) {
        const std::string_view t = title(style);
        // The length is passed along because a string_view need not end in a null character.
        list.append(QVariantMap{{"name", qml::name(style)}, {"title", QString::fromUtf8(t.data(), qsizetype(t.size()))}});
    }
    return list;
}

QVariant InspectorValues::selectedFullscreen() const {
    const auto region = m_editor ? m_editor->selectedLayoutRegion() : std::nullopt;
    return region ? qml::toVariant(*region) : QVariant();
}

bool InspectorValues::keepsSources() const {
    // The conditional yields a temporary optional, which the const reference keeps alive to the
    // end of the function.
    const auto& sources = m_editor ? m_editor->sources() : std::nullopt;
    if (!sources) return false;
    // Only the movie the stretch enlarges matters: a recording made without a camera still kept
    // its screen apart, and its screen stretches are sharp.
    const auto region = m_editor->selectedLayoutRegion();
    // The && binds tighter than the ?:, so both a missing region and a region with another target
    // ask for the screen.
    return region && region->target == FullscreenTarget::camera ? sources->hasCamera : sources->hasScreen;
}

QString InspectorValues::privacyProgress() const {
    const auto p = m_editor ? m_editor->privacyScan() : std::nullopt;
    return p ? QStringLiteral("Reading the recording\u2026 ") + InspectorFormat::progress(*p) : QString();
}

// Gives 0 both for a scan that has just begun and for none at all; privacyProgress tells them
// apart, with "0%" in its text for the first and an empty text for the second.
double InspectorValues::privacyFraction() const { return m_editor ? m_editor->privacyScan().value_or(0) : 0; }

QString InspectorValues::faceProgress() const {
    const auto p = m_editor ? m_editor->faceScan() : std::nullopt;
    return p ? QStringLiteral("Finding your face\u2026 ") + InspectorFormat::progress(*p) : QString();
}

double InspectorValues::faceFraction() const { return m_editor ? m_editor->faceScan().value_or(0) : 0; }

QString InspectorValues::wallpaperCollection() const {
    const Settings* settings = m_editor ? m_editor->settings() : nullptr;
    // Without an editor, or with nothing stored, the collection is "tessary".
    return QString::fromStdString((settings ? settings->string(kCollectionKey) : std::nullopt).value_or("tessary"));
}

void InspectorValues::setWallpaperCollection(const QString& collection) {
    Settings* settings = m_editor ? m_editor->settings() : nullptr;
    // Compared with the value in force, default included, so choosing "tessary" while nothing is
    // stored writes nothing and emits nothing.
    if (!settings || collection == wallpaperCollection()) return;
    settings->setString(kCollectionKey, collection.toStdString());
    emit wallpaperCollectionChanged();
}

void InspectorValues::setDesktopField(const QString& key, const QVariant& value, bool editing) {
    if (!m_editor) return;
    // The model receives a whole style, not one field: in an edit without its own style, the
    // recorded or default values of the other fields go along. If the changed map does not convert
    // to a DesktopStyle, the write is dropped and the edit stays as it was.
    if (const auto style = qml::fromVariant<DesktopStyle>(withField(desktopStyle(), key, value)))
        m_editor->setDesktop(*style, editing);
}

void InspectorValues::setCursorField(const QString& key, const QVariant& value, bool editing) {
    if (!m_editor) return;
    // As in setDesktopField, the full settings are handed over, defaults included, and a map that
    // does not convert changes nothing.
    if (const auto settings = qml::fromVariant<CursorSettings>(withField(cursor(), key, value)))
        m_editor->setCursor(*settings, editing);
}

QString InspectorValues::amount(double value) { return InspectorFormat::amount(value); }

QString InspectorValues::clock(double seconds) { return EditorText::preciseClock(seconds); }

}  // namespace tessary

#include "moc_InspectorValues.cpp"
