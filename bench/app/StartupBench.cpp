// Start-up of the application to the first frame its main window shows, and the resident
// memory once it sits idle on the studio page. Run on a display (Xvfb will do). The first
// iteration pays for loading the QML and the capture libraries; the rest are warm starts.
#include "app/StudioApplication.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(Tessary_AppPlugin)

namespace tessary {
namespace {

// Resident memory of this process in MiB.
double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void startupToFirstFrame(benchmark::State& state) {
    QTemporaryDir dir;
    double first = -1, rss = 0, warmTotal = 0;
    int warm = 0;
    for (auto _ : state) {
        Settings settings(dir.filePath(QStringLiteral("settings.json")));
        QElapsedTimer clock;
        clock.start();
        bool drawn = false;
        auto application = std::make_unique<StudioApplication>(settings);
        if (!application->start()) {
            state.SkipWithError("the window did not load");
            return;
        }
        QObject::connect(application->window(), &QQuickWindow::frameSwapped, [&] { drawn = true; });
        waitFor([&] { return drawn; }, 20000);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        if (first < 0) {
            first = seconds;
        } else {
            warmTotal += seconds;
            ++warm;
        }
        // Idle on the studio page: capture and preview run, nothing is recorded.
        waitFor([] { return false; }, 3000);
        rss = residentMiB();
        application.reset();
        waitFor([] { return false; }, 300);
    }
    state.counters["first_s"] = first;
    state.counters["warm_s"] = warm ? warmTotal / warm : 0;
    state.counters["idle_rss_MiB"] = rss;
}

}  // namespace
}  // namespace tessary

BENCHMARK(tessary::startupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();

int main(int argc, char** argv) {
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) unsetenv(var);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Brimvo Studio"));
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
