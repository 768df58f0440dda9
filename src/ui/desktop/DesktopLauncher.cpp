#include "ui/desktop/DesktopLauncher.h"

#include "ui/chrome/ClockText.h"
#include "ui/desktop/DesktopImages.h"
#include "ui/desktop/DesktopLog.h"
#include "ui/desktop/DesktopPanel.h"
#include "ui/desktop/DisplayPick.h"
#include "ui/desktop/KeyboardClaim.h"
#include "ui/desktop/WindowPlace.h"
#include "ui/studio/PreviewSource.h"

#include "platform/core/QtGeometry.h"
#include "platform/desktop/WaylandOverlay.h"
#include "platform/devices/PointerState.h"
#include "platform/devices/ScreenStream.h"
#include "platform/devices/X11StackingWatch.h"
#include "studio/Library.h"
#include "studio/StudioModel.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace tessary {
namespace {

constexpr int kPointerPollMs = 16;
constexpr double kWindowListAge = 0.8;
constexpr int kClickRefreshMs = 80;
constexpr double kBarMenuRoom = 440;

double mediaTime() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool isPanel(QWindow* w) { return qobject_cast<DesktopPanel*>(w) != nullptr; }

// Fades a window's opacity to `to` over `ms` (seen only with a compositing manager). The fade
// runs beside the caller's own timer: the windows are hidden or shown on that timer whether or
// not the animation ran.
void fade(QWindow* window, double to, int ms) {
    auto* animation = new QPropertyAnimation(window, "opacity", window);
    animation->setDuration(ms);
    animation->setEndValue(to);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

DesktopLauncher::DesktopLauncher(Services services, QObject* parent)
    : QObject(parent),
      m_model(&services.model),
      m_engine(services.engine),
      m_library(services.library),
      m_preview(services.preview),
      m_screens(services.screens ? services.screens : ScreenCaptureService::standard()),
      m_pointer(services.pointer ? services.pointer : PointerState::standard()) {
    m_model->setLauncherState(true, false);
    // A Wayland compositor composites every window: see-through panels need no shape there.
    m_compositing = DesktopPanel::compositingAvailable() ||
                    QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    DesktopImages::on(m_engine, DesktopImages::Kind::icon);
    DesktopImages::on(m_engine, DesktopImages::Kind::recording)->setPictures(m_library ? m_library->pictures() : nullptr);
    qCInfo(logDesktop) << "desktop panels" << (m_compositing ? "see-through" : "shaped by masks (no compositor)");
    m_displays = new DisplayPick(*m_model, m_screens, m_engine, this);
    m_pointerTimer = new QTimer(this);
    m_pointerTimer->setInterval(kPointerPollMs);
    connect(m_pointerTimer, &QTimer::timeout, this, &DesktopLauncher::pollPointer);

    // The bubble follows the desktop camera switch and the preview switch; the camera-off state
    // of the bar follows the layout.
    connect(m_model, &StudioModel::layoutChanged, this, [this] {
        QTimer::singleShot(0, this, [this] {
            updateBubble();
            emit cameraOnChanged();
        });
    });
    connect(m_model, &StudioModel::showsCameraBubbleChanged, this,
            [this] { QTimer::singleShot(0, this, [this] { updateBubble(); }); });
    connect(m_model, &StudioModel::camerasChanged, this, [this] { QTimer::singleShot(0, this, [this] { updateBubble(); }); });
    connect(m_model, &StudioModel::outputChanged, this, &DesktopLauncher::showsCursorChanged);
    if (m_library) connect(m_library, &Library::itemsChanged, this, &DesktopLauncher::recentRecordingsChanged);
    if (m_library) connect(m_library, &Library::durationsChanged, this, &DesktopLauncher::recentRecordingsChanged);
    if (m_library && m_library->pictures())
        connect(m_library->pictures(), &LibraryPictures::thumbnailsChanged, this, &DesktopLauncher::recentRecordingsChanged);
}

DesktopLauncher::~DesktopLauncher() {
    *m_alive = false;
    if (m_keyFilter) qApp->removeEventFilter(this);
    // The overlays' views observe m_state: they go first, at once.
    for (DesktopPanel* p : m_overlays) delete p;
    m_overlays.clear();
    delete m_card;
    delete m_bubble;
    delete m_bar;
    if (m_model) m_model->setLauncherState(false, false);
}

bool DesktopLauncher::cameraOn() const { return m_model && m_model->layout().desktop.showsCamera; }

bool DesktopLauncher::showsCursor() const { return m_model && m_model->output().showsCursor; }

void DesktopLauncher::setShowsCursor(bool on) {
    if (!m_model) return;
    OutputSettings o = m_model->output();
    o.showsCursor = on;
    m_model->setOutput(o);
}

DesktopPanel* DesktopLauncher::makePanel(const QString& file, const QVariantMap& properties, const Rect& frame,
                                         bool passThrough, QScreen* cover) {
    QVariantMap props = properties;
    props.insert(QStringLiteral("launcher"), QVariant::fromValue(this));
    auto* panel = new DesktopPanel(m_engine, file, props, frame, passThrough, m_compositing);
    WindowPlace::holdSize(panel, panel->size());
    if (cover && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        panel->setScreen(cover);
        panel->showFullScreen();
        panel->raise();
    } else {
        panel->showOnTop();
    }
    // Once the caller holds the panel.
    QTimer::singleShot(0, this, [this, alive = m_alive] {
        if (*alive) keepOnTop();
    });
    return panel;
}

void DesktopLauncher::keepOnTop() {
    if (!m_bar || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    // Through XWayland the X server hands a click to the window on top in its own order,
    // whatever the compositor shows: the panels would take no click (nor the keyboard) over
    // another application's X window.
    if (!m_stacking) m_stacking = X11StackingWatch::open();
    if (!m_stacking) return;
    std::vector<std::uint32_t> windows;
    const auto keep = [&windows](DesktopPanel* p) {
        if (p && p->handle() && p->isVisible()) windows.push_back(std::uint32_t(p->winId()));
    };
    for (DesktopPanel* p : m_overlays) keep(p);
    for (DesktopPanel* p : {m_bar, m_bubble, m_card}) keep(p);
    m_stacking->keepOnTop(std::move(windows));
}

void DesktopLauncher::setAnimating(bool on) {
    if (m_animating == on) return;
    m_animating = on;
    emit animatingChanged();
}

void DesktopLauncher::setBar(DesktopPanel* bar) {
    m_bar = bar;
    if (m_model) m_model->setLauncherState(true, bar != nullptr);
    emit barOpenChanged();
}

std::vector<QWindow*> DesktopLauncher::visibleAppWindows() {
    std::vector<QWindow*> list;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && !isPanel(w) && (w->type() == Qt::Window || w->type() == Qt::Dialog)) list.push_back(w);
    return list;
}

// The application's own windows that have been on screen (a window never shown has no platform
// window yet), in the application's order.
std::vector<QWindow*> DesktopLauncher::mainAppWindows() {
    std::vector<QWindow*> list;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (!isPanel(w) && w->type() == Qt::Window && !w->transientParent() && w->handle()) list.push_back(w);
    return list;
}

void DesktopLauncher::open(const QString& pickName) {
    const auto pick = LauncherState::pickNamed(pickName).value_or(LauncherState::Pick::none);
    if (!m_model || !m_model->recordingState().isIdle()) return;
    if (!m_bar) {
        // The bar's tiles say what the desktop offers (a window of its own, or none) from the
        // first visit on.
        m_model->loadScreenAbilities();
        std::vector<QWindow*> hidden = visibleAppWindows();
        m_hiddenWindows.assign(hidden.begin(), hidden.end());
        for (QWindow* w : hidden) WindowPlace::remember(w);
        QScreen* screen = !hidden.empty() && hidden.front()->screen() ? hidden.front()->screen()
                                                                      : QGuiApplication::primaryScreen();
        if (!screen && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().constFirst();
        const Rect visible = screen ? rectOf(screen->availableGeometry()) : Rect{0, 0, 1920, 1080};
        // The panel reaches above the strip so that its menus and popover open inside it.
        const Rect strip = DesktopPlacement::barFrame(visible);
        const Rect panel{strip.x(), strip.y() - kBarMenuRoom, strip.width(), strip.height() + kBarMenuRoom};
        setBar(makePanel(QStringLiteral("RecorderBar.qml"), {}, panel, false));
        setAnimating(true);

        bool fullScreen = false;
        for (QWindow* w : hidden) fullScreen = fullScreen || (w->windowStates() & Qt::WindowFullScreen);
        auto entered = [this, alive = m_alive] {
            if (!*alive) return;
            if (m_model) m_model->enterDesktopMode();
            setAnimating(false);
        };
        if (fullScreen || hidden.empty()) {
            for (QWindow* w : hidden) w->hide();
            entered();
        } else {
            for (QWindow* w : hidden) fade(w, 0, 160);
            QTimer::singleShot(160, this, [windows = std::vector<QPointer<QWindow>>(hidden.begin(), hidden.end()), entered] {
                for (const auto& w : windows) {
                    if (!w) continue;
                    w->hide();
                    w->setOpacity(1);
                }
                entered();
            });
        }
        updateBubble();
        if (!m_keyFilter) {
            qApp->installEventFilter(this);
            m_keyFilter = true;
        }
    }
    setPick(pick);
    if (m_bar) m_bar->requestActivate();
}

void DesktopLauncher::setPick(const QString& pick) {
    setPick(LauncherState::pickNamed(pick).value_or(LauncherState::Pick::none));
}

void DesktopLauncher::closeOverlays() {
    for (DesktopPanel* p : m_overlays) p->deleteLater();
    for (DesktopPanel* p : m_overlays) p->hide();
    m_overlays.clear();
    // The bar gets its room for menus back, mapped anew where the compositor places it.
    if (m_bar && m_bar->view() && m_bar->view()->property("compact").toBool()) {
        m_bar->view()->setProperty("compact", false);
        m_bar->mapAnew();
    }
}

void DesktopLauncher::setPick(LauncherState::Pick pick) {
    // A card that says why nothing can be picked stays until the desktop answers for this pick
    // (at once, where nothing changed), rather than going and coming back.
    const bool problemShown = m_card && !m_displays->problem().isEmpty();
    // An answer to an earlier pick is no answer to this one.
    const std::uint64_t serial = m_displays->restart();
    m_state.setPick(pick);
    m_state.setTarget(std::nullopt);
    m_state.setDragging(false);
    closeOverlays();
    m_pointerTimer->stop();
    if (pick == LauncherState::Pick::none || !m_model || !problemShown) updateCard();
    if (pick == LauncherState::Pick::none || !m_model) return;
    if (pick == LauncherState::Pick::window && m_model->screenChosenInPicker()) {
        // Windows are chosen in the desktop's picker, where its portal offers them at all; the
        // chosen one is recorded as the one shared source.
        m_displays->setChoosesInPicker(true);
        updateCard();  // the card goes while the desktop's picker asks
        if (!m_model->screenWindowsOffered()) {
            setPick(LauncherState::Pick::none);
            return;
        }
        m_model->chooseScreenAgain([this, alive = m_alive, serial] {
            if (!*alive || !m_displays->current(serial)) return;
            m_displays->list([this](bool listed) {
                if (listed && !m_displays->displays().empty())
                    m_state.setTarget(DesktopTarget::display(m_displays->displays().front().displayID));
                updateCard();
            });
        });
        return;
    }
    // The desktop is asked off the GUI thread (its picker may wait for the person): the pick
    // goes on once it answers.
    m_displays->list([this, pick](bool listed) { continuePick(pick, listed); });
}

void DesktopLauncher::continuePick(LauncherState::Pick pick, bool listed) {
    if (!listed) {
        // Nothing can be picked or drawn: the card says why, instead of a Start that can only
        // fail.
        updateCard();
        if (m_bar) m_bar->raise();
        return;
    }
    updateCard();
    if (m_displays->choosesInPicker() && pick == LauncherState::Pick::window && m_model && m_model->screenChosenInPicker()) {
        // The desktop's offer came with this listing: windows are chosen in its picker.
        setPick(pick);
        return;
    }
    if (m_displays->choosesInPicker() && !m_displays->displays().empty()) {
        // Natively a screen other than the bar's is covered by a full-screen overlay, which the
        // compositor backs with black: its area is drawn on the display's picture instead, read
        // before. Natively every mark fills its own screen, the bar's too for that moment: a
        // floating window opens on whichever screen the compositor focuses, which need not be
        // the bar's.
        const bool picture = pick == LauncherState::Pick::area &&
                             QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
                             QGuiApplication::screens().size() > 1;
        m_displays->findShared(
            picture,
            [this](QScreen* screen, const QVariantList& cells) {
                return makePanel(QStringLiteral("ScreenMark.qml"), {{QStringLiteral("cells"), cells}},
                                 rectOf(screen->geometry()), true, screen);
            },
            [this, pick] {
                if (m_state.pick() == pick) showPick(pick);
            });
        return;
    }
    showPick(pick);
}

void DesktopLauncher::showPick(LauncherState::Pick pick) {
    if (pick == LauncherState::Pick::display && m_displays->choosesInPicker()) {
        // The desktop's picker chose the one display there is to record, and the pointer cannot
        // be followed across the desktop to point at one: that display is the pick, at once.
        if (!m_displays->displays().empty()) {
            m_state.setTarget(DesktopTarget::display(m_displays->displays().front().displayID));
            updateCard();
        }
        if (m_bar) m_bar->raise();
        return;
    }
    if (pick == LauncherState::Pick::window) refreshWindows(true);
    const bool snapshots = pick == LauncherState::Pick::area && !m_compositing;
    if (snapshots)
        m_displays->takeSnapshots([this](std::uint32_t id, const QString& url) {
            for (DesktopPanel* overlay : m_overlays)
                if (overlay->view() && overlay->view()->property("displayID").toULongLong() == id)
                    overlay->view()->setProperty("snapshot", url);
        });
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const std::uint32_t id = displayID(screen);
        QVariantMap props{{QStringLiteral("pickState"), QVariant::fromValue(&m_state)},
                          {QStringLiteral("screenFrame"), QRectF(g)},
                          {QStringLiteral("displayID"), qulonglong(id)}};
        // Only the display the desktop's picker shares can hold an area that is recorded.
        if (m_displays->choosesInPicker()) props.insert(QStringLiteral("shared"), id != 0);
        // On Wayland a floating overlay opens where the bar is: another screen's is made to fill
        // its own screen, or it would stand on the bar's screen and take the area drawn there.
        QScreen* barScreen = m_bar ? m_bar->screen() : QGuiApplication::primaryScreen();
        const bool covered = QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && screen != barScreen;
        if (snapshots || (covered && id != 0 && id == m_displays->sharedPicture()))
            props.insert(QStringLiteral("snapshot"), m_displays->snapshotUrl(id));
        m_overlays.push_back(makePanel(QStringLiteral("PickOverlay.qml"), props, rectOf(g),
                                       pick != LauncherState::Pick::area, screen != barScreen ? screen : nullptr));
    }
    if (pick != LauncherState::Pick::area) {
        const auto reading = m_pointer->read();
        m_leftDown = reading && reading->leftButtonDown;
        m_pointerTimer->start();
        pointerMoved();
    } else if (!m_overlays.empty()) {
        // Keys (Return, Esc) go to the overlay under the pointer.
        m_overlays.front()->requestActivate();
    }
    if (m_bar) m_bar->raise();
    if (m_bubble) m_bubble->raise();
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        // A Wayland client cannot raise its windows: the compositor stacks the window mapped last
        // on top. The bar and the bubble are mapped anew once the overlay on their screen is on
        // screen, so that they stay usable while an area is picked; the bar holds its strip alone
        // then, as the compositor gives the room above the strip every click within it.
        for (DesktopPanel* overlay : m_overlays) {
            if (overlay->windowStates() & Qt::WindowFullScreen) continue;
            connect(
                overlay, &QQuickWindow::frameSwapped, this,
                [this, overlay] {
                    if (std::find(m_overlays.begin(), m_overlays.end(), overlay) == m_overlays.end()) return;
                    if (m_bar && m_bar->view()) m_bar->view()->setProperty("compact", true);
                    for (DesktopPanel* p : {m_bar, m_bubble})
                        if (p) p->mapAnew();
                    overlay->requestActivate();
                },
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        }
    }
}

void DesktopLauncher::chooseAgain() {
    const LauncherState::Pick pick = m_state.pick();
    if (!m_model || pick == LauncherState::Pick::none) return;
    // The card goes while the desktop's picker asks; the pick starts over on its answer.
    m_displays->clearProblem();
    updateCard();
    m_model->chooseScreenAgain([this, alive = m_alive, pick] {
        if (*alive && m_state.pick() == pick) setPick(pick);
    });
}

void DesktopLauncher::close(bool showMain) {
    setPick(LauncherState::Pick::none);
    const bool barWasUp = m_bar != nullptr;
    if (DesktopPanel* bar = m_bar) {
        setBar(nullptr);
        fade(bar, 0, 200);
        // Hidden before it goes, so that nothing draws into a window being taken down.
        QTimer::singleShot(200, bar, [bar] {
            bar->hide();
            bar->deleteLater();
        });
    }
    takeDownBubbleAndKeyFilter();
    std::vector<QWindow*> windows;
    for (const auto& w : m_hiddenWindows)
        if (w) windows.push_back(w);
    m_hiddenWindows.clear();
    if (!showMain) return;
    if (m_model) m_model->leaveDesktopMode();
    if (windows.empty()) {
        const auto main = mainAppWindows();
        if (!main.empty()) windows.push_back(main.front());
    }
    bool fullScreen = false;
    for (QWindow* w : windows) fullScreen = fullScreen || (w->windowStates() & Qt::WindowFullScreen);
    restore(std::move(windows), barWasUp && !fullScreen);
}

void DesktopLauncher::takeDownBubbleAndKeyFilter() {
    if (m_bubble) {
        m_bubble->deleteLater();
        m_bubble->hide();
        m_bubble = nullptr;
    }
    if (m_keyFilter) {
        qApp->removeEventFilter(this);
        m_keyFilter = false;
    }
    m_stacking.reset();
}

void DesktopLauncher::restore(std::vector<QWindow*> windows, bool withFade) {
    if (windows.empty()) return;
    const std::vector<QPointer<QWindow>> guarded(windows.begin(), windows.end());
    auto bringBack = [guarded, withFade] {
        for (const auto& w : guarded) {
            if (!w) continue;
            if (withFade) w->setOpacity(0);
            WindowPlace::restore(w);
            w->show();
            w->raise();
            KeyboardClaim::claim(w);
            if (withFade) fade(w, 1, 200);
        }
    };
    if (!withFade) {
        bringBack();
        return;
    }
    setAnimating(true);
    QTimer::singleShot(80, this, [this, bringBack, guarded] {
        bringBack();
        QTimer::singleShot(200, this, [this, guarded] {
            for (const auto& w : guarded)
                if (w) w->setOpacity(1);
            setAnimating(false);
        });
    });
}

void DesktopLauncher::startTarget() {
    if (m_state.target()) start(*m_state.target());
}

void DesktopLauncher::start(const DesktopTarget& target) {
    if (!m_model) return;
    m_model->willStartDesktopRecording();
    setPick(LauncherState::Pick::none);
    if (m_bar) {
        m_bar->deleteLater();
        m_bar->hide();
        setBar(nullptr);
    }
    takeDownBubbleAndKeyFilter();
    // The windows stay hidden while recording; the HUD brings them back afterwards.
    m_hiddenWindows.clear();
    QTimer::singleShot(0, this, [model = m_model, target] {
        if (model) model->startDesktopRecording(target);
    });
}

void DesktopLauncher::escape() {
    if (m_state.pick() != LauncherState::Pick::none) setPick(LauncherState::Pick::none);
    else close(true);
}

bool DesktopLauncher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && m_state.pick() == LauncherState::Pick::area) {
        // Natively the compositor raises the floating window it gives a click: the overlay on the
        // bar's screen then lies over the bar, whose buttons would take nothing until Esc. The
        // bar and the bubble are mapped anew on top once the click is done. (An overlay filling
        // another screen is no floating window and lies over no bar.)
        auto* overlay = qobject_cast<DesktopPanel*>(watched);
        if (overlay && std::find(m_overlays.begin(), m_overlays.end(), overlay) != m_overlays.end() &&
            !(overlay->windowStates() & Qt::WindowFullScreen) &&
            QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            QTimer::singleShot(0, this, [this, alive = m_alive] {
                if (!*alive || m_state.pick() != LauncherState::Pick::area) return;
                for (DesktopPanel* p : {m_bar, m_bubble})
                    if (p) p->mapAnew();
            });
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        qobject_cast<QWindow*>(watched)) {
        escape();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void DesktopLauncher::chooseCamera(const QString& id) {
    if (!m_model) return;
    m_model->chooseCamera(id);
    Layout l = m_model->layout();
    l.desktop.showsCamera = true;
    m_model->setLayout(l);
}

void DesktopLauncher::chooseNoCamera() {
    if (!m_model) return;
    Layout l = m_model->layout();
    l.desktop.showsCamera = false;
    m_model->setLayout(l);
}

QVariantList DesktopLauncher::recentRecordings() const {
    QVariantList list;
    if (!m_library) return list;
    const auto& items = m_library->items();
    const QLocale locale;
    for (std::size_t i = 0; i < items.size() && i < 12; ++i) {
        const Library::Item& item = items[i];
        QString detail;
        if (item.isExport) detail = QStringLiteral("Exported");
        else if (auto it = m_library->durations().find(item.path); it != m_library->durations().end())
            detail = ClockText::clock(*it);
        const bool pictured = m_library->pictures() && !m_library->pictures()->thumbnail(item.path).isNull();
        list.push_back(QVariantMap{
            {QStringLiteral("path"), item.path},
            {QStringLiteral("picture"),
             pictured ? QStringLiteral("image://desktoprecording/") + QString::fromUtf8(QUrl::toPercentEncoding(item.path))
                      : QString()},
            {QStringLiteral("date"), locale.toString(QDateTime::fromMSecsSinceEpoch(item.dateMs), QLocale::ShortFormat)},
            {QStringLiteral("detail"), detail}});
    }
    return list;
}

void DesktopLauncher::openRecording(const QString& path) {
    close(true);
    if (m_model) m_model->openEditor(path);
}

void DesktopLauncher::showAllRecordings() {
    close(true);
    if (m_model) m_model->setShowingLibrary(true);
}

void DesktopLauncher::wantRecording(const QString& path) {
    if (m_library) m_library->want(path);
}

void DesktopLauncher::setArea(const QRectF& local, qulonglong display, const QRectF& screen) {
    const Rect s = rectOf(screen);
    const Rect clamped = DesktopPlacement::clampInto(rectOf(local), Rect{0, 0, s.width(), s.height()});
    const Point origin = DesktopPlacement::global(clamped.origin, s);
    m_state.setTarget(DesktopTarget::area(Rect{origin.x, origin.y, clamped.width(), clamped.height()}, std::uint32_t(display)));
}

void DesktopLauncher::clearTarget() {
    m_state.setTarget(std::nullopt);
    updateCard();
}

// --- Picking ------------------------------------------------------------------------------------

void DesktopLauncher::refreshWindows(bool force) {
    // The display server lists its windows at once; a desktop whose picker chooses lists none
    // but the chosen source, and only after the person answered.
    if (m_displays->choosesInPicker()) return;
    const double now = mediaTime();
    if (!force && now - m_windowListTime <= kWindowListAge) return;
    m_windowListTime = now;
    auto content = m_screens->shareableContent(true, true);
    m_windowList.clear();
    if (!content) return;
    m_displays->take(*content);
    const int self = int(getpid());
    for (const ShareableWindow& w : content->windows) {
        if (w.windowLayer < 0 || w.windowLayer > 999) continue;
        const int pid = w.owningApplication ? w.owningApplication->processID : 0;
        if (pid == self) continue;
        if (w.frame.width() <= 1 || w.frame.height() <= 1) continue;
        DesktopPlacement::WindowInfo info;
        info.id = w.windowID;
        info.frame = w.frame;
        info.pid = pid;
        info.layer = w.windowLayer;
        if (w.owningApplication && !w.owningApplication->applicationName.empty())
            info.app = w.owningApplication->applicationName;
        m_windowList.push_back(std::move(info));
    }
}

std::uint32_t DesktopLauncher::displayID(const QScreen* screen) const { return m_displays->displayID(screen); }

void DesktopLauncher::pollPointer() {
    const auto reading = m_pointer->read();
    if (!reading) return;
    const bool down = reading->leftButtonDown;
    if (down && !m_leftDown) {
        // A click may bring another window forward: read the order again once it has settled.
        QTimer::singleShot(kClickRefreshMs, this, [this] {
            refreshWindows(true);
            pointerMoved();
        });
    }
    m_leftDown = down;
    pointerMoved();
}

void DesktopLauncher::pointerMoved() {
    const auto reading = m_pointer->read();
    if (!reading) return;
    const Point p = reading->location;
    QScreen* under = nullptr;
    for (QScreen* s : QGuiApplication::screens())
        if (rectOf(s->geometry()).contains(p)) {
            under = s;
            break;
        }
    if (!under) return;
    if (m_card && rectOf(m_card->geometry()).contains(p)) return;
    hover(p, displayID(under));
}

void DesktopLauncher::hover(Point q, std::uint32_t display) {
    switch (m_state.pick()) {
    case LauncherState::Pick::none:
    case LauncherState::Pick::area: return;
    case LauncherState::Pick::display:
        if (m_state.target() == DesktopTarget::display(display)) return;
        m_state.setTarget(DesktopTarget::display(display));
        updateCard();
        return;
    case LauncherState::Pick::window: {
        refreshWindows(false);
        std::optional<Rect> visible;
        if (QScreen* s = m_displays->screenOf(display)) visible = rectOf(s->availableGeometry());
        const auto hit = DesktopPlacement::windowAt(m_windowList, q, visible);
        std::optional<DesktopTarget> target;
        if (hit) target = DesktopTarget::window(hit->id, hit->frame, hit->app, hit->pid);
        if (target == m_state.target()) return;
        m_state.setTarget(target);
        updateCard();
        return;
    }
    }
}

std::optional<Rect> DesktopLauncher::targetRect(const DesktopTarget& target) const {
    if (target.kind == DesktopTarget::Kind::display) return m_displays->frameOf(target.displayID);
    return target.frame;
}

QString DesktopLauncher::targetTitle(const DesktopTarget& target) const {
    switch (target.kind) {
    case DesktopTarget::Kind::display: return m_displays->title(target.displayID);
    case DesktopTarget::Kind::window: return QString::fromStdString(target.app);
    case DesktopTarget::Kind::area: return QStringLiteral("Area");
    }
    return {};
}

void DesktopLauncher::updateCard() {
    const auto pick = m_state.pick();
    const auto& target = m_state.target();
    const auto rect = target ? targetRect(*target) : std::nullopt;
    if ((pick == LauncherState::Pick::display || pick == LauncherState::Pick::window) && target && rect) {
        const Rect frame = DesktopPlacement::cardFrame(*rect);
        showCard({{QStringLiteral("target"), m_state.targetMap()},
                  {QStringLiteral("title"), targetTitle(*target)},
                  {QStringLiteral("sizeText"), DesktopPlacement::sizeText(rect->size)},
                  {QStringLiteral("problem"), QString()},
                  {QStringLiteral("choosesAgain"), false}},
                 frame);
        return;
    }
    if (pick != LauncherState::Pick::none && !m_displays->problem().isEmpty()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        const Rect where = screen ? rectOf(screen->geometry()) : Rect{0, 0, 1280, 720};
        showCard({{QStringLiteral("target"), QVariantMap()},
                  {QStringLiteral("title"), QString()},
                  {QStringLiteral("sizeText"), QString()},
                  {QStringLiteral("problem"), m_displays->problem()},
                  {QStringLiteral("choosesAgain"), m_displays->choosingAgainHelps()}},
                 DesktopPlacement::cardFrame(where));
        return;
    }
    if (m_card) {
        m_card->deleteLater();
        m_card->hide();
        m_card = nullptr;
    }
}

void DesktopLauncher::showCard(const QVariantMap& props, const Rect& frame) {
    // Natively a floating window opens on the display the compositor chooses (the bar's): the
    // card for another display lies on that display's overlay layer instead, where the compositor
    // has one. A card that changes display is made anew.
    const bool native = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    QScreen* screen = native ? QGuiApplication::screenAt(qrect(frame).toRect().center()) : nullptr;
    const bool overlay = screen && m_bar && screen != m_bar->screen() && WaylandOverlay::available();
    if (m_card && native && (m_card->isOverlay() != overlay || (overlay && m_card->screen() != screen))) {
        m_card->deleteLater();
        m_card->hide();
        m_card = nullptr;
    }
    if (!m_card && overlay) {
        QVariantMap all = props;
        all.insert(QStringLiteral("launcher"), QVariant::fromValue(this));
        m_card = DesktopPanel::onOverlay(m_engine, QStringLiteral("StartCard.qml"), all, frame, false);
        if (m_card) return;
    }
    if (m_card && m_card->view()) {
        for (auto it = props.cbegin(); it != props.cend(); ++it) m_card->view()->setProperty(qPrintable(it.key()), *it);
        WindowPlace::holdSize(m_card, QSize(int(frame.width()), int(frame.height())));
        m_card->setFrame(frame);
        m_card->raise();
    } else {
        m_card = makePanel(QStringLiteral("StartCard.qml"), props, frame, false);
    }
}

void DesktopLauncher::updateBubble() {
    if (!m_model || !m_bar) return;
    const bool show = m_model->layout().desktop.showsCamera && m_model->showsCameraBubble() && !m_model->cameras().empty();
    if (show && m_bubble) return;
    if (show) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen && !QGuiApplication::screens().isEmpty()) screen = QGuiApplication::screens().constFirst();
        if (!screen) return;
        const Rect frame = DesktopPlacement::launcherBubbleFrame(rectOf(screen->availableGeometry()),
                                                                 m_model->layout().desktop.corner);
        m_bubble = makePanel(QStringLiteral("CameraBubble.qml"),
                             {{QStringLiteral("source"), QVariant::fromValue(m_preview.data())},
                              {QStringLiteral("mirrored"), m_model->layout().mirrorCamera}},
                             frame, false);
        return;
    }
    if (m_bubble) {
        m_bubble->deleteLater();
        m_bubble->hide();
        m_bubble = nullptr;
    }
}

}  // namespace tessary

#include "moc_DesktopLauncher.cpp"
