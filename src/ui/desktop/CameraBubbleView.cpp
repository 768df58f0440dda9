/*
 * A timer drives refresh(), which prepares a picture from the newest frame, while paint() only
 * draws the stored result. Both setters call refresh() as well, so a change need not wait for the
 * next tick.
 */
#include "ui/desktop/CameraBubbleView.h"

#include "ui/studio/PreviewSource.h"

#include "capture/CaptureEngine.h"

#include <QPainter>
#include <QQuickWindow>

namespace tessary {

CameraBubbleView::CameraBubbleView(QQuickItem* parent) : QQuickPaintedItem(parent) {
    m_timer.setInterval(33);
    connect(&m_timer, &QTimer::timeout, this, &CameraBubbleView::refresh);
    m_timer.start();
}

void CameraBubbleView::setSource(PreviewSource* source) {
    if (m_source == source) return;
    m_source = source;
    emit sourceChanged();
    refresh();
}

void CameraBubbleView::setMirrored(bool on) {
    if (m_mirrored == on) return;
    m_mirrored = on;
    emit mirroredChanged();
    // Forgetting the frame makes refresh() redo it; otherwise an unchanged frame would be skipped
    // and keep its old orientation.
    m_lastFrame = nullptr;
    refresh();
}

void CameraBubbleView::refresh() {
    if (!m_source || width() < 1 || height() < 1 || !isVisible()) return;
    const Frame frame = m_source->engine().camera().latest();
    // A frame is recognised by its data address, so one already prepared is not cropped and scaled
    // again.
    if (frame.isNull() || frame.data() == m_lastFrame) return;
    m_lastFrame = frame.data();
    // Fill the item: crop the frame to the item's shape around its centre, then scale down.
    const QImage image = frame.image();
    const double aspect = width() / height();
    int cw = image.width(), ch = image.height();
    // A 1280x720 frame in a square item has 1.78 > 1, so cw becomes 720 and the crop starts at x =
    // 280.
    if (double(cw) / ch > aspect) cw = int(ch * aspect);
    else ch = int(cw / aspect);
    const QRect crop((image.width() - cw) / 2, (image.height() - ch) / 2, cw, ch);
    // Scaling to device pixels keeps the picture sharp on high-density screens; paint() draws it
    // in logical units.
    const qreal dpr = window() ? window()->devicePixelRatio() : 1.0;
    QImage scaled = image.copy(crop).scaled(QSize(int(width() * dpr), int(height() * dpr)), Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation);
    if (m_mirrored) scaled = scaled.mirrored(true, false);
    // Read before m_picture is replaced, so the signal marks only the change from no picture to
    // one.
    const bool had = hasPicture();
    m_picture = std::move(scaled);
    if (!had) emit hasPictureChanged();
    update();
}

void CameraBubbleView::paint(QPainter* painter) {
    if (m_picture.isNull()) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_picture);
}

}  // namespace tessary

#include "moc_CameraBubbleView.cpp"
