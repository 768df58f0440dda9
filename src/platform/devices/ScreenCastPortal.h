#pragma once

// Private to the devices layer: the desktop portal's ScreenCast interface over D-Bus.

#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/devices/DeviceError.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QThread;

namespace tessary {

// Receives one portal request's Response signal on the portal's own thread.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    struct Answer {
        std::uint32_t code = 2;  // 0 granted, 1 refused by the user, 2 ended otherwise
        QVariantMap results;
    };
    std::future<Answer> answer() { return m_answer.get_future(); }

public slots:
    void response(uint code, const QVariantMap& results);

private:
    std::promise<Answer> m_answer;
    bool m_answered = false;
};

// Receives a session's Closed signal on the portal's own thread.
class PortalSessionWatch : public QObject {
    Q_OBJECT
public:
    explicit PortalSessionWatch(std::function<void()> onClosed) : m_onClosed(std::move(onClosed)) {}

public slots:
    void closed(const QVariantMap& details);

private:
    std::function<void()> m_onClosed;
};

// One screen cast session of org.freedesktop.portal.ScreenCast: CreateSession, SelectSources
// (which the compositor's picker answers at Start), Start, OpenPipeWireRemote. The calls block
// their caller (never the GUI thread: the picker waits for a person); the portal's signals are
// received on a thread of this object's own. Thread-safe: one call at a time.
class ScreenCastPortal {
public:
    enum SourceType : std::uint32_t { monitor = 1, window = 2, virtualMonitor = 4 };
    enum CursorMode : std::uint32_t { hidden = 1, embedded = 2, metadata = 4 };

    struct Offer {
        std::uint32_t version = 0;
        std::uint32_t sourceTypes = 0;  // SourceType bits
        std::uint32_t cursorModes = 0;  // CursorMode bits
    };
    // What the user chose: one PipeWire node and where its content lies.
    struct Chosen {
        std::uint32_t node = 0;
        SourceType sourceType = monitor;
        Rect frame;  // in the compositor's logical pixels; position 0 when the portal does not say
        CursorMode cursorMode = hidden;
        std::string restoreToken;  // empty when the portal gave none
    };

    explicit ScreenCastPortal(QDBusConnection bus);
    ~ScreenCastPortal();
    ScreenCastPortal(const ScreenCastPortal&) = delete;
    ScreenCastPortal& operator=(const ScreenCastPortal&) = delete;

    // The interface's version and what it offers; portalUnavailable without the portal.
    Result<Offer, DeviceError> offer();
    // Opens a session and lets the user choose one source of `types` (with `restoreToken`, the
    // portal may reuse an earlier choice without asking). Closes any open session first.
    // `onClosed` runs on the portal's thread when the session is closed from outside.
    Result<Chosen, DeviceError> choose(std::uint32_t types, CursorMode cursorMode, const std::string& restoreToken,
                                       std::function<void()> onClosed);
    // A new connection to the PipeWire server that shows the chosen node (the caller owns the
    // descriptor).
    Result<int, DeviceError> openPipeWireRemote();
    // Ends the open session, if any.
    void close();
    bool isOpen() const;

private:
    Result<QVariantMap, DeviceError> request(const QString& method, const QList<QVariant>& arguments, const QString& token,
                                             std::chrono::seconds timeout);
    static QString nextToken();

    QDBusConnection m_bus;
    std::unique_ptr<QThread> m_thread;      // receives Response and Closed signals
    mutable std::mutex m_lock;              // guards m_session and m_watch
    QString m_session;                      // object path of the open session; empty when none
    PortalSessionWatch* m_watch = nullptr;  // lives on m_thread
};

}  // namespace tessary
