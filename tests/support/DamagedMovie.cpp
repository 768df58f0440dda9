/*
 * Writes short test movies, copies them into other containers, and spoils or harmlessly changes
 * their box structure, so that readers of movies can be tried on them. Everything rests on one
 * walk over the nested boxes of an MP4 or QuickTime file: findBox turns a path such as "moov/trak"
 * into a position, and the editing helpers overwrite bytes there or insert new boxes. An insertion
 * also has to enlarge the boxes around it, or the later ones would be read from the wrong place.
 * The lists at the end pair a name and the kind of movie to start from with an edit on bytes in
 * memory, which returns false when a box it needs is missing.
 */
#include "support/DamagedMovie.h"

#include "platform/image/Frame.h"
#include "platform/media/FragmentedMovieFile.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/Pcm.h"
#include "support/TimeScale.h"

#include <QColor>
#include <QFile>
#include <QScopeGuard>
#include <QtEndian>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace tessary::test {

namespace {

// A file that cannot be opened gives empty bytes, in which no box is found, so editBox fails
// without a check of its own.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The boxes that hold boxes, on the way to the sample tables and the fragments' runs.
bool holdsBoxes(const QByteArray& type) {
    // eachBox goes down only through these kinds, so a path leading through another one, such as
    // "moov/udta/meta", finds nothing. The last part of a path need not be listed.
    static const QByteArray kinds[] = {"moov", "trak", "mdia", "minf", "stbl", "edts", "moof", "traf", "mvex", "mfra"};
    for (const QByteArray& k : kinds)
        if (type == k) return true;
    return false;
}

// Calls `found` for each box whose path matches, in file order, until it returns true.
template <class F>
bool eachBox(const QByteArray& movie, qint64 at, qint64 end, const QList<QByteArray>& path, int depth, F& found) {
    // A box needs at least eight bytes, four of size and four of type; a shorter rest is left
    // alone.
    while (at + 8 <= end) {
        BoxPlace box;
        box.at = at;
        box.size = qFromBigEndian<quint32>(movie.constData() + at);
        // A size of 1 says that the real size follows the type as 64 bits, which makes the header
        // 16 bytes long.
        if (box.size == 1 && at + 16 <= end) {
            box.size = qint64(qFromBigEndian<quint64>(movie.constData() + at + 8));
            box.header = 16;
        } else if (box.size == 0) {
            // A size of 0 means that the box reaches to the end of what holds it.
            box.size = end - at;
        }
        // Such a size would keep the walk in place or send it backwards (a 64-bit size with its
        // top bit set turns negative), so this level ends here. The levels above go on with their
        // next box.
        if (box.size < box.header) return false;
        const QByteArray type = movie.mid(at + 4, 4);
        // Only the walk is held inside the parent. The box handed to `found` keeps its declared
        // size, even where that goes beyond the end.
        const qint64 boxEnd = std::min(end, at + box.size);
        if (type == path[depth]) {
            // At the last part of the path the box itself is reported; before that the walk goes
            // on inside it. With "moov/trak", depth 0 matches moov and depth 1 reports each trak.
            if (depth + 1 == path.size()) {
                if (found(box)) return true;
            } else if (holdsBoxes(type) && eachBox(movie, box.payload(), boxEnd, path, depth + 1, found)) {
                return true;
            }
        }
        at = boxEnd;
    }
    return false;
}

// Reads the whole file, lets `edit` change the bytes and writes all of them back. When the box is
// not found the file stays untouched.
bool editBox(const QString& file, const QByteArray& path, int nth,
             const std::function<void(QByteArray&, const BoxPlace&)>& edit) {
    QByteArray movie = readFile(file);
    const auto box = findBox(movie, path, nth);
    if (!box) return false;
    edit(movie, *box);
    return writeFile(file, movie);
}

}  // namespace

// `nth` counts from 0 over the whole file, not within one parent: "moov/trak/mdia/minf/stbl/stsz"
// with 1 is the second such table in file order, normally that of the second track.
std::optional<BoxPlace> findBox(const QByteArray& movie, const QByteArray& path, int nth) {
    std::optional<BoxPlace> result;
    int seen = 0;
    auto found = [&](const BoxPlace& box) {
        if (seen++ < nth) return false;
        result = box;
        return true;
    };
    eachBox(movie, 0, movie.size(), path.split('/'), 0, found);
    return result;
}

int countBoxes(const QByteArray& movie, const QByteArray& path) {
    int count = 0;
    // Returning false each time keeps eachBox going to the end, so every match is counted.
    auto found = [&](const BoxPlace&) {
        ++count;
        return false;
    };
    eachBox(movie, 0, movie.size(), path.split('/'), 0, found);
    return count;
}

// `offset` counts from the start of the payload, behind the size and type.
bool setBoxByte(const QString& file, const QByteArray& path, int offset, char value, int nth) {
    return editBox(file, path, nth, [&](QByteArray& movie, const BoxPlace& box) { movie[box.payload() + offset] = value; });
}

// `type` has to be four bytes long: a shorter one would replace four bytes by fewer and move all
// that follows.
bool renameBox(const QString& file, const QByteArray& path, const QByteArray& type, int nth) {
    return editBox(file, path, nth,
                   [&](QByteArray& movie, const BoxPlace& box) { movie.replace(box.at + 4, 4, type.left(4)); });
}

// Writes to a file beside `path` until it holds enough whole fragments, copies just those bytes to
// `path` and drops the writer unfinished. The result is a recording as it stands when its writer
// stops midway, and it may hold more fragments than asked for.
bool writeFragmentedMovie(const QString& path, int fragments, bool audio) {
    const QString writing = path + QStringLiteral(".writing");
    QFile::remove(writing);
    // As the recorder's source writer sets it up: a key frame each second, fragmented while
    // it writes.
    MovieWriterSettings s;
    s.path = writing;
    s.fileType = MovieFileType::quickTime;
    VideoSettings v;
    v.width = 160;
    v.height = 120;
    v.fps = 30;
    v.bitrate = 200'000;
    v.maxKeyFrameInterval = 30;
    s.video = v;
    if (audio) s.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 64000}};
    s.crashSafe = true;
    MovieWriter writer(s);
    if (!writer.start()) return false;
    writer.startSession(MediaTime{0, 30});
    const auto enough = [&]() -> qint64 {
        // Zero stands for "not enough yet", also while no complete length can be told.
        const auto complete = FragmentedMovieFile::completeLength(writing);
        if (!complete || *complete <= 0) return 0;
        // Cut to the complete part first, so that a fragment still being written is not counted.
        QByteArray bytes = readFile(writing).left(*complete);
        return countBoxes(bytes, "moof") >= fragments ? *complete : 0;
    };
    // Frames go on until the fragments are on disk: the encoder holds some back before it
    // hands them over.
    const auto limit = std::chrono::steady_clock::now() + scaled(std::chrono::milliseconds(60'000));
    // 1600 samples at 48000 a second last exactly one picture at 30 a second, so sound and
    // pictures advance together.
    std::vector<float> sound(1600, 0.f);
    qint64 complete = 0;
    for (int i = 0; complete == 0 && std::chrono::steady_clock::now() < limit; ++i) {
        Frame frame = Frame::allocate(160, 120);
        // The colour moves with each frame, so neighbouring pictures differ. Frame 40 has red 360
        // % 256 = 104 and blue 200 - 0 = 200.
        frame.image().fill(QColor((i * 9) % 256, 120, 200 - (i * 5) % 200));
        if (!writer.appendVideo(frame, MediaTime{i, 30})) return false;
        if (audio) {
            // A square wave of 48 samples a period, which is 1000 Hz: 24 high, then 24 low.
            // Counting from the start of the sound rather than of the block keeps the wave
            // unbroken between blocks.
            for (std::size_t k = 0; k < sound.size(); ++k)
                sound[k] = 0.3f * float((std::int64_t(i) * 1600 + k) % 48 < 24 ? 1 : -1);
            writer.appendAudio(0, PcmView{{48000, 1, SampleFormat::float32},
                                          reinterpret_cast<const std::uint8_t*>(sound.data()),
                                          1600,
                                          MediaTime{std::int64_t(i) * 1600, 48000}});
        }
        // With a key frame every 30 frames, two fragments cannot be expected before frame 60, so
        // the file is not read until then. The pause gives the encoder time to catch up instead of
        // flooding it with frames.
        if (i >= 30 * fragments) {
            complete = enough();
            if (complete == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The bytes are taken before the writer is cancelled and its file removed. After a timeout
    // `complete` is 0, and nothing is written to `path`.
    const QByteArray bytes = readFile(writing).left(complete);
    writer.cancel();
    QFile::remove(writing);
    return complete > 0 && writeFile(path, bytes);
}

}  // namespace tessary::test

// ---- finished movies, other muxers, and the generator of damage ----

extern "C" {
#include <libavformat/avformat.h>
}

namespace tessary::test {

namespace {

void putWord(QByteArray& movie, qint64 at, quint32 value) { qToBigEndian<quint32>(value, movie.data() + at); }

QByteArray word(quint32 value) {
    QByteArray w(4, 0);
    qToBigEndian<quint32>(value, w.data());
    return w;
}

// The size counts the header too: an empty payload gives a box of 8 bytes. `type` must be four
// bytes.
QByteArray makeBox(const QByteArray& type, const QByteArray& payload) {
    return word(quint32(8 + payload.size())) + type + payload;
}

// The boxes around the box at `at` (its ancestors), each found by the prefixes of `path`.
std::vector<BoxPlace> around(const QByteArray& movie, const QByteArray& path, qint64 at) {
    // Ordered from the outermost inwards. For "moov/trak/mdia" the prefixes are "moov" and
    // "moov/trak"; of each, the one whose range holds `at` is kept. The box at `at` itself is left
    // out.
    std::vector<BoxPlace> out;
    const QList<QByteArray> parts = path.split('/');
    QByteArray prefix;
    for (int depth = 0; depth + 1 < parts.size(); ++depth) {
        prefix += (depth ? "/" : "") + parts[depth];
        for (int n = 0;; ++n) {
            const auto box = findBox(movie, prefix, n);
            if (!box) break;
            if (box->at < at && at < box->at + box->size) {
                out.push_back(*box);
                break;
            }
        }
    }
    return out;
}

// Adds `bytes` to the declared size of each box in `boxes`.
void grow(QByteArray& movie, const std::vector<BoxPlace>& boxes, qint64 bytes) {
    // The positions were taken before the insertion and still hold, because the callers insert
    // behind the size fields of these boxes. The size is written in the field it was read from, 32
    // or 64 bits.
    for (const BoxPlace& b : boxes) {
        if (b.header == 16) qToBigEndian<quint64>(quint64(b.size + bytes), movie.data() + b.at + 8);
        else putWord(movie, b.at, quint32(b.size + bytes));
    }
}

// Puts `box` at the end of the payload of the nth box at `path`, growing the boxes around it.
bool appendChild(QByteArray& movie, const QByteArray& path, const QByteArray& box, int nth = 0) {
    const auto parent = findBox(movie, path, nth);
    if (!parent) return false;
    // The parent grows as well as its ancestors, but around() leaves it out, so it is added by
    // hand.
    std::vector<BoxPlace> boxes = around(movie, path, parent->at);
    boxes.push_back(*parent);
    movie.insert(parent->at + parent->size, box);
    grow(movie, boxes, box.size());
    return true;
}

// Overwrites the top byte of the run's sample count, which follows four bytes of version and
// flags: a count of 30 becomes 0x0500001e, over 83 million. Has to come before wrapBox, after
// which "moof/traf/trun" no longer leads to this run.
bool damageTrun(QByteArray& movie, int nth = 0) {
    const auto run = findBox(movie, "moof/traf/trun", nth);
    if (!run) return false;
    movie[run->payload() + 4] = 0x05;
    return true;
}

// A free box of `bytes` at the end: the file's size alone no longer bounds what it declares.
void pad(QByteArray& movie, qint64 bytes) { movie += makeBox("free", QByteArray(bytes - 8, 0)); }

}  // namespace

// Changes bytes in memory, unlike setBoxByte, which works on a file. In the tables edited below,
// offset 0 is the version and flags, and the first field of their own is at 4.
bool setBoxWord(QByteArray& movie, const QByteArray& path, int offset, quint32 value, int nth) {
    const auto box = findBox(movie, path, nth);
    if (!box || box->payload() + offset + 4 > movie.size()) return false;
    putWord(movie, box->payload() + offset, value);
    return true;
}

// Puts a new 8-byte header in front of the box, which becomes its only child: a traf of 100 bytes
// ends up inside one of 108. The boxes around it grow by 8.
bool wrapBox(QByteArray& movie, const QByteArray& path, const QByteArray& type, int nth) {
    const auto box = findBox(movie, path, nth);
    if (!box || box->header != 8) return false;
    const std::vector<BoxPlace> boxes = around(movie, path, box->at);
    movie.insert(box->at, word(quint32(box->size + 8)) + type.left(4));
    grow(movie, boxes, 8);
    return true;
}

// Two seconds of picture and sound, 60 frames with a key frame at least every 15, closed properly
// by the writer.
bool writeFinishedMovie(const QString& path) {
    MovieWriterSettings s;
    s.path = path;
    VideoSettings v;
    v.width = 320;
    v.height = 180;
    v.fps = 30;
    v.bitrate = 300'000;
    v.maxKeyFrameInterval = 15;
    s.video = v;
    s.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 64000}};
    s.crashSafe = false;
    MovieWriter writer(s);
    if (!writer.start()) return false;
    writer.startSession(MediaTime{0, 30});
    std::vector<float> sound(1600);
    for (int i = 0; i < 60; ++i) {
        Frame f = Frame::allocate(320, 180);
        f.image().fill(QColor((i * 7) % 256, 90, 160));
        if (!writer.appendVideo(f, MediaTime{i, 30})) return false;
        for (std::size_t k = 0; k < sound.size(); ++k) sound[k] = (k / 24) % 2 ? 0.3f : -0.3f;
        writer.appendAudio(0, PcmView{{48000, 1, SampleFormat::float32},
                                      reinterpret_cast<const std::uint8_t*>(sound.data()),
                                      1600,
                                      MediaTime{std::int64_t(i) * 1600, 48000}});
    }
    // Frame 59 starts at 59/30, so ending at 60/30 gives it its full length.
    writer.endSession(MediaTime{60, 30});
    return bool(writer.finishAndWait());
}

// The extension only serves file names: remuxMovie tells the muxer its format from the setting.
const std::vector<MuxerSettingName>& muxerSettings() {
    static const std::vector<MuxerSettingName> all = {
        {MuxerSetting::mp4, "mp4", ".mp4"},
        {MuxerSetting::mp4IndexInFront, "mp4_index_in_front", ".mp4"},
        {MuxerSetting::mp4Fragmented, "mp4_fragmented", ".mp4"},
        {MuxerSetting::mp4EmptyHeaderFragments, "mp4_empty_header_fragments", ".mp4"},
        {MuxerSetting::mov, "mov", ".mov"},
        {MuxerSetting::movFragmented, "mov_fragmented", ".mov"},
        {MuxerSetting::matroska, "matroska", ".mkv"},
    };
    return all;
}

// Copies the compressed packets into a new container without decoding them. The guards release
// what was opened on each way out, in reverse order of their declaration.
bool remuxMovie(const QString& from, const QString& to, MuxerSetting setting) {
    const QByteArray in = QFile::encodeName(from), out = QFile::encodeName(to);
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, in.constData(), nullptr, nullptr) < 0) return false;
    const auto closeInput = qScopeGuard([&] { avformat_close_input(&input); });
    if (avformat_find_stream_info(input, nullptr) < 0) return false;
    const char* format = setting == MuxerSetting::matroska                                        ? "matroska"
                         : setting == MuxerSetting::mov || setting == MuxerSetting::movFragmented ? "mov"
                                                                                                  : "mp4";
    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, nullptr, format, out.constData()) < 0) return false;
    const auto freeOutput = qScopeGuard([&] {
        if (output->pb) avio_closep(&output->pb);
        avformat_free_context(output);
    });
    // Output streams are made in the order of the input's, so a packet's stream index is valid on
    // both sides.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* s = avformat_new_stream(output, nullptr);
        if (!s || avcodec_parameters_copy(s->codecpar, input->streams[i]->codecpar) < 0) return false;
        // The tag belongs to the old container and may be refused by the new one; 0 lets the muxer
        // choose its own.
        s->codecpar->codec_tag = 0;
        s->time_base = input->streams[i]->time_base;
    }
    AVDictionary* options = nullptr;
    switch (setting) {
    case MuxerSetting::mp4IndexInFront: av_dict_set(&options, "movflags", "faststart", 0); break;
    case MuxerSetting::mp4Fragmented:
    case MuxerSetting::movFragmented: av_dict_set(&options, "movflags", "frag_keyframe", 0); break;
    case MuxerSetting::mp4EmptyHeaderFragments:
        // Here the moov in front describes the tracks but no samples; these are all listed in the
        // fragments.
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        break;
    default: break;
    }
    // Writing the header replaces the dictionary by the options it did not use, so the guard holds
    // the variable by reference and frees what is left at the end.
    const auto freeOptions = qScopeGuard([&] { av_dict_free(&options); });
    if (avio_open(&output->pb, out.constData(), AVIO_FLAG_WRITE) < 0) return false;
    if (avformat_write_header(output, &options) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    const auto freePacket = qScopeGuard([&] { av_packet_free(&packet); });
    while (av_read_frame(input, packet) >= 0) {
        const int index = packet->stream_index;
        // The time base set above is only a wish, which the muxer may change while writing the
        // header, so the output's is read again here. Without the conversion the times would be
        // off.
        av_packet_rescale_ts(packet, input->streams[index]->time_base, output->streams[index]->time_base);
        // The byte position was that in the input file and means nothing in the new one.
        packet->pos = -1;
        // This call takes over the packet's data and leaves it blank, so the same packet can be
        // used for the next read.
        if (av_interleaved_write_frame(output, packet) < 0) return false;
    }
    // Writes out what is still held back, and for unfragmented MP4 and QuickTime the index,
    // without which the file could not be played.
    return av_write_trailer(output) >= 0;
}

const std::vector<MovieDamage>& movieDamages() {
    using B = DamageBase;
    // The edits capture this path by copy, because the static list outlives the call that builds
    // it.
    const QByteArray stbl = "moov/trak/mdia/minf/stbl";
    static const std::vector<MovieDamage> all = {
        {"sample_sizes_constant_huge_count_and_huge_chunks", B::finished,
         [=](QByteArray& m) {
             // A constant size other than 0 needs no table of sizes, so the count is not bounded
             // by the box: 83,886,080 samples of 1000 bytes claim about 84 GB. The huge count per
             // chunk lets the first chunk take them all.
             return setBoxWord(m, stbl + "/stsz", 4, 1000) && setBoxWord(m, stbl + "/stsz", 8, 0x05000000) &&
                    setBoxWord(m, stbl + "/stsc", 12, 0x7fffffff);
         }},
        {"sample_sizes_count_beyond_box", B::finished,
         [=](QByteArray& m) { return setBoxWord(m, stbl + "/stsz", 8, 0x00ffffff); }},
        {"sample_sizes_2GB_each", B::finished, [=](QByteArray& m) { return setBoxWord(m, stbl + "/stsz", 4, 0x80000000); }},
        {"sample_sizes_count_the_file_allows", B::finished,
         [=](QByteArray& m) {
             // 40 MiB of padding is more than 30 million samples of one byte, so comparing the
             // claim with the file's size does not rule it out.
             pad(m, 40 << 20);
             return setBoxWord(m, stbl + "/stsz", 4, 1) && setBoxWord(m, stbl + "/stsz", 8, 30'000'000);
         }},
        {"sound_sample_sizes_constant_huge_count", B::finished,
         [=](QByteArray& m) {
             // The last argument picks the second track's table: 67,108,864 samples of 4 bytes
             // claim 256 MiB.
             return setBoxWord(m, stbl + "/stsz", 4, 4, 1) && setBoxWord(m, stbl + "/stsz", 8, 0x04000000, 1);
         }},
        {"chunk_offsets_huge_count", B::finished, [=](QByteArray& m) { return setBoxWord(m, stbl + "/stco", 4, 0x10000000); }},
        {"samples_to_chunks_huge_count", B::finished,
         [=](QByteArray& m) { return setBoxWord(m, stbl + "/stsc", 4, 0x10000000); }},
        {"sound_in_chunks_huge_count_a_chunk", B::finished,
         [=](QByteArray& m) {
             // One time entry of one tick a sample: the demuxer indexes the sound by chunks then,
             // in pieces of 1024 samples (four million for this chunk), beside two million
             // pictures.
             return setBoxWord(m, stbl + "/stts", 4, 1, 1) && setBoxWord(m, stbl + "/stts", 12, 1, 1) &&
                    setBoxWord(m, stbl + "/stsc", 12, 0xfffff000, 1) && setBoxWord(m, stbl + "/stsz", 4, 100) &&
                    setBoxWord(m, stbl + "/stsz", 8, 2'000'000);
         }},
        {"times_huge_count", B::finished, [=](QByteArray& m) { return setBoxWord(m, stbl + "/stts", 4, 0x10000000); }},
        {"composition_offsets_expanding", B::finished,
         [=](QByteArray& m) {
             // A well-formed box whose 64 entries take 512 bytes, yet speak for 2,147,483,647
             // samples each, about 137 billion together.
             QByteArray entries = word(0) + word(64);
             for (int i = 0; i < 64; ++i) entries += word(0x7fffffff) + word(0);
             return setBoxWord(m, stbl + "/stsz", 4, 100) && setBoxWord(m, stbl + "/stsz", 8, 4'000'000) &&
                    appendChild(m, stbl, makeBox("ctts", entries));
         }},
        {"sync_samples_huge_count", B::finished,
         [=](QByteArray& m) { return appendChild(m, stbl, makeBox("stss", word(0) + word(0x10000000) + word(1))); }},
        {"edits_many_of_all_the_media", B::finished,
         [=](QByteArray& m) {
             // Each edit starts again at media time 0 with rate 1 (0x00010000 in 16.16 fixed
             // point), so 49,152 bytes of entries can list the same samples up to 4096 times over.
             QByteArray entries = word(0) + word(4096);
             for (int i = 0; i < 4096; ++i) entries += word(1000) + word(0) + word(0x00010000);
             return setBoxWord(m, stbl + "/stsz", 4, 100) && setBoxWord(m, stbl + "/stsz", 8, 2'000'000) &&
                    appendChild(m, "moov/trak", makeBox("edts", makeBox("elst", entries)));
         }},
        {"movie_length_all_ones", B::finished,
         [](QByteArray& m) { return setBoxWord(m, "moov/mvhd", 12, 1000) && setBoxWord(m, "moov/mvhd", 16, 0xffffffff); }},
        {"fragment_run_huge_count", B::fragmented, [](QByteArray& m) { return damageTrun(m); }},
        {"fragment_run_without_fields_count_the_file_allows", B::fragmented,
         [](QByteArray& m) {
             // With flags of 1 the run gives only its data offset and no fields per sample, so its
             // samples take no room in the box and its size does not bound the count. The padding
             // again exceeds 30 million bytes.
             pad(m, 40 << 20);
             return setBoxWord(m, "moof/traf/trun", 0, 0x000001) && setBoxWord(m, "moof/traf/trun", 4, 30'000'000);
         }},
        {"fragment_run_behind_free_box", B::fragmented,
         [](QByteArray& m) { return damageTrun(m) && (m.prepend(makeBox("free", {})), true); }},
        {"fragment_run_behind_unknown_box", B::fragmented,
         [](QByteArray& m) { return damageTrun(m) && (m.prepend(makeBox("abcd", {})), true); }},
        {"fragment_run_behind_uuid_box", B::fragmented,
         [](QByteArray& m) { return damageTrun(m) && (m.prepend(makeBox("uuid", QByteArray(16, 'u'))), true); }},
        {"fragment_run_behind_id3v2_tag", B::fragmented,
         [](QByteArray& m) {
             // The damage must come first: behind the tag, eachBox would read "ID3\x04" as a size
             // of over a billion bytes and find no box. The tag's last byte, 0x0a, announces the
             // ten zero bytes after it.
             return damageTrun(m) && (m.prepend(QByteArray("ID3\x04\x00\x00\x00\x00\x00\x0a", 10) + QByteArray(10, 0)), true);
         }},
        {"fragment_run_nested_deeper", B::fragmented,
         [](QByteArray& m) { return damageTrun(m) && wrapBox(m, "moof/traf", "traf"); }},
        {"fragment_nested_in_a_fragment", B::fragmented,
         [](QByteArray& m) { return damageTrun(m) && wrapBox(m, "moof", "moof"); }},
    };
    return all;
}

// The counterpart of the damages: the same boxes in front and the same padding, but with the
// counts left as written, so a reader that turns these away is rejecting the wrapping rather than
// the damage.
const std::vector<MovieDamage>& harmlessChanges() {
    using B = DamageBase;
    static const std::vector<MovieDamage> all = {
        {"unchanged", B::fragmented, [](QByteArray&) { return true; }},
        {"behind_free_box", B::fragmented, [](QByteArray& m) { return m.prepend(makeBox("free", {})), true; }},
        {"behind_unknown_box", B::fragmented, [](QByteArray& m) { return m.prepend(makeBox("abcd", {})), true; }},
        {"behind_uuid_box", B::fragmented, [](QByteArray& m) { return m.prepend(makeBox("uuid", QByteArray(16, 'u'))), true; }},
        {"finished_unchanged", B::finished, [](QByteArray&) { return true; }},
        {"finished_padded", B::finished, [](QByteArray& m) { return pad(m, 40 << 20), true; }},
    };
    return all;
}

}  // namespace tessary::test
