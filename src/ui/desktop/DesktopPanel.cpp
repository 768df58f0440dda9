#include "ui/desktop/DesktopPanel.h"

#include "ui/desktop/DesktopLog.h"

#include "platform/devices/DesktopServer.h"

#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

namespace tessary {

DesktopPanel::DesktopPanel(QQmlEngine& engine, const QString& file, const QVariantMap& properties, const Rect& frame,
                           bool passThrough, bool compositing) {
    setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint |
             Qt::NoDropShadowWindowHint);
    setColor(Qt::transparent);
    m_masked = !compositing;
    setGeometry(QRect(int(frame.x()), int(frame.y()), int(frame.width()), int(frame.height())));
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
    // A view that opens menus above itself (the recorder bar) is shaped even with a compositor,
    // so that its empty room neither shows nor takes the pointer.
    if (m_view->property("alwaysMasked").toBool()) m_masked = true;
    if (m_masked && m_view->metaObject()->indexOfProperty("maskRects") >= 0) {
        connect(m_view, SIGNAL(maskRectsChanged()), this, SLOT(updateMask()));
        updateMask();
    }
}

DesktopPanel::~DesktopPanel() { delete m_view; }

void DesktopPanel::setFrame(const Rect& frame) {
    setGeometry(QRect(int(frame.x()), int(frame.y()), int(frame.width()), int(frame.height())));
}

void DesktopPanel::setPassThrough(bool on) { setFlag(Qt::WindowTransparentForInput, on); }

void DesktopPanel::showOnTop() {
    show();
    raise();
}

void DesktopPanel::mousePressEvent(QMouseEvent* event) {
    if (!isActive()) requestActivate();
    QQuickWindow::mousePressEvent(event);
}

bool DesktopPanel::compositingAvailable() { return DesktopServer::compositingManagerRunning(); }

void DesktopPanel::updateMask() {
    if (!m_view) return;
    QRegion region;
    const QVariantList rects = m_view->property("maskRects").toList();
    for (const QVariant& v : rects) {
        const QRectF r = v.toRectF();
        if (r.isValid()) region += r.toAlignedRect();
    }
    // An empty region would mean "no shape" (the whole black window): keep one pixel instead.
    if (region.isEmpty()) region = QRegion(0, 0, 1, 1);
    m_mask = region;
    setMask(region);
}

}  // namespace tessary

#include "moc_DesktopPanel.cpp"
