#pragma once

// Screens composed as people record them, for measuring and testing the privacy scanner: a
// desktop (mostly dark) with a few toolkit-like windows side by side, light and dark, each in
// its own face and text size (12 to 32 pixels), holding sentences, table rows and form fields.
// Sensitive items (card numbers, phones, e-mail addresses, access keys and other secrets) sit
// inside them with other words and numbers around them and punctuation after them; the rest
// is ordinary text that must stay unboxed. Every screen comes from a seed and a list of faces
// alone, so a set of faces and seeds can be kept apart and never tuned on.

#include "platform/core/Geometry.h"
#include "platform/image/Frame.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace tessary::screens {

// One row of text drawn in a window, in the still's unit square.
struct DrawnRow {
    std::string kind;          // the sensitive item's kind; empty for an ordinary row
    QString text;              // the whole row as drawn
    QString value;             // the sensitive item (empty for an ordinary row)
    qsizetype valueAt = 0;     // where `value` starts in `text`
    std::vector<Rect> groups;  // the ink of each space-separated group of the value
    Rect ink;                  // the ink of the value, or of the whole row for an ordinary one
    QString face;
    int pixels = 0;
    bool darkWindow = false;
};

struct DesktopScreen {
    Frame still;
    std::vector<DrawnRow> rows;
};

struct DesktopSpec {
    quint32 seed = 1;
    QStringList faces;  // drawn from at random, one per window
    int width = 1920, height = 1080;
    int minPixels = 12, maxPixels = 32;
    int minWindows = 2, maxWindows = 4;
    // The desktop's colour, plain; invalid: a random gradient, dark three times in four.
    QColor desktop;
    // Which windows: any mix of light and dark; one dark window beside one light one; one dark
    // window alone with a margin of desktop around it and no panel, as an Area take of it shows.
    enum class Windows { any, darkBesideLight, darkAlone } windows = Windows::any;
};

// The screen of `spec`: the same seed and faces give the same screen.
DesktopScreen makeDesktop(const DesktopSpec& spec);

// A row to draw: `before` + `value` + `after`; `kind` empty for an ordinary row.
struct RowSpec {
    std::string kind;
    QString before, value, after;
};

// Draws a window holding `rows`, one under another, onto `still` at `place` (pixels), in
// `face` at `pixels`, light or dark; for small fixtures. Returns the rows as drawn.
std::vector<DrawnRow> drawWindow(const Frame& still, const QRect& place, const QString& face, int pixels, bool dark,
                                 const std::vector<RowSpec>& rows);

// The share of `box` that `spots` cover, sampled on a grid.
double coveredShare(const Rect& box, const std::vector<Rect>& spots);

// `still`, a screen of 1080 lines, as a recording of `height` lines shows it: scaled as the
// recorder scales (smoothly, to an even size), encoded as H.264 by the recorder's writer at its
// default quality into `path`, and read back by the grabber the scan uses; the file is removed
// afterwards. Empty when the movie cannot be written or read.
Frame throughMovie(const Frame& still, int height, const QString& path);

}  // namespace tessary::screens
