/*
 * Gives a failed export its texts for the user and for the log, and decides from the document and
 * the recording's facts whether frames must be redrawn.
 */
#include "editor/ExportPlan.h"

namespace tessary {

QString ExportError::message() const {
    switch (code) {
    case Code::none: return {};
    case Code::sensitiveTextNotFound:
        return QStringLiteral("Sensitive text could not be found, so it could not be hidden. Nothing was exported.");
    case Code::render: return media.message();
    case Code::engine: return engine.message();
    }
    return {};
}

QString ExportError::detail() const {
    switch (code) {
    case Code::render: return media.detail;
    case Code::engine: return engine.detail();
    default: return {};
    }
}

// LiveRenderState::needsComposition makes the same tests, in the same order, on the live values in
// its boxes.
bool needsFrameProcessing(const EditDocument& d, const ExportFacts& facts) {
    if (d.look && !d.look->isNeutral()) return true;
    if (d.divider && d.divider->isActive() && facts.hasSplit) return true;
    if (d.zooms && !d.zooms->empty()) return true;
    // Absent cursor settings count as a shown pointer, so only a stored `hidden` lets this test
    // pass over a recorded one.
    if (facts.hasCursorTimeline && (!d.cursor || !d.cursor->hidden)) return true;
    if (d.captions && d.captions->enabled && !d.captions->words.empty()) return true;
    if (d.fullscreens && !d.fullscreens->empty()) return true;
    if (facts.isDesktop) return true;
    return d.transitions && !d.transitions->empty();
}

}  // namespace tessary
