/*
 * Holds the library's pictures by recording path and announces each replacement, answering a
 * lookup that finds nothing with zero or a null image.
 */
#include "studio/LibraryPictures.h"

namespace tessary {

int LibraryPictures::filmstripLength(const QString& path) const {
    auto it = m_filmstrips.constFind(path);
    return it == m_filmstrips.cend() ? 0 : int(it->size());
}

QImage LibraryPictures::filmstripFrame(const QString& path, int index) const {
    auto it = m_filmstrips.constFind(path);
    // With 8 frames, indexes 0 to 7 give a picture; -1 and 8 give a null one.
    if (it == m_filmstrips.cend() || index < 0 || index >= int(it->size())) return {};
    return (*it)[std::size_t(index)];
}

void LibraryPictures::setThumbnails(QHash<QString, QImage> thumbnails) {
    // Assigned before the signal, so a directly connected slot already reads the new pictures.
    m_thumbnails = std::move(thumbnails);
    emit thumbnailsChanged();
}

void LibraryPictures::setFilmstrips(QHash<QString, std::vector<QImage>> filmstrips) {
    m_filmstrips = std::move(filmstrips);
    emit filmstripsChanged();
}

void LibraryPictures::setHero(Hero hero) {
    m_hero = std::move(hero);
    emit heroChanged();
}

}  // namespace tessary

#include "moc_LibraryPictures.cpp"
