#include "ui/desktop/DesktopPanel.h"

#include "ui/desktop/DesktopLog.h"
#include "ui/desktop/OverlayPresenter.h"
#include "ui/desktop/PanelKeyboard.h"
#include "ui/desktop/WindowPlace.h"

#include "platform/devices/DesktopServer.h"
#include "platform/devices/WindowServerSync.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace tessary {

DesktopPanel::DesktopPanel(QQmlEngine& engine, const QString& file, const QVariantMap& properties, const Rect& frame,
                           bool passThrough, bool compositing)
    : DesktopPanel(engine, file, properties, frame, passThrough, compositing, nullptr) {}

DesktopPanel::DesktopPanel(QQmlEngine& engine, const QString& file, const QVariantMap& properties, const Rect& frame,
                           bool passThrough, bool compositing, QQuickRenderControl* control)
    : QQuickWindow(control), m_renderControl(control) {
    if (control) m_overlay = std::make_unique<OverlayPresenter>(*this, *control);
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
             Qt::NoDropShadowWindowHint);
    setColor(Qt::transparent);
    m_masked = !compositing;
    m_wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    setGeometry(QRect(int(frame.x()), int(frame.y()), int(frame.width()), int(frame.height())));
    m_frameSize = size();
    setPassThrough(passThrough);

    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tessary/Ui/Desktop/") + file));
    QVariantMap props = properties;
    props.insert(QStringLiteral("masked"), m_masked);
    QObject* object = component.createWithInitialProperties(props, engine.rootContext());
    m_view = qobject_cast<QQuickItem*>(object);
    if (!m_view) {
        qCCritical(logDesktop) << "panel view" << file << "did not load:" << component.errorString();
        delete object;
        return;
    }
    QQmlEngine::setObjectOwnership(m_view, QQmlEngine::CppOwnership);
    m_view->setParentItem(contentItem());
    m_view->setSize(size());
    connect(this, &QWindow::widthChanged, m_view, [this] { m_view->setWidth(width()); });
    connect(this, &QWindow::heightChanged, m_view, [this] { m_view->setHeight(height()); });
    if (m_view->metaObject()->indexOfProperty("panelSize") >= 0) {
        connect(m_view, SIGNAL(panelSizeChanged()), this, SLOT(fitToView()));
        fitToView();
    }
    // A view that opens menus above itself (the recorder bar) is shaped even with a compositor,
    // so that its empty room neither shows nor takes the pointer.
    if (m_view->property("alwaysMasked").toBool()) m_masked = true;
    if (m_view->metaObject()->indexOfProperty("maskRects") >= 0 && (m_masked || !m_passThrough)) {
        connect(m_view, SIGNAL(maskRectsChanged()), this, SLOT(updateMask()));
        if (m_view->metaObject()->indexOfProperty("inputRects") >= 0)
            connect(m_view, SIGNAL(inputRectsChanged()), this, SLOT(updateMask()));
        updateMask();
    }
}

DesktopPanel* DesktopPanel::onOverlay(QQmlEngine& engine, const QString& file, const QVariantMap& properties,
                                      const Rect& frame, bool passThrough) {
    if (!WaylandOverlay::available()) return nullptr;
    // The compositor composites the overlay as it does every window.
    auto* panel = new DesktopPanel(engine, file, properties, frame, passThrough, true, new QQuickRenderControl);
    if (!panel->m_view || !panel->m_overlay->start()) {
        delete panel;
        return nullptr;
    }
    panel->applyInput();
    return panel;
}

DesktopPanel::~DesktopPanel() {
    m_overlay.reset();
    delete m_view;
    // The window tells its render control that it goes, as the last thing it does.
    if (m_renderControl) m_renderControl->deleteLater();
}

void DesktopPanel::setFrame(const Rect& frame) {
    m_frameSize = QSize(int(frame.width()), int(frame.height()));
    setGeometry(QRect(int(frame.x()), int(frame.y()), int(frame.width()), int(frame.height())));
}

void DesktopPanel::setPassThrough(bool on) {
    m_passThrough = on;
    setFlag(Qt::WindowTransparentForInput, on);
    if (on) {
        m_input = QRegion();
        m_inputLimited = true;
        applyInput();
    }
}

void DesktopPanel::applyInput() {
    if (m_overlay) {
        if (!m_inputLimited) m_overlay->setInputRegion(std::nullopt);
        else m_overlay->setInputRegion(m_input);
        return;
    }
    if (m_masked && !m_passThrough) return;  // the window's shape limits its input already
    if (m_wayland) {
        // An empty mask means "the whole surface" to Qt: a pixel outside the surface stands
        // for nothing, as the compositor clips the region to the surface. The mask is cleared
        // first so that a surface made anew on showing is sent the region again.
        const QRegion region = !m_inputLimited ? QRegion() : m_input.isEmpty() ? QRegion(-1, -1, 1, 1) : m_input;
        setMask(QRegion());
        if (!region.isEmpty()) setMask(region);
        return;
    }
    // On X11 Qt gives a pass-through window an empty input shape itself.
    if (m_passThrough || !m_inputLimited) return;
    std::vector<Rect> rects;
    const qreal scale = devicePixelRatio();
    for (const QRect& r : m_input)
        rects.push_back(Rect{r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale});
    if (!DesktopServer::setInputShape(std::uint32_t(winId()), rects))
        qCInfo(logDesktop) << "the display server refused the input shape of a panel";
}

bool DesktopPanel::event(QEvent* event) {
    // Qt's Wayland plugin makes the window's surface when it is shown: the region goes to it.
    if (event->type() == QEvent::Expose && m_wayland && m_inputLimited && isExposed()) applyInput();
    if (event->type() == QEvent::Show && !m_passThrough && !m_overlay) PanelKeyboard::shown(this);
    if (event->type() == QEvent::Hide && !m_overlay) PanelKeyboard::hidden(this);
    return QQuickWindow::event(event);
}

void DesktopPanel::showOnTop() {
    if (m_overlay) return;  // on the overlay layer from the start
    show();
    raise();
}

void DesktopPanel::mapAnew() {
    if (m_overlay) return;
    hide();
    // Shown on the next turn of the event loop: Qt's Wayland plugin would otherwise draw into the
    // new surface before the compositor configured it.
    QTimer::singleShot(0, this, [this] { show(); });
}

void DesktopPanel::mousePressEvent(QMouseEvent* event) {
    if (!isActive()) requestActivate();
    QQuickWindow::mousePressEvent(event);
}

void DesktopPanel::fitToView() {
    QSize wanted = m_view->property("panelSize").toSizeF().toSize();
    if (wanted.isEmpty()) wanted = m_frameSize;
    if (wanted == size()) return;
    const QRect was = geometry();
    setMinimumSize(QSize(0, 0));
    setMaximumSize(QSize(16777215, 16777215));  // no limit (QWINDOWSIZE_MAX)
    setGeometry(QRect(was.center().x() + 1 - wanted.width() / 2, was.bottom() + 1 - wanted.height(), wanted.width(),
                      wanted.height()));
    WindowPlace::holdSize(this, wanted);
}

bool DesktopPanel::compositingAvailable() { return DesktopServer::compositingManagerRunning(); }

void DesktopPanel::updateMask() {
    if (!m_view) return;
    const auto regionOf = [this](const char* name) {
        QRegion region;
        for (const QVariant& v : m_view->property(name).toList()) {
            const QRectF r = v.toRectF();
            if (r.isValid()) region += r.toAlignedRect();
        }
        return region;
    };
    QRegion region = regionOf("maskRects");
    if (!m_masked) {
        // A view that draws more than its shape (a dimmed screen) says where it takes the pointer.
        if (m_view->metaObject()->indexOfProperty("inputRects") >= 0) {
            // Natively on Wayland such a view takes it everywhere: sway takes a press on a floating
            // window where it takes no pointer for one on its title bar, and the drag that follows
            // would carry the dimmed screen off its display. Nothing beneath could take it anyway.
            if (m_wayland && !m_passThrough) {
                if (!m_inputLimited) return;
                m_input = QRegion();
                m_inputLimited = false;
                applyInput();
                return;
            }
            region = regionOf("inputRects");
        }
        // See-through: the window keeps its shape and takes the pointer only where it draws.
        if (m_passThrough || (m_inputLimited && region == m_input)) return;
        m_input = region;
        m_inputLimited = true;
        applyInput();
        return;
    }
    // An empty region would mean "no shape" (the whole black window): keep one pixel instead.
    if (region.isEmpty()) region = QRegion(0, 0, 1, 1);
    m_mask = region;
    setMask(region);
}

void DesktopPanel::whenPresented(std::function<void()> done) {
    if (m_overlay) {
        m_overlay->whenPresented(std::move(done));
        return;
    }
    // The first frame swapped from now draws the panel as it is; where the server paces frames
    // (Wayland) the second is swapped only once the first was shown. Then the X server is asked
    // to have handled every request sent before.
    auto swaps = std::make_shared<int>(0);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        this, &QQuickWindow::frameSwapped, this,
        [this, swaps, connection, done = std::move(done)] {
            if (++*swaps < 2) {
                update();
                return;
            }
            disconnect(*connection);
            syncWithWindowServer();
            done();
        },
        Qt::QueuedConnection);
    update();
}

}  // namespace tessary

#include "moc_DesktopPanel.cpp"
