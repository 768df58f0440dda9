#pragma once

#include "editor/EditorModel.h"
#include "effects/MusicLibrary.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace tessary {

// The music section's view of the edit's song and the user's music library: the now-playing
// card's texts and sliders, which listed song is in use, and the commands of the list (choose,
// preview, Trash), the import (dialog or drop) and "Show in Folder". The edit changes only
// through EditorModel::setMusic, the folder only through MusicLibrary. GUI thread only.
class MusicSectionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::EditorModel* editor READ editor WRITE setEditor NOTIFY changed)
    // The application's library unless another is given.
    Q_PROPERTY(tessary::MusicLibrary* library READ library WRITE setLibrary NOTIFY changed)
    Q_PROPERTY(bool hasMusic READ hasMusic NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(double start READ start NOTIFY changed)
    // The row of the song in use, -1 when none (no music, or its file is not in the library).
    Q_PROPERTY(int current READ current NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool offersStart READ offersStart NOTIFY changed)
    Q_PROPERTY(double startUpper READ startUpper NOTIFY changed)
    Q_PROPERTY(QString folderHint READ folderHint NOTIFY changed)

public:
    explicit MusicSectionModel(QObject* parent = nullptr) : QObject(parent) {}

    EditorModel* editor() const { return m_editor; }
    void setEditor(EditorModel* editor);
    MusicLibrary* library() const;
    void setLibrary(MusicLibrary* library);

    bool hasMusic() const { return music().has_value(); }
    double volume() const { return music() ? music()->volume : 0; }
    double start() const { return music() ? music()->start : 0; }
    int current() const;
    QString title() const;
    QString subtitle() const;
    bool offersStart() const;
    double startUpper() const;
    QString folderHint() const;

    // A row of the list or "Use This Song".
    Q_INVOKABLE void choose(int row);
    Q_INVOKABLE void removeMusic();
    Q_INVOKABLE void setVolume(double volume, bool editing);
    Q_INVOKABLE void setStart(double seconds, bool editing);
    Q_INVOKABLE void togglePreview(int row);
    Q_INVOKABLE void trash(int row);
    Q_INVOKABLE void importUrls(const QList<QUrl>& urls);
    Q_INVOKABLE void reveal();
    // The section comes on screen (reload) or goes away (the preview stops).
    Q_INVOKABLE void shown();
    Q_INVOKABLE void hidden();
    // Song lengths and the start as "m:ss.hh".
    Q_INVOKABLE static QString clock(double seconds);

signals:
    void changed();

private:
    std::optional<MusicSettings> music() const;
    const MusicTrack* currentTrack() const;
    const MusicTrack* track(int row) const;
    void watchLibrary();

    QPointer<EditorModel> m_editor;
    QPointer<MusicLibrary> m_library;
    QMetaObject::Connection m_tracks;
    QMetaObject::Connection m_playing;
};

}  // namespace tessary
