#include "platform/media/GifWriter.h"

#include "platform/media/MediaLog.h"
#include "platform/media/NearestColor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <opencv2/core/utility.hpp>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessary {

namespace {

constexpr int kRefinements = 3;  // rounds of moving the palette entries to their colours' means

constexpr std::uint32_t red(std::uint32_t c) { return (c >> 16) & 255; }
constexpr std::uint32_t green(std::uint32_t c) { return (c >> 8) & 255; }
constexpr std::uint32_t blue(std::uint32_t c) { return c & 255; }

void put16(std::vector<std::uint8_t>& out, int v) {
    out.push_back(std::uint8_t(v & 255));
    out.push_back(std::uint8_t((v >> 8) & 255));
}

// The variable-length-code LZW of GIF89a: codes of (m + 1) up to 12 bits, least significant
// bit first, in data sub-blocks of at most 255 bytes. A full dictionary (next code past 4095)
// is answered with a clear code, after which codes start again at m + 1 bits.
// The dictionary is an open-addressed hash of (prefix code, index) -> code, each slot one word
// (the 20-bit key below the code; 0 is empty, as no code below 4 is ever stored), at most a
// quarter full so that probes stay short.
class LzwCoder {
public:
    void compress(const std::uint8_t* indices, std::size_t count, int m, std::vector<std::uint8_t>& out) {
        m_out = &out;
        out.push_back(std::uint8_t(m));
        const int clear = 1 << m;
        const int end = clear + 1;
        int next = clear + 2;
        int codeSize = m + 1;
        m_acc = 0;
        m_bits = 0;
        m_blockStart = out.size();
        out.push_back(0);
        reset();
        putCode(clear, codeSize);
        if (count == 0) {
            putCode(end, codeSize);
        } else {
            std::uint32_t current = indices[0];
            for (std::size_t i = 1; i < count; ++i) {
                const std::uint32_t key = current << 8 | indices[i];
                std::uint32_t slot = (key * 2654435761u) >> (32 - kSlotBits);
                std::uint32_t found = m_slots[slot];
                while (found != 0 && (found & 0xFFFFF) != key) {
                    slot = (slot + 1) & (kSlots - 1);
                    found = m_slots[slot];
                }
                if (found != 0) {
                    current = found >> 20;
                    continue;
                }
                putCode(int(current), codeSize);
                if (next > 4095) {
                    putCode(clear, codeSize);
                    reset();
                    codeSize = m + 1;
                    next = clear + 2;
                } else {
                    if (next >= (1 << codeSize) && codeSize < 12) ++codeSize;
                    m_slots[slot] = key | std::uint32_t(next++) << 20;
                }
                current = indices[i];
            }
            putCode(int(current), codeSize);
            if (next >= (1 << codeSize) && codeSize < 12) ++codeSize;
            putCode(end, codeSize);
        }
        if (m_bits > 0) pushByte(std::uint8_t(m_acc & 255));
        // The open sub-block gets its length, and a zero-length one ends the data.
        if (const std::size_t open = out.size() - m_blockStart - 1; open > 0) {
            out[m_blockStart] = std::uint8_t(open);
            out.push_back(0);
        }
        m_out = nullptr;
    }

private:
    static constexpr int kSlotBits = 14;
    static constexpr std::uint32_t kSlots = 1u << kSlotBits;

    void reset() { std::fill(m_slots.begin(), m_slots.end(), 0); }

    void putCode(int code, int size) {
        m_acc |= std::uint32_t(code) << m_bits;
        m_bits += size;
        while (m_bits >= 8) {
            pushByte(std::uint8_t(m_acc & 255));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }

    // Bytes go straight into the output behind their sub-block's length byte, which is filled
    // in once the block holds 255.
    void pushByte(std::uint8_t b) {
        m_out->push_back(b);
        if (m_out->size() - m_blockStart - 1 == 255) {
            (*m_out)[m_blockStart] = 255;
            m_blockStart = m_out->size();
            m_out->push_back(0);
        }
    }

    std::array<std::uint32_t, kSlots> m_slots{};
    std::vector<std::uint8_t>* m_out = nullptr;
    std::size_t m_blockStart = 0;  // the length byte of the sub-block being filled
    std::uint32_t m_acc = 0;
    int m_bits = 0;
};

struct Box {
    int lower = 0;
    int upper = 0;
    std::uint32_t shift = 8;
    int spread = 0;
    std::int64_t weight = 0;
};

struct Item {
    std::uint32_t color;
    std::int64_t weight;
};

void measure(Box& box, const std::vector<Item>& items) {
    std::uint32_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    box.weight = 0;
    for (int i = box.lower; i < box.upper; ++i) {
        const std::uint32_t c = items[std::size_t(i)].color;
        const std::uint32_t v[3] = {red(c), green(c), blue(c)};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
        box.weight += items[std::size_t(i)].weight;
    }
    const int r = int(hi[0] - lo[0]), g = int(hi[1] - lo[1]), b = int(hi[2] - lo[2]);
    if (g >= r && g >= b) box.shift = 8;
    else if (r < b) box.shift = 0;
    else box.shift = 16;
    box.spread = std::max({r, g, b});
}

// Moves each palette entry to the mean of the sampled colours nearest to it (Lloyd's
// refinement of the median cut's boxes, whose edges are straight cuts and need not lie where
// the colours are nearest to one entry). `sorted` holds the samples sorted, equal colours
// together. An entry nearest to no sample keeps its colour.
void refine(std::vector<std::uint32_t>& palette, const std::vector<std::uint32_t>& sorted, NearestColor& nearest, int rounds) {
    std::vector<std::int64_t> sums(palette.size() * 4);
    for (int round = 0; round < rounds; ++round) {
        nearest.reset(palette);
        std::fill(sums.begin(), sums.end(), 0);
        bool moved = false;
        int hint = 0;  // sorted colours lie close, so the entry of the one before is a close bound
        for (std::size_t i = 0; i < sorted.size();) {
            std::size_t j = i;
            while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
            const std::uint32_t c = sorted[i];
            const auto weight = std::int64_t(j - i);
            hint = nearest.find(int(red(c)), int(green(c)), int(blue(c)), hint).first;
            std::int64_t* s = &sums[std::size_t(hint) * 4];
            s[0] += red(c) * weight;
            s[1] += green(c) * weight;
            s[2] += blue(c) * weight;
            s[3] += weight;
            i = j;
        }
        for (std::size_t k = 0; k < palette.size(); ++k) {
            const std::int64_t* s = &sums[k * 4];
            if (s[3] == 0) continue;
            const auto mean = [&](int channel) { return std::uint32_t((s[channel] + s[3] / 2) / s[3]); };
            const std::uint32_t c = mean(0) << 16 | mean(1) << 8 | mean(2);
            moved = moved || c != palette[k];
            palette[k] = c;
        }
        if (!moved) break;
    }
    nearest.reset(palette);
}

// Marks each of `width` BGRA pixels 2 where a channel differs from `encoded` (0xRRGGBB) by more
// than `tol`, else 1 where one differs so from `shown`, else 0; returns the first and last
// pixel marked 2 (-1, -1 when none).
std::pair<int, int> markChanges(const std::uint8_t* bgra, const std::uint32_t* encoded, const std::uint32_t* shown,
                                int width, int tol, std::uint8_t* mask) {
    int first = -1, last = -1;
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time: per byte |a - b| through two saturating subtractions, less the
    // tolerance (saturating), is nonzero exactly where the channel is off by more than it.
    const __m128i over = _mm_set1_epi8(char(std::min(tol, 255)));
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    auto within = [&](__m128i a, __m128i b) {
        const __m128i d = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
        return _mm_cmpeq_epi32(_mm_and_si128(_mm_subs_epu8(d, over), colour), zero);
    };
    for (; x + 4 <= width; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra + 4 * x));
        const __m128i sameAsCoded = within(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(encoded + x)));
        const __m128i sameAsShown = within(p, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shown + x)));
        const __m128i two = _mm_andnot_si128(sameAsCoded, _mm_set1_epi32(2));
        const __m128i one = _mm_andnot_si128(sameAsShown, _mm_and_si128(sameAsCoded, _mm_set1_epi32(1)));
        const __m128i m = _mm_or_si128(two, one);
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(m, zero), zero);
        const int four = _mm_cvtsi128_si32(bytes);
        std::memcpy(mask + x, &four, 4);
        const int changed = _mm_movemask_ps(_mm_castsi128_ps(_mm_xor_si128(sameAsCoded, _mm_set1_epi32(-1))));
        if (changed) {
            if (first < 0) first = x + __builtin_ctz(unsigned(changed));
            last = x + 31 - __builtin_clz(unsigned(changed));
        }
    }
#endif
    auto differs = [tol](const std::uint8_t* p, std::uint32_t c) {
        return std::abs(int(p[2]) - int((c >> 16) & 255)) > tol || std::abs(int(p[1]) - int((c >> 8) & 255)) > tol ||
               std::abs(int(p[0]) - int(c & 255)) > tol;
    };
    for (; x < width; ++x) {
        const std::uint8_t* p = bgra + 4 * x;
        if (differs(p, encoded[x])) {
            mask[x] = 2;
            if (first < 0) first = x;
            last = x;
        } else {
            mask[x] = differs(p, shown[x]) ? 1 : 0;
        }
    }
    return {first, last};
}

}  // namespace

Result<std::unique_ptr<GifWriter>, MediaError> GifWriter::create(const QString& path, int width, int height, bool loops,
                                                                 bool highQuality) {
    if (width < 0 || height < 0 || width > 65535 || height > 65535)
        return MediaError{MediaError::Code::invalidSettings, path, QStringLiteral("GIF size %1 x %2").arg(width).arg(height)};
    std::unique_ptr<GifWriter> w(new GifWriter());
    w->m_path = path;
    w->m_file.setFileName(path);
    if (!w->m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return MediaError{MediaError::Code::cannotCreateFile, path, w->m_file.errorString()};
    w->m_width = width;
    w->m_height = height;
    w->m_colors = highQuality ? 255 : 127;
    w->m_tolerance = highQuality ? 3 : 9;
    w->m_encoded.assign(std::size_t(width) * std::size_t(height), 0);
    w->m_onScreen.assign(std::size_t(width) * std::size_t(height), 0);

    std::vector<std::uint8_t> head{'G', 'I', 'F', '8', '9', 'a'};
    put16(head, width);
    put16(head, height);
    head.insert(head.end(), {0x70, 0, 0});
    if (loops) {
        head.insert(head.end(), {0x21, 0xFF, 0x0B});
        for (char c : std::string_view("NETSCAPE2.0")) head.push_back(std::uint8_t(c));
        head.insert(head.end(), {0x03, 0x01, 0x00, 0x00, 0x00});
    }
    if (auto s = w->write(head); !s) return s.error();
    return w;
}

GifWriter::~GifWriter() = default;

Status<MediaError> GifWriter::write(const std::vector<std::uint8_t>& bytes) {
    const qint64 n = m_file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    if (n != qint64(bytes.size())) return MediaError{MediaError::Code::writingFailed, m_path, m_file.errorString()};
    return {};
}

Status<MediaError> GifWriter::flush() {
    if (!m_pending) return {};
    Pending frame = std::move(*m_pending);
    m_pending.reset();
    const auto d = int(std::min<std::int64_t>(frame.hundredths, 65535));
    frame.data[4] = std::uint8_t(d & 255);
    frame.data[5] = std::uint8_t((d >> 8) & 255);
    return write(frame.data);
}

Status<MediaError> GifWriter::finish() {
    if (auto s = flush(); !s) return s;
    if (auto s = write({0x3B}); !s) return s;
    if (!m_file.flush()) return MediaError{MediaError::Code::writingFailed, m_path, m_file.errorString()};
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return MediaError{MediaError::Code::writingFailed, m_path, m_file.errorString()};
    return {};
}

Status<MediaError> GifWriter::add(const std::uint8_t* bgra, int rowBytes, double seconds) {
    // 1. The delay, with the remainder carried to the next frame.
    const double t = seconds * 100 + m_owed;
    const auto h = std::max<std::int64_t>(std::llround(t), 2);
    m_owed = t - double(h);

    // 2. The changed pixels and their bounds: those whose source moved by more than the
    // tolerance since it was last coded (2). Also marked, without counting as a change, are
    // those that what is shown misses by more than the tolerance (1): inside the rectangle
    // they take the new palette where it serves them better, so what a palette missed is made
    // good on the frames that follow.
    const int w = m_width, hgt = m_height;
    m_mask.resize(std::size_t(w) * std::size_t(hgt));
    if (!m_hasShown) std::fill(m_mask.begin(), m_mask.end(), 2);
    int left = 0, top = 0, right = w - 1, bottom = hgt - 1;
    if (m_hasShown) {
        left = w;
        top = -1;
        right = -1;
        bottom = -1;
        for (int y = 0; y < hgt; ++y) {
            const std::uint32_t* e = m_encoded.data() + std::size_t(y) * std::size_t(w);
            const std::uint32_t* o = m_onScreen.data() + std::size_t(y) * std::size_t(w);
            const auto [rowMin, rowMax] = markChanges(bgra + std::ptrdiff_t(y) * rowBytes, e, o, w, m_tolerance,
                                                      m_mask.data() + std::size_t(y) * std::size_t(w));
            if (rowMin >= 0) {
                if (top < 0) top = y;
                bottom = y;
                left = std::min(left, rowMin);
                right = std::max(right, rowMax);
            }
        }
        // 3. Nothing changed: the frame on screen stays longer.
        if (top < 0) {
            if (m_pending) m_pending->hundredths += h;
            return {};
        }
    }
    std::optional<Pending> frame = encodeFrame(bgra, rowBytes, left, top, right, bottom);
    if (!frame) {
        // What is shown is already as close as the frame's palette would bring it.
        if (m_pending) m_pending->hundredths += h;
        return {};
    }
    // 5. The frame before is complete now.
    if (auto s = flush(); !s) return s;
    m_pending = std::move(frame);
    m_pending->hundredths = h;
    m_hasShown = true;
    return {};
}

std::optional<GifWriter::Pending> GifWriter::encodeFrame(const std::uint8_t* bgra, int rowBytes, int left, int top,
                                                         int right, int bottom) {
    int rw = std::max(0, right - left + 1), rh = std::max(0, bottom - top + 1);
    std::int64_t area = std::int64_t(rw) * rh;
    const std::size_t W = std::size_t(m_width);
    auto colorAt = [&](int x, int y) {
        const std::uint8_t* p = bgra + std::ptrdiff_t(y) * rowBytes + x * 4;
        return (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
    };

    // 7. Samples on a grid whose spacing keeps about 36000 to 81000 points.
    const int step = std::max(1, int(std::sqrt(double(area) / 36000.0)));
    m_samples.clear();
    m_samples.reserve(40000);
    for (int y = top; rh > 0 && y <= bottom; y += step)
        for (int x = left; x <= right; x += step)
            if (m_mask[std::size_t(y) * W + std::size_t(x)] == 2) m_samples.push_back(colorAt(x, y));
    // Sparse changes can fall between the grid points; then every changed pixel is sampled, so
    // the palette still represents them instead of coding them all as black.
    if (m_samples.empty() && area > 0)
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                if (m_mask[std::size_t(y) * W + std::size_t(x)] == 2) m_samples.push_back(colorAt(x, y));

    // 8-9. The palette: a median cut of the samples, refined towards the colours nearest each
    // entry unless it holds every sampled colour exactly.
    std::vector<std::uint32_t> pal = palette(m_samples, m_colors);
    const bool exactColors = !m_samples.empty() && int(pal.size()) < m_colors;
    thread_local NearestColor nearest;  // its searches are read-only: the bands share it
    if (exactColors || m_samples.empty()) nearest.reset(pal);
    else refine(pal, m_samples, nearest, kRefinements);
    const int n = int(pal.size());

    // 10-11. Indices. A pixel that what is shown already matches as closely as its nearest
    // palette entry would stays transparent; the others take that entry, which is what is
    // shown from now on. A one-entry memo serves runs of one colour, and the entry of the pixel
    // before is where the search starts. Rows are independent, so bands of them run on the
    // cores there are, each finding the bounds of the pixels it coded.
    m_indices.resize(std::size_t(area));
    struct Bounds {
        int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    };
    constexpr int kBands = 8;
    std::array<Bounds, kBands> bands{};
    const int bandCount = std::clamp(rh, 1, kBands);
    const bool hasShown = m_hasShown;
    const NearestColor& search = nearest;  // this thread's, not the helpers' own thread_local one
    const auto codeRows = [&](const cv::Range& range) {
        for (int band = range.start; band < range.end; ++band) {
            Bounds& coded = bands[std::size_t(band)];
            std::uint32_t memoColor = 0xFFFFFFFF;
            std::pair<int, int> memo{0, 0};
            for (int y = top + rh * band / bandCount; y < top + rh * (band + 1) / bandCount; ++y) {
                const std::uint8_t* mask = m_mask.data() + std::size_t(y) * W;
                const std::uint8_t* p = bgra + std::ptrdiff_t(y) * rowBytes;
                std::uint32_t* shown = m_onScreen.data() + std::size_t(y) * W;
                std::uint32_t* encoded = m_encoded.data() + std::size_t(y) * W;
                std::uint8_t* out = m_indices.data() + std::size_t(y - top) * std::size_t(rw);
                std::fill(out, out + rw, std::uint8_t(n));
                int rowFirst = -1, rowLast = -1;
                for (int x = left; x <= right; ++x) {
                    if (!mask[x]) continue;
                    const std::uint8_t* px = p + x * 4;
                    const int r = px[2], g = px[1], b = px[0];
                    const std::uint32_t c = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
                    if (c != memoColor) {
                        memo = search.find(r, g, b, memo.first);
                        memoColor = c;
                    }
                    if (mask[x] == 2) encoded[x] = c;
                    if (hasShown) {
                        const std::uint32_t s = shown[x];
                        const int dr = r - int(red(s)), dg = g - int(green(s)), db = b - int(blue(s));
                        if (dr * dr + dg * dg + db * db <= memo.second) continue;
                    }
                    encoded[x] = c;
                    shown[x] = pal[std::size_t(memo.first)];
                    out[x - left] = std::uint8_t(memo.first);
                    if (rowFirst < 0) rowFirst = x;
                    rowLast = x;
                }
                if (rowFirst >= 0) {
                    coded.top = std::min(coded.top, y);
                    coded.bottom = y;
                    coded.left = std::min(coded.left, rowFirst);
                    coded.right = std::max(coded.right, rowLast);
                }
            }
        }
    };
    if (rh > 0) cv::parallel_for_(cv::Range(0, bandCount), codeRows, bandCount);
    int codedLeft = right + 1, codedTop = -1, codedRight = -1, codedBottom = -1;
    for (int band = 0; band < bandCount; ++band) {
        const Bounds& coded = bands[std::size_t(band)];
        if (coded.bottom < 0) continue;
        if (codedTop < 0) codedTop = coded.top;
        codedBottom = coded.bottom;
        codedLeft = std::min(codedLeft, coded.left);
        codedRight = std::max(codedRight, coded.right);
    }
    if (m_hasShown) {
        if (codedTop < 0) return std::nullopt;
        // The rectangle shrinks to the pixels coded; its rows move towards the start, so each
        // is copied before the rows after it are overwritten.
        const int cw = codedRight - codedLeft + 1, ch = codedBottom - codedTop + 1;
        for (int row = 0; row < ch; ++row)
            std::memmove(m_indices.data() + std::size_t(row) * std::size_t(cw),
                         m_indices.data() + std::size_t(codedTop - top + row) * std::size_t(rw) + std::size_t(codedLeft - left),
                         std::size_t(cw));
        left = codedLeft, top = codedTop, rw = cw, rh = ch;
        area = std::int64_t(cw) * ch;
        m_indices.resize(std::size_t(area));
    }

    // 12-13. The frame's bytes: control extension (delay filled in when written), descriptor,
    // local colour table with room for the transparent index, image data.
    int b = 1;
    while ((1 << b) <= n) ++b;
    const int minCode = std::max(b, 2);
    Pending frame;
    auto& d = frame.data;
    d.reserve(8 + 10 + 3 * (std::size_t(1) << b) + std::size_t(area) / 2 + 64);
    d.insert(d.end(), {0x21, 0xF9, 0x04, 0x05, 0, 0, std::uint8_t(n), 0});
    d.push_back(0x2C);
    put16(d, left);
    put16(d, top);
    put16(d, rw);
    put16(d, rh);
    d.push_back(std::uint8_t(0x80 + (b - 1)));
    for (int i = 0; i < (1 << b); ++i) {
        const std::uint32_t c = i < n ? pal[std::size_t(i)] : 0;
        d.insert(d.end(), {std::uint8_t(red(c)), std::uint8_t(green(c)), std::uint8_t(blue(c))});
    }
    thread_local LzwCoder coder;
    coder.compress(m_indices.data(), m_indices.size(), minCode, d);
    return frame;
}

std::vector<std::uint32_t> GifWriter::palette(std::vector<std::uint32_t>& samples, int count) {
    if (samples.empty()) return {0};
    std::sort(samples.begin(), samples.end());
    std::vector<Item> items;
    for (std::size_t i = 0; i < samples.size();) {
        std::size_t j = i;
        while (j < samples.size() && samples[j] == samples[i]) ++j;
        items.push_back({samples[i], std::int64_t(j - i)});
        i = j;
    }
    if (int(items.size()) <= count) {
        std::vector<std::uint32_t> out;
        out.reserve(items.size());
        for (const Item& it : items) out.push_back(it.color);
        return out;
    }
    std::vector<Box> boxes;
    boxes.reserve(std::size_t(count));
    Box all{0, int(items.size())};
    measure(all, items);
    boxes.push_back(all);
    while (int(boxes.size()) < count) {
        int chosen = -1;
        std::int64_t best = -1;
        for (int i = 0; i < int(boxes.size()); ++i) {
            const Box& bx = boxes[std::size_t(i)];
            if (bx.upper - bx.lower < 2) continue;
            const std::int64_t score = std::int64_t(bx.spread) * bx.weight;
            if (score > best) {
                best = score;
                chosen = i;
            }
        }
        if (chosen < 0) break;
        Box box = boxes[std::size_t(chosen)];
        const std::uint32_t shift = box.shift;
        std::stable_sort(items.begin() + box.lower, items.begin() + box.upper, [shift](const Item& a, const Item& b) {
            return ((a.color >> shift) & 255) < ((b.color >> shift) & 255);
        });
        std::int64_t sum = 0;
        int split = box.lower + 1;
        for (int i = box.lower; i < box.upper - 1; ++i) {
            sum += items[std::size_t(i)].weight;
            split = i + 1;
            if (2 * sum >= box.weight) break;
        }
        Box first{box.lower, split}, second{split, box.upper};
        measure(first, items);
        measure(second, items);
        boxes[std::size_t(chosen)] = first;
        boxes.push_back(second);
    }
    std::vector<std::uint32_t> out;
    out.reserve(boxes.size());
    for (const Box& bx : boxes) {
        std::int64_t r = 0, g = 0, b = 0;
        for (int i = bx.lower; i < bx.upper; ++i) {
            const Item& it = items[std::size_t(i)];
            r += std::int64_t(red(it.color)) * it.weight;
            g += std::int64_t(green(it.color)) * it.weight;
            b += std::int64_t(blue(it.color)) * it.weight;
        }
        const std::int64_t w = std::max<std::int64_t>(bx.weight, 1);
        out.push_back(std::uint32_t((r / w) << 16 | (g / w) << 8 | (b / w)));
    }
    return out;
}

}  // namespace tessary
