/*
 * Works out how far a tip must move sideways to stay in its content.
 */
#include "ui/chrome/HoverTipFit.h"

namespace tessary {

double HoverTipFit::shift(double centreX, double tipWidth, double contentWidth) {
    // 16 is the 8-point margin on both sides.
    if (contentWidth <= 0 || tipWidth + 16.0 >= contentWidth) return 0.0;
    const double left = centreX - tipWidth / 2.0;
    if (left < 8.0) return 8.0 - left;
    const double right = centreX + tipWidth / 2.0;
    // Centre 190, tip 60, content 200: the right edge 220 moves by -28 to 192.
    if (right > contentWidth - 8.0) return contentWidth - 8.0 - right;
    return 0.0;
}

}  // namespace tessary
