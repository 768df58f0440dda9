/*
 * Scales BGRA frames and planar 4:2:0 pictures into a caller's BGRA frame through one swscale
 * context held in m_sws. Both scale() overloads get that context from context(), which reuses it
 * while sizes and source format stay the same, then describe planes and strides to sws_scale. The
 * YUV path also sets matrix and range first, when they differ from m_colorKey.
 */
#include "platform/media/PictureScaler.h"

#include "platform/media/FfmpegSupport.h"

namespace tessary {

PictureScaler::PictureScaler() = default;

PictureScaler::~PictureScaler() { sws_freeContext(m_sws); }

SwsContext* PictureScaler::context(int srcWidth, int srcHeight, int srcFormat, int dstWidth, int dstHeight) {
    // When a parameter differs, this call frees the old context before making a new one, so m_sws
    // must take the result even when it is null; keeping the old pointer would free it twice.
    SwsContext* next = sws_getCachedContext(m_sws, srcWidth, srcHeight, AVPixelFormat(srcFormat), dstWidth, dstHeight,
                                            AV_PIX_FMT_BGRA, SWS_LANCZOS, nullptr, nullptr, nullptr);
    if (next != m_sws) m_colorKey = -1;  // a new context: its colour details are the defaults
    m_sws = next;
    return m_sws;
}

bool PictureScaler::scale(const Frame& src, const Frame& dst) {
    if (src.isNull() || dst.isNull()) return false;
    SwsContext* sws = context(src.width(), src.height(), AV_PIX_FMT_BGRA, dst.width(), dst.height());
    if (!sws) return false;
    const std::uint8_t* in[4] = {src.data(), nullptr, nullptr, nullptr};
    const int inStrides[4] = {src.stride(), 0, 0, 0};
    std::uint8_t* out[4] = {dst.data(), nullptr, nullptr, nullptr};
    const int outStrides[4] = {dst.stride(), 0, 0, 0};
    return sws_scale(sws, in, inStrides, 0, src.height(), out, outStrides) > 0;
}

bool PictureScaler::scale(const YuvPicture& src, const Frame& dst) {
    if (src.isNull() || dst.isNull()) return false;
    SwsContext* sws = context(src.width, src.height, AV_PIX_FMT_YUV420P, dst.width(), dst.height());
    if (!sws) return false;
    // Packs matrix and range into one number: a matrix value of 1 with full range gives 3, without
    // it 2.
    const int key = int(src.matrix) * 2 + (src.fullRange ? 1 : 0);
    if (key != m_colorKey) {
        const int* coefficients = sws_getCoefficients(src.matrix == YuvPicture::Matrix::bt709 ? SWS_CS_ITU709 : SWS_CS_ITU601);
        sws_setColorspaceDetails(sws, coefficients, src.fullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                                 1 << 16, 1 << 16);
        m_colorKey = key;
    }
    const std::uint8_t* in[4] = {src.planes[0], src.planes[1], src.planes[2], nullptr};
    const int inStrides[4] = {src.strides[0], src.strides[1], src.strides[2], 0};
    std::uint8_t* out[4] = {dst.data(), nullptr, nullptr, nullptr};
    const int outStrides[4] = {dst.stride(), 0, 0, 0};
    return sws_scale(sws, in, inStrides, 0, src.height, out, outStrides) > 0;
}

}  // namespace tessary
