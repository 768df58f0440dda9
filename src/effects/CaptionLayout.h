#pragma once

#include "document/Captions.h"
#include "effects/CaptionFonts.h"
#include "platform/core/Geometry.h"

#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <atomic>
#include <span>
#include <string>
#include <vector>

namespace tessary {

// One shaped glyph: which glyph of which face, and where its origin lies on the line.
struct CaptionGlyph {
    QRawFont font;
    quint32 index = 0;
    QPointF position;
};

// A piece of text shaped in one font: its glyph outlines with the origin at the left end of the
// baseline (y grows downward), and its typographic measures. Every glyph run keeps its own face,
// so characters the font lacks are drawn from a fallback face.
struct CaptionLine {
    QPainterPath path;
    std::vector<CaptionGlyph> glyphs;
    double width = 0;  // typographic advance
    double ascent = 0;
    double descent = 0;

    // Shapes `text` in `font` (a font made for 72 dpi, where a point is a pixel).
    static CaptionLine make(const QString& text, const QFont& font);
};

// One laid-out word of a caption page.
struct PlacedCaptionWord {
    int index = 0;  // in the captions' whole word list, not in the page
    QString text;   // as drawn (upper-cased when the style says so)
    CaptionLine line;
    Rect rect;          // the word's slot, canvas pixels, top-left origin: measured width, line height
    int lineIndex = 0;  // text line of the page, 0 at the top
};

// One page laid out as centred text lines on a canvas.
struct CaptionLayout {
    std::vector<PlacedCaptionWord> words;
    std::vector<Rect> lines;  // per text line, the union of its words' slots
    Rect bounds;              // the union of every slot; empty without words
    double fontSize = 0;      // the size every inset, offset and line width of the drawing scales with
    QFont font;
    bool stopped = false;  // made only in part because its stop was asked: neither drawn nor kept

    // The work of a page is bounded whatever its stored text: a word is shaped from its first
    // maxWordLength UTF-16 units (cut between two characters), and a page lays out its first
    // maxPageWords words. No spoken word and no page of captions comes near either; what lies
    // beyond is not drawn.
    static constexpr int maxWordLength = 256;
    static constexpr int maxPageWords = 64;

    // Lays out `page` (a slice of the word list whose first word has index `firstIndex`) in
    // `style` on a canvas of `canvas` pixels. Font size = shorter side × the preset's base size ×
    // style.size ÷ 1080; lines break where a line would grow past 86 % of the canvas width (a
    // lone word wider than that keeps a line of its own); the block is centred on style.center.
    // A size that is not a positive number lays out nothing; the font never grows past twice the
    // canvas's longer side. `stop`, when given, is looked at before each word: once set, the
    // layout ends with `stopped` set.
    static CaptionLayout make(std::span<const CaptionWord> page, int firstIndex, const CaptionStyle& style, Size canvas,
                              const std::atomic_bool* stop = nullptr);

    // The text of a stored word as it is drawn: at most maxWordLength units, upper-cased when
    // `uppercase` (full Unicode upper-casing, no locale). Reads no more of `stored` than it keeps.
    static QString shownText(const std::string& stored, bool uppercase);
};

// The preset's base size in points (for a 1080-pixel shorter side) and weight.
double captionBaseSize(CaptionPreset preset);
CaptionFontWeight captionWeight(CaptionPreset preset);

}  // namespace tessary
