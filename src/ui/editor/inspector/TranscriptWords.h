#pragma once

#include "document/Captions.h"
#include "editor/EditorModel.h"
#include "ui/editor/inspector/FlowLayout.h"

#include <QAbstractListModel>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tessary {

// The transcript editor's words as rows laid out in C++ like a paragraph (FlowLayout, spacing 3,
// line spacing 4) at the view's width: each row carries its text, times, place and size, whether
// the playhead has reached it and whether it is the word being spoken. The rows follow the edit's
// words without being rebuilt: a changed word updates its row, a deleted word removes its row, and
// a playhead tick only touches the rows whose reached or current state changed. One word at a time
// can be edited in place: its row is measured on the draft text, and the commit goes through the
// editor's setWord ("Edit Word", or "Delete Word" when the text is emptied).
//
// GUI thread only.
class TranscriptWords : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::EditorModel* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY layoutChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(double contentHeight READ contentHeight NOTIFY layoutChanged)
    Q_PROPERTY(QFont font READ font NOTIFY layoutChanged)
    Q_PROPERTY(int count READ count NOTIFY layoutChanged)
    Q_PROPERTY(QString editing READ editingText NOTIFY editingChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        TextRole,
        StartRole,
        EndRole,
        XRole,
        YRole,
        WidthRole,
        HeightRole,
        ReachedRole,
        CurrentRole,
        EditingRole
    };

    // Padding of a word inside its row, and the narrowest field.
    static constexpr double padX = 5, padY = 3, minimumFieldWidth = 40;
    // A word stays current at least this long after its start.
    static constexpr double shortestWord = 0.08;

    explicit TranscriptWords(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    EditorModel* editor() const { return m_editor; }
    void setEditor(EditorModel* editor);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);
    double width() const { return m_width; }
    void setWidth(double width);
    double contentHeight() const { return m_contentHeight; }
    QFont font() const { return m_font; }
    int count() const { return int(m_rows.size()); }
    std::optional<Uuid> editing() const { return m_editing; }
    QString editingText() const;
    QString draft() const { return m_draft; }
    void setDraft(const QString& draft);

    // A word clicked: the word being edited is committed first, then this one opens with its
    // text as the draft and the playhead moves to its start.
    Q_INVOKABLE void click(int row);
    // Saves the draft of the word being edited (nothing when none is).
    Q_INVOKABLE void commit();
    // Closes the field without saving.
    Q_INVOKABLE void cancel();

    // Whether a word is being spoken at t: start <= t < max(end, start + shortestWord).
    static bool isCurrent(const CaptionWord& word, double t);

signals:
    void editorChanged();
    void layoutChanged();
    void editingChanged();
    void draftChanged();

private:
    struct Row {
        CaptionWord word;
        Size size;
        Point origin;
        bool reached = false;
        bool current = false;
    };
    void syncWords();
    void syncTime();
    void relayout();
    Size measure(const QString& text) const;
    void setEditing(std::optional<Uuid> id);

    QPointer<EditorModel> m_editor;
    std::vector<Row> m_rows;
    FlowLayout m_flow{3, 4};
    double m_fontSize = 16;
    double m_width = FlowLayout::defaultWidth;
    double m_contentHeight = 0;
    QFont m_font;
    std::optional<Uuid> m_editing;
    QString m_draft;
};

}  // namespace tessary
