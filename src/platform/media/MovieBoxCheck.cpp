#include "platform/media/MovieBoxCheck.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include <unistd.h>

namespace tessary::MovieBoxCheck {

namespace {

constexpr std::uint32_t fourcc(const char (&s)[5]) {
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

// The boxes the demuxer reads the boxes of, wherever they stand (it looks each type up in one
// table, whatever holds it), with where their boxes start in their payload.
std::optional<int> childrenAt(std::uint32_t type) {
    switch (type) {
    case fourcc("moov"):
    case fourcc("trak"):
    case fourcc("mdia"):
    case fourcc("minf"):
    case fourcc("stbl"):
    case fourcc("edts"):
    case fourcc("dinf"):
    case fourcc("udta"):
    case fourcc("mvex"):
    case fourcc("moof"):
    case fourcc("traf"):
    case fourcc("tref"):
    case fourcc("mfra"):
    case fourcc("sinf"):
    case fourcc("schi"):
    case fourcc("wave"):
    case fourcc("iprp"):
    case fourcc("ipco"): return 0;
    case fourcc("meta"): return 4;  // after its version and flags
    default: return std::nullopt;
    }
}

// The demuxer reads no deeper than this.
constexpr int maxDepth = 10;

// A place in the file and how many bytes of it belong to a table.
struct Place {
    std::int64_t at = -1;
    std::int64_t end = -1;
    bool found() const { return at >= 0; }
};

// What one track's tables declare, gathered over its boxes and judged when it ends.
struct Track {
    std::uint64_t samples = 0;  // the sample-size table's count
    std::uint64_t chunks = 0;   // the chunk-offset table's count
    Place sampleToChunk;        // stsc entries
    Place timeOffsets;          // ctts entries
    Place edits;                // elst entries
    int editVersion = 0;
};

QString tooMany(const char* table, std::int64_t at, std::uint64_t count, const QString& than) {
    return QStringLiteral("the %1 at byte %2 counts %3 entries, more than %4").arg(QLatin1String(table)).arg(at).arg(count).arg(than);
}

class Walk {
public:
    explicit Walk(QFile& file)
        : m_file(file), m_fileBytes(file.size()), m_budgetSamples(indexBudgetFor(m_fileBytes) / bytesPerIndexedSample) {}

    // Where the boxes start: after the ID3v2 tags the opening skips, one after another.
    std::int64_t firstBox() {
        std::int64_t at = 0;
        std::array<uchar, 10> tag{};
        while (read(at, tag.data(), 10) && tag[0] == 'I' && tag[1] == 'D' && tag[2] == '3' && tag[3] != 0xff &&
               tag[4] != 0xff && (tag[6] | tag[7] | tag[8] | tag[9]) < 0x80) {
            const std::int64_t size = std::int64_t(tag[6]) << 21 | std::int64_t(tag[7]) << 14 | std::int64_t(tag[8]) << 7 |
                                      tag[9];
            at += 10 + size + (tag[5] & 0x10 ? 10 : 0);
        }
        return at;
    }

    // The boxes from `at` to `end` (the end the box around them declares; none at the top).
    std::optional<QString> boxes(std::int64_t at, std::int64_t end, int depth) {
        while (end - at >= 8) {
            if (++m_boxes > maxBoxes) return QStringLiteral("it holds more than %1 boxes").arg(maxBoxes);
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
            if (auto found = box(type, at, at + header, boxEnd, depth)) return found;
            at = boxEnd;
        }
        return std::nullopt;
    }

    // What the tables of the track under way and of the boxes after the last track declare.
    std::optional<QString> finish() { return endTrack(); }
    std::uint64_t indexed() const { return m_indexed; }

private:
    std::optional<QString> box(std::uint32_t type, std::int64_t at, std::int64_t payload, std::int64_t end, int depth) {
        if (type == fourcc("trak")) {
            if (auto found = endTrack()) return found;
        }
        if (const auto children = childrenAt(type); children && depth < maxDepth)
            return boxes(payload + *children, end, depth + 1);
        switch (type) {
        case fourcc("trun"): return run(at, payload, end);
        case fourcc("stsz"): return sampleSizes(at, payload, end, false);
        case fourcc("stz2"): return sampleSizes(at, payload, end, true);
        case fourcc("stco"): return chunkOffsets(at, payload, end, 4);
        case fourcc("co64"): return chunkOffsets(at, payload, end, 8);
        case fourcc("stsc"): return entries("sample-to-chunk table", at, payload, end, 12, &m_track.sampleToChunk);
        case fourcc("ctts"): return entries("composition offset table", at, payload, end, 8, &m_track.timeOffsets);
        case fourcc("stts"): return entries("time-to-sample table", at, payload, end, 8, nullptr);
        case fourcc("stss"): return entries("sync sample table", at, payload, end, 4, nullptr);
        case fourcc("stps"): return entries("partial sync sample table", at, payload, end, 4, nullptr);
        case fourcc("elst"): {
            std::array<uchar, 1> version{};
            if (read(payload, version.data(), 1)) m_track.editVersion = version[0];
            return entries("edit list", at, payload, end, m_track.editVersion == 1 ? 20 : 12, &m_track.edits);
        }
        default: return std::nullopt;
        }
    }

    // Reads through a window of the file: boxes that follow each other closely (a fragment's,
    // a table's entries) cost one read of the file between them.
    bool read(std::int64_t at, uchar* out, int bytes) {
        if (at < 0 || bytes > int(m_window.size()) || at > m_fileBytes - bytes) return false;
        if (at < m_windowAt || at + bytes > m_windowAt + m_windowBytes) {
            const ssize_t got = ::pread(m_file.handle(), m_window.data(), m_window.size(), off_t(at));
            if (got < bytes) return false;
            m_windowAt = at;
            m_windowBytes = got;
        }
        std::memcpy(out, m_window.data() + (at - m_windowAt), std::size_t(bytes));
        return true;
    }
    std::optional<std::uint32_t> word(std::int64_t at) {
        std::array<uchar, 4> w{};
        if (!read(at, w.data(), 4)) return std::nullopt;
        return qFromBigEndian<std::uint32_t>(w.data());
    }

    // Samples the demuxer will index, on top of all before them; false past the budget.
    bool index(std::uint64_t samples) {
        m_indexed += samples;
        return m_indexed <= m_budgetSamples;
    }
    QString overBudget(const char* what, std::int64_t at) const {
        return QStringLiteral("the %1 at byte %2 brings the samples to index to %3, more than %4 bytes of index pay for")
            .arg(QLatin1String(what))
            .arg(at)
            .arg(m_indexed)
            .arg(m_budgetSamples * bytesPerIndexedSample);
    }

    // A table of `entryBytes`-byte entries after its version, flags and count: its count must
    // fit in its box. The demuxer allocates for the count before it reads an entry.
    std::optional<QString> entries(const char* what, std::int64_t at, std::int64_t payload, std::int64_t end, int entryBytes,
                                   Place* place) {
        const auto count = word(payload + 4);
        if (!count) return std::nullopt;  // cut off: the demuxer stops there
        const std::int64_t first = payload + 8;
        if (*count > std::uint64_t(std::max<std::int64_t>(end - first, 0)) / std::uint64_t(entryBytes))
            return tooMany(what, at, *count, QStringLiteral("its box holds"));
        if (place) *place = Place{first, first + std::int64_t(*count) * entryBytes};
        return std::nullopt;
    }

    std::optional<QString> sampleSizes(std::int64_t at, std::int64_t payload, std::int64_t end, bool compact) {
        const auto sizeField = word(payload + 4);
        const auto count = word(payload + 8);
        if (!sizeField || !count) return std::nullopt;
        // One size for every sample, or a size of each stored in the table (of 4 bytes, or for
        // the compact table of the field size its second word ends with).
        const std::uint32_t fieldBits = compact ? (*sizeField & 0xff) : 32;
        const std::uint32_t constant = compact ? 0 : *sizeField;
        if (constant > largestSampleBytes)
            return QStringLiteral("the sample-size table at byte %1 makes every sample %2 bytes long").arg(at).arg(constant);
        if (constant == 0) {
            if (fieldBits == 0 || fieldBits > 32) return std::nullopt;  // the demuxer refuses that itself
            const std::uint64_t room = std::uint64_t(std::max<std::int64_t>(end - (payload + 12), 0));
            if (*count > room * 8 / fieldBits)
                return tooMany("sample-size table", at, *count, QStringLiteral("its box holds"));
        }
        m_track.samples = *count;
        if (!index(*count)) return overBudget("sample-size table", at);
        return std::nullopt;
    }

    std::optional<QString> chunkOffsets(std::int64_t at, std::int64_t payload, std::int64_t end, int entryBytes) {
        if (auto found = entries("chunk offset table", at, payload, end, entryBytes, nullptr)) return found;
        if (const auto count = word(payload + 4)) m_track.chunks = *count;
        return std::nullopt;
    }

    // Streams the entries of `place`, `entryBytes` each, through `each`; false when `each` says so.
    template <class F>
    bool eachEntry(const Place& place, int entryBytes, F each) {
        std::array<uchar, 4096> buffer{};
        const int perRead = int(buffer.size()) / entryBytes;
        for (std::int64_t at = place.at; at < place.end;) {
            const int n = int(std::min<std::int64_t>(perRead, (place.end - at) / entryBytes));
            if (n <= 0 || !read(at, buffer.data(), n * entryBytes)) return true;  // the rest is not in the file
            for (int i = 0; i < n; ++i)
                if (!each(buffer.data() + i * entryBytes)) return false;
            at += std::int64_t(n) * entryBytes;
        }
        return true;
    }

    // The samples the demuxer indexes for the track's tables beyond one entry a sample: sound
    // stored in chunks is indexed in pieces of up to 1024 samples a chunk, the composition
    // offsets are expanded to one a sample for each entry, and every edit after the first that
    // shows media copies the index it covers.
    std::optional<QString> endTrack() {
        const Track track = std::exchange(m_track, Track{});
        if (track.sampleToChunk.found()) {
            std::uint64_t pieces = 0;
            std::uint64_t firstChunk = 0, perChunk = 0;
            const auto add = [&](std::uint64_t untilChunk) {
                if (firstChunk == 0) return;
                const std::uint64_t chunks = untilChunk > firstChunk ? untilChunk - firstChunk : 1;
                pieces += chunks * ((perChunk + 1023) / 1024);
            };
            const bool within = eachEntry(track.sampleToChunk, 12, [&](const uchar* e) {
                const std::uint64_t first = qFromBigEndian<std::uint32_t>(e);
                add(first);
                firstChunk = std::max<std::uint64_t>(first, 1);
                perChunk = qFromBigEndian<std::uint32_t>(e + 4);
                return pieces <= m_budgetSamples;
            });
            if (within) add(track.chunks + 1);
            if (pieces > track.samples && !index(pieces - track.samples))
                return overBudget("sample-to-chunk table", track.sampleToChunk.at);
        }
        if (track.timeOffsets.found()) {
            std::uint64_t expanded = 0;
            eachEntry(track.timeOffsets, 8, [&](const uchar* e) {
                expanded += std::min<std::uint64_t>(qFromBigEndian<std::uint32_t>(e), track.samples);
                return expanded <= m_budgetSamples;
            });
            if (expanded > track.samples && !index(expanded - track.samples))
                return overBudget("composition offset table", track.timeOffsets.at);
        }
        if (track.edits.found()) {
            const int entryBytes = track.editVersion == 1 ? 20 : 12;
            std::uint64_t showing = 0;  // edits of media, not of an empty stretch
            eachEntry(track.edits, entryBytes, [&](const uchar* e) {
                const bool empty = entryBytes == 20 ? qFromBigEndian<std::int64_t>(e + 8) == -1
                                                    : qFromBigEndian<std::int32_t>(e + 4) == -1;
                if (!empty) ++showing;
                return showing < 2 || (showing - 1) * track.samples <= m_budgetSamples;
            });
            if (showing > 1 && !index((showing - 1) * track.samples)) return overBudget("edit list", track.edits.at);
        }
        return std::nullopt;
    }

    // The run of samples of a track's fragment, at `box`, whose payload runs from `payload`
    // to `end`: its count must fit in its box, and when its samples carry no fields of their
    // own, in the file (each sample is at least a byte of it), and all runs together in the
    // index budget.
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
        if (!fits)
            return QStringLiteral("the fragment's run of samples at byte %1 counts %2 samples, more than %3 holds")
                .arg(box)
                .arg(count)
                .arg(sampleBytes > 0 ? QStringLiteral("its box") : QStringLiteral("the file"));
        if (!index(count)) return overBudget("fragment's run of samples", box);
        return std::nullopt;
    }

    QFile& m_file;
    const std::int64_t m_fileBytes;
    const std::uint64_t m_budgetSamples;  // the samples the file's index budget pays for
    std::array<uchar, 8192> m_window{};
    std::int64_t m_windowAt = 0;
    std::int64_t m_windowBytes = 0;
    int m_boxes = 0;
    std::uint64_t m_indexed = 0;  // samples the demuxer would index so far
    Track m_track;
};

}  // namespace

std::uint64_t indexBudgetFor(std::int64_t fileBytes) {
    const std::uint64_t bytes = std::uint64_t(std::max<std::int64_t>(fileBytes, 0));
    return std::max(indexBudgetBytes, bytes / fileBytesPerSample * bytesPerIndexedSample);
}

Look look(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};  // opening it fails on its own
    Walk walk(file);
    Look result;
    result.damage = walk.boxes(walk.firstBox(), std::numeric_limits<std::int64_t>::max(), 0);
    if (!result.damage) result.damage = walk.finish();
    result.indexedSamples = walk.indexed();
    return result;
}

std::optional<QString> damage(const QString& path) { return look(path).damage; }

}  // namespace tessary::MovieBoxCheck
