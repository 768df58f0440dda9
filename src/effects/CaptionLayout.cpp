#include "effects/CaptionLayout.h"

#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tessary {

namespace {

// Text is measured on a device of exactly 72 dots per inch, so a font's point size is its size
// in canvas pixels whatever the screen says.
const QPaintDevice* seventyTwoDpiDevice() {
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = 2835;  // 72.01 dpi, which Qt rounds to 72
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

constexpr double bandWidth = 0.86;  // lines break before growing past this share of the width

}  // namespace

CaptionLine CaptionLine::make(const QString& text, const QFont& font) {
    CaptionLine out;
    QTextLayout layout(text, font, const_cast<QPaintDevice*>(seventyTwoDpiDevice()));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return out;
    }
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    out.width = line.horizontalAdvance();
    out.ascent = line.ascent();
    out.descent = line.descent();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun& run : runs) {
        const QRawFont raw = run.rawFont();
        if (!raw.isValid()) continue;  // a run without a face has nothing to draw
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QPointF at(positions[i].x(), positions[i].y() - out.ascent);
            QPainterPath glyph = raw.pathForGlyph(glyphs[i]);
            glyph.translate(at);
            out.path.addPath(glyph);
            out.glyphs.push_back({raw, glyphs[i], at});
        }
    }
    out.path.setFillRule(Qt::WindingFill);
    return out;
}

double captionBaseSize(CaptionPreset preset) {
    switch (preset) {
    case CaptionPreset::classic:
    case CaptionPreset::karaoke:
    case CaptionPreset::bubble:
    case CaptionPreset::typewriter: return 56;
    default: return 72;
    }
}

CaptionFontWeight captionWeight(CaptionPreset preset) {
    switch (preset) {
    case CaptionPreset::classic:
    case CaptionPreset::karaoke:
    case CaptionPreset::typewriter: return CaptionFontWeight::heavy;
    case CaptionPreset::minimal:
    case CaptionPreset::bubble: return CaptionFontWeight::bold;
    default: return CaptionFontWeight::black;
    }
}

QString CaptionLayout::shownText(const std::string& stored, bool uppercase) {
    // A UTF-8 character takes at most four bytes: this prefix holds more than is kept whenever
    // the word is longer than it.
    const std::size_t read = std::min(stored.size(), std::size_t(4 * maxWordLength + 4));
    QString text = QString::fromUtf8(stored.data(), qsizetype(read));
    if (text.size() > maxWordLength) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        graphemes.setPosition(maxWordLength);
        qsizetype cut = graphemes.isAtBoundary() ? maxWordLength : graphemes.toPreviousBoundary();
        // One endless cluster of marks: cut between code points.
        if (cut <= 0) cut = text.at(maxWordLength - 1).isHighSurrogate() ? maxWordLength - 1 : maxWordLength;
        text.truncate(cut);
    }
    if (uppercase) text = text.toUpper();
    return text;
}

CaptionLayout CaptionLayout::make(std::span<const CaptionWord> page, int firstIndex, const CaptionStyle& style, Size canvas,
                                  const std::atomic_bool* stop) {
    CaptionLayout layout;
    const double W = canvas.width, H = canvas.height;
    double f = std::min(W, H) * captionBaseSize(style.preset) * style.size / 1080;
    if (!(f > 0) || !std::isfinite(f)) return layout;
    // A size from a damaged or hand-edited document can ask for glyphs millions of pixels tall,
    // which the font engine cannot make; at twice the frame's longer side one glyph already
    // covers the frame.
    f = std::min(f, 2 * std::max(W, H));
    layout.fontSize = f;
    layout.font = CaptionFonts::font(style.font, f, captionWeight(style.preset));
    const bool bubble = style.preset == CaptionPreset::bubble;
    const double h = (bubble ? 1.45 : 1.2) * f;
    const double gap = (bubble ? 0.3 : 0.38) * f;

    const std::size_t count = std::min(page.size(), std::size_t(maxPageWords));
    layout.words.reserve(count);
    std::vector<double> lineWidths{0};
    std::vector<int> lineCounts{0};
    for (std::size_t i = 0; i < count; ++i) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            layout.stopped = true;
            return layout;
        }
        PlacedCaptionWord word;
        word.index = firstIndex + int(i);
        word.text = shownText(page[i].text, style.uppercase);
        word.line = CaptionLine::make(word.text, layout.font);
        const double width = word.line.width;
        if (lineCounts.back() > 0 && bandWidth * W < lineWidths.back() + gap + width) {
            lineWidths.push_back(0);
            lineCounts.push_back(0);
        }
        const double x = lineCounts.back() > 0 ? lineWidths.back() + gap : 0;
        word.lineIndex = int(lineWidths.size()) - 1;
        word.rect = Rect{x, h * word.lineIndex, width, h};
        lineWidths.back() = x + width;
        ++lineCounts.back();
        layout.words.push_back(std::move(word));
    }
    if (layout.words.empty()) return layout;

    const double top = H * style.center.y - h * double(lineWidths.size()) / 2;
    layout.lines.resize(lineWidths.size());
    std::vector<bool> started(lineWidths.size(), false);
    for (PlacedCaptionWord& word : layout.words) {
        const std::size_t j = std::size_t(word.lineIndex);
        word.rect = word.rect.offsetBy(W * style.center.x - lineWidths[j] / 2, top);
        layout.lines[j] = started[j] ? layout.lines[j].unionWith(word.rect) : word.rect;
        started[j] = true;
        layout.bounds = &word == &layout.words.front() ? word.rect : layout.bounds.unionWith(word.rect);
    }
    return layout;
}

}  // namespace tessary
