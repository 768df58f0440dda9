/*
 * Keeps a JSON object of settings in memory, reads it from its file once at construction and
 * writes it back from a background thread. Getters copy a value out under m_lock and check its
 * type afterwards; setters change the object under the same lock, mark it dirty and wake
 * flusher(), which waits briefly and calls sync(). Callers may also run sync() themselves to get
 * the result of the write at once. Where locks nest, m_writeLock is taken before m_lock or
 * m_observerLock.
 */
#include "platform/settings/Settings.h"

#include "platform/log/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <chrono>
#include <cmath>
#include <utility>

namespace tessary {

namespace {
// Counted from the wake-up and not restarted by later changes: with changes at 0, 100 and 250 ms,
// one write follows at about 300 ms.
constexpr auto kFlushDelay = std::chrono::milliseconds(300);
}

Settings::Settings(QString filePath) : m_filePath(std::move(filePath)) {
    // Runs before the thread exists, so load() touches m_values without the lock.
    load();
    m_flusher = std::thread([this] { flusher(); });
}

Settings::~Settings() {
    {
        // Set under the lock so that flusher() cannot check its condition, miss the notification
        // and then sleep on, which would leave join() waiting. The thread leaves without writing
        // when stopped; the sync() after the join saves what is still pending.
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_flusher.join();
    (void)sync();
}

QString Settings::standardFilePath() {
    return files::appendingPathComponent(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                                         QStringLiteral("brimvo-studio/settings.json"));
}

Settings& Settings::standard() {
    static Settings instance(standardFilePath());
    return instance;
}

// A missing file leaves m_values as it was initialised. One that cannot be read, does not parse or
// holds something other than an object is renamed, so that the next save does not overwrite it.
void Settings::load() {
    QFile file(m_filePath);
    if (!file.exists()) return;
    auto bytes = files::readAll(m_filePath);
    if (bytes) {
        auto parsed = parseJson(std::string_view(bytes->constData(), std::size_t(bytes->size())));
        if (parsed && parsed->is_object()) {
            m_values = std::move(*parsed);
            return;
        }
    }
    // Kept under the first free name, so a copy kept earlier is never replaced.
    QString aside = m_filePath + QStringLiteral(".unreadable");
    // Tries ".unreadable", then ".unreadable.2", ".unreadable.3" and so on. exists() follows links
    // and is false for a dangling one, hence the separate isSymLink() test.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = m_filePath + QStringLiteral(".unreadable.%1").arg(n);
    if (QFile::rename(m_filePath, aside)) qCWarning(logPlatform) << "settings file unreadable, kept as" << aside;
    else qCWarning(logPlatform) << "settings file unreadable and could not be kept aside:" << m_filePath;
}

bool Settings::contains(std::string_view key) const {
    std::lock_guard guard(m_lock);
    return m_values.contains(key);
}

// Returns a copy, so the caller can inspect it after the lock is released. A key stored as JSON
// null yields a null value, not nullopt.
std::optional<Json> Settings::json(std::string_view key) const {
    std::lock_guard guard(m_lock);
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return *it;
}

std::optional<bool> Settings::boolValue(std::string_view key) const {
    auto v = json(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

std::optional<std::int64_t> Settings::integer(std::string_view key) const {
    auto v = json(key);
    if (!v) return std::nullopt;
    // Tested first because is_number_integer() is also true for unsigned numbers:
    // 9223372036854775808 would wrap to a negative value there, but gives nullopt here.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (std::in_range<std::int64_t>(u)) return std::int64_t(u);
        return std::nullopt;
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    // The 9.2e18 limits lie inside the 64-bit range (about 9.223e18), so the cast cannot overflow;
    // 1e19 gives nullopt.
    if (v->is_number_float()) {
        double d = v->get<double>();
        // A whole number written as 3.0 is that integer; 2.9 is not an integer at all, and
        // rounding it either way would invent a value the user never chose.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9.2e18 && d <= 9.2e18) return std::int64_t(d);
    }
    return std::nullopt;
}

std::optional<double> Settings::doubleValue(std::string_view key) const {
    auto v = json(key);
    // Integers pass too, so a stored 3 reads as 3.0.
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

std::optional<std::string> Settings::string(std::string_view key) const {
    auto v = json(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

namespace {
// Searches nested arrays and objects as well, since JSON has no notation for NaN or infinity at
// any depth.
bool allFinite(const Json& j) {
    if (j.is_number_float()) return std::isfinite(j.get<double>());
    if (j.is_structured())
        for (const auto& e : j)
            if (!allFinite(e)) return false;
    return true;
}
}  // namespace

// Both checks come before the lock and the assignment, so a refused value leaves the previous one
// in place.
bool Settings::setJson(std::string_view key, Json value) {
    if (!allFinite(value)) {
        qCWarning(logPlatform) << "refusing a non-finite value for setting"
                               << QString::fromUtf8(key.data(), qsizetype(key.size()));
        return false;
    }
    // A value the file cannot hold (text that is not UTF-8) would stop every later save.
    if (!dumpJson(value) || !dumpJson(Json(std::string(key)))) {
        qCWarning(logPlatform) << "refusing a setting that is not UTF-8 text";
        return false;
    }
    std::lock_guard guard(m_lock);
    m_values[std::string(key)] = std::move(value);
    changed();
    return true;
}

void Settings::setBool(std::string_view key, bool value) { setJson(key, Json(value)); }
void Settings::setInteger(std::string_view key, std::int64_t value) { setJson(key, Json(value)); }
void Settings::setString(std::string_view key, std::string_view value) { setJson(key, Json(std::string(value))); }

bool Settings::setDouble(std::string_view key, double value) {
    if (!std::isfinite(value)) {
        qCWarning(logPlatform) << "refusing a non-finite value for setting"
                               << QString::fromUtf8(key.data(), qsizetype(key.size()));
        return false;
    }
    setJson(key, Json(value));
    return true;
}

void Settings::remove(std::string_view key) {
    std::lock_guard guard(m_lock);
    // Removing an absent key causes no write.
    if (m_values.erase(std::string(key)) > 0) changed();
}

// The caller must hold m_lock, which guards m_dirty.
void Settings::changed() {
    m_dirty = true;
    m_wake.notify_all();
}

Status<FileError> Settings::sync() {
    // Held to the end, so writes happen one at a time and an older snapshot cannot land on top of
    // a newer one. m_lock is held only for the snapshot, so getters do not wait for the disk.
    std::lock_guard writing(m_writeLock);
    std::string text;
    {
        std::lock_guard guard(m_lock);
        if (!m_dirty) return {};
        auto dumped = dumpJson(m_values, 2);  // setJson() keeps out what cannot be written
        if (!dumped)
            return FileError{FileError::Code::cannotWrite, m_filePath, QString::fromStdString(dumped.error().message())};
        text = std::move(*dumped);
        // Cleared under the same lock as the snapshot: a change made during the write sets it
        // again and gets a write of its own.
        m_dirty = false;
    }
    Status<FileError> result = files::ensureFolder(files::parentFolder(m_filePath));
    if (result) result = files::writeAtomically(m_filePath, QByteArray::fromStdString(text));
    if (!result) {
        qCWarning(logPlatform) << "settings not saved:" << result.error().path << result.error().detail;
        {
            std::lock_guard guard(m_lock);
            m_dirty = true;  // try again on the next change or sync
        }
    }
    // The observer hears of the first failure in a row, and again only after a write has
    // succeeded. With no observer set, m_failing stays false, so one set later still learns of the
    // next failure. It is called on the thread that ran sync(), with m_writeLock and
    // m_observerLock held.
    std::lock_guard observing(m_observerLock);
    if (result) {
        m_failing = false;
    } else if (!m_failing && m_observer) {
        m_failing = true;
        m_observer(result.error());
    }
    return result;
}

void Settings::setFailureObserver(FailureObserver observer) {
    std::lock_guard observing(m_observerLock);
    m_observer = std::move(observer);
}

void Settings::flusher() {
    std::unique_lock guard(m_lock);
    while (!m_stopping) {
        // After a failed write m_dirty is still set, so this returns at once and the write is
        // retried.
        m_wake.wait(guard, [this] { return m_dirty || m_stopping; });
        if (m_stopping) break;
        // Coalesce a burst of writes into one file write.
        m_wake.wait_for(guard, kFlushDelay, [this] { return m_stopping; });
        // sync() takes m_lock itself, so it must be released first.
        guard.unlock();
        (void)sync();
        guard.lock();
        // A failed write leaves m_dirty set; wait for the next change instead of spinning.
        if (m_dirty && !m_stopping) m_wake.wait_for(guard, std::chrono::seconds(5), [this] { return m_stopping; });
    }
}

}  // namespace tessary
