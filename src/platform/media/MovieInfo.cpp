#include "platform/media/MovieInfo.h"

#include "platform/media/FfmpegSupport.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <optional>

namespace tessary {

using namespace ffmpeg;

namespace {

QString colourName(const char* name) {
    return name && std::string_view(name) != "unknown" ? QString::fromLatin1(name) : QString();
}

// Where a stream's media stops being in a file of `fileBytes`: the time of its first sample
// (in the demuxer's index, decoding order) whose bytes run past the end, with how many samples
// come before it; none when every sample is there or the demuxer keeps no index.
struct CutShort {
    MediaTime at;
    std::int64_t samples = 0;
};
std::optional<CutShort> cutShort(AVStream* s, std::int64_t fileBytes) {
    const int count = avformat_index_get_entries_count(s);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(s, i);
        if (!e || e->pos < 0 || e->pos + e->size <= fileBytes) continue;
        const std::int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
        return CutShort{toMediaTime(std::max<std::int64_t>(e->timestamp - start, 0), s->time_base), i};
    }
    return std::nullopt;
}

// Whether the demuxer handed over less of a sample than its index says it has: the sample runs
// past the end of a file cut short (a fragment whose writer was killed midway), which the
// demuxer reads as far as it goes without marking it.
bool cutOff(AVStream* s, const AVPacket* packet) {
    if (packet->pos < 0) return false;
    const int count = avformat_index_get_entries_count(s);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(s, i);
        if (e && e->pos == packet->pos) return e->size > packet->size;
    }
    return false;
}

// Whether a whole picture can be read (of a sound-only file: a whole sound sample). The
// stream-info pass has already read the first packets, so this takes them from its buffer; a
// header without media ends at once.
bool firstPictureReads(AVFormatContext* c) {
    bool hasPicture = false;
    for (unsigned i = 0; i < c->nb_streams; ++i)
        hasPicture = hasPicture || (c->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                                    !(c->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC));
    PacketPtr packet(av_packet_alloc());
    if (!packet) return true;  // cannot tell: not called empty
    // Other tracks (sound, timecode, data) may come first: a fragment's worth of them at most.
    for (int tries = 0; tries < 1024; ++tries) {
        if (av_read_frame(c, packet.get()) < 0) return false;
        AVStream* s = c->streams[packet->stream_index];
        const AVMediaType type = s->codecpar->codec_type;
        const bool wanted = hasPicture ? type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)
                                       : type == AVMEDIA_TYPE_AUDIO;
        const bool whole = packet->size > 0 && !(packet->flags & AV_PKT_FLAG_CORRUPT) && !cutOff(s, packet.get());
        av_packet_unref(packet.get());
        if (wanted) return whole;
    }
    return true;
}

}  // namespace

Result<MovieInfo, MediaError> MovieInfo::probe(const QString& path) {
    auto in = openInput(path);
    if (!in.context) return in.error;
    AVFormatContext* c = in.context.get();
    MovieInfo info;
    info.path = path;
    info.format = QString::fromLatin1(c->iformat->name);
    if (c->duration != AV_NOPTS_VALUE && c->duration > 0) info.duration = toMediaTime(c->duration, AV_TIME_BASE_Q);
    const std::int64_t fileBytes = c->pb ? avio_size(c->pb) : -1;
    std::optional<MediaTime> decodesTo;  // the earliest end of a track cut short
    for (unsigned i = 0; i < c->nb_streams; ++i) {
        AVStream* s = c->streams[i];
        const AVCodecParameters* p = s->codecpar;
        TrackInfo t;
        t.trackId = s->id;
        t.index = int(i);
        t.kind = p->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC) ? TrackKind::video
                 : p->codec_type == AVMEDIA_TYPE_AUDIO                                                  ? TrackKind::audio
                                                                                                        : TrackKind::other;
        t.codec = QString::fromLatin1(avcodec_get_name(p->codec_id));
        if (const char* profile = avcodec_profile_name(p->codec_id, p->profile)) t.profile = QString::fromLatin1(profile);
        const MediaTime start = s->start_time != AV_NOPTS_VALUE ? toMediaTime(s->start_time, s->time_base) : MediaTime::zero();
        MediaTime duration = s->duration != AV_NOPTS_VALUE && s->duration > 0 ? toMediaTime(s->duration, s->time_base)
                                                                              : info.duration;
        if (!duration.isValid()) duration = MediaTime::zero();
        t.timeRange = {start, duration};
        t.bitrate = p->bit_rate;
        if (t.kind == TrackKind::video) {
            t.width = p->width;
            t.height = p->height;
            // The nominal rate is the grid the frames stand on (FFmpeg's r_frame_rate), not the
            // average: a 60 fps recording that dropped frames under load averages less, yet every
            // frame it has is on the 1/60 s grid.
            const bool gridKnown = s->r_frame_rate.num > 0 && s->r_frame_rate.den > 0 && av_q2d(s->r_frame_rate) <= 240;
            const AVRational rate = gridKnown ? s->r_frame_rate : s->avg_frame_rate;
            t.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
            t.frameCount = s->nb_frames;
            t.colorPrimaries = colourName(av_color_primaries_name(p->color_primaries));
            t.colorTransfer = colourName(av_color_transfer_name(p->color_trc));
            t.colorMatrix = colourName(av_color_space_name(p->color_space));
        } else if (t.kind == TrackKind::audio) {
            t.sampleRate = p->sample_rate;
            t.channels = p->ch_layout.nb_channels;
        }
        if (fileBytes > 0 && t.kind != TrackKind::other) {
            if (const auto cut = cutShort(s, fileBytes)) {
                if (!decodesTo || cut->at < *decodesTo) decodesTo = cut->at;
                if (t.kind == TrackKind::video) t.frameCount = cut->samples;
            }
        }
        info.tracks.push_back(std::move(t));
    }
    if (decodesTo) {
        // Every track ends where the first one runs out: past that point the movie would be
        // filled with what is not there.
        info.truncated = true;
        if (!info.duration.isValid() || *decodesTo < info.duration) info.duration = *decodesTo;
        for (TrackInfo& t : info.tracks) {
            const MediaTime room = std::max(MediaTime::zero(), info.duration - t.timeRange.start);
            if (t.timeRange.duration > room) t.timeRange.duration = room;
        }
    }
    info.noMedia = !firstPictureReads(c);
    if (readStopped(c)) return readStoppedError(path);  // what was not read says nothing of the file
    if (!info.duration.isValid()) {
        MediaTime longest = MediaTime::zero();
        for (const TrackInfo& t : info.tracks) longest = std::max(longest, t.timeRange.end());
        info.duration = longest;
    }
    return info;
}

std::vector<TrackInfo> MovieInfo::videoTracks() const {
    std::vector<TrackInfo> out;
    for (const TrackInfo& t : tracks)
        if (t.kind == TrackKind::video) out.push_back(t);
    return out;
}

std::vector<TrackInfo> MovieInfo::audioTracks() const {
    std::vector<TrackInfo> out;
    for (const TrackInfo& t : tracks)
        if (t.kind == TrackKind::audio) out.push_back(t);
    return out;
}

const TrackInfo* MovieInfo::firstVideoTrack() const {
    for (const TrackInfo& t : tracks)
        if (t.kind == TrackKind::video) return &t;
    return nullptr;
}

const TrackInfo* MovieInfo::firstAudioTrack() const {
    for (const TrackInfo& t : tracks)
        if (t.kind == TrackKind::audio) return &t;
    return nullptr;
}

const TrackInfo* MovieInfo::firstMonoAudioTrack() const {
    for (const TrackInfo& t : tracks)
        if (t.kind == TrackKind::audio && t.channels == 1) return &t;
    return nullptr;
}

const TrackInfo* MovieInfo::track(int trackId) const {
    for (const TrackInfo& t : tracks)
        if (t.trackId == trackId) return &t;
    return nullptr;
}

}  // namespace tessary
