/*
 * Maps effect and scene kinds to their texts, symbols and colours, and works out where a new
 * effect would fit. Reading a raw name compares it with what the writing side produces, so the two
 * directions cannot drift apart. Placement looks only at regions of the effect's own family and
 * returns a start and an end, or nothing; it changes no region.
 */
#include "ui/editor/EffectKind.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessary {

QString EffectKinds::rawValue(EffectKind kind) {
    switch (kind) {
    case EffectKind::zoom: return QStringLiteral("zoom");
    case EffectKind::fullscreen: return QStringLiteral("fullscreen");
    case EffectKind::layout: return QStringLiteral("layout");
    case EffectKind::transition: return QStringLiteral("transition");
    }
    // Reached only with a value outside the four enumerators, such as 0, since they count from 1.
    return {};
}

std::optional<EffectKind> EffectKinds::fromRawValue(const QString& raw) {
    // The kinds are listed by hand: a new enumerator has to be added here as well, or its raw name
    // is not recognised.
    for (EffectKind k : {EffectKind::zoom, EffectKind::fullscreen, EffectKind::layout, EffectKind::transition})
        if (raw == rawValue(k)) return k;
    return std::nullopt;
}

QColor EffectKinds::color(EffectKind kind) {
    switch (kind) {
    case EffectKind::zoom: return QColor::fromRgbF(0.40f, 0.42f, 0.98f);
    case EffectKind::fullscreen: return QColor::fromRgbF(0.16f, 0.74f, 0.74f);
    case EffectKind::layout: return QColor::fromRgbF(0.93f, 0.36f, 0.62f);
    case EffectKind::transition: return QColor::fromRgbF(0.96f, 0.36f, 0.30f);
    }
    return {};
}

QString EffectKinds::name(EffectKind kind) {
    switch (kind) {
    case EffectKind::zoom: return QStringLiteral("Zoom");
    case EffectKind::fullscreen: return QStringLiteral("Fullscreen");
    case EffectKind::layout: return QStringLiteral("Layout");
    case EffectKind::transition: return QStringLiteral("Transition");
    }
    return {};
}

QString EffectKinds::chipSymbol(EffectKind kind) {
    switch (kind) {
    case EffectKind::zoom: return QStringLiteral("plus.magnifyingglass");
    case EffectKind::fullscreen: return QStringLiteral("arrow.up.left.and.arrow.down.right");
    case EffectKind::layout: return QStringLiteral("rectangle.3.group");
    case EffectKind::transition: return QStringLiteral("sparkles");
    }
    return {};
}

QString EffectKinds::dragText(EffectKind kind) { return QStringLiteral("tessary.effect.") + rawValue(kind); }

namespace {

// Finds the earliest start later than t by scanning the whole family, so the regions need not be
// sorted. `inside` is only ever raised, never reset, so the caller has to pass it in as false.
template <class Region>
std::optional<double> nextStartAfter(std::span<const Region> family, double t, bool& inside) {
    std::optional<double> next;
    for (const Region& r : family) {
        // Both ends count as inside: a region from 2 to 4 blocks t = 4 as well as t = 2.
        if (r.start <= t && t <= r.end) inside = true;
        if (r.start > t && (!next || r.start < *next)) next = r.start;
    }
    return next;
}

}  // namespace

std::optional<EffectSlot> EffectKinds::slot(EffectKind kind, double t, std::span<const ZoomRegion> zooms,
                                            std::span<const LayoutRegion> layouts, std::span<const SceneRegion> scenes,
                                            double duration) {
    // A NaN would make every comparison below false and slip past the minimum check, so it is
    // turned away first.
    if (!std::isfinite(t) || !std::isfinite(duration)) return std::nullopt;
    bool inside = false;
    std::optional<double> next;
    double gap = 0, longest = 0, minimum = 0;
    switch (kind) {
    case EffectKind::transition: return std::nullopt;
    case EffectKind::zoom:
        next = nextStartAfter(zooms, t, inside);
        gap = 0.05, longest = 2, minimum = 0.6;
        break;
    // The names cross here: fullscreen effects are checked against the layout regions, and layout
    // effects against the scene regions.
    case EffectKind::fullscreen:
        next = nextStartAfter(layouts, t, inside);
        gap = 0.05, longest = 3, minimum = 0.8;
        break;
    case EffectKind::layout:
        next = nextStartAfter(scenes, t, inside);
        gap = 0, longest = 4, minimum = 0.8;
        break;
    }
    if (inside) return std::nullopt;
    // The gap is kept before the next region or, when none follows, before the end of the
    // recording. A zoom at t = 5 with the next one at 6 ends at min(5.95, 7) = 5.95; with the next
    // one at 5.6 only 0.55 s would remain, below 0.6, so there is no slot.
    const double end = std::min(next.value_or(duration) - gap, t + longest);
    if (end - t < minimum) return std::nullopt;
    return EffectSlot{t, end};
}

QString EffectKinds::sceneTitle(SceneKind kind) {
    switch (kind) {
    case SceneKind::bubble: return QStringLiteral("Bubble");
    case SceneKind::split: return QStringLiteral("Side by side");
    case SceneKind::camera: return QStringLiteral("Just you");
    case SceneKind::screen: return QStringLiteral("Just screen");
    case SceneKind::presenter: return QStringLiteral("Presenter");
    case SceneKind::cards: return QStringLiteral("Two cards");
    case SceneKind::overlap: return QStringLiteral("Overlap");
    case SceneKind::tilt: return QStringLiteral("3D");
    }
    return {};
}

QString EffectKinds::sceneSymbol(SceneKind kind) {
    switch (kind) {
    case SceneKind::bubble: return QStringLiteral("pip");
    case SceneKind::split: return QStringLiteral("rectangle.split.2x1");
    case SceneKind::camera: return QStringLiteral("person.crop.rectangle");
    case SceneKind::screen: return QStringLiteral("macwindow");
    case SceneKind::presenter: return QStringLiteral("person.and.background.dotted");
    case SceneKind::cards: return QStringLiteral("rectangle.split.2x1.fill");
    case SceneKind::overlap: return QStringLiteral("rectangle.on.rectangle");
    case SceneKind::tilt: return QStringLiteral("rotate.3d");
    }
    return {};
}

}  // namespace tessary
