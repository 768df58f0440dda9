// Decoded 4:2:0 pictures into BGRA (declared in YuvConversion.h, beside the way there).

#include "platform/image/YuvConversion.h"

#include <algorithm>

namespace tessary::image {

namespace {

// R, G, B = (yScale × (Y − yOffset) + chroma terms + half) >> yuvRgbShift, the chroma in 1/64
// of a level (the two upsampling steps scale it by 8 each) and centred on 0.
constexpr int yuvRgbShift = 20;

struct YuvToRgbMatrix {
    int yScale, yOffset, crR, cbG, crG, cbB;
};

constexpr YuvToRgbMatrix yuvToRgbMatrix(double kR, double kB, bool full) {
    const double kG = 1 - kR - kB;
    const double ys = full ? 1 : 255.0 / 219, cs = full ? 1 : 255.0 / 224;
    const double chromaUnit = double(1 << yuvRgbShift) / 64;
    return {int(ys * (1 << yuvRgbShift) + 0.5),
            full ? 0 : 16,
            int(cs * 2 * (1 - kR) * chromaUnit + 0.5),
            int(cs * 2 * kB * (1 - kB) / kG * chromaUnit + 0.5),
            int(cs * 2 * kR * (1 - kR) / kG * chromaUnit + 0.5),
            int(cs * 2 * (1 - kB) * chromaUnit + 0.5)};
}

// Chroma samples upsampled at a time, with one neighbour on each side.
constexpr int yuvChunk = 256;

std::uint8_t clampToByte(int v) { return std::uint8_t(std::clamp(v, 0, 255)); }

// One output row. `own`, `prev` and `next` are the rows of one chroma plane: the row this luma
// row belongs to and those above and below it (edges repeated); `sign` is +1 on the first
// luma row of a chroma row and -1 on the second. The vertical step gives 8 × the chroma.
void verticalChroma(const std::uint8_t* own, const std::uint8_t* prev, const std::uint8_t* next, int sign, int from,
                    int count, int chromaWidth, int* out) {
    for (int k = 0; k < count; ++k) {
        const int i = std::clamp(from + k, 0, chromaWidth - 1);
        out[k] = 8 * own[i] + sign * (prev[i] - next[i]);
    }
}

void yuvRowToBgra(const std::uint8_t* y, const std::uint8_t* const cb[3], const std::uint8_t* const cr[3], int sign,
                  int width, const YuvToRgbMatrix& m, std::uint8_t* out) {
    const int chromaWidth = (width + 1) / 2;
    int vb[yuvChunk + 2], vr[yuvChunk + 2];
    const int yBias = -m.yScale * m.yOffset + (1 << (yuvRgbShift - 1));
    for (int i0 = 0; i0 < chromaWidth; i0 += yuvChunk) {
        const int n = std::min(yuvChunk, chromaWidth - i0);
        // vb[k] is the column i0 + k − 1.
        verticalChroma(cb[0], cb[1], cb[2], sign, i0 - 1, n + 2, chromaWidth, vb);
        verticalChroma(cr[0], cr[1], cr[2], sign, i0 - 1, n + 2, chromaWidth, vr);
        for (int k = 0; k < n; ++k) {
            const int i = i0 + k;
            const int db = vb[k] - vb[k + 2], dr = vr[k] - vr[k + 2];
            const int centre = 64 * 128;
            const int b0 = 8 * vb[k + 1] + db - centre, b1 = 8 * vb[k + 1] - db - centre;
            const int r0 = 8 * vr[k + 1] + dr - centre, r1 = 8 * vr[k + 1] - dr - centre;
            for (int half = 0; half < 2; ++half) {
                const int x = 2 * i + half;
                if (x >= width) break;
                const int b = half ? b1 : b0, r = half ? r1 : r0;
                const int l = m.yScale * y[x] + yBias;
                std::uint8_t* p = out + 4 * x;
                p[0] = clampToByte((l + m.cbB * b) >> yuvRgbShift);
                p[1] = clampToByte((l - m.cbG * b - m.crG * r) >> yuvRgbShift);
                p[2] = clampToByte((l + m.crR * r) >> yuvRgbShift);
                p[3] = 255;
            }
        }
    }
}

}  // namespace

bool yuv420pToBgra(const YuvPicture& src, const Frame& dst) {
    if (src.isNull() || dst.isNull() || src.width != dst.width() || src.height != dst.height()) return false;
    static constexpr YuvToRgbMatrix matrices[2][2] = {
        {yuvToRgbMatrix(0.2126, 0.0722, false), yuvToRgbMatrix(0.2126, 0.0722, true)},
        {yuvToRgbMatrix(0.299, 0.114, false), yuvToRgbMatrix(0.299, 0.114, true)}};
    const YuvToRgbMatrix& m = matrices[src.matrix == YuvPicture::Matrix::bt601 ? 1 : 0][src.fullRange ? 1 : 0];
    const int chromaHeight = (src.height + 1) / 2;
    auto chromaRow = [&](int plane, int row) {
        return src.planes[std::size_t(plane)] +
               std::ptrdiff_t(std::clamp(row, 0, chromaHeight - 1)) * src.strides[std::size_t(plane)];
    };
    for (int row = 0; row < src.height; ++row) {
        const int j = row / 2;
        const std::uint8_t* cb[3] = {chromaRow(1, j), chromaRow(1, j - 1), chromaRow(1, j + 1)};
        const std::uint8_t* cr[3] = {chromaRow(2, j), chromaRow(2, j - 1), chromaRow(2, j + 1)};
        yuvRowToBgra(src.planes[0] + std::ptrdiff_t(row) * src.strides[0], cb, cr, (row & 1) ? -1 : 1, src.width, m,
                     dst.row(row));
    }
    return true;
}

}  // namespace tessary::image
