/*
 * Presents the caption words of a document as rows of flowing text, with the played words marked
 * and one word at a time open for editing. A document change runs syncWords, which matches rows to
 * words by id; the playback clock runs syncTime, which updates the marks; relayout then places the
 * rows for the current width. The open word is held by id in m_editing and its unsaved text in
 * m_draft. The text reaches the editor only through commit, and the rows follow from the change
 * the document reports.
 */
#include "ui/editor/inspector/TranscriptWords.h"

#include "editor/QmlValue.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace tessary {

TranscriptWords::TranscriptWords(QObject* parent) : QAbstractListModel(parent) {
    m_font = QGuiApplication::font();
    // The font has to be ready before the first word is measured; fractional sizes are rounded to
    // whole pixels.
    m_font.setPixelSize(int(std::lround(m_fontSize)));
    m_font.setWeight(QFont::Medium);
}

// The list is flat: a valid parent is a row, and rows have no children.
int TranscriptWords::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QHash<int, QByteArray> TranscriptWords::roleNames() const {
    return {{IdRole, "wordId"},       {TextRole, "text"},      {StartRole, "start"},
            {EndRole, "end"},         {XRole, "px"},           {YRole, "py"},
            {WidthRole, "w"},         {HeightRole, "h"},       {ReachedRole, "reached"},
            {CurrentRole, "current"}, {EditingRole, "editing"}};
}

QVariant TranscriptWords::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const Row& r = m_rows[std::size_t(index.row())];
    switch (role) {
    case IdRole: return qml::idText(r.word.id);
    case TextRole: return QString::fromStdString(r.word.text);
    case StartRole: return r.word.start;
    case EndRole: return r.word.end;
    case XRole: return r.origin.x;
    case YRole: return r.origin.y;
    case WidthRole: return r.size.width;
    case HeightRole: return r.size.height;
    case ReachedRole: return r.reached;
    case CurrentRole: return r.current;
    case EditingRole: return m_editing && *m_editing == r.word.id;
    default: return {};
    }
}

bool TranscriptWords::isCurrent(const CaptionWord& word, double t) {
    // The start is included and the end is not, so words that touch are not both current at the
    // seam. A word that starts and ends at 2.0 still counts from 2.0 until 2.0 + shortestWord,
    // where otherwise it would never light up.
    return word.start <= t && t < std::max(word.end, word.start + shortestWord);
}

void TranscriptWords::setEditor(EditorModel* editor) {
    if (editor == m_editor) return;
    if (m_editor) {
        disconnect(m_editor, nullptr, this, nullptr);
        // The clock is a sender of its own, so disconnecting the editor alone would leave the old
        // clock driving the marks.
        disconnect(m_editor->clock(), nullptr, this, nullptr);
    }
    m_editor = editor;
    if (editor) {
        connect(editor, &EditorModel::documentChanged, this, &TranscriptWords::syncWords);
        connect(editor->clock(), &PlaybackClock::sourceTimeChanged, this, &TranscriptWords::syncTime);
    }
    syncWords();
    emit editorChanged();
}

void TranscriptWords::setFontSize(double size) {
    // Written as a negation so that NaN is turned away along with zero and negative sizes.
    if (!(size > 0) || size == m_fontSize) return;
    m_fontSize = size;
    m_font.setPixelSize(int(std::lround(size)));
    // The sizes kept in the rows belong to the old font, so each is measured again before the new
    // layout reads it.
    for (Row& r : m_rows) r.size = measure(QString::fromStdString(r.word.text));
    relayout();
}

void TranscriptWords::setWidth(double width) {
    if (!std::isfinite(width) || width <= 0 || width == m_width) return;
    m_width = width;
    relayout();
}

QString TranscriptWords::editingText() const { return m_editing ? qml::idText(*m_editing) : QString(); }

Size TranscriptWords::measure(const QString& text) const {
    const QFontMetricsF metrics(m_font);
    // Rounded up before the padding is added on both sides: an advance of 31.2 becomes 32 + 2 *
    // padX.
    return {std::ceil(metrics.horizontalAdvance(text)) + 2 * padX, std::ceil(metrics.height()) + 2 * padY};
}

void TranscriptWords::syncWords() {
    std::vector<CaptionWord> words;
    if (m_editor && m_editor->document().captions) words = m_editor->document().captions->words;
    // Compares ids only, so a word with new text or times still counts as the same row. The size
    // check comes first because std::equal reads as many rows as there are words.
    const auto sameIds = [](const std::vector<CaptionWord>& a, const std::vector<Row>& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                                  [](const CaptionWord& w, const Row& r) { return w.id == r.word.id; });
    };
    if (sameIds(words, m_rows)) {
        // With the ids unchanged, only rows whose word differs are measured and reported, so an
        // edit of one word leaves the other items alone.
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (words[i] == m_rows[i].word) continue;
            m_rows[i].word = words[i];
            m_rows[i].size = measure(QString::fromStdString(words[i].text));
            emit dataChanged(index(int(i)), index(int(i)));
        }
    } else {
        // Rows whose words are gone leave; when what stays is the words in the same order, the
        // other rows keep their items. Anything else (a new transcript) rebuilds the rows.
        std::size_t next = 0;
        // Walks rows and words together. With rows A B C D and words A C D, A matches, B is
        // removed, and C then sits at the same i, which is why a removal does not advance i. Once
        // the words run out, the rows left over are removed too.
        for (std::size_t i = 0; i < m_rows.size() && next <= words.size();) {
            if (next < words.size() && m_rows[i].word.id == words[next].id) {
                ++i;
                ++next;
                continue;
            }
            // A row whose word comes later in the new list means an insertion or a new order: with
            // rows A C and words A B C, C is found further on. Removing rows cannot produce that
            // list, so the walk stops and the reset below takes over.
            const bool elsewhere = std::any_of(words.begin() + std::ptrdiff_t(next), words.end(),
                                               [&](const CaptionWord& w) { return w.id == m_rows[i].word.id; });
            if (elsewhere) break;
            beginRemoveRows({}, int(i), int(i));
            m_rows.erase(m_rows.begin() + std::ptrdiff_t(i));
            endRemoveRows();
        }
        if (!sameIds(words, m_rows)) {
            beginResetModel();
            m_rows.clear();
            // New rows start unmarked and without a position; syncTime and relayout at the end
            // fill both in.
            for (const CaptionWord& w : words)
                m_rows.push_back({w, measure(QString::fromStdString(w.text)), {}, false, false});
            endResetModel();
        } else {
            for (std::size_t i = 0; i < words.size(); ++i) {
                if (words[i] == m_rows[i].word) continue;
                m_rows[i].word = words[i];
                m_rows[i].size = measure(QString::fromStdString(words[i].text));
                emit dataChanged(index(int(i)), index(int(i)));
            }
        }
    }
    // When the edited word is gone, its field closes and the draft is not sent, as there is no
    // word left to take it.
    if (m_editing && std::none_of(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.word.id == *m_editing; }))
        setEditing(std::nullopt);
    syncTime();
    relayout();
}

void TranscriptWords::syncTime() {
    const double t = m_editor ? m_editor->clock()->sourceTime() : 0;
    // Every row is checked, since a seek can move time backwards and marks must then be taken off
    // again. Only rows whose marks change are reported, which keeps the frequent clock ticks cheap
    // for the view.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row& r = m_rows[i];
        const bool reached = t >= r.word.start;
        const bool current = isCurrent(r.word, t);
        if (reached == r.reached && current == r.current) continue;
        r.reached = reached;
        r.current = current;
        emit dataChanged(index(int(i)), index(int(i)), {ReachedRole, CurrentRole});
    }
}

void TranscriptWords::relayout() {
    std::vector<Size> sizes;
    sizes.reserve(m_rows.size());
    for (const Row& r : m_rows) {
        if (m_editing && *m_editing == r.word.id) {
            // The open word takes the space of its draft, not of its stored text, so the words
            // after it move along while the user types. Short drafts still get minimumFieldWidth.
            const Size field = measure(m_draft);
            sizes.push_back({std::max(minimumFieldWidth, field.width + 2), field.height});
        } else {
            sizes.push_back(r.size);
        }
    }
    const FlowLayout::Placement placed = m_flow.place(sizes, m_width);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row& r = m_rows[i];
        const bool editingRow = m_editing && *m_editing == r.word.id;
        // Rows that stay where they are send nothing. The edited row is let through even then,
        // because its width can change without its position.
        if (r.origin == placed.origins[i] && !editingRow) continue;
        r.origin = placed.origins[i];
        emit dataChanged(index(int(i)), index(int(i)), {XRole, YRole, WidthRole, HeightRole});
    }
    // The edited row reports the field's size, the others their word's.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_editing && *m_editing == m_rows[i].word.id) {
            // This overwrites the word's own measured size, so setEditing has to measure the word
            // again when the field closes.
            m_rows[i].size = sizes[i];
            emit dataChanged(index(int(i)), index(int(i)), {WidthRole, HeightRole});
        }
    m_contentHeight = placed.size.height;
    emit layoutChanged();
}

void TranscriptWords::setDraft(const QString& draft) {
    if (draft == m_draft) return;
    m_draft = draft;
    emit draftChanged();
    // With no field open the draft takes up no space, so the layout need not change.
    if (m_editing) relayout();
}

void TranscriptWords::setEditing(std::optional<Uuid> id) {
    if (id == m_editing) return;
    const std::optional<Uuid> before = m_editing;
    // Set before the loop, because a view that reacts to dataChanged reads EditingRole at once,
    // and data() answers it from m_editing.
    m_editing = id;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Row& r = m_rows[i];
        if ((before && *before == r.word.id) || (id && *id == r.word.id)) {
            // Puts back the word's own size in place of the field's, which relayout had stored in
            // the row.
            if (before && *before == r.word.id) r.size = measure(QString::fromStdString(r.word.text));
            emit dataChanged(index(int(i)), index(int(i)), {EditingRole});
        }
    }
    emit editingChanged();
    relayout();
}

void TranscriptWords::click(int row) {
    if (row < 0 || row >= int(m_rows.size())) return;
    // Copied, not referenced: commit can change or remove rows, and a reference into m_rows would
    // then dangle.
    const CaptionWord word = m_rows[std::size_t(row)].word;
    commit();
    // The commit may have removed rows; the clicked word is found again by its id.
    if (std::none_of(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.word.id == word.id; })) return;
    // The draft must be in place before setEditing, whose relayout measures it for the width of
    // the field.
    m_draft = QString::fromStdString(word.text);
    emit draftChanged();
    setEditing(word.id);
    if (m_editor) m_editor->seek(word.start);
}

void TranscriptWords::commit() {
    if (!m_editing) return;
    // Both values are copied and the field is closed before the editor is called. A
    // documentChanged raised by setWord then runs syncWords with no word open, and a second commit
    // in the meantime returns at once.
    const Uuid id = *m_editing;
    const QString text = m_draft;
    setEditing(std::nullopt);
    if (m_editor) m_editor->setWord(id, text);
}

// The draft is dropped without reaching the editor; the row goes back to the size of its stored
// text.
void TranscriptWords::cancel() { setEditing(std::nullopt); }

}  // namespace tessary

#include "moc_TranscriptWords.cpp"
