#include "support/DrawnFace.h"

#include "platform/image/FrameMat.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace tessary::fixtures {

void drawFace(const Frame& frame, Point centre, double width) {
    // Drawn on a copy and blurred into the frame: a cascade detector looks for the soft dark
    // and light areas of a lit face (eye sockets darker than the cheeks, a bright nose bridge),
    // not for outlines.
    cv::Mat target = frameMat(frame);
    cv::Mat layer = target.clone();
    const double s = width / 100.0;
    auto P = [&](double x, double y) { return cv::Point(int(centre.x + x * s), int(centre.y + y * s)); };
    auto S = [&](double x, double y) { return cv::Size(std::max(1, int(x * s)), std::max(1, int(y * s))); };
    auto bgr = [](int b, int g, int r) { return cv::Scalar(b, g, r, 255); };
    cv::ellipse(layer, P(0, -8), S(58, 76), 0, 0, 360, bgr(30, 30, 45), -1, cv::LINE_AA);     // hair
    cv::ellipse(layer, P(0, 6), S(46, 62), 0, 0, 360, bgr(120, 150, 195), -1, cv::LINE_AA);   // skin
    cv::ellipse(layer, P(0, 10), S(30, 44), 0, 0, 360, bgr(150, 180, 225), -1, cv::LINE_AA);  // lit middle
    for (int side : {-1, 1}) {
        cv::ellipse(layer, P(side * 19, -10), S(15, 9), 0, 0, 360, bgr(60, 70, 95), -1, cv::LINE_AA);  // eye socket
        cv::circle(layer, P(side * 19, -10), std::max(1, int(5 * s)), bgr(20, 15, 15), -1, cv::LINE_AA);
        cv::ellipse(layer, P(side * 19, -23), S(15, 4), 0, 0, 360, bgr(30, 30, 45), -1, cv::LINE_AA);  // brow
    }
    cv::ellipse(layer, P(0, 2), S(5, 14), 0, 0, 360, bgr(170, 200, 240), -1, cv::LINE_AA);  // nose bridge
    cv::ellipse(layer, P(0, 17), S(10, 4), 0, 0, 360, bgr(80, 100, 140), -1, cv::LINE_AA);  // nostrils
    cv::ellipse(layer, P(0, 33), S(17, 5), 0, 0, 360, bgr(50, 50, 120), -1, cv::LINE_AA);   // mouth
    cv::GaussianBlur(layer, target, cv::Size(0, 0), std::max(0.8, width / 50.0));
}

}  // namespace tessary::fixtures
