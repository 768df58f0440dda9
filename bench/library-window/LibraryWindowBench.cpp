// The library page with 500 recordings in a window: the time until the first frame is shown,
// then the page scrolled from top to bottom 40 points a frame while the library loads pictures
// in the background. Reports the worst and the 99th-percentile GUI-thread time of a frame
// (from the scroll step through polish, sync and render to the swap; target: no frame over
// 16 ms) as CPU time of the GUI thread (what the page costs, whatever else runs on the
// machine) and as wall time (what a user on this machine saw), and the frames shown.
#include "platform/files/Files.h"
#include "studio/Library.h"
#include "ui/library/LibraryHost.h"

#include "support/GuiBench.h"
#include "support/Percentiles.h"
#include "support/SmallMovie.h"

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

void BM_LibraryWindowScroll(benchmark::State& state) {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Recordings");
    (void)files::ensureFolder(folder);
    const QString movie = dir.filePath("movie.mp4");
    bench::writeSmallMovie(movie, 20);
    for (int i = 0; i < recordingCount; ++i)
        QFile::copy(movie, files::appendingPathComponent(folder, bench::recordingName(i)));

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
        QObject::connect(
            &view, &QQuickWindow::frameSwapped, &view, [&] { swapped = true; }, Qt::DirectConnection);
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
        bench::runEventsFor(500);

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
            const double cpuStart = bench::threadCpuMs();
            list->setProperty("contentY", y + 40);
            view.update();
            while (!swapped) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            frameMs.push_back(double(clock.nsecsElapsed() - start) / 1e6);
            cpuMs.push_back(bench::threadCpuMs() - cpuStart);
            ++frames;
        }
        state.counters["open_ms"] = openMs;
        bench::reportPercentiles(state, cpuMs, "gui_cpu_ms", "worst");
        bench::reportPercentiles(state, frameMs, "wall_ms", "worst");
        state.counters["frames"] = frames;
        view.hide();
    }
}
BENCHMARK(BM_LibraryWindowScroll)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return tessary::bench::runWithGui(argc, argv); }
