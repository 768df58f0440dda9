// Skimming filmstrips of the library: the wait before a load, its cancellation and the four
// strips kept.
#include "studio/Library.h"

#include "studio/Filmstrip.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace tessary {

namespace {

constexpr int filmstripDelayMs = 120;  // a pointer crossing a card costs no movie opening
constexpr qsizetype maxFilmstrips = 4;

}  // namespace

void Library::loadFilmstrip(const QString& path, bool large) {
    if (m_pictures->filmstrips().contains(path) || m_filmstripTasks.contains(path)) return;
    FilmstripTask task{m_nextFilmstripId++, std::make_shared<std::atomic_bool>(false)};
    m_filmstripTasks.insert(path, task);
    QTimer::singleShot(filmstripDelayMs, Qt::PreciseTimer, this,
                       [this, path, large, task] { startFilmstrip(path, large, task); });
}

void Library::cancelFilmstrip(const QString& path) {
    auto it = m_filmstripTasks.find(path);
    if (it == m_filmstripTasks.end()) return;
    it->cancelled->store(true);
    m_filmstripTasks.erase(it);
}

void Library::startFilmstrip(const QString& path, bool large, FilmstripTask task) {
    // A task removes only its own entry: after a cancel the path may already belong to a newer load.
    const auto dropOwnEntry = [this, path, id = task.id] {
        if (auto it = m_filmstripTasks.find(path); it != m_filmstripTasks.end() && it->id == id) m_filmstripTasks.erase(it);
    };
    if (task.cancelled->load()) {
        dropOwnEntry();
        return;
    }
    const int side = large ? 960 : 480;
    QtConcurrent::run(&m_pool, [stop = m_readStop, path, side, cancelled = task.cancelled] {
        ReadStop::Scope reads(stop);
        return Filmstrip::make(path, side, *cancelled);
    }).then(this, [this, path, task, dropOwnEntry](const std::optional<std::vector<QImage>>& frames) {
        dropOwnEntry();
        if (!frames || task.cancelled->load()) return;
        QHash<QString, std::vector<QImage>> filmstrips = m_pictures->filmstrips();
        filmstrips.insert(path, *frames);
        m_filmstripOrder.append(path);
        while (m_filmstripOrder.size() > maxFilmstrips) filmstrips.remove(m_filmstripOrder.takeFirst());
        m_pictures->setFilmstrips(std::move(filmstrips));
    });
}

}  // namespace tessary
