/*
 * Has the ffmpeg program encode a one-second fragmented MP4 into a temporary folder, then works on
 * its bytes in memory. One function keeps what precedes the first fragment; the other keeps the
 * whole movie and asks ffprobe where the first picture lies. Both find a box by searching for its
 * four-letter type and stepping back over the size in front of it.
 */
#include "support/HeaderOnlyMovie.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

namespace tessary::test {

bool writeHeaderOnlyMovie(const QString& path) {
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.mp4"));
    QProcess ffmpeg;
    // empty_moov keeps samples out of the movie header, so cutting at the first fragment leaves
    // the tracks described but without media.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-f", "lavfi", "-i", "testsrc2=s=320x240:r=30:d=1", "-f", "lavfi", "-i",
                  "sine=f=440:sample_rate=48000:d=1", "-c:v", "libx264", "-c:a", "aac", "-movflags",
                  "frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "500000", whole});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return false;
    QFile in(whole);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = in.readAll();
    // The first fragment's box starts 4 bytes (its size) before its type.
    const qsizetype fragment = bytes.indexOf("moof") - 4;
    // A missing "moof" gives -1 - 4 = -5, so this test also catches a movie without fragments.
    if (fragment <= 0) return false;
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes.left(fragment)) == fragment;
}

FragmentedMovie fragmentedMovie(bool soundFirst) {
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.mp4"));
    QStringList arguments{"-v", "error",
                          "-f", "lavfi",
                          "-i", "testsrc2=s=320x240:r=30:d=1",
                          "-f", "lavfi",
                          "-i", "sine=f=440:sample_rate=48000:d=1"};
    // Input 0 is the picture and input 1 the sound; the order of the -map options sets the order
    // of the tracks.
    arguments << "-map" << (soundFirst ? "1:a" : "0:v") << "-map" << (soundFirst ? "0:v" : "1:a");
    arguments << "-c:v"
              << "libx264"
              << "-c:a"
              << "aac"
              << "-movflags"
              << "frag_keyframe+empty_moov+default_base_moof"
              << "-frag_duration"
              << "500000" << whole;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) return {};
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pos,size",
                                            "-read_intervals", "%+#1", "-of", "csv=p=0", whole});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0) return {};
    // With no output, value(0) is empty and splits into a single field, which the size check below
    // turns away.
    const QList<QByteArray> fields = probe.readAllStandardOutput().trimmed().split('\n').value(0).split(',');
    QFile in(whole);
    if (fields.size() < 2 || !in.open(QIODevice::ReadOnly)) return {};
    FragmentedMovie movie;
    movie.bytes = in.readAll();
    // ffprobe lists the size first, then the position.
    movie.firstPictureSize = fields[0].toLongLong();
    movie.firstPicture = fields[1].toLongLong();
    const qsizetype media = movie.bytes.indexOf("mdat") - 4;
    if (media < 0 || movie.firstPicture <= media) return {};
    // A box's size counts its own header, so an mdat at 1000 with size 5000 ends at 6000.
    movie.firstFragmentEnd = media + qFromBigEndian<quint32>(movie.bytes.constData() + media);
    return movie;
}

}  // namespace tessary::test
