// The model's values in the forms QML reads: absent values as undefined, ids as UUID text.
#include "editor/EditorModel.h"

#include "editor/QmlValue.h"

namespace tessary {

namespace {

// An empty optional becomes an invalid QVariant, so a progress of 0.0 stays distinct from no
// progress at all.
template <class T>
QVariant orUndefined(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Empty text means no id and never reaches the parser, so a text setter given an empty string
// clears its selection.
std::optional<Uuid> idOf(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return Uuid::parse(text.toStdString());
}

// The reverse of idOf: no id gives an empty string rather than undefined, so these properties keep
// one type in QML.
QString textOf(const std::optional<Uuid>& id) { return id ? QString::fromStdString(id->toString()) : QString(); }

}  // namespace

QVariant EditorModel::exportProgressValue() const { return orUndefined(exportProgress()); }
QVariant EditorModel::voiceIsolationProgressValue() const { return orUndefined(m_jobs.voiceIsolationProgress()); }
QVariant EditorModel::voiceIsolationErrorValue() const { return orUndefined(m_jobs.voiceIsolationError()); }
QVariant EditorModel::transcriptErrorValue() const { return orUndefined(transcriptError()); }
QVariant EditorModel::privacyScanValue() const { return orUndefined(privacyScan()); }
QVariant EditorModel::faceScanValue() const { return orUndefined(faceScan()); }
QVariant EditorModel::saveErrorValue() const { return orUndefined(saveError()); }
QVariant EditorModel::rebuildErrorValue() const { return orUndefined(rebuildError()); }
QVariant EditorModel::unplayableValue() const { return orUndefined(unplayable()); }
QVariant EditorModel::unreadableEditValue() const { return orUndefined(unreadableEdit()); }
QVariant EditorModel::privacyScanErrorValue() const { return orUndefined(privacyScanError()); }
QVariant EditorModel::faceScanErrorValue() const { return orUndefined(m_jobs.faceScanError()); }
QVariant EditorModel::commonSpeedValue() const { return orUndefined(commonSpeed()); }

QVariant EditorModel::screenSizeValue() const {
    const auto size = screenSize();
    return size ? QVariant(QSizeF(size->width, size->height)) : QVariant();
}

QVariant EditorModel::transcribingValue() const {
    const auto t = transcribing();
    if (!t) return {};
    // The two levels are absent independently: the whole value is undefined when nothing is being
    // transcribed, while a running job can have a status and still an undefined progress.
    return QVariantMap{{QStringLiteral("status"), t->status}, {QStringLiteral("progress"), orUndefined(t->progress)}};
}

QStringList EditorModel::sceneKindNames() const {
    QStringList names;
    // The names keep the order of sceneKinds(), which leaves out the kinds beyond screen and tilt
    // when the recording has no camera source.
    for (SceneKind kind : sceneKinds()) names << qml::name(kind);
    return names;
}

QSizeF EditorModel::videoSizeValue() const {
    const Size s = videoSize();
    return {s.width, s.height};
}

QString EditorModel::selectionText() const { return textOf(selection()); }
// Goes through setSelection, which clears the other selections even when the same clip is picked
// again.
void EditorModel::setSelectionText(const QString& id) { setSelection(idOf(id)); }
QString EditorModel::selectedZoomText() const { return textOf(selectedZoom()); }
// An id that matches a zoom also clears the other selections and may move the playhead, so
// assigning this from QML is more than storing a value. The layout, scene and transition setters
// below behave alike.
void EditorModel::setSelectedZoomText(const QString& id) { setSelectedZoom(idOf(id)); }
QString EditorModel::selectedLayoutText() const { return textOf(selectedLayout()); }
void EditorModel::setSelectedLayoutText(const QString& id) { setSelectedLayout(idOf(id)); }
QString EditorModel::selectedSceneText() const { return textOf(selectedScene()); }
void EditorModel::setSelectedSceneText(const QString& id) { setSelectedScene(idOf(id)); }
QString EditorModel::selectedTransitionText() const { return textOf(selectedTransition()); }
void EditorModel::setSelectedTransitionText(const QString& id) { setSelectedTransition(idOf(id)); }

}  // namespace tessary
