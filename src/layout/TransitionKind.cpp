/*
 * Supplies the list of transition kinds and the title and symbol name of each. Both text lookups
 * go through one search of a constant table, while the list is a separate array. Everything
 * returned views static data, so callers may keep it without copying.
 */
#include "layout/TransitionKind.h"

namespace tessary {

namespace {
struct KindTexts {
    TransitionKind kind;
    std::string_view title;
    std::string_view symbol;
};

// Rows are found by their kind, not by position, so their order is free. A new kind needs a row
// here and an entry in allKinds.
constexpr KindTexts kindTexts[] = {
    {TransitionKind::whip, "Whip", "wind"},
    {TransitionKind::zoom, "Zoom", "arrow.up.left.and.arrow.down.right"},
    {TransitionKind::spin, "Spin", "arrow.triangle.2.circlepath"},
    {TransitionKind::flip, "Flip", "rotate.3d"},
    {TransitionKind::glitch, "Glitch", "waveform.path.ecg"},
    {TransitionKind::flash, "Flash", "sun.max.fill"},
    {TransitionKind::blur, "Blur", "drop.fill"},
    {TransitionKind::fade, "Fade", "circle.lefthalf.filled"},
    {TransitionKind::lift, "Lift", "arrow.up.to.line"},
    {TransitionKind::pull, "Pull", "arrow.down.right.and.arrow.up.left"},
    {TransitionKind::tumble, "Tumble", "arrow.up.arrow.down"},
    {TransitionKind::slices, "Slices", "rectangle.split.3x1"},
    {TransitionKind::pixels, "Pixels", "square.grid.3x3.fill"},
    {TransitionKind::twirl, "Twirl", "hurricane"},
    {TransitionKind::stretch, "Stretch", "arrow.left.and.right"},
    {TransitionKind::kaleido, "Kaleido", "hexagon"},
};

// This order is the one callers of allTransitionKinds() receive.
constexpr TransitionKind allKinds[] = {
    TransitionKind::whip,   TransitionKind::zoom,  TransitionKind::spin,    TransitionKind::flip,
    TransitionKind::glitch, TransitionKind::flash, TransitionKind::blur,    TransitionKind::fade,
    TransitionKind::lift,   TransitionKind::pull,  TransitionKind::tumble,  TransitionKind::slices,
    TransitionKind::pixels, TransitionKind::twirl, TransitionKind::stretch, TransitionKind::kaleido,
};

const KindTexts& textsOf(TransitionKind kind) {
    for (const KindTexts& t : kindTexts)
        if (t.kind == kind) return t;
    // Reached only by a kind without a row, which then takes the texts of the first one, "Whip"
    // and "wind", so the returned reference is always valid.
    return kindTexts[0];
}
}  // namespace

std::span<const TransitionKind> allTransitionKinds() { return allKinds; }
std::string_view title(TransitionKind kind) { return textsOf(kind).title; }
std::string_view symbol(TransitionKind kind) { return textsOf(kind).symbol; }

}  // namespace tessary
