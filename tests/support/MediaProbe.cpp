/*
 * Inspects finished media files for tests, mostly by running ffprobe and ffmpeg and reading what
 * they print. Failures come back as values a test can check: nothing, a null image, -200 dB or a
 * change of 1. The comparison of frames builds on the extraction of single ones, while the list of
 * boxes is read straight from the file without either program.
 */
#include "support/MediaProbe.h"
#include "support/TimeScale.h"

#include <QFile>
#include <QProcess>

#include <cstdlib>
#include <regex>

namespace tessary::probe {

std::optional<Json> ffprobe(const QString& path, const QStringList& extra) {
    QProcess p;
    QStringList args{"-v", "error", "-print_format", "json", "-show_format", "-show_streams"};
    args << extra << path;
    p.start(QStringLiteral("ffprobe"), args);
    if (!p.waitForFinished(tessary::test::scaled(60000)) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    // With exceptions turned off, malformed JSON comes back as a discarded value, tested next.
    auto parsed = Json::parse(p.readAllStandardOutput().toStdString(), nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::vector<Json> streamsOf(const Json& report, const std::string& kind) {
    std::vector<Json> out;
    for (const auto& s : report.value("streams", Json::array()))
        if (s.value("codec_type", "") == kind) out.push_back(s);
    return out;
}

namespace {
// volumedetect reports through the log on standard error, hence the "info" level. A failed run
// leaves no matching line and so also ends at -200.
double volumeDb(const QString& path, const char* which) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "info", "-i", path, "-map", "0:a:0", "-af", "volumedetect", "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(tessary::test::scaled(60000))) return -200;
    const std::string log = ffmpeg.readAllStandardError().toStdString();
    std::smatch m;
    if (!std::regex_search(log, m, std::regex(std::string(which) + ": (-?[0-9.]+) dB"))) return -200;
    return std::stod(m[1]);
}
}  // namespace

double maxVolumeDb(const QString& path) { return volumeDb(path, "max_volume"); }
double meanVolumeDb(const QString& path) { return volumeDb(path, "mean_volume"); }

QImage frameAt(const QString& path, double seconds) {
    QProcess ffmpeg;
    // With -ss after -i, ffmpeg decodes from the start and drops frames up to that time, which is
    // slower than seeking the input but exact.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-ss", QString::number(seconds, 'f', 3), "-map",
                                            "0:v:0", "-frames:v", "1", "-f", "image2pipe", "-c:v", "png", "-"});
    if (!ffmpeg.waitForFinished(tessary::test::scaled(60000)) || ffmpeg.exitCode() != 0) return {};
    return QImage::fromData(ffmpeg.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

// Gives the share of changed pixels within `part`, from 0 to 1. Frames that are missing or differ
// in size count as wholly changed.
double firstFrameChange(const QString& path, double later, const QString& firstSavedAs, const QRectF& part) {
    const QImage first = frameAt(path, 0), then = frameAt(path, later);
    if (!firstSavedAs.isEmpty() && !first.isNull()) first.save(firstSavedAs);
    if (first.isNull() || first.size() != then.size()) return 1;
    // `part` is in fractions of the frame: (0.5, 0, 0.5, 1) of 320x240 becomes the 160x240 pixels
    // from x = 160.
    const QRect within = QRectF(part.x() * first.width(), part.y() * first.height(), part.width() * first.width(),
                                part.height() * first.height())
                             .toRect()
                             .intersected(first.rect());
    if (within.isEmpty()) return 1;
    qint64 changed = 0;
    for (int y = within.top(); y <= within.bottom(); ++y) {
        // The cast to QRgb relies on frameAt converting to 32 bits per pixel.
        const auto* a = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(then.constScanLine(y));
        // The three channel differences are summed: 20 + 20 + 20 does not count as a change, 21 +
        // 20 + 20 does.
        for (int x = within.left(); x <= within.right(); ++x)
            if (std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x])) +
                    std::abs(qBlue(a[x]) - qBlue(b[x])) >
                60)
                ++changed;
    }
    return double(changed) / (double(within.width()) * within.height());
}

std::vector<std::string> topLevelBoxes(const QString& path) {
    std::vector<std::string> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    qint64 pos = 0;
    const qint64 size = f.size();
    while (pos + 8 <= size && out.size() < 64) {
        f.seek(pos);
        const QByteArray h = f.read(16);
        if (h.size() < 8) break;
        // Going through quint8 keeps bytes above 127 from being sign-extended.
        auto be32 = [&](int at) {
            return (quint64(quint8(h[at])) << 24) | (quint64(quint8(h[at + 1])) << 16) | (quint64(quint8(h[at + 2])) << 8) |
                   quint64(quint8(h[at + 3]));
        };
        quint64 boxSize = be32(0);
        // A size of 1 means that the real size follows the type as 64 bits; a size of 0, below,
        // means that the box runs to the end of the file.
        if (boxSize == 1 && h.size() >= 16) boxSize = (be32(8) << 32) | be32(12);
        if (boxSize == 0) boxSize = quint64(size - pos);
        out.push_back(h.mid(4, 4).toStdString());
        // A size smaller than the header gives no next position, so the walk ends with this box's
        // type already listed.
        if (boxSize < 8) break;
        pos += qint64(boxSize);
    }
    return out;
}

}  // namespace tessary::probe
