#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <vector>

namespace tessary {

// The library's published pictures, kept apart from the library itself so that views that only
// list recordings are not redrawn when a picture arrives. Owned by the library, which alone
// assigns them; GUI thread only. Every assignment emits the property's signal.
class LibraryPictures : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString heroPath READ heroPath NOTIFY heroChanged)
    Q_PROPERTY(int thumbnailCount READ thumbnailCount NOTIFY thumbnailsChanged)

public:
    struct Hero {
        QString path;
        QImage image;
    };

    explicit LibraryPictures(QObject* parent = nullptr) : QObject(parent) {}

    // Card pictures (at most 640 pixels a side) by recording path.
    const QHash<QString, QImage>& thumbnails() const { return m_thumbnails; }
    // Skimming frames (at most 480, or 960, pixels a side) in time order, by recording path.
    const QHash<QString, std::vector<QImage>>& filmstrips() const { return m_filmstrips; }
    // The hero recording's large picture (at most 1280 pixels a side); an empty path when none.
    const Hero& hero() const { return m_hero; }

    Q_INVOKABLE QImage thumbnail(const QString& path) const { return m_thumbnails.value(path); }
    Q_INVOKABLE int filmstripLength(const QString& path) const;
    Q_INVOKABLE QImage filmstripFrame(const QString& path, int index) const;
    QString heroPath() const { return m_hero.path; }
    int thumbnailCount() const { return int(m_thumbnails.size()); }

    void setThumbnails(QHash<QString, QImage> thumbnails);
    void setFilmstrips(QHash<QString, std::vector<QImage>> filmstrips);
    void setHero(Hero hero);

signals:
    void thumbnailsChanged();
    void filmstripsChanged();
    void heroChanged();

private:
    QHash<QString, QImage> m_thumbnails;
    QHash<QString, std::vector<QImage>> m_filmstrips;
    Hero m_hero;
};

}  // namespace tessary
