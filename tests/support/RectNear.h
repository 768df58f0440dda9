#pragma once

// Rectangles compared component by component within a tolerance.

#include "platform/core/Geometry.h"

#include <gtest/gtest.h>

namespace tessary::test {

inline void expectRectNear(const Rect& a, const Rect& b, double tolerance = 1e-9) {
    EXPECT_NEAR(a.x(), b.x(), tolerance);
    EXPECT_NEAR(a.y(), b.y(), tolerance);
    EXPECT_NEAR(a.width(), b.width(), tolerance);
    EXPECT_NEAR(a.height(), b.height(), tolerance);
}

}  // namespace tessary::test
