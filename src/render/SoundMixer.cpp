/*
 * Mixes a composition's sound tracks into one interleaved float block, decoding only as far as the
 * block needs. For each track, render() calls produce(), which finds the piece under the current
 * output sample, lets open() start its decoder and optional tempo filter, and lets fill() queue
 * samples in the track's fifo to be copied out. Volume ramps and gain then shape the track's block
 * before it is added to the output. Streams stay open between calls, so consecutive blocks
 * continue where decoding stopped, while seek() closes them all.
 */
#include "render/SoundMixer.h"

#include "effects/GainTap.h"
#include "platform/media/SoundFilterGraph.h"
#include "platform/media/SoundReader.h"
#include "render/RenderLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessary {

namespace {

constexpr int rate = SoundMixer::sampleRate;
// Volumes are interpolated in steps of this many frames: fine enough that a 0.4 s fade is
// smooth, coarse enough that per-sample ramp lookups do not cost.
constexpr int volumeStep = 64;

// Output positions and source positions both pass through here, so they share one rounding to 48
// kHz samples; an invalid time counts as sample 0.
std::int64_t toSamples(MediaTime t) {
    if (!t.isValid()) return 0;
    return t.converted(rate).value;
}

}  // namespace

// Splits the speed into factors whose product is the speed. For 5, two stages of 2 leave 1.25,
// giving "atempo=2,atempo=2,atempo=1.25"; for 0.2, two stages of 0.5 leave 0.8. The speed must be
// above 0, since dividing 0 by 0.5 never reaches the lower bound.
QString SoundMixer::tempoChain(double speed) {
    QStringList stages;
    double rest = speed;
    while (rest > 2.0 + 1e-9) {
        stages << QStringLiteral("atempo=2");
        rest /= 2.0;
    }
    while (rest < 0.5 - 1e-9) {
        stages << QStringLiteral("atempo=0.5");
        rest /= 0.5;
    }
    // A remainder of 1 adds nothing and is dropped, unless the chain would be empty: speed 1 still
    // yields "atempo=1".
    if (std::abs(rest - 1.0) > 1e-9 || stages.isEmpty()) stages << QStringLiteral("atempo=%1").arg(rest, 0, 'g', 10);
    return stages.join(QLatin1Char(','));
}

// One sound track being rendered: the piece it is in, its decoder and tempo chain, and the
// samples decoded but not yet mixed.
struct TrackState {
    const CompositionTrack* track = nullptr;
    const AudioMixInput* input = nullptr;       // none: volume 1, no gain
    // The largest size_t means no stream is open; it fails the bounds check in produce(), which
    // then looks the piece up again.
    std::size_t piece = std::size_t(-1);        // the piece whose stream is open
    std::int64_t pieceStart = 0, pieceEnd = 0;  // output samples
    std::int64_t next = 0;                      // output sample the stream delivers next
    std::optional<SoundReader> reader;
    std::optional<SoundFilterGraph> tempo;
    // Counts source samples, not output samples: at speed 2 it advances about twice as fast as
    // `next`.
    std::int64_t sourceNext = 0;  // source sample (at the mix rate) expected next
    bool readerDone = false;
    bool tempoFinished = false;
    std::vector<float> fifo;   // interleaved, ready to mix
    std::size_t fifoRead = 0;  // floats already taken from fifo

    // Leaves the bounds and the done flags as they are; the reset `piece` keeps them from being
    // used until open() sets them anew.
    void close() {
        piece = std::size_t(-1);
        reader.reset();
        tempo.reset();
        fifo.clear();
        fifoRead = 0;
    }
};

struct SoundMixer::Impl {
    std::shared_ptr<const Composition> composition;
    std::optional<AudioMix> mix;
    int channels = 2;
    std::int64_t position = 0;
    std::vector<TrackState> tracks;
    std::vector<float> scratch;

    std::size_t available(const TrackState& s) const { return (s.fifo.size() - s.fifoRead) / std::size_t(channels); }

    void append(TrackState& s, const float* data, int frames) {
        // Taken samples are erased only once they make up more than half of the fifo, so the
        // remaining ones are not moved on each append.
        if (s.fifoRead > 0 && s.fifoRead * 2 > s.fifo.size()) {
            s.fifo.erase(s.fifo.begin(), s.fifo.begin() + std::ptrdiff_t(s.fifoRead));
            s.fifoRead = 0;
        }
        s.fifo.insert(s.fifo.end(), data, data + std::ptrdiff_t(frames) * channels);
    }

    Status<MediaError> takeFromTempo(TrackState& s) {
        // One push can yield several buffers or none, so the filter is drained until it has
        // nothing more to give.
        for (;;) {
            auto out = s.tempo->pull();
            if (!out) return out.error();
            if (!*out) return {};
            append(s, (*out)->floats(), (*out)->frameCount);
        }
    }

    // Decoded source samples, in order, with holes in the source filled with silence.
    Status<MediaError> feed(TrackState& s, const PcmBuffer& buffer) {
        const float* data = buffer.floats();
        int frames = buffer.frameCount;
        const std::int64_t at = buffer.time.converted(rate).value;
        // With sourceNext at 48000 and a buffer starting at 48480, 480 frames of silence go in
        // first, so later sound keeps its place.
        if (at > s.sourceNext) {
            const std::vector<float> silence(std::size_t(at - s.sourceNext) * std::size_t(channels), 0.0f);
            if (auto st = pushSource(s, silence.data(), int(at - s.sourceNext)); !st) return st;
        } else if (at < s.sourceNext) {
            // An overlap is cut from the front: with sourceNext at 1000, a 1024-frame buffer
            // starting at 900 loses 100 frames. A buffer lying wholly before sourceNext ends up
            // with 0 frames and is dropped.
            const std::int64_t skip = std::min<std::int64_t>(frames, s.sourceNext - at);
            data += skip * channels;
            frames -= int(skip);
        }
        if (frames <= 0) return {};
        return pushSource(s, data, frames);
    }

    // Without a tempo filter the samples go straight to the fifo; otherwise they pass through the
    // filter, and whatever it has ready is queued at once.
    Status<MediaError> pushSource(TrackState& s, const float* data, int frames) {
        s.sourceNext += frames;
        if (!s.tempo) {
            append(s, data, frames);
            return {};
        }
        // sourceNext has already moved past these frames, so subtracting them gives the time of
        // the first one.
        const PcmView view{format(), reinterpret_cast<const std::uint8_t*>(data), frames,
                           MediaTime{s.sourceNext - frames, rate}};
        if (auto st = s.tempo->push(view); !st) return st;
        return takeFromTempo(s);
    }

    PcmFormat format() const { return {rate, channels, SampleFormat::float32}; }

    // Opens the stream of piece `index` so that it delivers output sample `at` next.
    Status<MediaError> open(TrackState& s, std::size_t index, std::int64_t at) {
        s.close();
        const CompositionPiece& p = s.track->pieces[index];
        s.piece = index;
        s.pieceStart = toSamples(p.output.start);
        s.pieceEnd = toSamples(p.output.end());
        s.next = at;
        s.readerDone = false;
        s.tempoFinished = false;
        const MediaTime from = p.sourceTime(MediaTime{at, rate});
        const MediaTime sourceEnd = p.source.end();
        // Rounding can put the start at or past the source's end. Marking the reader done makes
        // fill() stop without touching the unset reader, and produce() writes silence.
        if (!(from < sourceEnd)) {
            s.readerDone = true;
            return {};
        }
        SoundReader::Options o;
        o.choice = SoundTrackChoice::trackId;
        o.trackId = s.track->source.trackId;
        o.format = format();
        o.range = MediaTimeRange{from, sourceEnd - from};
        auto reader = SoundReader::open(s.track->source.path, o);
        if (!reader) return reader.error();
        s.reader.emplace(std::move(*reader));
        // feed() measures the first buffer against this, trimming sound that begins before the
        // requested start and padding sound that begins after it.
        s.sourceNext = toSamples(from);
        const double speed = p.speed();
        if (std::abs(speed - 1.0) > 1e-6) {
            auto tempo = SoundFilterGraph::create(tempoChain(speed), format());
            if (!tempo) return tempo.error();
            s.tempo.emplace(std::move(*tempo));
        }
        return {};
    }

    // Makes at least `frames` frames ready in the track's fifo, unless its piece runs dry first.
    Status<MediaError> fill(TrackState& s, std::size_t frames) {
        // Reads the source until enough is queued. After its end the tempo filter is flushed once
        // for the samples it still holds, and when that is not enough the fifo stays short.
        while (available(s) < frames) {
            if (!s.readerDone) {
                auto buffer = s.reader->next();
                if (!buffer) return buffer.error();
                if (!*buffer) {
                    s.readerDone = true;
                    continue;
                }
                if (auto st = feed(s, **buffer); !st) return st;
            } else if (s.tempo && !s.tempoFinished) {
                s.tempoFinished = true;
                if (auto st = s.tempo->finish(); !st) return st;
                if (auto st = takeFromTempo(s); !st) return st;
            } else {
                break;
            }
        }
        return {};
    }

    // Renders `frames` frames of one track from output sample `pos` into `dst` (overwritten).
    Status<MediaError> produce(TrackState& s, std::int64_t pos, int frames, float* dst) {
        const auto& pieces = s.track->pieces;
        int i = 0;
        Status<MediaError> status;
        while (i < frames) {
            const std::int64_t p = pos + i;
            std::size_t index = s.piece;
            // The open piece is kept while p lies in its half-open range [pieceStart, pieceEnd),
            // which saves a lookup for each block.
            if (index >= pieces.size() || p < s.pieceStart || p >= s.pieceEnd) {
                index = s.track->firstPieceEndingAfter(MediaTime{p, rate});
                // The piece's own sample bounds decide; rounding may put p just before it.
                while (index < pieces.size() && toSamples(pieces[index].output.end()) <= p) ++index;
            }
            if (index >= pieces.size() || toSamples(pieces[index].output.start) > p) {
                // A gap up to the next piece (or the end of the block).
                const std::int64_t until = index < pieces.size() ? toSamples(pieces[index].output.start) : pos + frames;
                // At least one frame is taken, so the loop always moves forward.
                const int n = int(std::min<std::int64_t>(frames - i, std::max<std::int64_t>(1, until - p)));
                std::fill(dst + std::ptrdiff_t(i) * channels, dst + std::ptrdiff_t(i + n) * channels, 0.0f);
                i += n;
                continue;
            }
            // Consecutive blocks find p equal to `next` and go on with the open stream; a new
            // piece or a jump opens another one at p.
            if (index != s.piece || p != s.next) {
                if (auto st = open(s, index, p); !st) {
                    // Closing resets `piece`, so the next block tries to open the stream again.
                    // Frames already written before i are kept and the rest become silence.
                    s.close();
                    status = st;
                    std::fill(dst + std::ptrdiff_t(i) * channels, dst + std::ptrdiff_t(frames) * channels, 0.0f);
                    return status;
                }
            }
            // Stops at the piece's end: with p at 47900, pieceEnd at 48000 and 1024 frames wanted,
            // 100 are taken here and the next turn of the loop handles what follows.
            const int n = int(std::min<std::int64_t>(frames - i, s.pieceEnd - p));
            if (auto st = fill(s, std::size_t(n)); !st) {
                s.close();
                std::fill(dst + std::ptrdiff_t(i) * channels, dst + std::ptrdiff_t(frames) * channels, 0.0f);
                return st;
            }
            const int got = int(std::min<std::size_t>(available(s), std::size_t(n)));
            std::memcpy(dst + std::ptrdiff_t(i) * channels, s.fifo.data() + s.fifoRead,
                        std::size_t(got) * channels * sizeof(float));
            s.fifoRead += std::size_t(got) * channels;
            // A stretch that gives fewer samples than its place holds ends in silence.
            std::fill(dst + std::ptrdiff_t(i + got) * channels, dst + std::ptrdiff_t(i + n) * channels, 0.0f);
            // Advances by n even when fewer frames were available, so a stream that ran dry still
            // matches the next p and is not reopened for every block.
            s.next = p + n;
            i += n;
        }
        return status;
    }
};

// The composition and mix are stored first because the track states keep raw pointers obtained
// from them. The channel count is held to 1 to 8, and tracks without pieces are left out.
SoundMixer::SoundMixer(std::shared_ptr<const Composition> composition, std::optional<AudioMix> mix, int channels)
    : d(std::make_unique<Impl>()) {
    d->composition = std::move(composition);
    d->mix = std::move(mix);
    d->channels = std::clamp(channels, 1, 8);
    if (!d->composition) return;
    for (const CompositionTrack* track : d->composition->tracks(MediaKind::sound)) {
        if (track->pieces.empty()) continue;
        TrackState s;
        s.track = track;
        s.input = d->mix ? d->mix->input(track->trackId) : nullptr;
        d->tracks.push_back(std::move(s));
    }
}

SoundMixer::SoundMixer(SoundMixer&&) noexcept = default;
SoundMixer& SoundMixer::operator=(SoundMixer&&) noexcept = default;
SoundMixer::~SoundMixer() = default;

// Dropping the streams also discards queued samples of the old position; the next render() opens
// what it needs.
void SoundMixer::seek(MediaTime t) {
    d->position = std::max<std::int64_t>(0, toSamples(t));
    for (auto& s : d->tracks) s.close();
}

// A failing track does not stop the others, and the position advances regardless, so time keeps
// its pace. When several tracks fail, the last error is returned.
Status<MediaError> SoundMixer::render(float* out, int frames) {
    if (frames <= 0) return {};
    const int ch = d->channels;
    std::fill(out, out + std::ptrdiff_t(frames) * ch, 0.0f);
    d->scratch.resize(std::size_t(frames) * std::size_t(ch));
    Status<MediaError> status;
    for (auto& s : d->tracks) {
        // The live gain is read once for the whole buffer.
        const float gain = (s.input && s.input->gain && s.input->gain->isFloat()) ? s.input->gain->gain() : 1.0f;
        float* buffer = d->scratch.data();
        if (auto st = d->produce(s, d->position, frames, buffer); !st) {
            qCWarning(logRender) << "sound of" << s.track->source.path << "cannot be mixed:" << st.error().detail;
            status = st;
        }
        if (s.input && !s.input->ramps.empty()) {
            for (int i = 0; i < frames; i += volumeStep) {
                const int n = std::min(volumeStep, frames - i);
                // The volume at a step's end is also the next step's start, so the steps join
                // without jumps. From 1.0 to 0.5 over 64 frames, frame 32 gets 0.75.
                const float v0 = s.input->volume(MediaTime{d->position + i, rate});
                const float v1 = s.input->volume(MediaTime{d->position + i + n, rate});
                for (int k = 0; k < n; ++k) {
                    const float v = v0 + (v1 - v0) * float(k) / float(n);
                    for (int c = 0; c < ch; ++c) buffer[std::ptrdiff_t(i + k) * ch + c] *= v;
                }
            }
        }
        GainTap::apply(gain, buffer, std::size_t(frames) * std::size_t(ch));
        for (std::size_t k = 0; k < std::size_t(frames) * std::size_t(ch); ++k) out[k] += buffer[k];
    }
    d->position += frames;
    return status;
}

std::int64_t SoundMixer::position() const { return d->position; }
int SoundMixer::channels() const { return d->channels; }
std::int64_t SoundMixer::durationSamples() const { return d->composition ? toSamples(d->composition->duration()) : 0; }

}  // namespace tessary
