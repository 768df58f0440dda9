/*
 * Builds test movies mostly by copying encoded packets with libavformat, so that length or track
 * count costs no further encoding. A source is read whole into memory, its packets sorted by
 * stream, and written to an output whose streams copy its parameters, with timestamps shifted or
 * rescaled on the way. The cached long recording chains these steps: a second is encoded, its
 * packets are hashed into a file name, and the movie is made under a lock if that name is absent.
 * The Matroska variant is edited as bytes instead.
 */
#include "support/MovieCopies.h"

#include "platform/image/Frame.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/Pcm.h"
#include "support/DamagedMovie.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtEndian>

#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tessary::test {

namespace {

struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;

// A movie read whole: its streams' parameters and every packet, per stream.
struct ReadMovie {
    AVFormatContext* input = nullptr;
    std::vector<std::vector<Packet>> packets;
    ~ReadMovie() { avformat_close_input(&input); }
    bool read(const QString& path) {
        const QByteArray local = QFile::encodeName(path);
        if (avformat_open_input(&input, local.constData(), nullptr, nullptr) < 0) return false;
        if (avformat_find_stream_info(input, nullptr) < 0) return false;
        packets.resize(input->nb_streams);
        Packet packet(av_packet_alloc());
        while (av_read_frame(input, packet.get()) >= 0) {
            // The clone holds its own reference to the data, so the unref below only empties the
            // scratch packet for the next read.
            packets[std::size_t(packet->stream_index)].emplace_back(av_packet_clone(packet.get()));
            av_packet_unref(packet.get());
        }
        return true;
    }
};

// An output movie of the format its name tells, with streams copied from `input`'s.
struct Output {
    AVFormatContext* context = nullptr;
    ~Output() {
        if (!context) return;
        // Closed first, because avformat_free_context() leaves the I/O handle open.
        if (context->pb) avio_closep(&context->pb);
        avformat_free_context(context);
    }
    // The format is given by name because libavformat cannot guess one from a path such as
    // linkLongRecording()'s `.part` file.
    bool open(const QString& path, const char* format) {
        const QByteArray local = QFile::encodeName(path);
        if (avformat_alloc_output_context2(&context, nullptr, format, local.constData()) < 0) return false;
        return avio_open(&context->pb, local.constData(), AVIO_FLAG_WRITE) >= 0;
    }
    bool addStream(const AVStream* from) {
        AVStream* s = avformat_new_stream(context, nullptr);
        if (!s || avcodec_parameters_copy(s->codecpar, from->codecpar) < 0) return false;
        // The tag belongs to the source's container; 0 lets the muxer choose its own.
        s->codecpar->codec_tag = 0;
        // Only a request: avformat_write_header() may settle on another time base, so the writers
        // rescale each packet.
        s->time_base = from->time_base;
        return true;
    }
};

const char* formatOf(const QString& path) { return path.endsWith(QLatin1String(".mp4")) ? "mp4" : "mov"; }

// An EBML element's ID or size at `at`: its value (the size without its length marker) and width.
std::optional<std::pair<quint64, int>> vint(const QByteArray& bytes, qint64 at, bool keepMarker) {
    if (at >= bytes.size()) return std::nullopt;
    const auto first = quint8(bytes[at]);
    // The leading zero bits of the first byte give the width: 0x84 has none, so it is one byte
    // with value 4; 0x1F has three, so the ID 0x1F43B675 takes four. A first byte of 0 ends at
    // width 9 and is refused.
    int width = 1;
    while (width <= 8 && !(first & (0x80 >> (width - 1)))) ++width;
    if (width > 8 || at + width > bytes.size()) return std::nullopt;
    quint64 value = keepMarker ? first : first & (0xff >> width);
    for (int i = 1; i < width; ++i) value = value << 8 | quint8(bytes[at + i]);
    return std::pair{value, width};
}

QByteArray element(const QByteArray& id, const QByteArray& payload) {
    // The size is always eight bytes wide, with bit 56 as its length marker: a payload of 19 bytes
    // gives 01 00 00 00 00 00 00 13.
    QByteArray size(8, 0);
    qToBigEndian<quint64>(quint64(payload.size()) | (quint64(1) << 56), size.data());
    return id + size + payload;
}

QByteArray uintElement(const QByteArray& id, quint32 value) {
    QByteArray v(4, 0);
    qToBigEndian<quint32>(value, v.data());
    // 0x84 is a one-byte size of 4, so with a one-byte ID the element takes six bytes.
    return id + QByteArray(1, char(0x84)) + v;
}

}  // namespace

bool writeRecordedSecond(const QString& path) {
    MovieWriterSettings s;
    s.path = path;
    s.fileType = MovieFileType::quickTime;
    VideoSettings v;
    v.width = 64;
    v.height = 36;
    v.fps = 60;
    v.bitrate = 100'000;
    v.maxKeyFrameInterval = 60;
    s.video = v;
    s.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 64000}};
    s.crashSafe = false;
    MovieWriter writer(s);
    if (!writer.start()) return false;
    writer.startSession(MediaTime{0, 60});
    // 48000 samples over 60 pictures make 800 for each, so sound and picture both fill one second.
    std::vector<float> quiet(800, 0.f);
    for (int i = 0; i < 60; ++i) {
        Frame f = Frame::allocate(64, 36);
        f.image().fill(QColor(40, 90, 160));
        if (!writer.appendVideo(f, MediaTime{i, 60})) return false;
        writer.appendAudio(0, PcmView{{48000, 1, SampleFormat::float32},
                                      reinterpret_cast<const std::uint8_t*>(quiet.data()),
                                      800,
                                      MediaTime{std::int64_t(i) * 800, 48000}});
    }
    writer.endSession(MediaTime{60, 60});
    return bool(writer.finishAndWait());
}

bool writeLongMovie(const QString& from, const QString& to, double seconds, bool fragmented) {
    ReadMovie source;
    if (!source.read(from)) return false;
    Output out;
    if (!out.open(to, formatOf(to))) return false;
    const unsigned streams = source.input->nb_streams;
    // A stream without packets is refused because the steps below read its first one. Streams are
    // added in source order, so the copied packets keep their stream_index.
    for (unsigned i = 0; i < streams; ++i)
        if (source.packets[i].empty() || !out.addStream(source.input->streams[i])) return false;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", fragmented ? "frag_keyframe+empty_moov+default_base_moof" : "faststart", 0);
    // avformat_write_header() replaces the dictionary with the options it did not use, so it needs
    // freeing on every return after that too.
    const auto freeOptions = qScopeGuard([&] { av_dict_free(&options); });
    if (avformat_write_header(out.context, &options) < 0) return false;
    // Each track repeats its packets on its own clock: a copy lasts as long as its packets do.
    std::vector<std::int64_t> span(streams), copies(streams, 0), end(streams);
    std::vector<std::size_t> next(streams, 0);
    for (unsigned i = 0; i < streams; ++i) {
        const auto& p = source.packets[i];
        const AVRational base = source.input->streams[i]->time_base;
        // The packets stand on an even grid: a copy lasts one step more than its first to last.
        const auto n = std::int64_t(p.size());
        // For 60 packets 10 ticks apart this is 590 * 60 / 59 = 600, so the next copy starts one
        // step after the last packet. A single packet uses its duration, but at least 1: with a
        // span of 0 its time would never reach the end.
        span[i] = n > 1 ? (p.back()->dts - p.front()->dts) * n / (n - 1) : std::max<std::int64_t>(p.back()->duration, 1);
        end[i] = av_rescale_q(std::int64_t(seconds * AV_TIME_BASE), AV_TIME_BASE_Q, base);
    }
    Packet packet(av_packet_alloc());
    for (;;) {
        // The track whose next packet comes first, so that the muxer writes in time order.
        int pick = -1;
        std::int64_t pickDts = 0;
        for (unsigned i = 0; i < streams; ++i) {
            // With a span of 600, the packet at tick 10 stands at 1210 in the third copy (copies =
            // 2).
            const std::int64_t dts = source.packets[i][next[i]]->dts + copies[i] * span[i];
            if (dts >= end[i]) continue;
            const AVRational base = source.input->streams[i]->time_base;
            // Compared as times, not ticks: 300 at 1/600 comes before 25000 at 1/48000. On a tie
            // the lower stream index stays picked.
            if (pick < 0 || av_compare_ts(dts, base, pickDts, source.input->streams[pick]->time_base) < 0) {
                pick = int(i);
                pickDts = dts;
            }
        }
        if (pick < 0) break;
        const auto i = std::size_t(pick);
        // The reference shares the payload but has its own timestamps, so the stored packet stays
        // unshifted for the next copy.
        if (av_packet_ref(packet.get(), source.packets[i][next[i]].get()) < 0) return false;
        const std::int64_t shift = copies[i] * span[i];
        packet->dts += shift;
        // AV_NOPTS_VALUE marks a missing time; shifted, it would pass for a real one.
        if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift;
        packet->pos = -1;
        av_packet_rescale_ts(packet.get(), source.input->streams[i]->time_base, out.context->streams[i]->time_base);
        if (av_write_frame(out.context, packet.get()) < 0) return false;
        // av_write_frame() leaves the reference with the caller, so it is dropped before the
        // packet is filled again.
        av_packet_unref(packet.get());
        if (++next[i] == source.packets[i].size()) {
            next[i] = 0;
            ++copies[i];
        }
    }
    return av_write_trailer(out.context) >= 0;
}

namespace {

// What a copy of `path` made packet by packet is made of: its streams' parameters and packets.
QByteArray packetsDigest(const QString& path) {
    // The result is 16 hex digits, or empty when the movie cannot be read. Container metadata is
    // not hashed, so it cannot change the name.
    ReadMovie movie;
    if (!movie.read(path)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto add = [&hash](const void* data, std::size_t size) {
        hash.addData(QByteArrayView(static_cast<const char*>(data), qsizetype(size)));
    };
    for (unsigned i = 0; i < movie.input->nb_streams; ++i) {
        const AVStream* s = movie.input->streams[i];
        const AVCodecParameters* p = s->codecpar;
        // One integer type throughout leaves no padding bytes, whose chance contents would alter
        // the hash.
        const std::int64_t fields[] = {
            p->codec_type, p->codec_id,      p->format,       p->width, p->height, p->sample_rate, p->ch_layout.nb_channels,
            p->bit_rate,   s->time_base.num, s->time_base.den};
        add(fields, sizeof fields);
        if (p->extradata) add(p->extradata, std::size_t(p->extradata_size));
        for (const Packet& packet : movie.packets[i]) {
            const std::int64_t times[] = {packet->pts, packet->dts, packet->duration, packet->flags};
            add(times, sizeof times);
            add(packet->data, std::size_t(packet->size));
        }
    }
    return hash.result().toHex().left(16);
}

// Holds an advisory lock on `path` (created) while it lives; the kernel drops it with the
// process, so a test that dies leaves no lock behind.
class FileLock {
public:
    // Blocks until the lock is free; on failure m_fd is -1 and held() is false. O_CLOEXEC keeps
    // the descriptor out of programs started meanwhile, which could otherwise hold the lock after
    // this object is gone.
    explicit FileLock(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (m_fd < 0) return;
        int locked;
        do locked = ::flock(m_fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileLock() {
        // Closing releases the lock. The file stays, since removing it could let a waiter lock the
        // deleted file while a newcomer locks a fresh one.
        if (m_fd >= 0) ::close(m_fd);
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

}  // namespace

bool linkLongRecording(const QString& to, double seconds) {
    QDir cache(QStringLiteral(TESSARY_TEST_CACHE_DIR));
    if (!cache.mkpath(QStringLiteral("."))) return false;
    // The second costs a few milliseconds; its packets name the long copy.
    const QString second = cache.filePath(QStringLiteral("second-%1.mov").arg(::getpid()));
    const auto removeSecond = qScopeGuard([&] { QFile::remove(second); });
    if (!writeRecordedSecond(second)) return false;
    const QByteArray digest = packetsDigest(second);
    if (digest.isEmpty()) return false;
    const QString prefix = QStringLiteral("long-recording-%1s-").arg(seconds);
    const QString name = prefix + QLatin1String(digest) + QLatin1Char('-') + QStringLiteral(TESSARY_MOVIE_COPIES_KEY) +
                         QStringLiteral(".mov");
    const QString kept = cache.filePath(name);
    {
        // Suites running side by side wait for the one that makes it instead of making it too.
        const FileLock lock(cache.filePath(name + QStringLiteral(".lock")));
        if (!lock.held()) return false;
        // Checked under the lock, so a suite that waited finds the finished movie and skips the
        // work.
        if (!QFileInfo::exists(kept)) {
            // Copies made by older code or from another second are of no more use.
            for (const QString& old : cache.entryList({prefix + QStringLiteral("*.mov")}, QDir::Files))
                QFile::remove(cache.filePath(old));
            // The movie gets its final name only after writeLongMovie() has closed it, so an
            // interrupted run leaves no partial movie under `kept`.
            const QString part = kept + QStringLiteral(".part");
            if (!writeLongMovie(second, part, seconds) || !QFile::rename(part, kept)) {
                QFile::remove(part);
                return false;
            }
        }
    }
    // Neither link() nor QFile::copy() replaces an existing file.
    QFile::remove(to);
    // A hard link shares its contents with the kept movie, so `to` must not be written in place:
    // that would change the movie for later users.
    if (::link(QFile::encodeName(kept).constData(), QFile::encodeName(to).constData()) == 0) return true;
    return QFile::copy(kept, to);
}

bool writeManyTrackMovie(const QString& from, const QString& to, int copies) {
    ReadMovie source;
    if (!source.read(from)) return false;
    const int video = av_find_best_stream(source.input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) return false;
    Output out;
    if (!out.open(to, formatOf(to))) return false;
    // avformat_new_stream() refuses streams beyond this limit, so it is set to the number wanted.
    out.context->max_streams = copies;
    for (int c = 0; c < copies; ++c)
        if (!out.addStream(source.input->streams[video])) return false;
    if (avformat_write_header(out.context, nullptr) < 0) return false;
    Packet packet(av_packet_alloc());
    for (const Packet& p : source.packets[std::size_t(video)]) {
        for (int c = 0; c < copies; ++c) {
            if (av_packet_ref(packet.get(), p.get()) < 0) return false;
            packet->stream_index = c;
            packet->pos = -1;
            av_packet_rescale_ts(packet.get(), source.input->streams[video]->time_base, out.context->streams[c]->time_base);
            // av_interleaved_write_frame() takes over the reference and leaves the packet blank,
            // so there is no unref here as in writeLongMovie().
            if (av_interleaved_write_frame(out.context, packet.get()) < 0) return false;
        }
    }
    return av_write_trailer(out.context) >= 0;
}

bool writeMatroskaWithCues(const QString& from, const QString& to, int points) {
    if (!remuxMovie(from, to, MuxerSetting::matroska)) return false;
    QFile file(to);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = file.readAll();
    file.close();
    // The EBML header, then the segment; in it, the clusters and the cue list after them.
    const auto headerId = vint(bytes, 0, true);
    const auto headerSize = headerId ? vint(bytes, headerId->second, false) : std::nullopt;
    if (!headerSize) return false;
    // An element is ID, size and payload, so the next starts after all three: a 4-byte ID, a
    // 1-byte size and 35 bytes of payload put it at 40.
    const qint64 segmentAt = headerId->second + headerSize->second + qint64(headerSize->first);
    const auto segmentId = vint(bytes, segmentAt, true);
    const auto segmentSize = segmentId ? vint(bytes, segmentAt + segmentId->second, false) : std::nullopt;
    if (!segmentSize || segmentId->first != 0x18538067) return false;
    const qint64 segmentSizeAt = segmentAt + segmentId->second;
    const qint64 segmentData = segmentSizeAt + segmentSize->second;
    qint64 firstCluster = -1, cues = -1;
    for (qint64 at = segmentData; at < bytes.size();) {
        const auto id = vint(bytes, at, true);
        const auto size = id ? vint(bytes, at + id->second, false) : std::nullopt;
        if (!size) return false;
        // Counted from the segment's data, as Matroska cue positions are, while `cues` is an
        // offset in the file for the cut below.
        if (id->first == 0x1F43B675 && firstCluster < 0) firstCluster = at - segmentData;
        if (id->first == 0x1C53BB6B) cues = at;
        at += id->second + size->second + qint64(size->first);
    }
    if (firstCluster < 0 || cues < 0) return false;
    // Cue points of the first track (the picture), every one at the first cluster.
    QByteArray list;
    // One point takes 19 bytes: the position is 3 + 6 = 9, the point's payload 6 + 2 + 9 = 17, and
    // its own ID and size add 2. Both sizes fit one byte with the marker, as 0x89 and 0x91.
    list.reserve(qsizetype(points) * 19);
    for (int i = 0; i < points; ++i) {
        const QByteArray position = QByteArray::fromHex("F78101") +
                                    uintElement(QByteArray::fromHex("F1"), quint32(firstCluster));
        const QByteArray point = uintElement(QByteArray::fromHex("B3"), quint32(points - i)) + QByteArray::fromHex("B7") +
                                 QByteArray(1, char(0x80 | position.size())) + position;
        list += QByteArray::fromHex("BB") + QByteArray(1, char(0x80 | point.size())) + point;
    }
    // Whatever followed the old list goes too. The new list starts at the same offset, so
    // references to that place still hold.
    bytes.truncate(cues);
    bytes += element(QByteArray::fromHex("1C53BB6B"), list);
    // The segment's size, in the width it was written in, now runs to the new end.
    quint64 size = quint64(bytes.size() - segmentData);
    const int width = segmentSize->second;
    // Filled from the last byte back, then marked in the first: 300 in eight bytes is 01 00 00 00
    // 00 00 01 2C. Keeping the width moves no later byte, so the cluster position stays right.
    for (int i = width - 1; i >= 0; --i, size >>= 8) bytes[segmentSizeAt + i] = char(size & 0xff);
    bytes[segmentSizeAt] = char(quint8(bytes[segmentSizeAt]) | (0x80 >> (width - 1)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(bytes) == bytes.size();
}

}  // namespace tessary::test
