/*
 * Connects the divider controls to the editor's divider settings without keeping a copy: a handler
 * reads current(), changes a field and passes the whole value to commit(). Typed label text
 * reaches the edit at once as a live step, while m_debounce holds its due time and m_timer wakes
 * timerFired() to commit it. A committing change from another control settles waiting typing too,
 * and closeLabel() hands it off before the editor is replaced or this object goes.
 */
#include "ui/editor/inspector/DividerSectionModel.h"

#include "editor/QmlValue.h"

#include <cmath>

namespace tessary {

namespace {

RGBA rgba(const QColor& c) { return {c.redF(), c.greenF(), c.blueF(), c.alphaF()}; }

}  // namespace

DividerSectionModel::DividerSectionModel(QObject* parent) : QObject(parent) {
    m_clock.start();
    m_timer.setSingleShot(true);
    // A coarse timer may be off by 5 percent, 40 ms of the 800, and an early wake costs another
    // round in timerFired().
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DividerSectionModel::timerFired);
}

DividerSectionModel::~DividerSectionModel() { closeLabel(); }

void DividerSectionModel::setEditor(EditorModel* editor) {
    if (editor == m_editor) return;
    // This must come before m_editor changes: closeLabel() queues its commit for the editor it
    // finds there, which has to be the one that received the typing.
    closeLabel();
    if (m_editor) disconnect(m_editor, nullptr, this, nullptr);
    m_editor = editor;
    if (editor) connect(editor, &EditorModel::documentChanged, this, &DividerSectionModel::changed);
    emit changed();
}

DividerSettings DividerSectionModel::current() const {
    return m_editor ? m_editor->document().divider.value_or(DividerSettings{}) : DividerSettings{};
}

QVariantMap DividerSectionModel::settingsMap() const { return qml::toVariant(current()).toMap(); }

QString DividerSectionModel::style() const { return qml::name(current().style); }

void DividerSectionModel::commit(const DividerSettings& settings, bool editing) {
    if (m_editor) m_editor->setDivider(settings, editing);
}

void DividerSectionModel::chooseStyle(const QString& name) {
    const auto style = qml::enumValue<DividerStyle>(name);
    if (!style) return;
    DividerSettings next = current();
    next.style = *style;
    // The waiting text is already in the settings read above, so this commit includes it; left
    // pending, it would be committed a second time.
    m_debounce.committed();
    m_timer.stop();
    commit(next, false);
}

void DividerSectionModel::setNumber(const QString& field, double value, bool editing) {
    if (!std::isfinite(value)) return;
    DividerSettings next = current();
    if (field == QLatin1String("lineThickness")) next.lineThickness = value;
    else if (field == QLatin1String("shadowSize")) next.shadowSize = value;
    else if (field == QLatin1String("shadowOpacity")) next.shadowOpacity = value;
    else return;
    // A step still in progress leaves the typing pending. The timer keeps running after a commit,
    // but timerFired() then finds no due time and does nothing.
    if (!editing) m_debounce.committed();
    commit(next, editing);
}

void DividerSectionModel::setColor(const QString& field, const QColor& color, bool editing) {
    if (!color.isValid()) return;
    DividerSettings next = current();
    if (field == QLatin1String("lineColor")) next.lineColor = rgba(color);
    else if (field == QLatin1String("labelColor")) next.labelColor = rgba(color);
    else if (field == QLatin1String("labelBackground")) next.labelBackground = rgba(color);
    else return;
    if (!editing) m_debounce.committed();
    commit(next, editing);
}

void DividerSectionModel::typeLabel(const QString& text) {
    DividerSettings next = current();
    next.labelText = text.toStdString();
    commit(next, true);
    m_debounce.typed(m_clock.elapsed());
    // Starting again replaces the earlier wake: keystrokes at 0 and 500 ms lead to one commit, at
    // 1300 ms.
    m_timer.start(int(LabelDebounce::delayMs));
}

void DividerSectionModel::commitLabel() {
    m_debounce.committed();
    m_timer.stop();
    commit(current(), false);
}

void DividerSectionModel::closeLabel() {
    m_timer.stop();
    // close() is called first so that the pending state is cleared even without an editor.
    if (!m_debounce.close() || !m_editor) return;
    // The controls go away while the inspector switches its page, which reads the edit: the
    // commit runs from the event loop right after, on the model alone (this section may be
    // gone by then).
    QPointer<EditorModel> editor = m_editor;
    // With the editor as context, the call is dropped if the editor is destroyed first. The
    // settings are read when it runs, so changes made in between are kept.
    QTimer::singleShot(0, editor,
                       [editor] { editor->setDivider(editor->document().divider.value_or(DividerSettings{}), false); });
}

void DividerSectionModel::timerFired() {
    const auto now = m_clock.elapsed();
    if (m_debounce.fire(now)) {
        commit(current(), false);
        return;
    }
    // Woken before the due time: wait for the rest of it.
    if (const auto due = m_debounce.dueAt()) m_timer.start(int(std::max<std::int64_t>(*due - now, 1)));
}

}  // namespace tessary

#include "moc_DividerSectionModel.cpp"
