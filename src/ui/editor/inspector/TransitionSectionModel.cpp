/*
 * Reads one transition out of the remembered selection and turns it into the values and texts the
 * section displays, and turns the section's commands into calls on the editor. Each getter asks
 * shown() afresh, so nothing is cached here and one changed signal covers them all. Edits copy the
 * shown transition, alter one field and hand the whole copy back to the editor. Most commands do
 * nothing until both an editor and a shown transition exist; done() needs only the editor.
 */
#include "ui/editor/inspector/TransitionSectionModel.h"

#include "editor/QmlValue.h"
#include "ui/editor/EditorPage.h"

#include <algorithm>
#include <cmath>

namespace tessary {

void TransitionSectionModel::setEditor(EditorModel* editor) {
    m_selection.setEditor(editor, this, &TransitionSectionModel::changed);
}

// The default-constructed fallback only keeps value_or total: chooseKind() and setLength() both
// check shown() before calling this.
CutTransition TransitionSectionModel::working() const { return shown().value_or(CutTransition{}); }

QVariant TransitionSectionModel::transitionValue() const {
    const auto t = shown();
    return t ? qml::toVariant(*t) : QVariant();
}

QString TransitionSectionModel::kind() const {
    const auto t = shown();
    return t ? qml::name(t->kind) : QString();
}

QString TransitionSectionModel::header() const {
    const auto t = shown();
    return t ? header(t->place) : QString();
}

QString TransitionSectionModel::help() const {
    const auto t = shown();
    return t ? help(t->place) : QString();
}

// A name that matches no TransitionKind leaves the transition untouched.
void TransitionSectionModel::chooseKind(const QString& name) {
    const auto kind = qml::enumValue<TransitionKind>(name);
    if (!editor() || !kind || !shown()) return;
    CutTransition next = working();
    next.kind = *kind;
    editor()->setTransition(next, false);
    // Runs after setTransition, so the preview finds the new kind already in place.
    editor()->previewTransition(next.id);
}

void TransitionSectionModel::setLength(double seconds, bool editing) {
    // NaN and infinity stop here; finite values are passed on unclamped, since shownLength()
    // limits only what is displayed.
    if (!editor() || !shown() || !std::isfinite(seconds)) return;
    CutTransition next = working();
    next.duration = seconds;
    editor()->setTransition(next, editing);
}

void TransitionSectionModel::preview() {
    if (editor() && shown()) editor()->previewTransition(shown()->id);
}

void TransitionSectionModel::remove() {
    if (editor() && shown()) editor()->removeTransition(shown()->id);
}

void TransitionSectionModel::done() {
    if (editor()) editor()->setSelectedTransition(std::nullopt);
}

QVariantList TransitionSectionModel::kinds() { return EditorPage::transitionKinds(); }

QString TransitionSectionModel::header(CutTransition::Place place) {
    switch (place) {
    case CutTransition::Place::start: return QStringLiteral("As the video opens");
    case CutTransition::Place::cut: return QStringLiteral("Across this cut");
    case CutTransition::Place::end: return QStringLiteral("As the video ends");
    }
    // Reached only by a value outside the three enumerators.
    return {};
}

QString TransitionSectionModel::help(CutTransition::Place place) {
    const QString pin = QStringLiteral("Right-click the pin on the timeline to change or remove it.");
    return place == CutTransition::Place::cut ? QStringLiteral("Half of it plays before the cut and half after. ") + pin : pin;
}

// A missing or non-finite length becomes 0.7 before clamping, because std::clamp would let NaN
// through. A stored 0.1 shows as 0.3 and 5 shows as 2.0.
double TransitionSectionModel::shownLength(std::optional<double> duration) {
    const double d = duration && std::isfinite(*duration) ? *duration : 0.7;
    return std::clamp(d, 0.3, 2.0);
}

QString TransitionSectionModel::secondsText(double seconds) {
    return QString::asprintf("%.2f s", std::isfinite(seconds) ? seconds : 0.0);
}

}  // namespace tessary

#include "moc_TransitionSectionModel.cpp"
