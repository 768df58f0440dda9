#pragma once

#include <QString>

namespace tessary {

// The seam between screen and camera in dual mode: where a drag puts it, and its readout.
struct SplitRule {
    struct Step {
        double split = 0.5;
        bool snapped = false;
        bool tap = false;  // the seam just entered the snap zone
    };
    // The split for a drag that started at `start` and moved `dy` on a canvas `height` high:
    // clamped to 0.2...0.8, held at 0.5 within 0.015 of it.
    static Step drag(double start, double dy, double height, bool wasSnapped);
    // "Screen 62%  ·  Camera 38%" (the top panel has `split` of the height).
    static QString proportions(double split, bool screenOnTop);
};

}  // namespace tessary
