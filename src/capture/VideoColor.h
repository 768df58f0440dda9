#pragma once

#include <QColorSpace>

namespace tessary {

// The colour tags of every canvas and every movie the application writes: sRGB-referred
// pictures with ITU-R BT.709 primaries and YCbCr matrix and the sRGB (IEC 61966-2-1) transfer
// function. The numbers are the ISO/IEC 23091-2 code points that H.264/HEVC streams (and
// FFmpeg's AVColorPrimaries, AVColorTransferCharacteristic, AVColorSpace) use.
struct VideoColor {
    static constexpr int primaries = 1;   // ITU-R BT.709
    static constexpr int transfer = 13;   // IEC 61966-2-1 (sRGB)
    static constexpr int matrix = 1;      // ITU-R BT.709

    struct Properties {
        int primaries = VideoColor::primaries;
        int transfer = VideoColor::transfer;
        int matrix = VideoColor::matrix;
        friend bool operator==(const Properties&, const Properties&) = default;
    };
    static constexpr Properties properties{};

    // The sRGB colour space, made once.
    static const QColorSpace& space() {
        static const QColorSpace s(QColorSpace::SRgb);
        return s;
    }
};

} // namespace tessary
