// The GIF encoder: the stream's structure, delays, changed rectangles, and frame streams that
// decode back through FFmpeg and Qt.
#include "platform/media/GifWriter.h"
#include "support/TimeScale.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace tessary {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives no bytes, which parse() turns into a result with neither
// header nor trailer.
Bytes readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray a = f.readAll();
    return Bytes(a.begin(), a.end());
}

// One picture in BGRA rows, built by the tests.
struct Picture {
    int width, height;
    std::vector<std::uint8_t> bgra;
    // Starts as opaque white, every byte 255, so a test only sets the pixels it cares about.
    Picture(int w, int h) : width(w), height(h), bgra(std::size_t(w) * h * 4, 255) {}
    // Takes 0xRRGGBB and stores it blue first: 0x20E040 becomes the bytes 40 E0 20 FF. The
    // coordinates must lie inside the picture.
    void set(int x, int y, std::uint32_t rgb) {
        std::uint8_t* p = &bgra[(std::size_t(y) * width + x) * 4];
        p[0] = rgb & 255;
        p[1] = (rgb >> 8) & 255;
        p[2] = (rgb >> 16) & 255;
        p[3] = 255;
    }
    // Leaves the alpha out, so the result compares directly with the value given to set() and with
    // decoded pixels.
    std::uint32_t rgb(int x, int y) const {
        const std::uint8_t* p = &bgra[(std::size_t(y) * width + x) * 4];
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }
};

// What the stream holds per frame, read by walking its blocks.
struct FrameInfo {
    // The delay is in hundredths of a second, and tableBits is the base-2 logarithm of the local
    // colour table's entry count. A transparent of -1 means the frame names no transparent index.
    int delay = 0, left = 0, top = 0, width = 0, height = 0, tableBits = 0, minCode = 0, transparent = -1;
};
struct Parsed {
    bool header = false;
    bool loops = false;
    // Set only when the trailer byte is the very last byte of the file.
    bool trailer = false;
    std::vector<FrameInfo> frames;
};

// Walks the stream block by block. A graphic control block comes before the image it applies to,
// so its values wait in `pending` until the image that follows completes the entry. Tests assert
// `trailer` or the number of frames, as a walk that ends early keeps the frames found so far.
Parsed parse(const Bytes& b) {
    Parsed p;
    if (b.size() < 13 || std::string(b.begin(), b.begin() + 6) != "GIF89a") return p;
    p.header = true;
    // 6 bytes of signature and version, then 7 of screen descriptor.
    std::size_t i = 13;  // no global table is ever written
    FrameInfo pending;
    while (i < b.size()) {
        if (b[i] == 0x3B) {
            p.trailer = i + 1 == b.size();
            break;
        }
        if (b[i] == 0x21) {
            const int label = b[i + 1];
            i += 2;
            if (label == 0xF9) {
                // Here i stands on the block's size byte: the flags follow at 1, the delay at 2
                // and 3 with its low byte first, and the transparent index at 4. That index only
                // counts when the lowest flag is set.
                pending.delay = b[i + 2] | b[i + 3] << 8;
                pending.transparent = (b[i + 1] & 1) ? b[i + 4] : -1;
            }
            // The size byte is followed by the 11 characters of the application's name.
            if (label == 0xFF && std::string(b.begin() + long(i) + 1, b.begin() + long(i) + 12) == "NETSCAPE2.0")
                p.loops = true;
            while (b[i] != 0) i += b[i] + 1;
            // Data comes in sub-blocks that each start with their length, so the loop above jumps
            // by length plus one until it meets the zero length; this steps over that zero.
            ++i;
        } else if (b[i] == 0x2C) {
            pending.left = b[i + 1] | b[i + 2] << 8;
            pending.top = b[i + 3] | b[i + 4] << 8;
            pending.width = b[i + 5] | b[i + 6] << 8;
            pending.height = b[i + 7] | b[i + 8] << 8;
            // The low three bits hold the table's size less one: 0 means 1 bit, thus 2 entries and
            // 6 bytes of colours.
            pending.tableBits = (b[i + 9] & 7) + 1;
            // 10 bytes of image descriptor, its 0x2C included, then the local table at three bytes
            // an entry. With no global table, each image is expected to bring its own.
            i += 10 + 3 * (std::size_t(1) << pending.tableBits);
            pending.minCode = b[i++];
            while (b[i] != 0) i += b[i] + 1;
            ++i;
            p.frames.push_back(pending);
            // Cleared so that an image without a control block does not inherit the delay or
            // transparency of the one before.
            pending = {};
        } else {
            // An unknown block cannot be skipped, so the walk stops with `trailer` still false.
            break;
        }
    }
    return p;
}

// Encodes the pictures into one GIF sized by the first of them, or 4 by 4 when there are none.
// `seconds` needs an entry for each picture. The path comes back even after a failure, and the
// checks are EXPECT because ASSERT cannot be used in a function that returns a value.
QString write(const QString& path, const std::vector<Picture>& pictures, const std::vector<double>& seconds,
              bool loops = true, bool highQuality = true) {
    const int w = pictures.empty() ? 4 : pictures[0].width, h = pictures.empty() ? 4 : pictures[0].height;
    auto gif = GifWriter::create(path, w, h, loops, highQuality);
    EXPECT_TRUE(gif.ok());
    if (!gif) return path;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        EXPECT_TRUE((*gif)->add(pictures[i].bgra.data(), pictures[i].width * 4, seconds[i]).ok());
    EXPECT_TRUE((*gif)->finish().ok());
    return path;
}

// Every frame FFmpeg decodes, as packed RGB.
std::vector<Bytes> ffmpegFrames(const QString& path, int w, int h) {
    QProcess p;
    // The passthrough mode writes each decoded frame once; a constant rate could repeat or drop
    // frames and break the tests' frame counts.
    p.start(QStringLiteral("ffmpeg"),
            {"-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    p.waitForFinished(tessary::test::scaled(60000));
    const QByteArray all = p.readAllStandardOutput();
    std::vector<Bytes> frames;
    // FFmpeg puts out the whole canvas for every frame, however small the rectangle the GIF
    // stores, so the output divides into equal pieces. An incomplete last piece is left out, and
    // no output at all gives no frames.
    const std::size_t size = std::size_t(w) * h * 3;
    for (std::size_t at = 0; at + size <= std::size_t(all.size()); at += size)
        frames.emplace_back(all.begin() + long(at), all.begin() + long(at + size));
    return frames;
}

// read() returns false at the end as well as on an error, so callers compare the number of frames
// before they trust the pictures.
std::vector<QImage> qtFrames(const QString& path) {
    QImageReader reader(path);
    std::vector<QImage> frames;
    for (QImage image; reader.read(&image);) frames.push_back(image.convertToFormat(QImage::Format_RGB32));
    return frames;
}

TEST(GifWriter, EmptyWriterIsHeaderScreenLoopBlockAndTrailer) {
    QTemporaryDir dir;
    struct Case {
        bool loops;
        Bytes expected;
    };
    // The size is stored low byte first: 0x40 0x01 is 320 and 0xF0 0x00 is 240. The top bit of
    // 0x70 is clear, which says that no global colour table follows.
    const Bytes head{'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xF0, 0x00, 0x70, 0x00, 0x00};
    Bytes looping = head;
    // 0x0B is the length of the name, 0x03 that of the data after it, whose zero count means
    // looping for ever.
    looping.insert(looping.end(),
                   {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00});
    looping.push_back(0x3B);
    Bytes once = head;
    once.push_back(0x3B);
    for (const Case& c : {Case{true, looping}, Case{false, once}}) {
        const QString path = dir.filePath(c.loops ? "loops.gif" : "once.gif");
        auto gif = GifWriter::create(path, 320, 240, c.loops, true);
        ASSERT_TRUE(gif.ok());
        ASSERT_TRUE((*gif)->finish().ok());
        EXPECT_EQ(readAll(path), c.expected) << "loops " << c.loops;
    }
}

TEST(GifWriter, DelaysCarryTheirRemainderMergeUnchangedFramesAndAreCapped) {
    QTemporaryDir dir;
    // Each picture differs from the one before, except where a case repeats one.
    auto distinct = [](int count) {
        std::vector<Picture> out;
        for (int i = 0; i < count; ++i) {
            Picture p(8, 8);
            // White but for one pixel, whose place and colour both depend on i, so neighbours
            // differ in two pixels.
            p.set(i % 8, i / 8 % 8, 0x102030u * std::uint32_t(i + 1));
            out.push_back(p);
        }
        return out;
    };
    struct Case {
        const char* name;
        std::vector<Picture> pictures;
        std::vector<double> seconds;
        std::vector<int> delays;
    };
    std::vector<Picture> stillPair = distinct(1);
    stillPair.push_back(stillPair[0]);
    std::vector<Picture> longStill = distinct(1);
    longStill.push_back(longStill[0]);
    // Thirtieths end at 3.33, 6.67, 10, 13.33, 16.67 and 20 hundredths; rounding these ends to 3,
    // 7, 10, 13, 17 and 20 gives the delays 3, 4, 3, 3, 4, 3 without drift. The capped pair merges
    // to 80000 hundredths, more than the 65535 that the 16-bit field holds.
    const std::vector<Case> cases{
        {"thirtieths", distinct(6), std::vector<double>(6, 1.0 / 30), {3, 4, 3, 3, 4, 3}},
        {"hundredths at least two", distinct(3), std::vector<double>(3, 0.01), {2, 2, 2}},
        {"unchanged frame lengthens the one before", stillPair, {0.5, 0.5}, {100}},
        {"capped", longStill, {400.0, 400.0}, {65535}},
    };
    for (const Case& c : cases) {
        const QString path = write(dir.filePath(QString::fromLatin1(c.name) + ".gif"), c.pictures, c.seconds);
        const Parsed parsed = parse(readAll(path));
        ASSERT_TRUE(parsed.trailer) << c.name;
        std::vector<int> delays;
        for (const auto& f : parsed.frames) delays.push_back(f.delay);
        EXPECT_EQ(delays, c.delays) << c.name;
    }
}

TEST(GifWriter, OneChangedPixelGivesAOnePixelFrame) {
    QTemporaryDir dir;
    Picture a(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) a.set(x, y, std::uint32_t(x * 4) << 16 | std::uint32_t(y * 5));
    Picture b = a;
    b.set(17, 9, 0x00FF00);
    // A change within the tolerance is no change at all.
    Picture c = b;
    // Three more in each channel: 0xA000C8 becomes 0xA303CB.
    c.set(40, 40, a.rgb(40, 40) + 0x030303);
    const Parsed parsed = parse(readAll(write(dir.filePath("pixel.gif"), {a, b, c}, {0.1, 0.1, 0.1})));
    // The third picture adds no frame, only its time to the second.
    ASSERT_EQ(parsed.frames.size(), 2u);
    const FrameInfo& first = parsed.frames[0];
    EXPECT_EQ(std::tie(first.left, first.top, first.width, first.height), std::make_tuple(0, 0, 64, 48));
    const FrameInfo& pixel = parsed.frames[1];
    EXPECT_EQ(std::tie(pixel.left, pixel.top, pixel.width, pixel.height), std::make_tuple(17, 9, 1, 1));
    // Two table entries are enough, the green and the transparent index 1. The LZW code size is
    // still 2, the smallest GIF allows.
    EXPECT_EQ(pixel.tableBits, 1);
    EXPECT_EQ(pixel.minCode, 2);
    EXPECT_EQ(pixel.transparent, 1);
    // 0.1 s of its own and 0.1 s of the unchanged picture after it.
    EXPECT_EQ(pixel.delay, 20);
}

// Random streams of pictures with at most 127 well-separated colours, so every changed pixel
// keeps its own colour: both decoders must give back exactly the pictures, one per frame. The
// noise stream codes thousands of distinct pairs per frame, so its dictionary fills up.
TEST(GifWriter, RandomFrameStreamsDecodeBackThroughFfmpegAndQt) {
    QTemporaryDir dir;
    // A fixed seed gives the same pictures on each run.
    std::mt19937 random(7);
    auto colour = [&](int levels) {
        // Five levels are 63 apart (0, 63, 126, 189, 252), which makes 125 colours, few enough for
        // one palette.
        auto level = [&] { return std::uint32_t(random() % levels) * (255 / (levels - 1)); };
        return level() << 16 | level() << 8 | level();
    };
    struct Case {
        const char* name;
        int width, height, frames;
        bool noise;  // every pixel random, else random rectangles over the picture before
    };
    for (const Case& c :
         {Case{"noise", 160, 120, 3, true}, Case{"rectangles", 97, 61, 8, false}, Case{"odd sizes", 3, 301, 4, true}}) {
        std::vector<Picture> pictures;
        // Kept across the frames, so each rectangle is painted over the result of those before it.
        Picture p(c.width, c.height);
        for (int i = 0; i < c.frames; ++i) {
            if (c.noise || i == 0) {
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) p.set(x, y, colour(5));
            } else {
                const int x0 = int(random() % c.width), y0 = int(random() % c.height);
                // Between 1 and 30 pixels a side before the picture's edge cuts it, and never
                // empty because x0 and y0 lie inside.
                const int x1 = std::min(c.width, x0 + 1 + int(random() % 30)),
                          y1 = std::min(c.height, y0 + 1 + int(random() % 30));
                const std::uint32_t fill = colour(5);
                // A rectangle in a colour that differs from what is there, so the frame changes.
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x) p.set(x, y, fill == p.rgb(x, y) ? fill ^ 0xFF0000 : fill);
            }
            pictures.push_back(p);
        }
        const QString path = write(dir.filePath(QString::fromLatin1(c.name) + ".gif"), pictures,
                                   std::vector<double>(std::size_t(c.frames), 0.1));
        const auto decoded = ffmpegFrames(path, c.width, c.height);
        // The counts must agree before the loop below indexes both lists by picture.
        ASSERT_EQ(decoded.size(), pictures.size()) << c.name;
        const auto qt = qtFrames(path);
        ASSERT_EQ(qt.size(), pictures.size()) << c.name;
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            // Wrong pixels are counted, so a bad frame reports one failure per decoder and not one
            // per pixel.
            int ffmpegWrong = 0, qtWrong = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const std::uint32_t want = pictures[i].rgb(x, y);
                    const std::uint8_t* f = &decoded[i][(std::size_t(y) * c.width + x) * 3];
                    ffmpegWrong += (std::uint32_t(f[0]) << 16 | std::uint32_t(f[1]) << 8 | f[2]) != want;
                    qtWrong += (qt[i].pixel(x, y) & 0xFFFFFF) != want;
                }
            EXPECT_EQ(ffmpegWrong, 0) << c.name << " frame " << i;
            EXPECT_EQ(qtWrong, 0) << c.name << " frame " << i;
        }
    }
}

// A 1080p picture with smooth gradients needs more colours than a palette holds: it decodes
// within the palette's error. A later frame that changes a few far-apart pixels (which a
// sampling grid over so large a rectangle misses) still gets their colours, not black.
TEST(GifWriter, FullHDClipDecodesWithinThePalettesError) {
    QTemporaryDir dir;
    const int w = 1920, h = 1080;
    Picture a(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a.set(x, y,
                  std::uint32_t(x * 255 / w) << 16 | std::uint32_t(y * 255 / h) << 8 | std::uint32_t((x + y) * 255 / (w + h)));
    Picture b = a;
    // The subtraction works on the whole number: blue falls from 240 to 0 at x 1080, and from x
    // 1082 it borrows from green, 0xF0F0F0 less 241 being 0xF0EFFF.
    for (int y = 200; y < 500; ++y)
        for (int x = 600; x < 1100; ++x) b.set(x, y, 0xF0F0F0u - std::uint32_t((x - 600) / 2));
    Picture c = b;
    // Four points near the corners stretch the changed rectangle to almost the full picture,
    // though only five pixels in it change; the last lies within the patch painted into b.
    const std::vector<std::pair<int, int>> sparse{{1, 1}, {1917, 3}, {5, 1077}, {1918, 1078}, {903, 411}};
    for (auto [x, y] : sparse) c.set(x, y, 0x20E040);
    const QString path = write(dir.filePath("hd.gif"), {a, b, c}, {0.5, 0.5, 0.5});
    const auto decoded = ffmpegFrames(path, w, h);
    ASSERT_EQ(decoded.size(), 3u);
    const Picture* pictures[] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        double error = 0;
        int worst = 0;
        // Every third pixel each way is enough for the mean and the worst error.
        for (int y = 0; y < h; y += 3)
            for (int x = 0; x < w; x += 3) {
                const std::uint32_t want = pictures[i]->rgb(x, y);
                const std::uint8_t* f = &decoded[std::size_t(i)][(std::size_t(y) * w + x) * 3];
                const int d = std::abs(int(f[0]) - int(want >> 16)) + std::abs(int(f[1]) - int((want >> 8) & 255)) +
                              std::abs(int(f[2]) - int(want & 255));
                error += d;
                worst = std::max(worst, d);
            }
        error /= double((h / 3 + 1) * (w / 3));
        EXPECT_LT(error, 12.0) << "frame " << i;  // mean over the three channels' sum
        EXPECT_LT(worst, 90) << "frame " << i;
    }
    // Compared exactly, since the limits above would let a wrong colour through and the grid of
    // thirds passes over points such as (1, 1).
    for (auto [x, y] : sparse) {
        const std::uint8_t* f = &decoded[2][(std::size_t(y) * w + x) * 3];
        EXPECT_EQ(std::make_tuple(int(f[0]), int(f[1]), int(f[2])), std::make_tuple(0x20, 0xE0, 0x40)) << x << "," << y;
    }
}

// The error has to come from create() itself, before any picture is added.
TEST(GifWriter, CannotCreateInAMissingFolder) {
    auto gif = GifWriter::create(QStringLiteral("/nonexistent-folder/x.gif"), 4, 4, true, true);
    ASSERT_FALSE(gif.ok());
    EXPECT_EQ(gif.error().code, MediaError::Code::cannotCreateFile);
}

}  // namespace
}  // namespace tessary
