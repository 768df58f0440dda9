#pragma once

#include "document/LayoutRegion.h"
#include "layout/SceneRegion.h"
#include "layout/ZoomRegion.h"

#include <QColor>
#include <QString>

#include <optional>
#include <span>

namespace tessary {

// The four kinds of effect a user places from the chips or the timeline, with their colour,
// the raw name a chip's drag carries, and where a new one of a kind would go.
enum class EffectKind { zoom = 1, fullscreen, layout, transition };

struct EffectSlot {
    double start = 0;
    double end = 0;
    friend bool operator==(const EffectSlot&, const EffectSlot&) = default;
};

struct EffectKinds {
    static QString rawValue(EffectKind kind);
    // Exactly "zoom", "fullscreen", "layout" or "transition"; anything else (a capital letter,
    // a chip's whole drag text) is none.
    static std::optional<EffectKind> fromRawValue(const QString& raw);
    static QColor color(EffectKind kind);
    // The ghost title and the chip name ("Zoom", "Fullscreen", "Layout", "Transition").
    static QString name(EffectKind kind);
    static QString chipSymbol(EffectKind kind);
    // The drag text of a chip: "tessary.effect." and the raw value.
    static QString dragText(EffectKind kind);

    // Where a new effect of `kind` placed at source time t would lie, within its own family
    // only; none for a transition, inside an existing region, or when shorter than the kind's
    // minimum (zoom 0.6 s, fullscreen and layout 0.8 s).
    static std::optional<EffectSlot> slot(EffectKind kind, double t, std::span<const ZoomRegion> zooms,
                                          std::span<const LayoutRegion> layouts, std::span<const SceneRegion> scenes,
                                          double duration);

    // The title and symbol under which a scene kind is shown in menus and on its bars.
    static QString sceneTitle(SceneKind kind);
    static QString sceneSymbol(SceneKind kind);
};

}  // namespace tessary
