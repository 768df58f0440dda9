/*
 * Picks an offer in one pass, keeping the best so far and replacing it only for a strictly better
 * one, so the earlier of two equal offers stays.
 */
#include "platform/devices/CameraFormatChoice.h"

#include "platform/devices/CameraFrameConverter.h"

#include <algorithm>
#include <cmath>

namespace tessary {

std::optional<CameraFormatOffer> chooseCameraFormat(const std::vector<CameraFormatOffer>& offers, PixelDimensions size) {
    std::optional<CameraFormatOffer> best;
    int bestRank = 0;
    double bestRate = 0;
    for (const CameraFormatOffer& o : offers) {
        const auto format = CameraFrameConverter::formatOf(o.fourcc);
        if (!format || o.size != size) continue;
        // Rates that differ by less than a frame a second count as the same (29.97 and 30).
        const double rate = std::round(std::min(o.framesPerSecond, 60.0));
        const int rank = CameraFrameConverter::costRank(*format);
        // Offers of 90 and 60 frames tie at 60, and the lower cost rank decides.
        if (!best || rate > bestRate || (rate == bestRate && rank < bestRank)) {
            best = o;
            bestRank = rank;
            bestRate = rate;
        }
    }
    return best;
}

}  // namespace tessary
