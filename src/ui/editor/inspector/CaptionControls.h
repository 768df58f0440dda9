#pragma once

#include "document/Captions.h"
#include "editor/EditorModel.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <vector>

namespace tessary {

class Settings;

// What the captions pane shows of the edit's captions and the transcript job, and the changes it
// makes. Every change takes the captions as they are now, replaces one field and hands the whole
// value to the editor's setCaptions: at once as one undo step ("Change Captions"), except the
// size slider, which shows each step live and commits once when the drag ends. The pane's own
// preferences ("captionStylesTab", "captionLanguage") are kept in the editor's settings store.
//
// GUI thread only. Everything reads empty without an editor or without captions.
class CaptionControls : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::EditorModel* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(bool hasCaptions READ hasCaptions NOTIFY captionsChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY captionsChanged)
    Q_PROPERTY(double size READ size NOTIFY captionsChanged)
    Q_PROPERTY(bool canResetSize READ canResetSize NOTIFY captionsChanged)
    Q_PROPERTY(int wordsPerCaption READ wordsPerCaption NOTIFY captionsChanged)
    Q_PROPERTY(bool uppercase READ uppercase NOTIFY captionsChanged)
    Q_PROPERTY(int wordCount READ wordCount NOTIFY captionsChanged)
    Q_PROPERTY(QString preset READ preset NOTIFY captionsChanged)
    Q_PROPERTY(QString presetTitle READ presetTitle NOTIFY captionsChanged)
    Q_PROPERTY(QString presetDetail READ presetDetail NOTIFY captionsChanged)
    Q_PROPERTY(QString fontId READ fontId NOTIFY captionsChanged)
    Q_PROPERTY(QString fontTitle READ fontTitle NOTIFY captionsChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY captionsChanged)
    Q_PROPERTY(bool outline READ outline NOTIFY captionsChanged)
    Q_PROPERTY(bool usesOutline READ usesOutline NOTIFY captionsChanged)
    Q_PROPERTY(QColor outlineColor READ outlineColor NOTIFY captionsChanged)
    Q_PROPERTY(QColor highlight READ highlight NOTIFY captionsChanged)
    Q_PROPERTY(QString highlightTitle READ highlightTitle NOTIFY captionsChanged)
    // The style as its stored map, for the preview card.
    Q_PROPERTY(QVariantMap style READ style NOTIFY captionsChanged)
    Q_PROPERTY(QString stylesTab READ stylesTab WRITE setStylesTab NOTIFY stylesTabChanged)
    // The transcript job: {status, progress (absent without one)} while it runs, else undefined.
    Q_PROPERTY(QVariant transcribing READ transcribing NOTIFY transcriptChanged)
    Q_PROPERTY(QVariant transcriptError READ transcriptError NOTIFY transcriptChanged)
    // [{id, title}] of the languages transcripts can be made in, by title; "language" is the
    // chosen one's id (empty: this computer's language).
    Q_PROPERTY(QVariantList languages READ languages NOTIFY languagesChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languagesChanged)

public:
    explicit CaptionControls(QObject* parent = nullptr);

    EditorModel* editor() const { return m_editor; }
    void setEditor(EditorModel* editor);

    bool hasCaptions() const { return captions().has_value(); }
    bool enabled() const;
    double size() const;
    bool canResetSize() const { return hasCaptions() && showsReset(size()); }
    int wordsPerCaption() const;
    bool uppercase() const;
    int wordCount() const;
    QString preset() const;
    QString presetTitle() const;
    QString presetDetail() const;
    QString fontId() const;
    QString fontTitle() const;
    QColor textColor() const;
    bool outline() const;
    bool usesOutline() const;
    QColor outlineColor() const;
    QColor highlight() const;
    QString highlightTitle() const;
    QVariantMap style() const;
    QString stylesTab() const;
    void setStylesTab(const QString& tab);
    QVariant transcribing() const;
    QVariant transcriptError() const;
    QVariantList languages() const;
    QString language() const;
    void setLanguage(const QString& id);

    // --- The main page.
    Q_INVOKABLE void setEnabled(bool on);
    // A step of the size slider (editing true), or its end (editing false): the end commits the
    // captions as they are now, which the steps have already changed.
    Q_INVOKABLE void setSize(double size, bool editing);
    Q_INVOKABLE void resetSize();
    Q_INVOKABLE void setWordsPerCaption(int count);
    Q_INVOKABLE void setUppercase(bool on);
    // [{value, title}] of the words-at-a-time picker.
    Q_INVOKABLE static QVariantList wordChoices();

    // --- The styles page.
    // [{title, presets: [{raw, title, detail}]}] in grid order.
    Q_INVOKABLE static QVariantList presetGroups();
    // [{title, fonts: [{id, title}]}]: the usable fonts by group; a group may be empty.
    Q_INVOKABLE static QVariantList fontGroups();
    // The font of a font tile's sample.
    Q_INVOKABLE static QFont tileFont(const QString& id);
    // The twelve swatches of a colour grid.
    Q_INVOKABLE static QVariantList swatches();
    // Whether a swatch marks a colour: red, green and blue each within 0.01 (alpha ignored).
    Q_INVOKABLE static bool matches(const QColor& swatch, const QColor& color);
    Q_INVOKABLE void choosePreset(const QString& raw);
    Q_INVOKABLE void setFont(const QString& id);
    Q_INVOKABLE void setTextColor(const QColor& color);
    Q_INVOKABLE void setOutline(bool on);
    Q_INVOKABLE void setOutlineColor(const QColor& color);
    Q_INVOKABLE void setHighlight(const QColor& color);
    // The text colour, outline switch, outline colour and highlight of the current preset.
    Q_INVOKABLE void resetColors();

    // --- The transcript.
    Q_INVOKABLE void generate();
    Q_INVOKABLE void cancel();

    // "Reset" shows while the size is 0.01 or more away from 1.
    static bool showsReset(double size);
    // The language chosen once the list is known: a stored id still offered stays; otherwise
    // this computer's locale, else the first of its language, else "en_US", else none (empty).
    // `offered` are locale ids ("en_US") sorted by title.
    static QString chooseLanguage(const QString& stored, const std::vector<QString>& offered, const QString& current);
    // Locale ids sorted by their titles (plain text order, a missing title counting as empty;
    // equal titles keep their order).
    static std::vector<QString> sortedByTitle(std::vector<QString> ids);
    // The title of a locale id: "English (United States)"; empty when the id names no language.
    static QString languageTitle(const QString& id);

signals:
    void editorChanged();
    void captionsChanged();
    void stylesTabChanged();
    void transcriptChanged();
    void languagesChanged();

private:
    std::optional<Captions> captions() const;
    void send(const Captions& captions, bool editing);
    template <class Change>
    void change(Change change);
    void loadLanguages();
    // Stores the language chosen for this computer when the stored one is not offered.
    void settleLanguage();
    // Where the pane's preferences are kept: the editor's settings store; without one nothing
    // is kept.
    Settings* store() const { return m_editor ? m_editor->settings() : nullptr; }

    QPointer<EditorModel> m_editor;
    std::vector<QString> m_languages;  // sorted by title
};

}  // namespace tessary
