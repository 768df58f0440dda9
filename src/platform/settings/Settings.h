#pragma once

#include "platform/files/Files.h"
#include "platform/json/Json.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace tessary {

// The application's settings store (the user defaults): one JSON object in one file, keys as
// the application names them ("layout", "cameraLookPresets", ...). Values are Booleans,
// integers, doubles, strings or JSON values (records stored by their JSON form).
//
// Thread-safe. Reads come from memory. Writes change memory at once and are saved atomically
// to the file shortly after (coalesced on a private thread), by sync(), and on destruction;
// the application calls sync() at quit. A file that cannot be read as a JSON object is kept
// aside as "<file>.unreadable" (then ".unreadable.2", ...) and the store starts empty, so nothing
// is silently lost.
class Settings {
public:
    explicit Settings(QString filePath);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The user's store: "brimvo-studio/settings.json" in the XDG config folder (the test
    // folder when QStandardPaths' test mode is on).
    static Settings& standard();
    static QString standardFilePath();

    bool contains(std::string_view key) const;
    std::optional<bool> boolValue(std::string_view key) const;
    std::optional<std::int64_t> integer(std::string_view key) const;  // nothing for 2.9 or out of range
    std::optional<double> doubleValue(std::string_view key) const;    // integers read as doubles
    std::optional<std::string> string(std::string_view key) const;
    std::optional<Json> json(std::string_view key) const;  // any stored value

    void setBool(std::string_view key, bool value);
    void setInteger(std::string_view key, std::int64_t value);
    // A non-finite double is not stored (the old value stays) and false is returned.
    bool setDouble(std::string_view key, double value);
    void setString(std::string_view key, std::string_view value);
    // A value holding a non-finite number anywhere is not stored (it cannot be written as
    // JSON) and false is returned.
    bool setJson(std::string_view key, Json value);
    void remove(std::string_view key);

    // Writes pending changes now. Returns the write's failure, if any (also logged).
    Status<FileError> sync();
    // Called when the file could not be written (a full disk, a refusing folder), once until a
    // write succeeds again: the changes stay in memory and are tried again, but whoever shows the
    // user what went wrong hears of it. Runs on the thread that wrote (the store's own or the
    // caller of sync()). Replaces an earlier observer; an empty function removes it, and once
    // that call returns the old observer is never called again.
    using FailureObserver = std::function<void(const FileError&)>;
    void setFailureObserver(FailureObserver observer);
    const QString& filePath() const { return m_filePath; }

private:
    void load();
    void changed();  // under m_lock
    void flusher();

    const QString m_filePath;
    mutable std::mutex m_lock;  // guards m_values, m_dirty, m_stopping
    Json m_values = Json::object();
    bool m_dirty = false;
    bool m_stopping = false;
    std::condition_variable m_wake;
    std::mutex m_writeLock;  // serialises file writes (flusher thread and sync())
    std::thread m_flusher;
    std::mutex m_observerLock;  // guards m_observer and m_failing; never held with m_lock
    FailureObserver m_observer;
    bool m_failing = false;  // the last write failed and was reported
};

}  // namespace tessary
