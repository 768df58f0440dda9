/*
 * Derives what the inspector column shows from the editor model, the settings store and a few
 * remembered values, mostly by passing them to the pure functions of InspectorShell. The getters
 * cache nothing, so a single changed signal is enough for QML to read them all again. That signal
 * is relayed from the model and from the shared pane preference, and selectPane and selectTab emit
 * it too. A selection in the model overrides the stored pane, which is why selectPane clears the
 * selection before it stores a choice.
 */
#include "ui/editor/inspector/EditorInspector.h"

#include "editor/EditorModel.h"
#include "editor/QmlValue.h"
#include "layout/ZoomMath.h"
#include "platform/settings/Settings.h"
#include "ui/chrome/LookPickerModel.h"
#include "ui/editor/EditorText.h"
#include "ui/editor/PanePreference.h"

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

constexpr std::string_view kStoredKey = "editorPane";

// Position used only to tell the direction of a pane turn. A pane missing from the rail counts as
// 0, the same as the first one.
int indexIn(const std::vector<EditorPane>& rail, EditorPane pane) {
    const auto it = std::find(rail.begin(), rail.end(), pane);
    return it == rail.end() ? 0 : int(it - rail.begin());
}

}  // namespace

EditorInspector::EditorInspector(QObject* parent) : QObject(parent) {
    // The add menu and other views choose panes too.
    connect(&PanePreference::shared(), &PanePreference::paneChanged, this, &EditorInspector::changed);
}

void EditorInspector::setEditor(EditorModel* editor) {
    if (editor == m_editor) return;
    // Null for signal and slot drops every connection from the old editor to this object;
    // otherwise it would go on emitting changed here after the switch.
    if (m_editor) disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    PanePreference::shared().setEditor(editor);
    if (editor) {
        // These signals cover the model state that the getters read. A getter that reads further
        // state needs its signal added, or QML keeps the old value. The braced list deduces one
        // type, so the signals must share a signature.
        for (auto signal :
             {&EditorModel::selectionChanged, &EditorModel::selectedZoomChanged, &EditorModel::selectedLayoutChanged,
              &EditorModel::selectedSceneChanged, &EditorModel::selectedTransitionChanged, &EditorModel::documentChanged,
              &EditorModel::cursorTimelineChanged, &EditorModel::isCuttingChanged})
            connect(editor, signal, this, &EditorInspector::changed);
    }
    emit changed();
}

// Filled by position in the order clip, zoom, layout, scene, transition. All five are bools, so
// swapped entries would still compile.
InspectorShell::Selection EditorInspector::selection() const {
    if (!m_editor) return {};
    return {m_editor->selection().has_value(), m_editor->selectedZoom().has_value(), m_editor->selectedLayout().has_value(),
            m_editor->selectedScene().has_value(), m_editor->selectedTransition().has_value()};
}

std::vector<EditorPane> EditorInspector::rail() const {
    return InspectorShell::panes(somethingSelected(), m_editor && m_editor->isDesktop(), m_editor && m_editor->hasSplit());
}

// A missing store, a missing key and an unknown name all give the clip pane. InspectorShell::shown
// treats that as no choice and falls back to the first pane of the rail.
std::optional<EditorPane> EditorInspector::stored() const {
    const Settings* settings = store();
    const auto text = settings ? settings->string(kStoredKey) : std::nullopt;
    const auto pane = text ? InspectorShell::paneNamed(QString::fromStdString(*text)) : std::nullopt;
    return pane.value_or(EditorPane::clip);
}

EditorPane EditorInspector::pane() const { return InspectorShell::shown(somethingSelected(), stored(), rail()); }

QVariantList EditorInspector::paneList() const {
    QVariantList list;
    for (EditorPane p : rail())
        list.append(QVariantMap{
            {"id", InspectorShell::name(p)}, {"title", InspectorShell::title(p)}, {"symbol", InspectorShell::symbol(p)}});
    return list;
}

QString EditorInspector::title() const {
    const EditorPane p = pane();
    return p == EditorPane::clip ? InspectorShell::selectionTitle(selection()) : InspectorShell::title(p);
}

QString EditorInspector::subtitle() const { return InspectorShell::subtitle(pane()); }

QVariantList EditorInspector::tabList() const {
    QVariantList list;
    if (!m_editor) return list;
    for (const auto& tab : InspectorShell::tabs(pane(), m_editor->hasCursorTimeline(), m_editor->isDesktop()))
        list.append(QVariantMap{{"title", tab.title}, {"symbol", tab.symbol}});
    return list;
}

// The remembered page is limited when it is read, not when it is kept. With page 2 remembered for
// the cursor pane and no cursor timeline, there are 0 tabs and this returns 0; once the timeline
// arrives there are 3 tabs and page 2 shows again.
int EditorInspector::page() const {
    const auto it = m_pages.find(pane());
    const std::size_t tabCount = m_editor
                                     ? InspectorShell::tabs(pane(), m_editor->hasCursorTimeline(), m_editor->isDesktop()).size()
                                     : 0;
    return InspectorShell::shownPage(int(tabCount), it == m_pages.end() ? std::nullopt : std::optional<int>(it->second));
}

QVariantMap EditorInspector::edited() const {
    QVariantMap marks;
    if (!m_editor) return marks;
    // Only panes in the rail get an entry; a hidden pane is absent from the map rather than false.
    for (EditorPane p : rail())
        marks.insert(InspectorShell::name(p),
                     InspectorShell::isEdited(p, m_editor->document(), m_editor->hasCursorTimeline()));
    return marks;
}

bool EditorInspector::canDeselect() const { return somethingSelected() && m_editor && !m_editor->isCutting(); }

void EditorInspector::selectPane(const QString& name) {
    const auto chosen = InspectorShell::paneNamed(name);
    if (!chosen || !m_editor) return;
    // The pane and the rail are both read before deselect, which changes them. With a zoom
    // selected in a desktop recording the rail starts clip, background, cursor, so choosing the
    // cursor compares 0 < 2 and turns forward.
    const EditorPane shownNow = pane();
    if (*chosen == shownNow) return;
    const auto panes = rail();
    m_forward = indexIn(panes, shownNow) < indexIn(panes, *chosen);
    // The clip pane shows through a selection alone, so its name is not written to the store.
    if (*chosen != EditorPane::clip) {
        if (somethingSelected()) deselect();
        // Written before the reload below, so that the new name is already in the store when the
        // shared preference is refreshed.
        if (Settings* settings = store()) settings->setString(kStoredKey, InspectorShell::name(*chosen).toStdString());
        PanePreference::shared().reload();
    }
    emit changed();
}

void EditorInspector::selectTab(int index) {
    const int current = page();
    // Compared with the page really shown, not the remembered one. There is no upper check because
    // page() limits the index: 5 kept for a pane with three tabs shows as page 2.
    if (index == current || index < 0) return;
    m_pageForward = current < index;
    m_pages[pane()] = index;
    emit changed();
}

// Clears the same five kinds that selection() reads. A new kind must be added in both places, or
// somethingSelected stays true and the clip pane cannot be left. It emits nothing itself; views
// hear of it through the model signals connected in setEditor.
void EditorInspector::deselect() {
    if (!m_editor) return;
    m_editor->setSelection(std::nullopt);
    m_editor->setSelectedZoom(std::nullopt);
    m_editor->setSelectedLayout(std::nullopt);
    m_editor->setSelectedScene(std::nullopt);
    m_editor->setSelectedTransition(std::nullopt);
}

QVariant EditorInspector::selectedZoom() const {
    const auto zoom = m_editor ? m_editor->selectedZoomRegion() : std::nullopt;
    return zoom ? qml::toVariant(*zoom) : QVariant();
}

QVariant EditorInspector::selectedClip() const {
    const auto clip = m_editor ? m_editor->selectedSegment() : std::nullopt;
    if (!clip) return {};
    QVariantMap map = qml::toVariant(*clip).toMap();
    // Time in the output is the source time divided by the speed: a clip from 2 to 8 at speed 2
    // has length 3. A removed clip takes up none.
    map.insert(QStringLiteral("length"), clip->removed ? 0.0 : (clip->end - clip->start) / clip->speed);
    return map;
}

QVariantMap EditorInspector::look() const {
    return LookPickerModel::toMap(m_editor ? m_editor->document().look.value_or(CameraLook{}) : CameraLook{});
}

QString EditorInspector::lookTitle() const {
    return LookPickerModel::title(m_editor ? m_editor->document().look.value_or(CameraLook{}) : CameraLook{}, store());
}

// Works on a copy and leaves the model alone; the caller gets the new map. A map that does not
// convert, or a scale that is not finite, returns the input unchanged.
QVariantMap EditorInspector::zoomAtScale(const QVariantMap& map, double scale) const {
    auto zoom = qml::fromVariant<ZoomRegion>(map);
    if (!zoom || !std::isfinite(scale)) return map;
    zoom->scale = scale;
    zoom->focus = ZoomMath::clampedFocus(zoom->focus, scale);
    return qml::toVariant(*zoom).toMap();
}

QVariantList EditorInspector::speedEntries(double current) const {
    QVariantList entries;
    const auto groups = Segment::speedGroups();
    bool listed = false;
    for (const auto& group : groups)
        for (double speed : group) listed = listed || speed == current;
    // The match above is exact, so a speed that differs slightly from a listed one gets its own
    // entry. Zero, negative and non-finite speeds get none.
    if (!listed && std::isfinite(current) && current > 0)
        entries.append(QVariantMap{{"speed", current}, {"label", EditorText::speedLabel(current)}, {"divider", false}});
    bool first = true;
    for (const auto& group : groups) {
        // True only for the first speed of each later group. Groups {0.5, 1} and {2, 4} would give
        // false, false, true, false.
        bool divider = !first;
        for (double speed : group) {
            entries.append(QVariantMap{{"speed", speed}, {"label", EditorText::speedLabel(speed)}, {"divider", divider}});
            divider = false;
        }
        first = false;
    }
    return entries;
}

QString EditorInspector::clock(double seconds) { return EditorText::preciseClock(seconds); }

}  // namespace tessary

#include "moc_EditorInspector.cpp"
