#pragma once

#include "platform/core/Geometry.h"

#include <optional>

namespace tessary {

// The arithmetic of the studio stage: how much room the framed picture gets, which frame it is
// shown in, and the geometry of the phone and monitor frames. All lengths are logical pixels.
struct StageMetrics {
    // The room of the framed picture on a page W x H: 72 of margin on each axis, 64 for the
    // control bar and 26 between; never below 200 x 300.
    static Size available(Size page);

    enum class Frame { plainCard, monitor, phone, portraitCard };
    // The first branch that applies: a set aspect that is neither 9:16 nor (unless plain) 16:9
    // gets the plain card; else landscape gets the monitor; else the phone when device frames
    // are on; else the 9:16 card. Tolerances (0.02) are inclusive.
    static Frame choose(std::optional<double> aspect, bool plain, bool landscape, bool deviceFrame);

    struct Phone {
        Size device;
        Rect screen;
        Rect canvas;      // inside the screen
        double unit = 0;  // one point of a 402-wide phone
    };
    static Phone phone(Size available);

    struct Monitor {
        double deviceWidth = 0;
        double bezel = 0;
        Size screen;
        double standHeight = 0;
    };
    static Monitor monitor(Size available, bool framed);

    // The picture of a card: the plain card of `aspect`, or the 9:16 card (aspect 9/16).
    static Size card(Size available, double aspect);
};

}  // namespace tessary
