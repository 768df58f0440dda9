#pragma once

// Movies as the recorder writes them, and the same with one of their boxes damaged: the tests
// and benchmarks of reading a damaged movie make theirs with these.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tessary::test {

// A screen movie as a recording leaves it when it is killed: QuickTime, H.264, written by our
// own crash-safe writer (a header, then fragments), copied while the writer still writes, up to
// the end of its last complete fragment, which is at least the `fragments`-th. `audio` adds the
// microphone's mono sound track. False when it cannot be made.
bool writeFragmentedMovie(const QString& path, int fragments = 2, bool audio = false);

// A box found by its path of types from the top, such as "moof/traf/trun"; `nth` counts the
// matches in file order from 0.
struct BoxPlace {
    qint64 at = 0;    // where its header starts
    qint64 size = 0;  // as its header declares
    int header = 8;   // bytes of its header
    qint64 payload() const { return at + header; }
};
std::optional<BoxPlace> findBox(const QByteArray& movie, const QByteArray& path, int nth = 0);
// How many boxes have that path.
int countBoxes(const QByteArray& movie, const QByteArray& path);

// Sets the byte `offset` bytes into the payload of the box at `path` (the nth) of the movie
// file; false when there is no such box or the file cannot be written.
bool setBoxByte(const QString& file, const QByteArray& path, int offset, char value, int nth = 0);
// Gives the box at `path` (the nth) the type `type`.
bool renameBox(const QString& file, const QByteArray& path, const QByteArray& type, int nth = 0);

// A finished movie as an export or a recording finished in time leaves it: MP4, H.264 with
// AAC, its index in one header (not fragmented), two seconds long.
bool writeFinishedMovie(const QString& path);

// The ways other muxers lay out a movie, to copy one into: plain and with its index in front,
// fragmented (and with an empty header followed by fragments only), as MP4, QuickTime and
// Matroska.
enum class MuxerSetting {
    mp4,
    mp4IndexInFront,
    mp4Fragmented,
    mp4EmptyHeaderFragments,
    mov,
    movFragmented,
    matroska,
};
struct MuxerSettingName {
    MuxerSetting setting;
    const char* name;
    const char* suffix;
};
const std::vector<MuxerSettingName>& muxerSettings();
// Copies the packets of `from` into `to` with FFmpeg's own muxer in that setting.
bool remuxMovie(const QString& from, const QString& to, MuxerSetting setting);

// The generator of damaged movies: one way each of damaging a movie's boxes, over every table
// that sizes what the demuxer indexes (sample sizes, constant or not; chunk offsets; samples to
// chunks; times; composition offsets; sync samples; edits; fragment runs) with huge counts,
// huge sizes and counts that the file's size alone would allow, and the damage of a fragment
// hidden behind a leading box the demuxer skips or nested a level deeper; and a movie whose
// declared length is all ones (49.7 days).
enum class DamageBase {
    finished,    // writeFinishedMovie's
    fragmented,  // writeFragmentedMovie's, with sound
};
struct MovieDamage {
    const char* name;
    DamageBase base;
    std::function<bool(QByteArray& movie)> apply;  // false when the movie lacks what it damages
};
const std::vector<MovieDamage>& movieDamages();
// The same boxes moved without damage: a leading box of each kind the demuxer skips, and
// padding. Movies so changed still open.
const std::vector<MovieDamage>& harmlessChanges();

// Helpers of the generator, on a movie's bytes.
bool setBoxWord(QByteArray& movie, const QByteArray& path, int offset, quint32 value, int nth = 0);
// Puts the nth box at `path` inside a new box of `type`, growing every box around it.
bool wrapBox(QByteArray& movie, const QByteArray& path, const QByteArray& type, int nth = 0);

}  // namespace tessary::test
