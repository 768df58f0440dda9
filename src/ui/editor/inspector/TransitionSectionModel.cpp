#include "ui/editor/inspector/TransitionSectionModel.h"

#include "editor/QmlValue.h"
#include "ui/editor/EditorPage.h"

#include <algorithm>
#include <cmath>

namespace tessary {

void TransitionSectionModel::setEditor(EditorModel* editor)
{
    if (editor == m_editor)
        return;
    if (m_editor)
        disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    m_last.reset();
    if (editor) {
        for (auto signal : {&EditorModel::documentChanged, &EditorModel::selectedTransitionChanged})
            connect(editor, signal, this, [this] {
                remember();
                emit changed();
            });
    }
    remember();
    emit changed();
}

void TransitionSectionModel::remember()
{
    if (m_editor)
        if (auto t = m_editor->selectedCutTransition())
            m_last = std::move(t);
}

std::optional<CutTransition> TransitionSectionModel::shown() const
{
    if (m_editor)
        if (auto t = m_editor->selectedCutTransition())
            return t;
    return m_last;
}

CutTransition TransitionSectionModel::working() const { return shown().value_or(CutTransition{}); }

QVariant TransitionSectionModel::transitionValue() const
{
    const auto t = shown();
    return t ? qml::toVariant(*t) : QVariant();
}

QString TransitionSectionModel::kind() const
{
    const auto t = shown();
    return t ? qml::name(t->kind) : QString();
}

QString TransitionSectionModel::header() const
{
    const auto t = shown();
    return t ? header(t->place) : QString();
}

QString TransitionSectionModel::help() const
{
    const auto t = shown();
    return t ? help(t->place) : QString();
}

void TransitionSectionModel::chooseKind(const QString& name)
{
    const auto kind = qml::enumValue<TransitionKind>(name);
    if (!m_editor || !kind || !shown())
        return;
    CutTransition next = working();
    next.kind = *kind;
    m_editor->setTransition(next, false);
    m_editor->previewTransition(next.id);
}

void TransitionSectionModel::setLength(double seconds, bool editing)
{
    if (!m_editor || !shown() || !std::isfinite(seconds))
        return;
    CutTransition next = working();
    next.duration = seconds;
    m_editor->setTransition(next, editing);
}

void TransitionSectionModel::preview()
{
    if (m_editor && shown())
        m_editor->previewTransition(shown()->id);
}

void TransitionSectionModel::remove()
{
    if (m_editor && shown())
        m_editor->removeTransition(shown()->id);
}

void TransitionSectionModel::done()
{
    if (m_editor)
        m_editor->setSelectedTransition(std::nullopt);
}

QVariantList TransitionSectionModel::kinds() { return EditorPage::transitionKinds(); }

QString TransitionSectionModel::header(CutTransition::Place place)
{
    switch (place) {
    case CutTransition::Place::start: return QStringLiteral("As the video opens");
    case CutTransition::Place::cut: return QStringLiteral("Across this cut");
    case CutTransition::Place::end: return QStringLiteral("As the video ends");
    }
    return {};
}

QString TransitionSectionModel::help(CutTransition::Place place)
{
    const QString pin = QStringLiteral("Right-click the pin on the timeline to change or remove it.");
    return place == CutTransition::Place::cut ? QStringLiteral("Half of it plays before the cut and half after. ") + pin : pin;
}

double TransitionSectionModel::shownLength(std::optional<double> duration)
{
    const double d = duration && std::isfinite(*duration) ? *duration : 0.7;
    return std::clamp(d, 0.3, 2.0);
}

QString TransitionSectionModel::secondsText(double seconds)
{
    return QString::asprintf("%.2f s", std::isfinite(seconds) ? seconds : 0.0);
}

} // namespace tessary
