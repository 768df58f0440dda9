#include "platform/media/MovieBoxCheck.h"

#include <QFile>
#include <QtEndian>

#include <array>
#include <bit>
#include <cstdint>
#include <limits>

namespace tessary::MovieBoxCheck {

namespace {

constexpr std::uint32_t fourcc(const char (&s)[5]) {
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

// The boxes the check goes down into: a fragment and a track's part of it.
bool holdsRuns(std::uint32_t type) { return type == fourcc("moof") || type == fourcc("traf"); }

// The first box of an MP4 or QuickTime file; a file that starts otherwise is not judged.
bool startsMovie(std::uint32_t type) {
    switch (type) {
    case fourcc("ftyp"):
    case fourcc("styp"):
    case fourcc("moov"):
    case fourcc("mdat"):
    case fourcc("free"):
    case fourcc("skip"):
    case fourcc("wide"):
    case fourcc("pnot"): return true;
    default: return false;
    }
}

// Runs sit two levels down (moof, traf); deeper is not followed.
constexpr int maxDepth = 2;

class Walk {
public:
    explicit Walk(QFile& file) : m_file(file), m_fileBytes(file.size()) {}

    bool startsMovie() {
        std::array<uchar, 8> head{};
        return read(0, head.data(), 8) && qFromBigEndian<std::uint32_t>(head.data()) >= 8 &&
               MovieBoxCheck::startsMovie(qFromBigEndian<std::uint32_t>(head.data() + 4));
    }

    // The boxes from `at` to `end` (the end the box around them declares; none at the top).
    std::optional<QString> boxes(std::int64_t at, std::int64_t end, int depth) {
        while (end - at >= 8) {
            std::array<uchar, 16> head{};
            if (!read(at, head.data(), 8)) return std::nullopt;  // the file ends here
            std::uint64_t size = qFromBigEndian<std::uint32_t>(head.data());
            const std::uint32_t type = qFromBigEndian<std::uint32_t>(head.data() + 4);
            int header = 8;
            if (size == 1) {
                if (!read(at + 8, head.data() + 8, 8)) return std::nullopt;
                size = qFromBigEndian<std::uint64_t>(head.data() + 8);
                header = 16;
            } else if (size == 0) {
                size = std::uint64_t(std::max<std::int64_t>((depth == 0 ? m_fileBytes : end) - at, 0));
            }
            if (size < std::uint64_t(header)) return std::nullopt;  // the demuxer stops at such a box too
            // A box is read no further than the box around it, as the demuxer reads it.
            const std::int64_t boxEnd = size >= std::uint64_t(end - at) ? end : at + std::int64_t(size);
            std::optional<QString> found;
            if (holdsRuns(type) && depth < maxDepth) found = boxes(at + header, boxEnd, depth + 1);
            else if (type == fourcc("trun")) found = run(at, at + header, boxEnd);
            if (found) return found;
            at = boxEnd;
        }
        return std::nullopt;
    }

private:
    bool read(std::int64_t at, uchar* out, int bytes) {
        return at >= 0 && at <= m_fileBytes - bytes && m_file.seek(at) &&
               m_file.read(reinterpret_cast<char*>(out), bytes) == bytes;
    }

    // The run of samples of a track's fragment, at `box`, whose payload runs from `payload`
    // to `end`: its count must fit in its box, and when its samples carry no fields of their
    // own, in the file (each sample is at least a byte of it).
    std::optional<QString> run(std::int64_t box, std::int64_t payload, std::int64_t end) {
        std::array<uchar, 8> p{};
        if (!read(payload, p.data(), 8)) return std::nullopt;  // cut off: the demuxer stops there
        const std::uint32_t flags = qFromBigEndian<std::uint32_t>(p.data()) & 0xffffff;
        const std::uint64_t count = qFromBigEndian<std::uint32_t>(p.data() + 4);
        // The data offset and the first sample's flags, when present, come before the samples;
        // each sample has up to four fields (duration, size, flags, time offset) of 4 bytes.
        const std::int64_t samplesAt = payload + 8 + (flags & 0x1 ? 4 : 0) + (flags & 0x4 ? 4 : 0);
        const std::uint64_t sampleBytes = 4 * std::uint64_t(std::popcount(flags & 0xf00));
        const std::int64_t room = end - samplesAt;
        const bool fits = sampleBytes > 0 ? room >= 0 && count <= std::uint64_t(room) / sampleBytes
                                          : count <= std::uint64_t(m_fileBytes);
        if (fits) return std::nullopt;
        return QStringLiteral("the fragment's run of samples at byte %1 counts %2 samples, more than %3 holds")
            .arg(box)
            .arg(count)
            .arg(sampleBytes > 0 ? QStringLiteral("its box") : QStringLiteral("the file"));
    }

    QFile& m_file;
    const std::int64_t m_fileBytes;
};

}  // namespace

std::optional<QString> damage(const QString& path) {
    QFile file(path);
    // Unbuffered: the walk reads a few bytes here and there, never a buffer's worth.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return std::nullopt;  // opening it fails on its own
    Walk walk(file);
    if (!walk.startsMovie()) return std::nullopt;
    return walk.boxes(0, std::numeric_limits<std::int64_t>::max(), 0);
}

}  // namespace tessary::MovieBoxCheck
