/*
 * Changes the picked set and the mode, signalling only real changes. The revision goes up before
 * urlsChanged, so listeners read the new number.
 */
#include "ui/library/LibrarySelection.h"

namespace tessary {

void LibrarySelection::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    emit activeChanged();
}

void LibrarySelection::toggle(const QString& path) {
    setActive(true);
    // remove() returns false when the path was not picked, and only then is it inserted.
    if (!m_urls.remove(path)) m_urls.insert(path);
    ++m_revision;
    emit urlsChanged();
}

void LibrarySelection::start() { setActive(true); }

void LibrarySelection::finish() {
    setActive(false);
    replace({});
}

void LibrarySelection::replace(QSet<QString> paths) {
    if (paths == m_urls) return;
    m_urls = std::move(paths);
    ++m_revision;
    emit urlsChanged();
}

}  // namespace tessary

#include "moc_LibrarySelection.cpp"
