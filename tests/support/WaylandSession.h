#pragma once

// A private headless Wayland session for one test (scripts/wayland-session.sh): its own
// session bus, sway with one output, PipeWire, WirePlumber and the desktop portal, whose
// picker answers from a file. Tests that record a Wayland screen start one each, so they never
// share a screen.
//
// Where everything it needs was installed by the setup script (scripts/run-tests.sh sets
// TESSARY_WAYLAND_REQUIRED=1, CI sets CI=true) a session that cannot start fails the test;
// elsewhere the test is skipped with the reason. (Include gtest before
// using TESSARY_REQUIRE_WAYLAND_SESSION; the benchmarks use the session without it.)

#include "support/EventWait.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessary::test {

class WaylandSession {
public:
    // Whether the desktop portal has its wlr back-end, or none (a desktop whose portal cannot
    // share its screen).
    enum class PortalBackEnd { wlr, none };
    // Whether the compositor runs XWayland for X clients (its display is then the session's
    // DISPLAY), or has no X server.
    enum class XServer { none, xwayland };

    // `size` is the output's, "WIDTHxHEIGHT".
    explicit WaylandSession(const QString& size = QStringLiteral("1280x720"), PortalBackEnd backEnd = PortalBackEnd::wlr,
                            XServer xServer = XServer::none) {
        if (!m_dir.isValid()) {
            m_failure = QStringLiteral("no temporary folder");
            return;
        }
        m_folder = m_dir.filePath(QStringLiteral("session"));
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TESSARY_PORTAL_BACKEND"),
                   backEnd == PortalBackEnd::none ? QStringLiteral("none") : QStringLiteral("wlr"));
        env.insert(QStringLiteral("TESSARY_XWAYLAND"),
                   xServer == XServer::xwayland ? QStringLiteral("1") : QStringLiteral("0"));
        start.setProcessEnvironment(env);
        start.start(QStringLiteral("bash"),
                    {QStringLiteral(TESSARY_WAYLAND_SESSION_SCRIPT), QStringLiteral("start"), m_folder, size});
        if (!start.waitForFinished(60000) || start.exitStatus() != QProcess::NormalExit || start.exitCode() != 0) {
            m_failure = QStringLiteral("the Wayland test session did not start: ") +
                        QString::fromLocal8Bit(start.readAllStandardError()).trimmed();
            stop();
            return;
        }
        // Lines "export NAME='value'".
        for (const QByteArray& line : start.readAllStandardOutput().split('\n')) {
            const QString text = QString::fromUtf8(line).trimmed();
            if (!text.startsWith(QLatin1String("export "))) continue;
            const qsizetype eq = text.indexOf(u'=');
            QString value = text.mid(eq + 1);
            if (value.startsWith(u'\'') && value.endsWith(u'\'')) value = value.mid(1, value.size() - 2);
            m_values[text.mid(7, eq - 7)] = value;
        }
        m_started = true;
        // This process finds the session's PipeWire where a desktop's own processes find theirs:
        // a missing socket there means the server is gone.
        m_pipeWireDir = qgetenv("PIPEWIRE_RUNTIME_DIR");
        qputenv("PIPEWIRE_RUNTIME_DIR", value(QStringLiteral("XDG_RUNTIME_DIR")).toLocal8Bit());
    }
    ~WaylandSession() {
        if (m_started) {
            if (m_pipeWireDir.isNull()) qunsetenv("PIPEWIRE_RUNTIME_DIR");
            else qputenv("PIPEWIRE_RUNTIME_DIR", m_pipeWireDir);
        }
        if (m_bus) QDBusConnection::disconnectFromBus(m_busName);
        for (auto& w : m_windows) {
            w->kill();
            w->waitForFinished(5000);
        }
        stop();
    }
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    bool started() const { return m_started; }
    const QString& failure() const { return m_failure; }
    QString value(const QString& name) const {
        auto it = m_values.find(name);
        return it == m_values.end() ? QString() : it->second;
    }
    QString folder() const { return m_folder; }

    // A connection of its own to the session's bus (the test process keeps its own session bus).
    QDBusConnection bus() {
        if (!m_bus) {
            m_busName = QStringLiteral("wayland-test-%1").arg(quintptr(this));
            m_bus = QDBusConnection::connectToBus(value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), m_busName);
        }
        return *m_bus;
    }

    // The environment of a client of this session: DISPLAY is XWayland's where it runs.
    QProcessEnvironment clientEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        for (const auto& [name, v] : m_values) env.insert(name, v);
        return env;
    }

    // Shows the test window (tests/support/wayland) with `arguments` and waits until the
    // compositor has drawn it; it floats at (100, 100) and is killed with the session.
    QProcess* showWindow(const QStringList& arguments) {
        auto window = std::make_unique<QProcess>();
        window->setProcessEnvironment(clientEnvironment());
        window->start(QStringLiteral(TESSARY_WAYLAND_TEST_WINDOW), arguments);
        if (!window->waitForStarted(10000)) return nullptr;
        QProcess* w = window.get();
        m_windows.push_back(std::move(window));
        if (!lineFrom(w, 20000)) return nullptr;
        if (w->state() != QProcess::Running) return nullptr;
        // The window's line comes once the compositor has drawn it; sway lists it by then.
        const bool listed = swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")}).contains("brimvo-test-window");
        return listed ? w : nullptr;
    }

#ifdef TESSARY_WAYLAND_TEST_POINTER
    // Puts a pointer device on the seat (tests/support/wayland), which the headless session
    // lacks: clients are given a pointer then, and pointerTo(), press() and release() move and
    // press it as a person's hand does.
    bool addPointer() {
        auto pointer = std::make_unique<QProcess>();
        pointer->setProcessEnvironment(clientEnvironment());
        pointer->start(QStringLiteral(TESSARY_WAYLAND_TEST_POINTER), {});
        if (!pointer->waitForStarted(10000)) return false;
        m_pointer = pointer.get();
        m_windows.push_back(std::move(pointer));
        return pointerSays() &&
               waitUntil(
                   [&] {
                       return swaymsg({QStringLiteral("-t"), QStringLiteral("get_seats")}).contains("\"pointer\"");
                   },
                   10000);
    }
#endif
#ifdef TESSARY_WAYLAND_TEST_KEYBOARD
    // Puts a keyboard on the seat that stays (tests/support/wayland), as a person's does: sway
    // 1.7 hands the keys of a keyboard that comes (wtype's, one for each call) to the window it
    // focuses as a whole, over what a click gave them to. type() presses a key on it.
    bool addKeyboard() {
        auto keyboard = std::make_unique<QProcess>();
        keyboard->setProcessEnvironment(clientEnvironment());
        keyboard->start(QStringLiteral(TESSARY_WAYLAND_TEST_KEYBOARD), {});
        if (!keyboard->waitForStarted(10000)) return false;
        m_keyboard = keyboard.get();
        m_windows.push_back(std::move(keyboard));
        return lineFrom(m_keyboard, 10000) && !m_keyboard->readLine().isEmpty();
    }
#endif
    // `key` (Escape, Tab, space, Return or a letter) pressed and released on the keyboard that
    // stays, with Control held when `control`.
    bool type(const QString& key, bool control = false) {
        if (!m_keyboard || m_keyboard->state() != QProcess::Running) return false;
        m_keyboard->write((control ? "ctrl " : "key ") + key.toUtf8() + "\n");
        return lineFrom(m_keyboard, 10000) && !m_keyboard->readLine().isEmpty();
    }
    // The pointer to (x, y) of the compositor's layout (whose top-left corner is 0, 0).
    bool pointerTo(int x, int y) {
        const QByteArray outputs = swaymsg({QStringLiteral("-t"), QStringLiteral("get_outputs"), QStringLiteral("-r")});
        int width = 1, height = 1;
        for (const QJsonValue& o : QJsonDocument::fromJson(outputs).array()) {
            const QJsonObject rect = o.toObject().value(QStringLiteral("rect")).toObject();
            width = std::max(width, rect.value(QStringLiteral("x")).toInt() + rect.value(QStringLiteral("width")).toInt());
            height = std::max(height, rect.value(QStringLiteral("y")).toInt() + rect.value(QStringLiteral("height")).toInt());
        }
        return tellPointer(QStringLiteral("move %1 %2 %3 %4").arg(x).arg(y).arg(width).arg(height));
    }
    bool press() { return tellPointer(QStringLiteral("press")); }
    bool release() { return tellPointer(QStringLiteral("release")); }
    // The pointer comes to (x, y) as a hand brings it, from a little beside it: the window under
    // it hears it arrive before a press (XWayland gives a press that comes with the pointer's
    // first arrival on an X window the place it had before).
    bool arriveAt(int x, int y) { return pointerTo(x - 4, y - 4) && pointerTo(x - 1, y - 1) && pointerTo(x, y); }
    bool click(int x, int y) { return arriveAt(x, y) && press() && release(); }
    // A press at `from`, a few moves on the way and the release at `to`.
    bool drag(QPoint from, QPoint to) {
        if (!arriveAt(from.x(), from.y()) || !press()) return false;
        for (int step = 1; step <= 6; ++step) {
            const QPoint p = from + (to - from) * step / 6;
            if (!pointerTo(p.x(), p.y())) return false;
        }
        return release();
    }

    QByteArray swaymsg(const QStringList& arguments) const {
        QProcess p;
        p.setProcessEnvironment(clientEnvironment());
        p.start(QStringLiteral("swaymsg"), arguments);
        p.waitForFinished(scaled(10000));
        return p.readAllStandardOutput();
    }

    // Adds a headless output of `size` ("WIDTHxHEIGHT") in a solid colour beside the first one
    // and waits until it runs at that size; its name ("HEADLESS-2" for the first added), empty
    // when it did not come up.
    QString addOutput(const QString& size, const QString& colour) {
        const QByteArray before = swaymsg({QStringLiteral("-t"), QStringLiteral("get_outputs")});
        swaymsg({QStringLiteral("create_output")});
        QString name;
        for (int n = 2; n < 10 && name.isEmpty(); ++n) {
            const QString candidate = QStringLiteral("HEADLESS-%1").arg(n);
            if (!before.contains(candidate.toUtf8()) &&
                swaymsg({QStringLiteral("-t"), QStringLiteral("get_outputs")}).contains(candidate.toUtf8()))
                name = candidate;
        }
        if (name.isEmpty()) return {};
        swaymsg({QStringLiteral("output %1 mode %2@60Hz position 2000 0 bg %3 solid_color").arg(name, size, colour)});
        const QStringList wh = size.split(u'x');
        const QByteArray mode =
            QStringLiteral("\"current_mode\":{\"width\":%1,\"height\":%2").arg(wh.value(0), wh.value(1)).toUtf8();
        const bool sized = waitUntil(
            [&] {
                QByteArray outputs = swaymsg({QStringLiteral("-t"), QStringLiteral("get_outputs"), QStringLiteral("-r")});
                outputs.replace(' ', "").replace('\n', "");
                return outputs.contains(mode);
            },
            10000);
        return sized ? name : QString();
    }

    // What the portal's picker answers next: an output's name, or "" for a refusal.
    void setPickerAnswer(const QString& output) {
        QFile f(m_folder + QStringLiteral("/chooser-answer"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(output.toUtf8() + "\n");
    }
    // The picker, once shown, answers nothing until releasePicker(): a person who leaves it
    // open.
    bool holdPicker() {
        const QString answer = m_folder + QStringLiteral("/chooser-answer");
        QFile::remove(answer);
        return ::mkfifo(QFile::encodeName(answer).constData(), 0600) == 0;
    }
    // A held picker that is showing answers `output` ("" for a refusal), once it reads its
    // answer; false when none came to read it. Later pickers answer the same.
    bool releasePicker(const QString& output) {
        const QString answer = m_folder + QStringLiteral("/chooser-answer");
        int fd = -1;
        // The picker counts itself shown just before it opens its answer.
        waitUntil(
            [&] {
                fd = ::open(QFile::encodeName(answer).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return fd >= 0;
            },
            20000);
        if (fd < 0) return false;
        const QByteArray line = output.toUtf8() + "\n";
        const bool written = ::write(fd, line.constData(), std::size_t(line.size())) == line.size();
        ::close(fd);
        QFile::remove(answer);
        setPickerAnswer(output);
        return written;
    }
    // How often the picker was shown.
    int pickerShown() const {
        QFile f(m_folder + QStringLiteral("/chooser-calls"));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return int(f.readAll().count('\n'));
    }

    // Ends the portal's wlr back-end, as when the compositor's screen sharing goes away: every
    // stream it serves ends.
    bool endScreenSharing() { return signal("portal-wlr", SIGTERM); }

    // Sends `signal` to one of the session's programs ("sway", "pipewire", "portal-wlr", ...)
    // and its children: SIGSTOP and SIGCONT hold it up and let it go on.
    bool signal(const QByteArray& program, int signal) {
        QFile pids(m_folder + QStringLiteral("/pids"));
        if (!pids.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : pids.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2 && parts[0] == program) return ::kill(-parts[1].toInt(), signal) == 0;
        }
        return false;
    }

private:
    void stop() {
        if (m_folder.isEmpty()) return;
        QProcess stopper;
        stopper.start(QStringLiteral("bash"),
                      {QStringLiteral(TESSARY_WAYLAND_SESSION_SCRIPT), QStringLiteral("stop"), m_folder});
        stopper.waitForFinished(30000);
    }

    QTemporaryDir m_dir;
    QByteArray m_pipeWireDir;  // this process's own, put back when the session ends
    QString m_folder;
    bool m_started = false;
    QString m_failure;
    std::map<QString, QString> m_values;
    std::optional<QDBusConnection> m_bus;
    QString m_busName;
    // The pointer's answer to a command (or its first line, "ready").
    bool pointerSays() {
        if (!m_pointer) return false;
        return lineFrom(m_pointer, 10000) && !m_pointer->readLine().isEmpty();
    }
    // Whether `process` printed a whole line within `ms` (scaled). Its pipe is read here as
    // well as by the event loop: under load a line was seen left in the pipe for 20 s, unread.
    static bool lineFrom(QProcess* process, int ms) {
        return waitUntil(
                   [&] {
                       return process->canReadLine() || process->state() != QProcess::Running ||
                              (process->waitForReadyRead(10) && process->canReadLine());
                   },
                   ms) &&
               process->canReadLine();
    }
    bool tellPointer(const QString& command) {
        if (!m_pointer || m_pointer->state() != QProcess::Running) return false;
        m_pointer->write(command.toUtf8() + "\n");
        if (pointerSays()) return true;
        std::fprintf(stderr, "the test pointer did not do \"%s\" (%s): %s\n", qPrintable(command),
                     m_pointer->state() == QProcess::Running ? "running" : "ended",
                     m_pointer->readAllStandardError().constData());
        return false;
    }

    std::vector<std::unique_ptr<QProcess>> m_windows;
    QProcess* m_pointer = nullptr;
    QProcess* m_keyboard = nullptr;
};

// Whether a session that cannot start is a failure rather than a reason to skip.
inline bool waylandSessionRequired() {
    const char* required = std::getenv("TESSARY_WAYLAND_REQUIRED");
    const char* ci = std::getenv("CI");
    return (required && std::string(required) == "1") || (ci && std::string(ci) == "true");
}

// Skips the test (fails it where the session must start) unless the session started.
#define TESSARY_REQUIRE_WAYLAND_SESSION(session)                                                                            \
    do {                                                                                                                    \
        if (!(session).started()) {                                                                                         \
            if (::tessary::test::waylandSessionRequired()) FAIL() << (session).failure().toStdString();                     \
            GTEST_SKIP() << "needs a headless Wayland session (scripts/setup-deps.sh installs it): "                        \
                         << (session).failure().toStdString();                                                              \
        }                                                                                                                   \
    } while (false)

}  // namespace tessary::test
