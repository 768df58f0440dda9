#include "app/QuitController.h"

#include "app/AppLog.h"
#include "studio/StudioModel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tessary {
namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int number) {
    const char byte = char(number);
    // Nothing else is safe in a signal handler; a full pipe means a quit is pending anyway.
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

constexpr int kExportPollMs = 200;

}  // namespace

QuitController::QuitController(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks)) {
    if (!m_hooks.quit) m_hooks.quit = [] { QCoreApplication::quit(); };
    if (!m_hooks.exporting) m_hooks.exporting = [] { return false; };
}

QuitController::~QuitController() = default;

void QuitController::setModel(StudioModel* model) { m_model = model; }

static std::optional<RecordingState::Phase> phaseOf(const StudioModel* model) {
    if (!model) return std::nullopt;
    return model->recordingState().phase;
}

bool QuitController::mayInstall() const {
    return mayInstallUpdate(phaseOf(m_model), m_model && m_model->editor().has_value(), m_hooks.exporting());
}

void QuitController::requestQuit() {
    m_quitting = true;
    if (m_waiting) return;  // already waiting for the files; the wait ends in a quit
    proceed();
}

void QuitController::proceed() {
    const QuitAnswer answer = quitAnswer(phaseOf(m_model), m_hooks.exporting());
    switch (answer) {
    case QuitAnswer::now:
        m_waiting = false;
        qCInfo(logApp) << "quitting";
        if (m_model) m_model->flushSettings();
        m_hooks.quit();
        return;
    case QuitAnswer::afterRecording:
        qCInfo(logApp) << "quit waits for the recording to be finished";
        m_waiting = true;
        m_model->stopRecording([this, self = QPointer(this)] {
            // The studio is idle again (also after a failure, which it shows as a toast).
            if (self) QTimer::singleShot(0, this, &QuitController::proceed);
        });
        return;
    case QuitAnswer::afterFinishing: {
        qCInfo(logApp) << "quit waits for the recording being finished";
        m_waiting = true;
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(m_model, &StudioModel::recordingStateChanged, this, [this, connection] {
            if (m_model && m_model->recordingState().phase == RecordingState::Phase::finishing) return;
            disconnect(*connection);
            QTimer::singleShot(0, this, &QuitController::proceed);
        });
        return;
    }
    case QuitAnswer::afterExport:
        qCInfo(logApp) << "quit waits for the export to end";
        m_waiting = true;
        if (m_hooks.cancelExport && !m_cancelAsked) {
            m_cancelAsked = true;
            m_hooks.cancelExport([this, self = QPointer(this)] {
                if (self) QTimer::singleShot(0, this, &QuitController::proceed);
            });
            return;
        }
        if (!m_exportPoll) {
            m_exportPoll = new QTimer(this);
            m_exportPoll->setSingleShot(true);
            m_exportPoll->setInterval(kExportPollMs);
            connect(m_exportPoll, &QTimer::timeout, this, &QuitController::proceed);
        }
        m_exportPoll->start();
        return;
    }
}

void QuitController::watchWindows() {
    QGuiApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(this);
}

bool QuitController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        if (auto* window = qobject_cast<QWindow*>(watched); window && window->isTopLevel()) {
            // The close may still be refused by the window itself; decide on the next turn,
            // once it has gone.
            QPointer<QWindow> closing(window);
            QTimer::singleShot(0, this, [this, closing] { windowClosed(closing); });
        }
    }
    return QObject::eventFilter(watched, event);
}

void QuitController::windowClosed(QWindow* closing) {
    if (closing) {
        const WindowFacts facts = factsOf(*closing);
        if (facts.panel || !facts.canBecomeMain) return;
        if (closing->isVisible()) return;  // the close was refused
    }
    std::vector<WindowFacts> others;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w != closing) others.push_back(factsOf(*w));
    if (!keepsRunning(others)) requestQuit();
}

void QuitController::handleSignals() {
    if (m_signalNotifier) return;
    // The pipe and the handlers are the process's and made once; the controller that lives now
    // reads the pipe. An application started again in the same process (after an earlier one
    // ended) is quit by a signal as well.
    if (g_signalPipe[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0) {
            qCWarning(logApp) << "no signal pipe; SIGTERM ends the application at once";
            return;
        }
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
        ::sigaction(SIGINT, &action, nullptr);
    }
    m_signalNotifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &QuitController::readSignal);
}

void QuitController::readSignal() {
    char bytes[16];
    while (::read(g_signalPipe[1], bytes, sizeof bytes) > 0) {}
    qCInfo(logApp) << "quit asked by a signal";
    requestQuit();
}

void QuitController::handleSessionEnd() {
    // The session manager asks every client to save before logging out; a recording in progress
    // is finished now so its files are complete before the session ends the process.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { requestQuit(); });
}

}  // namespace tessary

#include "moc_QuitController.cpp"
