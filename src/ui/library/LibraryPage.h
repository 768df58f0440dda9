#pragma once

#include "studio/Library.h"
#include "studio/LibraryItem.h"
#include "studio/LibraryPictures.h"
#include "ui/library/LibraryHost.h"
#include "ui/library/LibraryRows.h"
#include "ui/library/LibraryRules.h"
#include "ui/library/LibrarySelection.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tessary {

// The "My Recordings" page's state and rules, in the terms QML speaks: the stored filter, sort
// and thumbnail size, the search text and the selection; the header's numbers, the pills, the
// hero card, the sections as rows, the selection bar's texts; and every action of the page and
// its cards (open, select, reveal, play, share, the trash flows). A page is made fresh each time
// the window shows the library, over the application's LibraryHost. GUI thread only.
class LibraryPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tessary::LibraryHost* host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(tessary::Library* library READ library NOTIFY hostChanged)
    Q_PROPERTY(tessary::LibraryPictures* pictures READ pictures NOTIFY hostChanged)
    Q_PROPERTY(tessary::LibrarySelection* selection READ selection CONSTANT)
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)

    Q_PROPERTY(int filterRaw READ filterRaw WRITE setFilterRaw NOTIFY choicesChanged)
    Q_PROPERTY(QString sortRaw READ sortRaw WRITE setSortRaw NOTIFY choicesChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY choicesChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY choicesChanged)
    Q_PROPERTY(double viewWidth READ viewWidth WRITE setViewWidth NOTIFY choicesChanged)
    Q_PROPERTY(bool confirmingTrash READ confirmingTrash WRITE setConfirmingTrash NOTIFY confirmingTrashChanged)

    Q_PROPERTY(bool hasItems READ hasItems NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    Q_PROPERTY(QString lengthText READ lengthText NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    // Their own signals: views that list them are rebuilt only when they really change.
    Q_PROPERTY(QVariantList pills READ pills NOTIFY pillsChanged)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY sortChanged)
    Q_PROPERTY(QVariantList sortOptions READ sortOptions NOTIFY sortChanged)
    Q_PROPERTY(QString heroPath READ heroPath NOTIFY changed)
    Q_PROPERTY(bool nothingMatches READ nothingMatches NOTIFY changed)
    Q_PROPERTY(QStringList shownPaths READ shownPaths NOTIFY changed)
    Q_PROPERTY(int factsRevision READ factsRevision NOTIFY changed)
    Q_PROPERTY(int pickedCount READ pickedCount NOTIFY changed)
    Q_PROPERTY(QString selectionTitle READ selectionTitle NOTIFY changed)
    Q_PROPERTY(QString selectionDetail READ selectionDetail NOTIFY changed)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY changed)
    Q_PROPERTY(bool studioIdle READ studioIdle NOTIFY studioStateChanged)
    Q_PROPERTY(double cardHeight READ cardHeight NOTIFY choicesChanged)
    Q_PROPERTY(double columnMinimum READ columnMinimum NOTIFY choicesChanged)

public:
    // Sections of this many cards or more are built lazily, a line at a time.
    static constexpr int lazySection = 49;

    explicit LibraryPage(QObject* parent = nullptr);

    LibraryHost* host() const { return m_host; }
    void setHost(LibraryHost* host);
    Library* library() const;
    LibraryPictures* pictures() const;
    LibrarySelection* selection() { return &m_selection; }
    QAbstractItemModel* rows() { return &m_rows; }
    const LibraryRows& rowModel() const { return m_rows; }

    int filterRaw() const { return m_filterRaw; }
    void setFilterRaw(int raw);
    QString sortRaw() const { return m_sortRaw; }
    void setSortRaw(const QString& raw);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    QString search() const { return m_search; }
    void setSearch(const QString& search);
    double viewWidth() const { return m_viewWidth; }
    void setViewWidth(double width);
    bool confirmingTrash() const { return m_confirmingTrash; }
    void setConfirmingTrash(bool on);

    bool hasItems() const;
    QString countText() const { return m_countText; }
    QString lengthText() const { return m_lengthText; }
    QString sizeText() const { return m_sizeText; }
    QVariantList pills() const { return m_pills; }
    QString sortLabel() const;
    QVariantList sortOptions() const;
    QString heroPath() const { return m_hero ? m_hero->path : QString(); }
    bool nothingMatches() const { return hasItems() && !m_hero && m_gridCount == 0; }
    QStringList shownPaths() const;
    int factsRevision() const { return m_revision; }
    int pickedCount() const { return int(m_picked.size()); }
    QString selectionTitle() const;
    QString selectionDetail() const;
    QString confirmTitle() const;
    bool studioIdle() const;
    double cardHeight() const { return 150 * m_zoom; }
    double columnMinimum() const { return 230 * m_zoom; }

    const std::vector<LibraryItem>& shown() const { return m_shown; }
    const std::vector<LibraryGroup>& groups() const { return m_groups; }
    const std::optional<LibraryItem>& hero() const { return m_hero; }

    // A card's facts: {path, name, date, longDate, time, size, kind, kindTitle, kindSymbol,
    // kindColor, duration (-1 while unknown), durationText, isExport, empty, tip, canEdit,
    // canShare}; empty for a path the library does not list.
    Q_INVOKABLE QVariantMap card(const QString& path) const;

    // The page came on screen: the library rescans.
    Q_INVOKABLE void appeared();
    // A click on a card's picture: picks it in selection mode or with Ctrl held, else opens it.
    Q_INVOKABLE void cardClicked(const QString& path, bool control);
    // Opens a recording as a card does: nothing while the studio records or for a file that
    // could not be saved; an export plays in the default application, the rest opens in the
    // editor.
    Q_INVOKABLE void open(const QString& path);
    Q_INVOKABLE void edit(const QString& path);
    Q_INVOKABLE void play(const QString& path);
    Q_INVOKABLE void reveal(const QString& path);
    Q_INVOKABLE void revealFolder();
    Q_INVOKABLE void revealPicked();
    // The file as a file URL on the clipboard, ready to paste into another application.
    Q_INVOKABLE void share(const QString& path);

    // Trash: a card's button and the menu's entry (each with its notice), every
    // recording that couldn't be saved, and the picked ones (asking first for more than one).
    Q_INVOKABLE void trashCard(const QString& path);
    Q_INVOKABLE void trashFromMenu(const QString& path);
    Q_INVOKABLE void trashFailed();
    Q_INVOKABLE void moveSelectedToTrash();
    Q_INVOKABLE void trashSelected();

    Q_INVOKABLE void startSelecting() { m_selection.start(); }
    Q_INVOKABLE void finishSelecting() { m_selection.finish(); }
    Q_INVOKABLE void selectAll();
    // Escape: ends selection mode when it is on; nothing otherwise.
    Q_INVOKABLE void exitCommand();

signals:
    void hostChanged();
    void choicesChanged();
    void confirmingTrashChanged();
    void changed();
    void pillsChanged();
    void sortChanged();
    void studioStateChanged();

private:
    // Recomputes everything; `libraryData` when the library's data changed, so cards re-read theirs.
    void refresh(bool libraryData = false);
    // The library publishes items, kinds and durations in bursts: one refresh after each burst.
    void libraryChanged();
    void rebuildRows();
    void readPreferences();
    void closeEditorShowing(const QStringList& paths);
    void revealItems(const QStringList& paths);
    void noFileManager();
    // Moves the recordings; posts what moved (when `announce`) and, always, what was refused.
    void moveToTrash(const QStringList& paths, bool announce);
    const LibraryItem* find(const QString& path) const;

    QPointer<LibraryHost> m_host;
    LibrarySelection m_selection;
    LibraryRows m_rows;
    int m_filterRaw = -1;
    QString m_sortRaw = QStringLiteral("newest");
    double m_zoom = 1.0;
    QString m_search;
    double m_viewWidth = 0;
    bool m_confirmingTrash = false;

    std::vector<LibraryItem> m_shown;
    std::vector<LibraryGroup> m_groups;
    std::optional<LibraryItem> m_hero;
    std::vector<LibraryItem> m_picked;
    std::int64_t m_pickedBytes = 0;
    std::size_t m_gridCount = 0;
    QHash<QString, std::size_t> m_index;  // the library's items by path
    QString m_countText, m_lengthText, m_sizeText;
    QVariantList m_pills;
    int m_revision = 0;
    bool m_refreshPending = false;
    QList<QMetaObject::Connection> m_connections;
    mutable std::optional<LibraryCalendar> m_calendar;  // the calendar of the last evaluation
};

}  // namespace tessary
