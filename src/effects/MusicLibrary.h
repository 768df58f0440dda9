#pragma once

#include "effects/MusicTrack.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <vector>

namespace tessary {

class SongPreview;

// The user's background songs: the folder "Music" inside the recordings folder, so a song
// imported once serves every video. Lists the songs with their durations in the file manager's
// order, imports files picked or dropped on the music pane, moves songs to the Trash, opens the
// folder, and plays one song at a time as a preview. The edit document names its song by file
// name only; the music mix finds it again in this folder.
//
// Rows are the songs (roles below); `playing` is the path of the song being previewed.
// Main thread only. Durations are read on a worker; the list is published when a reload ends,
// and only the newest reload publishes, so a slow earlier one never brings back an old list.
class MusicLibrary : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(QString playing READ playing NOTIFY playingChanged)
    Q_PROPERTY(QString folder READ folder CONSTANT)

public:
    enum Role {
        PathRole = Qt::UserRole + 1,  // "path": absolute path
        UrlRole,                      // "url": file URL
        FileNameRole,                 // "fileName": the name stored in an edit
        TitleRole,                    // "title": the name without its extension
        DurationRole,                 // "duration": seconds, 0 when unreadable
        PlayingRole,                  // "playing": whether it is being previewed
    };

    // The application's library lives in musicFolder(); tests give their own folder. Starts
    // the first reload.
    explicit MusicLibrary(QString folder, QObject* parent = nullptr);
    ~MusicLibrary() override;

    // The application's one library, on musicFolder(), made on first use (GUI thread) and kept
    // until the application object goes.
    static MusicLibrary* shared();
    // The recordings folder plus "Music".
    static QString musicFolder();
    // Accepted extensions, compared with the file's extension in lower case.
    static const QStringList& extensions();
    static bool isAccepted(const QString& path);
    // Sorts by file name without extension as a file manager does: case-insensitive, numbers
    // compared by value ("Song 2" before "song 10"); equal names keep their order.
    static void sortTracks(std::vector<MusicTrack>& tracks);
    // Where a file named `fileName` lands in `folder`: that name, or while it is taken the name,
    // a space and 2, 3, ... before the extension as the file spells it ("Theme 2.MP3").
    static QString freeDestination(const QString& folder, const QString& fileName);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_tracks.size()); }
    const std::vector<MusicTrack>& tracks() const { return m_tracks; }
    QString playing() const { return m_playing; }
    QString folder() const { return m_folder; }

    // Rereads the folder (creating it first) and publishes the songs when done (tracksChanged).
    Q_INVOKABLE void reload();
    // Copies the files with an accepted extension into the folder under a free name (a failed
    // copy is skipped), then reloads.
    Q_INVOKABLE void importFiles(const QStringList& paths);
    Q_INVOKABLE void importUrls(const QList<QUrl>& urls);
    // Stops its preview, moves the song to the Trash and reloads. Only a listed song is
    // removed. When the Trash refuses, the file stays where it is (it is never deleted instead)
    // and the reloaded list still shows it; returns false then.
    Q_INVOKABLE bool remove(const QString& path);
    // Stops the song when it is the one playing, else plays it instead of the current one.
    Q_INVOKABLE void togglePreview(const QString& path);
    Q_INVOKABLE void stopPreview();
    // Creates the folder if needed and opens it in the file manager.
    Q_INVOKABLE void revealFolder();

signals:
    void countChanged();
    void playingChanged();
    void tracksChanged();

private:
    struct Alive {};
    void ensureFolder() const;
    void publish(std::vector<MusicTrack> tracks);
    void setPlaying(const QString& path);

    QString m_folder;
    std::vector<MusicTrack> m_tracks;
    QString m_playing;
    std::unique_ptr<SongPreview> m_preview;
    std::uint64_t m_reloads = 0;  // numbers the reloads; only the newest publishes
    std::shared_ptr<Alive> m_alive = std::make_shared<Alive>();
};

}  // namespace tessary
