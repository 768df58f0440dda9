#pragma once

#include "layout/DesktopGeometry.h"

#include <span>

namespace tessary {

struct SceneRegion;

// The arrangement of a desktop frame at any moment of an edit with scene regions: the region in
// force, the eased morphs into and out of it, and the slow drift of a turned card. Pure
// functions, safe on any thread; one call does at most one base, two scene evaluations and one
// blend, and never touches the heap.
namespace SceneMath {

// The geometry at source time t. `cameraAspect` is the camera picture's width over height, or
// 16/9 when no camera picture is at hand.
DesktopGeometry geometry(double t, std::span<const SceneRegion> scenes, const DesktopStyle& style, Size canvas, Size content,
                         double cameraAspect);

// The cubic ease-in-out on x clamped to 0...1.
double ease(double x);

// The length of the morph into and out of a region, seconds.
double ramp(const SceneRegion& region);

}  // namespace SceneMath
}  // namespace tessary
