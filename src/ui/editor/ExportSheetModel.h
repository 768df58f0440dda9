#pragma once

#include "editor/ExportOptions.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tessary {

class EditorModel;
class Settings;
class StudioModel;

// What the export sheet edits and shows: the remembered export choices, kept consistent with
// the open recording (settle), stored on every change, and handed to the studio to export.
// Values reach QML by their stored names ("mp4", "p1080", "studio" …).
//
// GUI thread only. The studio, the editor and the settings must outlive the sheet or be
// cleared first; without an editor the sheet shows the defaults and cannot export.
class ExportSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::EditorModel* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(QString format READ format NOTIFY optionsChanged)
    Q_PROPERTY(QString resolution READ resolution NOTIFY optionsChanged)
    Q_PROPERTY(int fps READ fps NOTIFY optionsChanged)
    Q_PROPERTY(QString quality READ quality NOTIFY optionsChanged)
    Q_PROPERTY(QString proRes READ proRes NOTIFY optionsChanged)
    Q_PROPERTY(QString destination READ destination NOTIFY optionsChanged)
    Q_PROPERTY(bool gifHighQuality READ gifHighQuality NOTIFY optionsChanged)
    Q_PROPERTY(bool gifLoops READ gifLoops NOTIFY optionsChanged)
    Q_PROPERTY(QVariantList resolutions READ resolutions NOTIFY optionsChanged)
    Q_PROPERTY(QVariantList frameRates READ frameRates NOTIFY optionsChanged)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY optionsChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY optionsChanged)
    Q_PROPERTY(QString fpsNote READ fpsNote NOTIFY optionsChanged)
    Q_PROPERTY(QString qualityHint READ qualityHint NOTIFY optionsChanged)
    Q_PROPERTY(QString formatNote READ formatNote NOTIFY optionsChanged)
    Q_PROPERTY(QString exportTitle READ exportTitle NOTIFY optionsChanged)
    Q_PROPERTY(bool exportEnabled READ exportEnabled NOTIFY exportEnabledChanged)

public:
    explicit ExportSheetModel(QObject* parent = nullptr);

    // The store of the remembered choices; they are read again from it here.
    void setSettings(Settings* settings);
    void setStudio(StudioModel* studio);
    EditorModel* editor() const { return m_editor; }
    void setEditor(EditorModel* editor);
    const ExportOptions& options() const { return m_options; }

    QString format() const;
    QString resolution() const;  // the GIF resolution for a GIF
    int fps() const;             // the GIF frame rate for a GIF
    QString quality() const;
    QString proRes() const;
    QString destination() const;
    bool gifHighQuality() const { return m_options.gifHighQuality; }
    bool gifLoops() const { return m_options.gifLoops; }
    // [{value, title}] of the resolutions offered for the format and recording.
    QVariantList resolutions() const;
    // The frame rates offered: 10, 15, 20, 30 for a GIF; 30 and 60 for a recording made above
    // 59 frames a second, else 30 alone.
    QVariantList frameRates() const;
    QString sizeText() const;
    // The edited length and the size: for MP4 and ProRes as measured on a sample of the edit
    // (working it out first), for a GIF none.
    QString summary() const;
    QString fpsNote() const;
    QString qualityHint() const;
    QString formatNote() const;
    QString exportTitle() const;
    // False while an export runs.
    bool exportEnabled() const;

    // Changes one choice by its field name ("format", "resolution", "fps", "quality", "proRes",
    // "destination", "gifHighQuality", "gifLoops"); the resolution and fps fields edit the GIF's
    // own while the format is GIF. A change of format settles the options again.
    Q_INVOKABLE void set(const QString& field, const QVariant& value);
    // Repairs choices the recording cannot take, storing any change.
    Q_INVOKABLE void settle();
    Q_INVOKABLE void exportNow();
    Q_INVOKABLE void cancel();

signals:
    void editorChanged();
    void optionsChanged();
    void exportEnabledChanged();

private:
    void change(const ExportOptions& options);
    Size outputSize() const;
    std::vector<int> offeredRates() const;
    // The measured size per second of the edit (EditorModel::measureExportRate) holds for the
    // choices it was measured with while they have the same format, size, rate and quality.
    static bool sameSize(const ExportOptions& a, const ExportOptions& b);
    void measureSoon();
    void measure();

    Settings* m_settings = nullptr;
    QPointer<StudioModel> m_studio;
    QPointer<EditorModel> m_editor;
    QMetaObject::Connection m_progress;
    ExportOptions m_options;
    std::optional<double> m_rate;  // bytes per second of the edit, measured for m_rateFor
    ExportOptions m_rateFor;
    bool m_measuring = false;
    ExportOptions m_measuringFor;
    QTimer m_measureTimer;
};

}  // namespace tessary
