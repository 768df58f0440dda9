#include "layout/DividerRenderer.h"

#include "platform/image/ImageOps.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tessary {
namespace {

constexpr double kReferenceWidth = 1080;
constexpr double kShrinkStep = 3;
constexpr double kSmallestAllowedAbove = 14;

Color color(const RGBA& c) { return {c.red, c.green, c.blue, c.alpha}; }

// Whitespace and line breaks removed at both ends.
std::string_view trimmed(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

// The interface's bold font at `size` pixels. Pictures are measured and drawn on an image of
// 72 dots per inch, where a point is a pixel, so fractional pixel sizes are kept.
QFont boldFont(double size) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setBold(true);
    font.setPointSizeF(std::max(size, 0.5));
    return font;
}

constexpr int kDotsPerMeterAt72Dpi = 2835;

QImage measuringDevice() {
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
    device.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
    return device;
}

double lineWidth(const QString& text, double size, const QImage& device) {
    return QFontMetricsF(boldFont(size), &device).horizontalAdvance(text);
}

// Black of alpha a (0...255) over a row of premultiplied pixels: every byte times
// (255 - a) / 255, rounded (in 16 bits, so the loop vectorises), then a added to the alpha.
void darkenRow(std::uint8_t* row, int width, int a) {
    const auto keep = std::uint16_t(255 - a);
    for (int i = 0; i < 4 * width; ++i) {
        const auto t = std::uint16_t(row[i] * keep);
        row[i] = std::uint8_t(std::uint16_t(t + (t >> 8) + 0x80) >> 8);
    }
    for (int x = 0; x < width; ++x) row[4 * x + 3] = std::uint8_t(row[4 * x + 3] + a);
}

}  // namespace

double DividerRenderer::fittedSize(std::string_view text, double size, double maxWidth) {
    const QString qtext = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QImage device = measuringDevice();
    double width = lineWidth(qtext, size, device);
    for (;;) {
        const double lowered = size - kShrinkStep;
        if (!(lowered > kSmallestAllowedAbove && width > maxWidth)) return size;
        size = lowered;
        width = lineWidth(qtext, size, device);
    }
}

Frame DividerRenderer::label(std::string_view text, const RGBA& color, double size, double maxWidth) {
    if (text.empty() || !std::isfinite(size) || !(size > 0) || std::isnan(maxWidth)) return {};
    {
        std::lock_guard guard(m_lock);
        if (m_cached.picture && m_cached.text == text && m_cached.color == color && m_cached.size == size &&
            m_cached.maxWidth == maxWidth)
            return m_cached.picture;
    }

    const double fitted = fittedSize(text, size, maxWidth);
    const QString qtext = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QImage device = measuringDevice();
    const QFont font = boldFont(fitted);
    const QFontMetricsF metrics(font, &device);
    const double width = metrics.horizontalAdvance(qtext);
    const int pw = int(std::ceil(width + 4));
    const int ph = int(std::ceil(metrics.ascent() + metrics.descent()) + 4);
    if (pw <= 0 || ph <= 0 || pw > 32768 || ph > 32768) return {};
    Frame picture = Frame::allocate(pw, ph);
    if (!picture) return {};
    {
        QImage target = picture.image();
        target.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
        target.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
        QPainter p(&target);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(QColor::fromRgbF(float(std::clamp(color.red, 0.0, 1.0)), float(std::clamp(color.green, 0.0, 1.0)),
                                  float(std::clamp(color.blue, 0.0, 1.0)), float(std::clamp(color.alpha, 0.0, 1.0))));
        // The baseline lies 2 pixels plus the descent above the bottom edge.
        p.drawText(QPointF(2, ph - 2 - metrics.descent()), qtext);
    }

    std::lock_guard guard(m_lock);
    m_cached.text.assign(text);
    m_cached.color = color;
    m_cached.size = size;
    m_cached.maxWidth = maxWidth;
    m_cached.picture = picture;
    return picture;
}

void DividerRenderer::draw(const DividerSettings& settings, double seam, const Frame& frame) {
    if (frame.isNull() || !std::isfinite(seam)) return;
    const double W = frame.width(), H = frame.height();
    const double u = W / kReferenceWidth;
    const double seamY = seam * H;  // the seam, pixels from the top edge

    switch (settings.style) {
    case DividerStyle::none: return;
    case DividerStyle::line: {
        if (!std::isfinite(settings.lineThickness)) return;
        // Whole rows, so the line stays crisp; at least one row.
        const double t = std::max(u * settings.lineThickness, 1.0);
        const double top = std::round(seamY - t / 2);
        const double rows = std::max(std::round(t), 1.0);
        image::fillRect(frame, Rect(0, top, W, rows), color(settings.lineColor), BlendMode::over);
        return;
    }
    case DividerStyle::shadow: {
        if (!std::isfinite(settings.shadowSize)) return;
        const double depth = u * (settings.shadowSize * 200 + 40);
        double darkness = settings.shadowOpacity.value_or(settings.shadowSize * 0.35 + 0.5);
        darkness = std::isfinite(darkness) ? std::clamp(darkness, 0.0, 1.0) : 0.0;
        if (!(depth > 0)) return;
        // Darkest at the seam, fading out `depth` pixels further down: each row whose centre lies
        // in the shadow gets black at the darkness of its centre, drawn over it in place (a
        // painter with a gradient allocates on every frame).
        const int first = int(std::clamp(std::ceil(seamY - 0.5), 0.0, H));
        const int end = int(std::clamp(std::ceil(seamY + depth - 0.5), double(first), H));
        for (int y = first; y < end; ++y) {
            const double alpha = darkness * (1 - (y + 0.5 - seamY) / depth);
            darkenRow(frame.row(y), frame.width(), int(std::lround(std::clamp(alpha, 0.0, 1.0) * 255)));
        }
        return;
    }
    case DividerStyle::label: {
        const std::string_view text = trimmed(settings.labelText);
        if (text.empty()) return;
        const double band = u * 112;
        image::fillRect(frame, Rect(0, seamY - band / 2, W, band), color(settings.labelBackground), BlendMode::over);
        const Frame picture = label(text, settings.labelColor, u * 50, W - u * 80);
        if (!picture) return;
        image::composite(picture, frame, {(W - picture.width()) / 2, seamY - picture.height() / 2.0});
        return;
    }
    }
}

}  // namespace tessary
