#pragma once

namespace tessary {

// Where a hover tip stands so that it stays inside its window.
struct HoverTipFit {
    // The tip's counted width: the measured text plus its padding and 2 more.
    static double tipWidth(double textWidth) { return textWidth + 20.0; }
    // The sideways shift of a tip `tipWidth` wide centred on a view whose centre is `centreX`
    // (window content coordinates) in a content `contentWidth` wide: 0 when it fits or cannot
    // be made to fit; otherwise the move that keeps 8 points to the nearer edge.
    static double shift(double centreX, double tipWidth, double contentWidth);
};

}  // namespace tessary
