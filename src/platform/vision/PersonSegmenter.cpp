/*
 * Always supplies the back-end that has no engine.
 */
#include "platform/vision/PersonSegmenter.h"

namespace tessary {

QString UnavailablePersonSegmenter::unavailableReason() const {
    return QStringLiteral("No person segmentation engine is installed.");
}

// Never null: callers can ask isAvailable() at once.
std::shared_ptr<PersonSegmenter> PersonSegmenter::create() { return std::make_shared<UnavailablePersonSegmenter>(); }

}  // namespace tessary
