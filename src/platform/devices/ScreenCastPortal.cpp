#include "platform/devices/ScreenCastPortal.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <limits>

namespace tessary {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// A reply's error as the device error the user is told: a missing portal, and a portal that
// runs without screen casting (no back-end for this desktop), are ones they can act on and
// that no retry mends; anything else is a failed capture.
DeviceError portalError(const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage) return {DeviceErrorCode::captureFailed, "the portal's reply was empty"};
    const QString name = reply.errorName();
    const std::string detail = (name + QStringLiteral(": ") + reply.errorMessage()).toStdString();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NoServer") ||
        name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
        return {DeviceErrorCode::portalUnavailable, detail};
    // The portal answers, but exports no ScreenCast interface (GDBus says InvalidArgs for a
    // property of an interface it does not have).
    if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
        name == QLatin1String("org.freedesktop.DBus.Error.UnknownProperty") ||
        name == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs"))
        return {DeviceErrorCode::sharingUnsupported, detail};
    // The portal took the call but did not answer within its bound.
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout") ||
        name == QLatin1String("org.freedesktop.DBus.Error.TimedOut"))
        return {DeviceErrorCode::sharingFailed, detail};
    return {DeviceErrorCode::captureFailed, detail};
}

// Two integers of a (ii) structure.
std::optional<std::pair<int, int>> intPair(const QVariant& value) {
    if (!value.canConvert<QDBusArgument>()) return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    int a = 0, b = 0;
    argument.beginStructure();
    argument >> a >> b;
    argument.endStructure();
    return std::pair{a, b};
}

}  // namespace

void PortalAnswer::replied(const QDBusMessage& reply) {
    std::lock_guard guard(m_waits->lock);
    if (!m_reply) m_reply = reply;
    m_waits->changed.notify_all();
}

// The message Qt hands the error slot is the call, not the error: the error is rebuilt as the
// reply, so its name says what failed.
void PortalAnswer::failed(const QDBusError& error, const QDBusMessage&) { replied(QDBusMessage::createError(error)); }

void PortalAnswer::response(uint code, const QVariantMap& results) {
    std::lock_guard guard(m_waits->lock);
    if (!m_response) m_response = Response{std::uint32_t(code), results};
    m_waits->changed.notify_all();
}

void PortalSessionWatch::closed(const QVariantMap&) {
    if (m_onClosed) m_onClosed();
}

ScreenCastPortal::ScreenCastPortal(QDBusConnection bus) : m_bus(std::move(bus)), m_thread(std::make_unique<QThread>()) {
    m_thread->setObjectName(QStringLiteral("app.tessary.portal"));
    m_thread->start();
}

ScreenCastPortal::~ScreenCastPortal() {
    // At process exit, after the application object is gone, D-Bus is no longer usable; the
    // portal closes the session itself when the connection drops.
    if (QCoreApplication::instance()) close();
    m_thread->quit();
    m_thread->wait();
}

QString ScreenCastPortal::nextToken() {
    // Unique in the process, not per object: request and session paths are named after the
    // connection and the token, and two portals may share a connection.
    static std::atomic<std::uint64_t> tokens{0};
    return QStringLiteral("brimvo%1_%2").arg(::getpid()).arg(++tokens);
}

bool ScreenCastPortal::isOpen() const {
    std::lock_guard guard(m_lock);
    return !m_session.isEmpty();
}

void ScreenCastPortal::interrupt(bool interrupted) {
    std::lock_guard guard(m_waits->lock);
    m_waits->interrupted = interrupted;
    m_waits->changed.notify_all();
}

Result<QDBusMessage, DeviceError> ScreenCastPortal::call(const QDBusMessage& message,
                                                         std::optional<std::chrono::milliseconds> timeout) {
    const DeviceError interrupted{DeviceErrorCode::captureFailed, message.member().toStdString() + ": interrupted"};
    {
        std::lock_guard guard(m_waits->lock);
        if (m_waits->interrupted) return interrupted;
    }
    auto* answer = new PortalAnswer(m_waits);
    answer->moveToThread(m_thread.get());
    // libdbus takes INT_MAX for no limit.
    const int limit = timeout ? int(timeout->count()) : std::numeric_limits<int>::max();
    if (!m_bus.callWithCallback(message, answer, SLOT(replied(QDBusMessage)), SLOT(failed(QDBusError, QDBusMessage)), limit)) {
        answer->deleteLater();
        return portalError(QDBusMessage::createError(m_bus.lastError()));
    }
    std::optional<QDBusMessage> reply;
    {
        std::unique_lock guard(m_waits->lock);
        // D-Bus answers with an error once its time is up; the margin only guards against that
        // error never coming.
        const auto answered = [&] { return answer->reply() || m_waits->interrupted; };
        if (timeout) m_waits->changed.wait_for(guard, *timeout + std::chrono::seconds(5), answered);
        else m_waits->changed.wait(guard, answered);
        reply = answer->reply();
        if (!reply && !m_waits->interrupted)
            reply = QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
                                              QStringLiteral("no reply within its bound"));
    }
    answer->deleteLater();
    if (!reply) return interrupted;
    return *reply;
}

Result<ScreenCastPortal::Offer, DeviceError> ScreenCastPortal::offer() {
    if (!m_bus.isConnected())
        return DeviceError{DeviceErrorCode::portalUnavailable, "no session bus: " + m_bus.lastError().message().toStdString()};
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call.setArguments({kScreenCast});
    auto answered = this->call(call, std::chrono::seconds(10));
    if (!answered) return answered.error();
    const QDBusMessage& reply = *answered;
    // No portal on the bus, or one without screen casting (no back-end for this desktop).
    if (reply.type() != QDBusMessage::ReplyMessage) return portalError(reply);
    const QVariantMap properties = reply.arguments().isEmpty() ? QVariantMap()
                                                               : qdbus_cast<QVariantMap>(reply.arguments().first());
    if (!properties.contains(QStringLiteral("version")))
        return DeviceError{DeviceErrorCode::sharingUnsupported, "the portal has no ScreenCast interface"};
    Offer offer;
    offer.version = properties.value(QStringLiteral("version")).toUInt();
    offer.sourceTypes = properties.value(QStringLiteral("AvailableSourceTypes")).toUInt();
    offer.cursorModes = properties.value(QStringLiteral("AvailableCursorModes")).toUInt();
    return offer;
}

Result<QVariantMap, DeviceError> ScreenCastPortal::request(const QString& method, const QList<QVariant>& arguments,
                                                           const QString& token, std::optional<std::chrono::seconds> timeout) {
    // The request's object path is known before the call, so the answer cannot slip past.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(u'.', u'_');
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    auto* waiter = new PortalAnswer(m_waits);
    waiter->moveToThread(m_thread.get());
    const char* slot = SLOT(response(uint, QVariantMap));
    m_bus.connect(kPortalService, path, kRequest, QStringLiteral("Response"), waiter, slot);
    QString handle = path;
    auto finish = [&] {
        m_bus.disconnect(kPortalService, path, kRequest, QStringLiteral("Response"), waiter, slot);
        if (handle != path) m_bus.disconnect(kPortalService, handle, kRequest, QStringLiteral("Response"), waiter, slot);
        waiter->deleteLater();
    };

    QDBusMessage message = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast, method);
    message.setArguments(arguments);
    // A portal may answer the call itself only once the person has chosen: no limit then either.
    auto replied = call(message, timeout ? std::optional<std::chrono::milliseconds>(std::chrono::seconds(30)) : std::nullopt);
    if (!replied || replied->type() != QDBusMessage::ReplyMessage || replied->arguments().isEmpty()) {
        finish();
        return replied ? portalError(*replied) : replied.error();
    }
    // Portals older than version 0.9 choose the path themselves.
    handle = qdbus_cast<QDBusObjectPath>(replied->arguments().first()).path();
    if (handle != path) m_bus.connect(kPortalService, handle, kRequest, QStringLiteral("Response"), waiter, slot);
    std::optional<PortalAnswer::Response> answer;
    bool interrupted = false;
    {
        std::unique_lock guard(m_waits->lock);
        const auto answered = [&] { return waiter->response() || m_waits->interrupted; };
        if (timeout) m_waits->changed.wait_for(guard, *timeout, answered);
        else m_waits->changed.wait(guard, answered);
        answer = waiter->response();
        interrupted = m_waits->interrupted;
    }
    if (!answer) {
        m_bus.call(QDBusMessage::createMethodCall(kPortalService, handle, kRequest, QStringLiteral("Close")), QDBus::NoBlock);
        finish();
        // A portal that kept the request past its bound failed to share: said as such, and
        // remembered until choosing again, never waited for again by the next caller.
        if (interrupted) return DeviceError{DeviceErrorCode::captureFailed, method.toStdString() + ": interrupted"};
        return DeviceError{DeviceErrorCode::sharingFailed, method.toStdString() + ": no answer from the portal"};
    }
    finish();
    if (answer->code == 0) return answer->results;
    const std::string detail = method.toStdString() + " answered " + std::to_string(answer->code);
    // 1: the person refused or dismissed the picker (which runs at SelectSources or at Start,
    // by portal); 2: the request ended another way, the back-end failed.
    if (answer->code == 1) return DeviceError{DeviceErrorCode::sharingRefused, detail};
    if (answer->code == 2) return DeviceError{DeviceErrorCode::sharingFailed, detail};
    return DeviceError{DeviceErrorCode::captureFailed, detail};
}

Result<ScreenCastPortal::Chosen, DeviceError> ScreenCastPortal::choose(std::uint32_t types, CursorMode cursorMode,
                                                                       const std::string& restoreToken,
                                                                       std::function<void()> onClosed) {
    close();
    auto offered = offer();
    if (!offered) return offered.error();
    const std::uint32_t version = offered->version;

    const QString sessionToken = nextToken();
    QString token = nextToken();
    auto created = request(QStringLiteral("CreateSession"),
                           {QVariantMap{{QStringLiteral("handle_token"), token},
                                        {QStringLiteral("session_handle_token"), sessionToken}}},
                           token, std::chrono::seconds(30));
    if (!created) return created.error();
    // The interface says a string; some portals send an object path.
    const QVariant handle = created->value(QStringLiteral("session_handle"));
    const QString session = handle.userType() == qMetaTypeId<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                                                : handle.toString();
    if (session.isEmpty()) return DeviceError{DeviceErrorCode::captureFailed, "CreateSession gave no session"};
    auto* watch = new PortalSessionWatch(std::move(onClosed));
    watch->moveToThread(m_thread.get());
    m_bus.connect(kPortalService, session, kSession, QStringLiteral("Closed"), watch, SLOT(closed(QVariantMap)));
    {
        std::lock_guard guard(m_lock);
        m_session = session;
        m_watch = watch;
    }

    token = nextToken();
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("types"), uint(types & offered->sourceTypes ? types & offered->sourceTypes : types)},
                        {QStringLiteral("multiple"), false}};
    if (version >= 2) options.insert(QStringLiteral("cursor_mode"), uint(cursorMode));
    if (version >= 4) {
        // Kept until the user revokes it, so the picker is shown once.
        options.insert(QStringLiteral("persist_mode"), uint(2));
        if (!restoreToken.empty()) options.insert(QStringLiteral("restore_token"), QString::fromStdString(restoreToken));
    }
    // Some portals show their picker here, others at Start: both wait for the person.
    auto selected = request(QStringLiteral("SelectSources"), {QVariant::fromValue(QDBusObjectPath(session)), options}, token,
                            std::nullopt);
    if (!selected) {
        close();
        return selected.error();
    }

    token = nextToken();
    // The picker waits for a person, who may take as long as they like.
    auto started = request(QStringLiteral("Start"),
                           {QVariant::fromValue(QDBusObjectPath(session)), QString(),
                            QVariantMap{{QStringLiteral("handle_token"), token}}},
                           token, std::nullopt);
    if (!started) {
        close();
        return started.error();
    }
    Chosen chosen;
    chosen.cursorMode = cursorMode;
    chosen.restoreToken = started->value(QStringLiteral("restore_token")).toString().toStdString();
    bool found = false;
    const QVariant streams = started->value(QStringLiteral("streams"));
    if (streams.canConvert<QDBusArgument>()) {
        const QDBusArgument list = streams.value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            uint node = 0;
            QVariantMap properties;
            list.beginStructure();
            list >> node >> properties;
            list.endStructure();
            if (found) continue;  // one source was asked for
            found = true;
            chosen.node = node;
            // A kind that was not asked for cannot have been chosen: xdg-desktop-portal-wlr 0.7,
            // which offers displays only, reports each display as a window.
            const uint type = properties.value(QStringLiteral("source_type"), uint(monitor)).toUInt();
            const std::uint32_t asked = std::uint32_t(options.value(QStringLiteral("types")).toUInt());
            chosen.sourceType = !(type & asked)          ? monitor
                                : type == window         ? window
                                : type == virtualMonitor ? virtualMonitor
                                                         : monitor;
            const auto position = intPair(properties.value(QStringLiteral("position")));
            const auto size = intPair(properties.value(QStringLiteral("size")));
            chosen.placed = size && position;
            if (size)
                chosen.frame = Rect{position ? double(position->first) : 0.0, position ? double(position->second) : 0.0,
                                    double(size->first), double(size->second)};
        }
        list.endArray();
    }
    if (!found) {
        close();
        return DeviceError{DeviceErrorCode::captureFailed, "Start gave no stream"};
    }
    return chosen;
}

Result<int, DeviceError> ScreenCastPortal::openPipeWireRemote() {
    QString session;
    {
        std::lock_guard guard(m_lock);
        session = m_session;
    }
    if (session.isEmpty()) return DeviceError{DeviceErrorCode::sharingEnded, "no open screen cast session"};
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    call.setArguments({QVariant::fromValue(QDBusObjectPath(session)), QVariantMap()});
    auto reply = this->call(call, std::chrono::seconds(10));
    if (!reply) return reply.error();
    if (reply->type() != QDBusMessage::ReplyMessage || reply->arguments().isEmpty()) {
        // The portal's own failure here is its connection to PipeWire; a missing portal stays
        // what it is.
        DeviceError error = portalError(*reply);
        if (error.code == DeviceErrorCode::captureFailed) error.code = DeviceErrorCode::pipeWireUnavailable;
        return error;
    }
    const QDBusUnixFileDescriptor fd = qdbus_cast<QDBusUnixFileDescriptor>(reply->arguments().first());
    if (!fd.isValid()) return DeviceError{DeviceErrorCode::captureFailed, "OpenPipeWireRemote gave no descriptor"};
    // The message keeps its own descriptor; PipeWire takes ownership of ours.
    const int own = ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    if (own < 0) return DeviceError{DeviceErrorCode::captureFailed, "dup of the PipeWire descriptor failed"};
    return own;
}

void ScreenCastPortal::close() {
    QString session;
    PortalSessionWatch* watch = nullptr;
    {
        std::lock_guard guard(m_lock);
        session = std::exchange(m_session, QString());
        watch = std::exchange(m_watch, nullptr);
    }
    if (watch) {
        m_bus.disconnect(kPortalService, session, kSession, QStringLiteral("Closed"), watch, SLOT(closed(QVariantMap)));
        watch->deleteLater();
    }
    if (session.isEmpty()) return;
    const QDBusMessage message = QDBusMessage::createMethodCall(kPortalService, session, kSession, QStringLiteral("Close"));
    // Interrupted: said without waiting for the portal.
    if (!call(message, std::chrono::seconds(5))) m_bus.send(message);
}

}  // namespace tessary

#include "moc_ScreenCastPortal.cpp"
