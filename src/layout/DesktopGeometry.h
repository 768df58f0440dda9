#pragma once

#include "layout/DesktopStyle.h"
#include "platform/core/Geometry.h"

#include <array>
#include <cstddef>

namespace tessary {

struct SceneRegion;

// The 3-D turn of the screen card: angles in degrees and a scale factor. (0, 0, 0, 1) is no turn.
struct Tilt {
    double yaw = 0;
    double pitch = 0;
    double roll = 0;
    double scale = 1;

    friend bool operator==(const Tilt&, const Tilt&) = default;

    // True for no turn at all (every angle below 0.01° and the scale within 0.0005 of 1).
    bool isNone() const;
    // The perspective image of a canvas point (top-left pixels) turned around `center`, seen
    // from `distance` pixels. Points that come closer than 0.2 × distance are treated as at
    // 0.2 × distance, so the projection never divides by zero or flips.
    Point project(Point p, Point center, double distance) const;
};

// One camera picture of a desktop frame.
struct CameraPlacement {
    Rect rect;                    // the camera picture's rectangle, canvas pixels
    double radius = 0;            // corner radius, pixels
    double alpha = 1;             // opacity
    double shadow = 0;            // factor on the style's drop shadow
    double above = 1;             // 1: over the screen card, 0: under it; in between only inside a blend
    bool cutout = false;          // the person alone, without frame, mask or shadow
    bool hidesInSilence = false;  // follows the renderer's silence fade
    double zoom = 1;              // factor on the camera framing's zoom inside `rect`
    double shift = 0;             // added to the camera framing's horizontal focus

    friend bool operator==(const CameraPlacement&, const CameraPlacement&) = default;
};

// At most two camera placements (two only while a blend cross-fades a cut-out camera and an
// ordinary one), kept inline so geometry per frame never touches the heap.
class CameraPlacements {
public:
    static constexpr std::size_t capacity = 2;

    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const CameraPlacement& operator[](std::size_t i) const { return m_items[i]; }
    CameraPlacement& operator[](std::size_t i) { return m_items[i]; }
    const CameraPlacement* begin() const { return m_items.data(); }
    const CameraPlacement* end() const { return m_items.data() + m_count; }
    CameraPlacement* begin() { return m_items.data(); }
    CameraPlacement* end() { return m_items.data() + m_count; }
    const CameraPlacement& front() const { return m_items[0]; }
    // Ignored when full.
    void push_back(const CameraPlacement& p) {
        if (m_count < capacity) m_items[m_count++] = p;
    }
    void clear() { m_count = 0; }

    friend bool operator==(const CameraPlacements& a, const CameraPlacements& b) {
        if (a.m_count != b.m_count) return false;
        for (std::size_t i = 0; i < a.m_count; ++i)
            if (!(a.m_items[i] == b.m_items[i])) return false;
        return true;
    }

private:
    std::array<CameraPlacement, capacity> m_items{};
    std::size_t m_count = 0;
};

// The resolved arrangement of one desktop frame: the screen card, the cameras and the card's
// turn, in canvas pixels with a top-left origin. Pure values; every function here is pure and
// safe to call from any thread.
struct DesktopGeometry {
    Rect screen;              // the screen card
    double screenRadius = 0;  // pixels
    double screenAlpha = 1;   // 0 hides the card (it keeps its rectangle so blends move it)
    double screenShadow = 0;  // factor on the style's drop shadow under the card
    bool inset = false;       // the card gets the style's inset frame
    CameraPlacements cameras;
    bool zoomsScreenOnly = false;  // a zoom applies to the screen inside its card, not the canvas
    Tilt tilt;

    friend bool operator==(const DesktopGeometry&, const DesktopGeometry&) = default;

    // The arrangement the style alone gives.
    static DesktopGeometry base(const DesktopStyle& style, Size canvas, Size content, double cameraAspect);
    // The arrangement of one scene region (without drift).
    static DesktopGeometry scene(const SceneRegion& region, const DesktopStyle& style, Size canvas, Size content,
                                 double cameraAspect);
    // a at t = 0, b at t = 1 (t clamped); cameras that appear or leave grow or shrink from a ghost.
    static DesktopGeometry blend(const DesktopGeometry& a, const DesktopGeometry& b, double t);

    // Maps a point in unit canvas coordinates (y down) through the card's turn.
    Point turned(Point unitPoint, Size canvas) const;
};

// The "ghost" of a placement: shrunk by 12 % on every side, radius × 0.76, transparent.
CameraPlacement ghost(const CameraPlacement& p);

}  // namespace tessary
