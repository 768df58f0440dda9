#pragma once

#include "platform/json/Json.h"

#include <optional>
#include <span>
#include <string_view>

namespace tessary {

// The sixteen animated transitions, stored by case name.
enum class TransitionKind {
    whip,
    zoom,
    spin,
    flip,
    glitch,
    flash,
    blur,
    fade,
    lift,
    pull,
    tumble,
    slices,
    pixels,
    twirl,
    stretch,
    kaleido,
};

TESSARY_JSON_ENUM(TransitionKind, {
                                      {TransitionKind::whip, "whip"},
                                      {TransitionKind::zoom, "zoom"},
                                      {TransitionKind::spin, "spin"},
                                      {TransitionKind::flip, "flip"},
                                      {TransitionKind::glitch, "glitch"},
                                      {TransitionKind::flash, "flash"},
                                      {TransitionKind::blur, "blur"},
                                      {TransitionKind::fade, "fade"},
                                      {TransitionKind::lift, "lift"},
                                      {TransitionKind::pull, "pull"},
                                      {TransitionKind::tumble, "tumble"},
                                      {TransitionKind::slices, "slices"},
                                      {TransitionKind::pixels, "pixels"},
                                      {TransitionKind::twirl, "twirl"},
                                      {TransitionKind::stretch, "stretch"},
                                      {TransitionKind::kaleido, "kaleido"},
                                  })

// Every kind in list order.
std::span<const TransitionKind> allTransitionKinds();
// The stored name, which is also the kind's identity in lists.
inline std::string_view rawValue(TransitionKind kind) { return enumName(kind); }
// The kind with exactly that stored name, or nothing.
inline std::optional<TransitionKind> transitionKind(std::string_view rawValue) {
    return enumFromName<TransitionKind>(rawValue);
}
// The text shown to the user ("Whip") and the icon name shown beside it ("wind").
std::string_view title(TransitionKind kind);
std::string_view symbol(TransitionKind kind);

}  // namespace tessary
