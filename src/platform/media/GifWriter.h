#pragma once

#include "platform/core/Result.h"
#include "platform/media/MediaError.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tessary {

// Writes an animated GIF89a file one rendered frame at a time, with its own LZW coder and
// palette (no GIF library).
//
// After the first frame, each frame carries only the bounding rectangle of the pixels that
// differ from what is shown by more than the tolerance, with a palette of its own (a median
// cut refined towards the colours nearest each entry); pixels that what is shown already
// matches as closely as the new palette would stay transparent, and the previous picture
// stays beneath (disposal "do not dispose"). Every pixel takes its nearest palette colour, so
// the error never builds up from frame to frame beyond the tolerance. A frame that changes
// nothing is not written: its time lengthens the frame before.
// Delays are whole hundredths of a second with the remainder carried to the next frame, so
// 1/30 s frames get 3, 4, 3, 3, 4, 3, ... and the total follows the real duration. Each frame is
// held in memory until its delay is final, then written in one piece.
//
//   auto gif = GifWriter::create(path, 480, 270, true, true);
//   if (!gif) return gif.error();
//   for (...) if (auto s = (*gif)->add(bgra, rowBytes, 1.0 / 20); !s) return s.error();
//   return (*gif)->finish();
//
// Not thread-safe: one thread owns a writer. Failures carry MediaError codes cannotCreateFile
// (opening) and writingFailed (a write); a frame taken for writing is never written twice. A
// writer dropped without finish() closes its file without the pending frame and the trailer.
class GifWriter {
public:
    // Creates (or empties) the file at `path` and writes the header, the screen descriptor and,
    // when `loops`, the endless-loop block. `width` and `height` lie in 0...65535.
    // `highQuality`: 255 colours per frame and a change tolerance of 3 per channel against what
    // is shown, else 127 and 9.
    static Result<std::unique_ptr<GifWriter>, MediaError> create(const QString& path, int width, int height, bool loops,
                                                                 bool highQuality);
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Encodes a width × height frame of 8-bit BGRA rows (`rowBytes` apart; alpha ignored) shown
    // for `seconds` (finite). The previous changed frame is written now that its delay is known.
    Status<MediaError> add(const std::uint8_t* bgra, int rowBytes, double seconds);
    // Writes the pending frame and the trailer and closes the file.
    Status<MediaError> finish();

    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    GifWriter() = default;
    Status<MediaError> flush();
    Status<MediaError> write(const std::vector<std::uint8_t>& bytes);

    // Median cut of `samples` (24-bit colours, reordered) into at most `count` colours.
    static std::vector<std::uint32_t> palette(std::vector<std::uint32_t>& samples, int count);

    struct Pending {
        std::vector<std::uint8_t> data;
        std::int64_t hundredths = 0;
    };
    // The frame of the pixels inside the rectangle that need coding; none when what is shown
    // already serves every one of them as well as the frame's palette would.
    std::optional<Pending> encodeFrame(const std::uint8_t* bgra, int rowBytes, int left, int top, int right, int bottom);

    QFile m_file;
    QString m_path;
    int m_width = 0;
    int m_height = 0;
    int m_colors = 255;
    int m_tolerance = 3;
    std::vector<std::uint32_t> m_encoded;   // per pixel, the source colour last coded (0xRRGGBB)
    std::vector<std::uint32_t> m_onScreen;  // per pixel, the palette colour shown (0xRRGGBB)
    bool m_hasShown = false;
    std::optional<Pending> m_pending;
    double m_owed = 0;  // hundredths carried to the next delay (may be negative)

    // Per-frame scratch, kept between frames so encoding allocates only when sizes grow.
    std::vector<std::uint8_t> m_mask;
    std::vector<std::uint32_t> m_samples;
    std::vector<std::uint8_t> m_indices;
};

}  // namespace tessary
