// What making a wallpaper's thumbnail and its picture for the canvas costs: for a PNG whose
// header claims 60000 x 60000 pixels (refused from its header, whatever its pixels), and for real
// pictures of 48 megapixels (PNG and JPEG), which are decoded at the size wanted.
#include "layout/WallpaperThumbnails.h"
#include "layout/Wallpapers.h"
#include "support/ScratchFolder.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tessary;

namespace {

enum Kind { claimedHuge, realPng, realJpeg };

quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type) + data;
    QByteArray length(4, 0), crc(4, 0);
    qToBigEndian(quint32(data.size()), length.data());
    qToBigEndian(crc32(typed), crc.data());
    return length + typed + crc;
}

QString picturePath(Kind kind) {
    const QString path = bench::scratchPath(
        QStringLiteral("Picture %1.%2").arg(int(kind)).arg(kind == realJpeg ? "jpg" : "png"));
    if (kind == claimedHuge) {
        QByteArray ihdr(13, 0);
        qToBigEndian(quint32(60000), ihdr.data());
        qToBigEndian(quint32(60000), ihdr.data() + 4);
        ihdr[8] = 8;
        ihdr[9] = 6;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray(16, 0)) +
                    chunk("IEND", {}));
        return path;
    }
    QImage picture(8000, 6000, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 8000, 6000);
    gradient.setColorAt(0, QColor(20, 90, 200));
    gradient.setColorAt(1, QColor(230, 120, 40));
    painter.fillRect(picture.rect(), gradient);
    painter.end();
    picture.save(path, nullptr, 90);
    return path;
}

void BM_WallpaperPicture(benchmark::State& state) {
    const Kind kind = Kind(state.range(0));
    const bool thumbnail = state.range(1) != 0;
    const QString path = picturePath(kind);
    double worstMs = 0;
    bool made = false;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        made = thumbnail ? !WallpaperThumbnails::make(path).isNull() : !Wallpapers::image(path, {1920, 1080}).isNull();
        worstMs = std::max(worstMs,
                           std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
    state.counters["worst_ms"] = worstMs;
    state.counters["made"] = made ? 1 : 0;
}

BENCHMARK(BM_WallpaperPicture)
    ->ArgNames({"kind", "thumbnail"})
    ->ArgsProduct({{claimedHuge, realPng, realJpeg}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
