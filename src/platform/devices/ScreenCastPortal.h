#pragma once

// Private to the devices layer: the desktop portal's ScreenCast interface over D-Bus.

#include "platform/core/Geometry.h"
#include "platform/core/Result.h"
#include "platform/devices/DeviceError.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QThread;

namespace tessary {

// What a caller of the portal waits for, and whether quitting ended every wait.
struct PortalWaits {
    std::mutex lock;  // guards every PortalAnswer's fields and `interrupted`
    std::condition_variable changed;
    bool interrupted = false;
};

// One method call's reply and its request's Response signal, received on the portal's own
// thread (or D-Bus's), waited for by the caller through PortalWaits, which quitting can end.
class PortalAnswer : public QObject {
    Q_OBJECT
public:
    explicit PortalAnswer(std::shared_ptr<PortalWaits> waits) : m_waits(std::move(waits)) {}

    struct Response {
        std::uint32_t code = 2;  // 0 granted, 1 refused by the user, 2 ended otherwise
        QVariantMap results;
    };
    // Under m_waits->lock.
    const std::optional<QDBusMessage>& reply() const { return m_reply; }
    const std::optional<Response>& response() const { return m_response; }

public slots:
    void replied(const QDBusMessage& reply);
    void failed(const QDBusError& error, const QDBusMessage& reply);
    void response(uint code, const QVariantMap& results);

private:
    std::shared_ptr<PortalWaits> m_waits;
    std::optional<QDBusMessage> m_reply;
    std::optional<Response> m_response;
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
// their caller (never the GUI thread: the picker waits for a person) until the portal answers
// or interrupt() ends the wait; the portal's signals are received on a thread of this
// object's own. A picker is waited for as long as the person takes: only the desktop's answer
// (a choice or its cancel) or interrupt() ends that wait. Thread-safe: one call at a time,
// interrupt() from any thread.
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
        Rect frame;           // in the compositor's logical pixels; position 0 when the portal does not say
        bool placed = false;  // the portal said where the source lies
        CursorMode cursorMode = hidden;
        std::string restoreToken;  // empty when the portal gave none
    };

    // Whether a portal offering `sourceTypes` (SourceType bits, its AvailableSourceTypes) lets
    // the user choose a single window.
    static bool offersWindows(std::uint32_t sourceTypes) { return (sourceTypes & window) != 0; }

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
    // While interrupted (quitting), every call waiting for the portal returns at once with
    // captureFailed, and new calls do not wait.
    void interrupt(bool interrupted);

private:
    // Sends `call` and waits for its reply, at most `timeout` (D-Bus's own limit; none: no
    // limit) or until interrupted.
    Result<QDBusMessage, DeviceError> call(const QDBusMessage& call, std::optional<std::chrono::milliseconds> timeout);
    // Calls `method` and waits for its request's Response, at most `timeout` (none: for as long
    // as a person at the desktop's picker takes) or until interrupted.
    Result<QVariantMap, DeviceError> request(const QString& method, const QList<QVariant>& arguments, const QString& token,
                                             std::optional<std::chrono::seconds> timeout);
    static QString nextToken();

    QDBusConnection m_bus;
    const std::shared_ptr<PortalWaits> m_waits = std::make_shared<PortalWaits>();
    std::unique_ptr<QThread> m_thread;      // receives Response and Closed signals
    mutable std::mutex m_lock;              // guards m_session and m_watch
    QString m_session;                      // object path of the open session; empty when none
    PortalSessionWatch* m_watch = nullptr;  // lives on m_thread
};

}  // namespace tessary
