// The library page with 500 recordings in a window: the time until the first frame is shown,
// then the page scrolled from top to bottom 40 points a frame while the library loads pictures
// in the background. Reports the worst and the 99th-percentile GUI-thread time of a frame
// (from the scroll step through polish, sync and render to the swap; target: no frame over
// 16 ms) as CPU time of the GUI thread (what the page costs, whatever else runs on the
// machine) and as wall time (what a user on this machine saw), and the frames shown.
#include "platform/files/Files.h"
#include "platform/media/MovieWriter.h"
#include "studio/Library.h"
#include "ui/library/LibraryHost.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QThread>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tessary_Ui_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_ChromePlugin)

using namespace tessary;

namespace {

constexpr int recordingCount = 500;

void writeSmallMovie(const QString& path) {
    MovieWriterSettings s;
    s.path = path;
    VideoSettings v;
    v.width = 320;
    v.height = 180;
    v.fps = 10;
    v.bitrate = 200'000;
    s.video = v;
    s.crashSafe = false;
    MovieWriter writer(s);
    if (!writer.start()) std::abort();
    writer.startSession(MediaTime{0, 10});
    for (int i = 0; i < 20; ++i) {
        Frame f = Frame::allocate(320, 180);
        f.image().fill(QColor(i * 12, 90, 160));
        if (!writer.appendVideo(f, MediaTime{i, 10})) std::abort();
    }
    writer.endSession(MediaTime{20, 10});
    if (!writer.finishAndWait()) std::abort();
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void runEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_LibraryWindowScroll(benchmark::State& state) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Recordings");
    (void)files::ensureFolder(folder);
    const QString movie = dir.filePath("movie.mp4");
    writeSmallMovie(movie);
    for (int i = 0; i < recordingCount; ++i)
        QFile::copy(movie, files::appendingPathComponent(folder, QStringLiteral("Brimvo Studio %1.mp4").arg(i, 3, 10, QLatin1Char('0'))));

    for (auto _ : state) {
        Library library(Library::Options{folder, dir.filePath("Cache"), {}});
        LibraryHost host(nullptr, &library, nullptr);
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.rootContext()->setContextProperty(QStringLiteral("libraryHost"), &host);
        view.resize(1340, 860);  // the page area of the main window

        QElapsedTimer clock;
        clock.start();
        bool swapped = false;
        QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swapped = true; }, Qt::DirectConnection);
        QFile page(dir.filePath("Page.qml"));
        if (!page.open(QIODevice::WriteOnly)) std::abort();
        page.write("import QtQuick\nimport Tessary.Ui.Library\nLibraryView { host: libraryHost }\n");
        page.close();
        const qint64 openStart = clock.nsecsElapsed();
        view.setSource(QUrl::fromLocalFile(page.fileName()));
        if (view.status() != QQuickView::Ready) std::abort();
        view.show();
        while (!swapped) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double openMs = double(clock.nsecsElapsed() - openStart) / 1e6;
        runEventsFor(500);

        auto* list = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("libraryList"));
        if (!list) std::abort();
        std::vector<double> frameMs;
        std::vector<double> cpuMs;
        int frames = 0;
        for (;;) {
            const double y = list->property("contentY").toDouble();
            const double end = list->property("contentHeight").toDouble() - list->height() - 100;
            if (y >= end) break;
            swapped = false;
            const qint64 start = clock.nsecsElapsed();
            const double cpuStart = threadCpuMs();
            list->setProperty("contentY", y + 40);
            view.update();
            while (!swapped) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            frameMs.push_back(double(clock.nsecsElapsed() - start) / 1e6);
            cpuMs.push_back(threadCpuMs() - cpuStart);
            ++frames;
        }
        std::sort(frameMs.begin(), frameMs.end());
        std::sort(cpuMs.begin(), cpuMs.end());
        auto pct = [](const std::vector<double>& v, double f) {
            return v.empty() ? 0.0 : v[std::min(v.size() - 1, std::size_t(f * double(v.size())))];
        };
        state.counters["open_ms"] = openMs;
        state.counters["gui_cpu_ms_worst"] = cpuMs.empty() ? 0.0 : cpuMs.back();
        state.counters["gui_cpu_ms_p99"] = pct(cpuMs, 0.99);
        state.counters["gui_cpu_ms_p50"] = pct(cpuMs, 0.5);
        state.counters["wall_ms_worst"] = frameMs.empty() ? 0.0 : frameMs.back();
        state.counters["wall_ms_p50"] = pct(frameMs, 0.5);
        state.counters["frames"] = frames;
        view.hide();
    }
}
BENCHMARK(BM_LibraryWindowScroll)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
