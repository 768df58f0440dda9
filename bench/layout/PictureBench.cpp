// What making a wallpaper's thumbnail and its picture for the canvas costs: for a PNG whose
// header claims 60000 x 60000 pixels (refused from its header, whatever its pixels), and for real
// pictures of 48 megapixels (PNG and JPEG), which are decoded at the size wanted.
#include "layout/WallpaperThumbnails.h"
#include "layout/Wallpapers.h"
#include "support/ClaimedPicture.h"
#include "support/ScratchFolder.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tessary;

namespace {

enum Kind { claimedHuge, realPng, realJpeg };

QString picturePath(Kind kind) {
    const QString path = bench::scratchPath(
        QStringLiteral("Picture %1.%2").arg(int(kind)).arg(kind == realJpeg ? "jpg" : "png"));
    if (kind == claimedHuge) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(test::pngClaiming(60000, 60000));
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
