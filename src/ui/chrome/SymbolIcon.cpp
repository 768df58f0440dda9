/*
 * Finds an SVG file for a symbol name and paints it in a single colour. A change of symbol or
 * folder goes through load(), which replaces the renderer, emits symbolChanged and requests a
 * repaint; a colour change only repaints. paint() draws the SVG into an off-screen mask, recolours
 * its pixels and then draws the mask over the item.
 */
#include "ui/chrome/SymbolIcon.h"

#include "ui/chrome/ChromeLog.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSet>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace tessary {

SymbolIcon::SymbolIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(16, 16);
}

SymbolIcon::~SymbolIcon() = default;

QString SymbolIcon::sharedFolder() { return QStringLiteral(":/qt/qml/Tessary/Ui/Chrome/icons/"); }

// Tries the exact name first, then again after each ".fill" cut from its end. An empty result
// means that no file was found or the symbol was empty.
QString SymbolIcon::filePath(const QString& symbol, const QString& folder) {
    QString name = symbol;
    while (!name.isEmpty()) {
        const QString path = folder + name + QStringLiteral(".svg");
        if (QFile::exists(path)) return path;
        // "x.fill" and "x.circle.fill" draw as their plain variant when the set has no filled one.
        if (name.endsWith(QStringLiteral(".fill"))) name.chop(5);
        else break;
    }
    return {};
}

void SymbolIcon::setSymbol(const QString& symbol) {
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    // load() emits symbolChanged, so it is not emitted here.
    load();
}

void SymbolIcon::setFolder(const QString& folder) {
    if (folder == m_folder) return;
    m_folder = folder;
    emit folderChanged();
    load();
}

void SymbolIcon::load() {
    m_renderer.reset();
    const QString path = filePath(m_symbol, m_folder);
    if (!path.isEmpty()) {
        m_renderer = std::make_unique<QSvgRenderer>(path);
        // A file that fails to parse is dropped like a missing one, so known() and paint() need
        // only test the pointer.
        if (!m_renderer->isValid()) m_renderer.reset();
    }
    if (!m_renderer && !m_symbol.isEmpty()) {
        // The set is shared by all icons, so each folder and symbol pair is logged once, however
        // many items use it.
        static QSet<QString> reported;
        const QString name = m_folder + m_symbol;
        if (!reported.contains(name)) {
            reported.insert(name);
            qCWarning(logUi) << "no icon for symbol" << m_symbol << "in" << m_folder;
        }
    }
    emit symbolChanged();
    update();
}

void SymbolIcon::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    emit colorChanged();
    update();
}

bool SymbolIcon::known() const { return m_renderer != nullptr; }

void SymbolIcon::paint(QPainter* painter) {
    if (!m_renderer || width() <= 0 || height() <= 0) return;
    // The icon keeps its own aspect inside the item, centred; drawn as a mask in one colour.
    const QSizeF natural = m_renderer->defaultSize();
    // The smaller ratio makes the whole icon fit: a 24 × 24 icon in a 48 × 30 item scales by 1.25
    // to 30 × 30 and starts at x = 9.
    const double scale = std::min(width() / natural.width(), height() / natural.height());
    const QSizeF size(natural.width() * scale, natural.height() * scale);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Sized in device pixels for sharpness and rounded up, so a fractional size such as 22.5 gets
    // 23 pixels rather than losing its edge.
    QImage mask(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))), QImage::Format_ARGB32_Premultiplied);
    // With the ratio set, the painter below works in item units and target needs no scaling.
    mask.setDevicePixelRatio(dpr);
    // A new QImage has uninitialised pixels, which would otherwise show around the icon.
    mask.fill(Qt::transparent);
    {
        // The enclosing block ends this painter before the loop rewrites the pixels.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        m_renderer->render(&p, target);
    }
    // The files draw in black; white inside a shape is a cut-out. Coverage is the darkness,
    // painted in the item's colour (done on repaint only, over a few hundred pixels).
    const QRgb tint = m_color.rgba();
    const int ta = qAlpha(tint);
    for (int y = 0; y < mask.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            const QRgb px = line[x];
            const int alpha = qAlpha(px);
            // Skipping clear pixels also keeps the division below from dividing by zero.
            if (alpha == 0) continue;
            // With an opaque tint, a pixel of alpha 128 and premultiplied grey 64 gives light 127
            // and cover 64; opaque black gives 255 and opaque white 0.
            const int light = alpha ? qGray(px) * 255 / alpha : 0;  // unpremultiplied grey
            const int cover = alpha * (255 - std::min(light, 255)) / 255 * ta / 255;
            // The mask's format is premultiplied, so the tint must be multiplied by its cover
            // before it is stored.
            line[x] = qPremultiply(qRgba(qRed(tint), qGreen(tint), qBlue(tint), cover));
        }
    }
    painter->drawImage(QRectF(0, 0, width(), height()), mask);
}

}  // namespace tessary

#include "moc_SymbolIcon.cpp"
