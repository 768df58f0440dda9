#pragma once

// Our pictures as the 8-bit 4:2:0 YUV that video encoders take, without a scaler: the common
// case of a recording, where every frame already has the track's size.
//
// The colours are those the movie writer tags its tracks with: full-range BGRA in, BT.709
// matrix, video range out (Y 16...235, Cb and Cr 16...240 around 128):
//   Y  = 16 + 219/255 * (0.2126 R + 0.7152 G + 0.0722 B)
//   Cb = 128 + 224/255 * (B - Y') / 1.8556,  Cr = 128 + 224/255 * (R - Y') / 1.5748
// with Y' the bracketed luma. Each chroma sample comes from the average of its 2×2 block; a
// block cut by an odd width or height repeats the edge pixels. Alpha is ignored, so a
// translucent pixel is taken as its premultiplied colour over black.
//
// Fixed-point arithmetic, one pass over two source rows at a time, SIMD where the processor has
// it. Each value is within one level of the exact formula. Nothing is allocated; any thread may
// call, on pictures no one writes meanwhile.

#include "platform/image/Frame.h"
#include "platform/image/YuvPicture.h"

#include <cstdint>

namespace tessary::image {

// Into three planes (FFmpeg's AV_PIX_FMT_YUV420P): Y of src's size, Cb and Cr of
// ((width + 1) / 2) × ((height + 1) / 2). A null src does nothing.
void bgraToYuv420p(const Frame& src, std::uint8_t* y, int yStride, std::uint8_t* cb, int cbStride, std::uint8_t* cr,
                   int crStride);
// Into a Y plane and one plane of Cb, Cr pairs (AV_PIX_FMT_NV12), the pairs sampled as above.
void bgraToNv12(const Frame& src, std::uint8_t* y, int yStride, std::uint8_t* cbcr, int cbcrStride);

// And back: a decoded 4:2:0 picture into dst of its size (false, dst untouched, when the sizes
// differ or either is null), opaque, with the picture's own matrix and range.
//
// Chroma is brought to full size by a filter that is linear where the chroma is (a ramp comes
// out as bilinear interpolation gives it) and whose 2×2 block averages are the samples it
// started from: each sample c with neighbours p and n along an axis becomes c + (p − n) / 8 on
// its first pixel and c − (p − n) / 8 on its second, rows then columns, edges repeated. So a
// picture that goes to BGRA and back through bgraToYuv420p keeps its chroma, and its luma,
// to within the rounding of the BGRA bytes, except where a colour lies outside the RGB cube;
// bilinear interpolation would soften the chroma of every such round trip instead.
// Fixed-point arithmetic; each byte is within one level of the exact formula. Nothing is
// allocated; any thread may call.
bool yuv420pToBgra(const YuvPicture& src, const Frame& dst);

}  // namespace tessary::image
