#pragma once

#include "platform/image/Frame.h"

#include <QString>

#include <memory>

namespace tessary {

// Finds the person in a camera picture. The desktop compositor's cut-out camera asks it for a
// mask and, when there is none, shows the whole picture.
//
// Debian ships no person segmentation model, so the one back-end today says so and gives no
// mask; an engine that becomes available implements this interface and is chosen by create().
class PersonSegmenter {
public:
    virtual ~PersonSegmenter() = default;

    // A mask of the person: one channel in the alpha of a BGRA frame (any size; the caller
    // scales it to the picture), opaque where the person is. A null frame when the segmenter
    // finds nothing or has no engine. Called on the render thread; must not block for long.
    virtual Frame mask(const Frame& picture) = 0;

    // Whether an engine is there at all, and why not.
    virtual bool isAvailable() const = 0;
    virtual QString unavailableReason() const = 0;

    // The best back-end of this computer.
    static std::shared_ptr<PersonSegmenter> create();
};

// The back-end without a segmentation engine: never a mask.
class UnavailablePersonSegmenter final : public PersonSegmenter {
public:
    Frame mask(const Frame&) override { return {}; }
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override;
};

}  // namespace tessary
