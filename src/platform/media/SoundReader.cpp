/*
 * Decodes one sound track of a file and hands it out as PCM in a requested rate, channel count and
 * sample format, optionally cut to a time range. open() picks the track, opens its decoder and
 * seeks; next() then decodes a frame, makes sure the resampler fits it, works out its output
 * position and converts it, looping until a buffer holds samples. nextSample carries the position
 * from one buffer to the next, and once drained is set later calls return none. readAll() is a
 * loop over next(), so it returns only what has not been read yet.
 */
#include "platform/media/SoundReader.h"

#include "platform/media/FfmpegSupport.h"

#include <algorithm>
#include <cstring>

namespace tessary {

using namespace ffmpeg;

struct SoundReader::Impl {
    Options options;
    QString path;
    InputPtr input;
    CodecPtr decoder;
    AVStream* stream = nullptr;
    PacketPtr packet{av_packet_alloc()};
    FramePtr frame{av_frame_alloc()};
    SwrPtr swr;
    int swrKey[3] = {};  // input rate, channels, format of the current resampler
    bool flushing = false;
    bool drained = false;           // decoder and resampler are empty
    std::int64_t startSample = -1;  // range start at the output rate
    std::int64_t endSample = -1;    // range end at the output rate
    std::int64_t nextSample = 0;    // output position after the last buffer (in output samples)
    std::int64_t framesDecoded = 0;

    bool setUpResampler(const AVFrame* f, MediaError& error) {
        const int key[3] = {f->sample_rate, f->ch_layout.nb_channels, f->format};
        // The resampler is kept while rate, channel count and format stay the same, since it holds
        // samples between frames; a frame that differs in one of them gets a new one.
        if (swr && std::equal(key, key + 3, swrKey)) return true;
        AVChannelLayout out{};
        av_channel_layout_default(&out, options.format.channels);
        const AVSampleFormat outFormat = options.format.sampleFormat == SampleFormat::int16 ? AV_SAMPLE_FMT_S16
                                                                                            : AV_SAMPLE_FMT_FLT;
        AVChannelLayout in{};
        // A layout that gives only a channel count has no positions to mix by, so the default
        // layout for that count stands in.
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&in, f->ch_layout.nb_channels);
        else av_channel_layout_copy(&in, &f->ch_layout);
        swr = makeResampler(in, AVSampleFormat(f->format), f->sample_rate, out, outFormat, options.format.sampleRate, error,
                            path);
        av_channel_layout_uninit(&in);
        if (!swr) return false;
        std::copy(key, key + 3, swrKey);
        return true;
    }

    // Decodes the next frame; false at the end (error unset) or on failure.
    bool decodeNext(MediaError& error) {
        return decodeNextFrame(input.get(), stream, decoder.get(), packet.get(), frame.get(), flushing, path, error);
    }

    // Converts `in` samples of the current frame (or flushes the resampler when null) into a
    // new buffer at output position `at`; trims it to the range.
    std::optional<PcmBuffer> convert(const AVFrame* in, std::int64_t at) {
        const int rate = options.format.sampleRate;
        // An upper bound that includes samples the resampler already holds, so one call can take
        // the whole result.
        const int capacity = swr_get_out_samples(swr.get(), in ? in->nb_samples : 0) + 32;
        PcmBuffer buffer;
        buffer.format = options.format;
        buffer.bytes.resize(std::size_t(capacity) * options.format.bytesPerFrame());
        std::uint8_t* out[1] = {buffer.bytes.data()};
        const int produced = swr_convert(swr.get(), out, capacity,
                                         in ? const_cast<const std::uint8_t**>(in->extended_data) : nullptr,
                                         in ? in->nb_samples : 0);
        if (produced <= 0) return std::nullopt;
        std::int64_t first = at, count = produced;
        // Cuts what lies before the range. With startSample 48000, at 47600 and 1024 samples
        // produced, cut is 400, first becomes 48000 and count 624.
        if (startSample >= 0 && first < startSample) {
            const std::int64_t cut = std::min(count, startSample - first);
            std::memmove(buffer.bytes.data(), buffer.bytes.data() + cut * options.format.bytesPerFrame(),
                         std::size_t(count - cut) * options.format.bytesPerFrame());
            first += cut;
            count -= cut;
        }
        // The end is exclusive: continuing that example, endSample 48500 leaves 500 samples. A
        // buffer wholly past the end gives a negative difference, which the clamp turns into 0.
        if (endSample >= 0) count = std::clamp<std::int64_t>(endSample - first, 0, count);
        // Counts the trimmed samples too, giving 48624 in the example, so next() can see that the
        // range's end has been passed.
        nextSample = at + produced;
        if (count <= 0) return PcmBuffer{options.format, {}, 0, MediaTime{first, rate}};
        buffer.frameCount = int(count);
        buffer.bytes.resize(std::size_t(count) * options.format.bytesPerFrame());
        buffer.time = MediaTime{first, rate};
        return buffer;
    }
};

SoundReader::SoundReader(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
SoundReader::SoundReader(SoundReader&&) noexcept = default;
SoundReader& SoundReader::operator=(SoundReader&&) noexcept = default;
SoundReader::~SoundReader() = default;

Result<SoundReader, MediaError> SoundReader::open(const QString& path, Options options) {
    if (options.format.sampleRate < 1000 || options.format.sampleRate > 384000 || options.format.channels < 1 ||
        options.format.channels > 8)
        return MediaError{MediaError::Code::invalidSettings, path, QStringLiteral("output format")};
    auto in = openInput(path);
    if (!in.context) return in.error;
    AVFormatContext* c = in.context.get();
    int index = -1;
    switch (options.choice) {
    case SoundTrackChoice::first: index = findStream(c, AVMEDIA_TYPE_AUDIO, 0); break;
    case SoundTrackChoice::trackId: index = findStream(c, AVMEDIA_TYPE_AUDIO, options.trackId); break;
    // Stops at the first sound stream with exactly one channel; index stays -1 when there is none,
    // which the check below reports as noAudioTrack.
    case SoundTrackChoice::firstMono:
        for (unsigned i = 0; i < c->nb_streams; ++i) {
            const AVCodecParameters* p = c->streams[i]->codecpar;
            if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->ch_layout.nb_channels == 1) {
                index = int(i);
                break;
            }
        }
        break;
    }
    if (index < 0) return MediaError{MediaError::Code::noAudioTrack, path, QStringLiteral("no matching sound track")};
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    impl->path = path;
    impl->input = std::move(in.context);
    impl->stream = impl->input->streams[index];
    for (unsigned i = 0; i < impl->input->nb_streams; ++i)
        if (int(i) != index) impl->input->streams[i]->discard = AVDISCARD_ALL;
    MediaError error;
    impl->decoder = openDecoder(impl->stream, 1, error, path);
    if (!impl->decoder) return error;
    if (options.range) {
        const int rate = options.format.sampleRate;
        // The start is needed in two units: at 2 s it is sample 96000 for 48000 Hz output, used
        // for trimming, and 88200 in a 1/44100 stream time base, used for seeking.
        impl->startSample = fromMediaTime(options.range->start, AVRational{1, rate});
        impl->endSample = fromMediaTime(options.range->end(), AVRational{1, rate});
        const std::int64_t ts = fromMediaTime(options.range->start, impl->stream->time_base);
        // Seeks to a point at or before the start; convert() removes the samples that come too
        // early.
        av_seek_frame(impl->input.get(), index, ts, AVSEEK_FLAG_BACKWARD);
    }
    return SoundReader(std::move(impl));
}

Result<std::optional<PcmBuffer>, MediaError> SoundReader::next() {
    Impl& s = *d;
    const int rate = s.options.format.sampleRate;
    for (;;) {
        if (s.drained) return std::optional<PcmBuffer>();
        // Past the range's end nothing more is decoded. Requiring a resampler means at least one
        // frame has been handled first.
        if (s.endSample >= 0 && s.nextSample >= s.endSample && s.swr) {
            s.drained = true;
            return std::optional<PcmBuffer>();
        }
        MediaError error;
        if (!s.decodeNext(error)) {
            if (error.code != MediaError::Code::none) return error;
            s.drained = true;
            // A track whose header promises sound but that gives not one frame has a broken
            // sample table: reading it as silence would pass damage off as a quiet recording.
            if (s.framesDecoded == 0 && duration() > MediaTime::zero())
                return MediaError{MediaError::Code::notMedia, s.path,
                                  QStringLiteral("the sound track has no readable samples")};
            if (!s.swr) return std::optional<PcmBuffer>();
            // drained is already set, so this remainder is the last buffer and the call after it
            // returns none.
            auto rest = s.convert(nullptr, s.nextSample);  // what the resampler still holds
            if (rest && rest->frameCount > 0) return rest;
            return std::optional<PcmBuffer>();
        }
        ++s.framesDecoded;
        if (!s.setUpResampler(s.frame.get(), error)) return error;
        // Where this frame's output begins: its own time, less what the resampler holds back.
        std::int64_t at = s.nextSample;
        std::int64_t ts = s.frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) ts = s.frame->pts;
        if (ts != AV_NOPTS_VALUE) {
            // Both terms are in output samples: a frame at 1 s with 16 samples held back starts at
            // 47984 for 48000 Hz. The result is used when it is more than rate / 100 away, 480
            // samples here: a difference of 3 is ignored, one of 600 moves the position.
            const std::int64_t own = av_rescale_q(ts, s.stream->time_base, AVRational{1, rate}) -
                                     swr_get_delay(s.swr.get(), rate);
            // Follow the track's own clock only across real holes or jumps; small rounding
            // differences keep the samples contiguous.
            if (std::llabs(own - s.nextSample) > rate / 100 || s.nextSample == 0) at = own;
        }
        auto buffer = s.convert(s.frame.get(), at);
        av_frame_unref(s.frame.get());
        if (buffer && buffer->frameCount > 0) return buffer;
    }
}

Result<PcmBuffer, MediaError> SoundReader::readAll() {
    PcmBuffer all;
    all.format = d->options.format;
    bool first = true;
    for (;;) {
        auto r = next();
        if (!r) return r.error();
        if (!*r) break;
        PcmBuffer& b = **r;
        if (first) {
            all.time = b.time;
            first = false;
        }
        all.bytes.insert(all.bytes.end(), b.bytes.begin(), b.bytes.end());
        all.frameCount += b.frameCount;
    }
    // Nothing was read, so there is no first buffer to take a time from.
    if (first) all.time = MediaTime::zero(all.format.sampleRate);
    return all;
}

int SoundReader::trackId() const { return d->stream->id; }
int SoundReader::sourceChannels() const { return d->stream->codecpar->ch_layout.nb_channels; }
int SoundReader::sourceSampleRate() const { return d->stream->codecpar->sample_rate; }
MediaTime SoundReader::duration() const {
    // The track's own length comes first; the container's, counted in microseconds, is the
    // fallback, and zero means neither is known.
    if (d->stream->duration != AV_NOPTS_VALUE && d->stream->duration > 0)
        return toMediaTime(d->stream->duration, d->stream->time_base);
    if (d->input->duration != AV_NOPTS_VALUE) return toMediaTime(d->input->duration, AV_TIME_BASE_Q);
    return MediaTime::zero();
}

}  // namespace tessary
