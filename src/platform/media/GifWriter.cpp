#include "platform/media/GifWriter.h"

#include "platform/media/MediaLog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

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
        m_block.clear();
        reset();
        putCode(clear, codeSize);
        if (count == 0) {
            putCode(end, codeSize);
        } else {
            int current = indices[0];
            for (std::size_t i = 1; i < count; ++i) {
                const int c = indices[i];
                const std::int32_t key = current * 256 + c;
                int slot = int(((std::uint32_t(c) * 31u) ^ (std::uint32_t(current) * 16u)) % kSlots);
                while (m_keys[slot] != -1 && m_keys[slot] != key) slot = slot + 1 == kSlots ? 0 : slot + 1;
                if (m_keys[slot] == key) {
                    current = m_codes[slot];
                    continue;
                }
                putCode(current, codeSize);
                if (next > 4095) {
                    putCode(clear, codeSize);
                    reset();
                    codeSize = m + 1;
                    next = clear + 2;
                } else {
                    if (next >= (1 << codeSize) && codeSize < 12) ++codeSize;
                    m_keys[slot] = key;
                    m_codes[slot] = std::uint16_t(next++);
                }
                current = c;
            }
            putCode(current, codeSize);
            if (next >= (1 << codeSize) && codeSize < 12) ++codeSize;
            putCode(end, codeSize);
        }
        if (m_bits > 0) pushByte(std::uint8_t(m_acc & 255));
        if (!m_block.empty()) {
            out.push_back(std::uint8_t(m_block.size()));
            out.insert(out.end(), m_block.begin(), m_block.end());
        }
        out.push_back(0);
        m_out = nullptr;
    }

private:
    static constexpr int kSlots = 8191;

    void reset() { std::fill(m_keys.begin(), m_keys.end(), -1); }

    void putCode(int code, int size) {
        m_acc |= std::uint32_t(code) << m_bits;
        m_bits += size;
        while (m_bits >= 8) {
            pushByte(std::uint8_t(m_acc & 255));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }

    void pushByte(std::uint8_t b) {
        m_block.push_back(b);
        if (m_block.size() == 255) {
            m_out->push_back(255);
            m_out->insert(m_out->end(), m_block.begin(), m_block.end());
            m_block.clear();
        }
    }

    std::array<std::int32_t, kSlots> m_keys{};
    std::array<std::uint16_t, kSlots> m_codes{};
    std::vector<std::uint8_t> m_block = [] {
        std::vector<std::uint8_t> b;
        b.reserve(255);
        return b;
    }();
    std::vector<std::uint8_t>* m_out = nullptr;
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

// The nearest palette entry by squared distance in RGB (the error PSNR counts), found by
// walking out from the colour's green value through the entries sorted by green: an entry
// whose green alone is farther than the best so far ends that direction. On ties the entry
// first in palette order wins, as a full search would give.
class NearestColor {
public:
    void reset(const std::vector<std::uint32_t>& palette) {
        const int n = int(palette.size());
        m_entries.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            const std::uint32_t c = palette[std::size_t(i)];
            m_entries[std::size_t(i)] = {int(red(c)), int(green(c)), int(blue(c)), i};
        }
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const Entry& a, const Entry& b) { return a.g != b.g ? a.g < b.g : a.index < b.index; });
    }

    // The index of the nearest entry and its squared distance.
    std::pair<int, int> find(int r, int g, int b) const {
        const int n = int(m_entries.size());
        const auto start = std::lower_bound(m_entries.begin(), m_entries.end(), g,
                                            [](const Entry& e, int v) { return e.g < v; });
        int up = int(start - m_entries.begin()), down = up - 1;
        int best = INT32_MAX, bestIndex = 0;
        auto consider = [&](const Entry& e) {
            const int dr = r - e.r, dg = g - e.g, db = b - e.b;
            const int d = dr * dr + dg * dg + db * db;
            if (d < best || (d == best && e.index < bestIndex)) {
                best = d;
                bestIndex = e.index;
            }
        };
        while (up < n || down >= 0) {
            if (up < n) {
                const int dg = m_entries[std::size_t(up)].g - g;
                if (dg * dg > best) up = n;
                else consider(m_entries[std::size_t(up++)]);
            }
            if (down >= 0) {
                const int dg = g - m_entries[std::size_t(down)].g;
                if (dg * dg > best) down = -1;
                else consider(m_entries[std::size_t(down--)]);
            }
        }
        return {bestIndex, best};
    }

private:
    struct Entry {
        int r, g, b, index;
    };
    std::vector<Entry> m_entries;
};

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
        for (std::size_t i = 0; i < sorted.size();) {
            std::size_t j = i;
            while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
            const std::uint32_t c = sorted[i];
            const auto weight = std::int64_t(j - i);
            std::int64_t* s = &sums[std::size_t(nearest.find(int(red(c)), int(green(c)), int(blue(c))).first) * 4];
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
    w->m_encoded.assign(std::size_t(width) * std::size_t(height) * 3, 0);
    w->m_onScreen.assign(std::size_t(width) * std::size_t(height) * 3, 0);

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
    m_mask.assign(std::size_t(w) * std::size_t(hgt), m_hasShown ? 0 : 2);
    int left = 0, top = 0, right = w - 1, bottom = hgt - 1;
    if (m_hasShown) {
        left = w;
        top = -1;
        right = -1;
        bottom = -1;
        const int tol = m_tolerance;
        auto differs = [tol](const std::uint8_t* p, const std::uint8_t* s) {
            return std::abs(int(p[2]) - int(s[0])) > tol || std::abs(int(p[1]) - int(s[1])) > tol ||
                   std::abs(int(p[0]) - int(s[2])) > tol;
        };
        for (int y = 0; y < hgt; ++y) {
            const std::uint8_t* p = bgra + std::ptrdiff_t(y) * rowBytes;
            const std::uint8_t* e = m_encoded.data() + std::size_t(y) * std::size_t(w) * 3;
            const std::uint8_t* o = m_onScreen.data() + std::size_t(y) * std::size_t(w) * 3;
            std::uint8_t* mask = m_mask.data() + std::size_t(y) * std::size_t(w);
            int rowMin = -1, rowMax = -1;
            for (int x = 0; x < w; ++x, p += 4, e += 3, o += 3) {
                if (differs(p, e)) {
                    mask[x] = 2;
                    if (rowMin < 0) rowMin = x;
                    rowMax = x;
                } else if (differs(p, o)) {
                    mask[x] = 1;
                }
            }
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
    thread_local NearestColor nearest;
    if (exactColors || m_samples.empty()) nearest.reset(pal);
    else refine(pal, m_samples, nearest, kRefinements);
    const int n = int(pal.size());

    // 10-11. Indices. A pixel that what is shown already matches as closely as its nearest
    // palette entry would stays transparent; the others take that entry, which is what is
    // shown from now on. A one-entry memo serves runs of one colour.
    m_indices.assign(std::size_t(area), std::uint8_t(n));
    std::uint32_t memoColor = 0xFFFFFFFF;
    std::pair<int, int> memo{0, 0};
    int codedLeft = right + 1, codedTop = -1, codedRight = -1, codedBottom = -1;
    for (int y = top; rh > 0 && y <= bottom; ++y) {
        const std::uint8_t* mask = m_mask.data() + std::size_t(y) * W;
        const std::uint8_t* p = bgra + std::ptrdiff_t(y) * rowBytes;
        std::uint8_t* shown = m_onScreen.data() + std::size_t(y) * W * 3;
        std::uint8_t* encoded = m_encoded.data() + std::size_t(y) * W * 3;
        std::uint8_t* out = m_indices.data() + std::size_t(y - top) * std::size_t(rw);
        for (int x = left; x <= right; ++x) {
            if (!mask[x]) continue;
            const std::uint8_t* px = p + x * 4;
            const int r = px[2], g = px[1], b = px[0];
            const std::uint32_t c = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
            if (c != memoColor) {
                memo = nearest.find(r, g, b);
                memoColor = c;
            }
            std::uint8_t* s = shown + x * 3;
            std::uint8_t* source = encoded + x * 3;
            if (mask[x] == 2) source[0] = std::uint8_t(r), source[1] = std::uint8_t(g), source[2] = std::uint8_t(b);
            if (m_hasShown) {
                const int dr = r - s[0], dg = g - s[1], db = b - s[2];
                if (dr * dr + dg * dg + db * db <= memo.second) continue;
            }
            source[0] = std::uint8_t(r), source[1] = std::uint8_t(g), source[2] = std::uint8_t(b);
            const std::uint32_t e = pal[std::size_t(memo.first)];
            out[x - left] = std::uint8_t(memo.first);
            s[0] = std::uint8_t(red(e));
            s[1] = std::uint8_t(green(e));
            s[2] = std::uint8_t(blue(e));
            if (codedTop < 0) codedTop = y;
            codedBottom = y;
            codedLeft = std::min(codedLeft, x);
            codedRight = std::max(codedRight, x);
        }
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
