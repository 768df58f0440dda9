#include "support/HeaderOnlyMovie.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace tessary::test {

bool writeHeaderOnlyMovie(const QString& path) {
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.mp4"));
    QProcess ffmpeg;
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
    if (fragment <= 0) return false;
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(bytes.left(fragment)) == fragment;
}

}  // namespace tessary::test
