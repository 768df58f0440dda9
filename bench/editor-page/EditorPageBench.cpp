// The editor page playing a 10-minute recording cut into 200 clips, with 20 zooms and a
// transition at every tenth cut, in a 1380 x 900 window: the GUI thread's CPU time per frame
// (events, bindings, the playhead's per-frame update, polish; target <= 8 ms worst case), its
// p50 and p99, and the frames per second the window reached. Once with the pointer resting over
// the player, once over the clip track: while anything moves, every frame re-delivers the
// pointer's hover to the items under it, and the timeline's lanes hold most of the page's items.
#include "MediaFixtures.h"

#include "editor/EditorModel.h"
#include "ui/editor/EditorPage.h"
#include "ui/studio/StudioPage.h"

#include "support/GuiBench.h"
#include "support/Percentiles.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

Q_IMPORT_QML_PLUGIN(Tessary_Ui_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_StudioPlugin)
Q_IMPORT_QML_PLUGIN(Tessary_Ui_ChromePlugin)

using namespace tessary;

namespace {

// 200 clips of 3 s, a zoom in every tenth clip and a transition at every tenth cut.
EditDocument longEdit(const EditDocument& fresh) {
    EditDocument d = fresh;
    for (int i = 1; i < 200; ++i) d.split(3.0 * i);
    d.zooms.emplace();
    d.transitions.emplace();
    for (int i = 0; i < 200; i += 10) {
        d.zooms->push_back(ZoomRegion{Uuid::create(), 3.0 * i + 0.5, 3.0 * i + 2.5, 1.6, {0.5, 0.5}, std::nullopt});
        if (i > 0)
            d.transitions->push_back(CutTransition{Uuid::create(), CutTransition::Place::cut, d.segments[i].id,
                                                   TransitionKind::fade, std::nullopt});
    }
    return d;
}

constexpr auto kPage = R"(
import QtQuick
import Tessary.Ui.Editor
Item { EditorView { anchors.fill: parent; page: benchPage; stagePage: benchStage } }
)";

void BM_EditorPagePlayback(benchmark::State& state) {
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("Long.mp4"));
    tessary::fixtures::FixtureOptions o;
    o.width = 96;
    o.height = 160;
    o.fps = 10;
    o.seconds = 600;
    o.keyFrameInterval = 50;
    o.audio = {AudioSettings{AudioCodec::aac, 48000, 1, 32000}};
    tessary::fixtures::writeFixture(movie, o);

    for (auto _ : state) {
        EditorModel model(movie);
        if (!bench::runEventsUntil([&] { return model.isLoaded() && !model.isWorking(); }, 60000)) {
            state.SkipWithError("the recording did not load");
            return;
        }
        model.apply(longEdit(model.document()), QStringLiteral("Bench"));
        bench::runEventsUntil([&] { return !model.isWorking(); }, 60000);

        EditorPage page;
        page.setEditor(&model);
        StudioPage stage;
        QQuickView view;
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.rootContext()->setContextProperty(QStringLiteral("benchPage"), &page);
        view.rootContext()->setContextProperty(QStringLiteral("benchStage"), &stage);
        QTemporaryDir qml;
        QFile file(qml.filePath(QStringLiteral("Page.qml")));
        file.open(QIODevice::WriteOnly);
        file.write(kPage);
        file.close();
        view.resize(1380, 900);
        view.setSource(QUrl::fromLocalFile(file.fileName()));
        if (view.status() != QQuickView::Ready) {
            state.SkipWithError("the page did not load");
            return;
        }
        view.show();
        bench::runEventsFor(1500);
        QQuickItem* clips = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("clipTrack"));
        if (!clips) {
            state.SkipWithError("no clip track");
            return;
        }
        const QPoint overClips = clips->mapToScene(QPointF(clips->width() * 0.6, clips->height() / 2)).toPoint();
        const bool pointerOnTimeline = state.range(0) == 1;
        QTest::mouseMove(&view, pointerOnTimeline ? overClips : QPoint(view.width() / 2, 120));

        // CPU time of the GUI thread per frame: everything it runs between two animation ticks
        // (events, bindings, the playhead's per-frame update, polish and its part of the sync),
        // without the time it sleeps or waits for the render thread.
        double lastTick = -1;
        std::vector<double> frameMs;
        frameMs.reserve(4000);
        QObject::connect(
            &view, &QQuickWindow::afterAnimating, &view,
            [&] {
                const double now = bench::threadCpuMs();
                if (lastTick >= 0) frameMs.push_back(now - lastTick);
                lastTick = now;
            },
            Qt::DirectConnection);

        model.seek(120);
        bench::runEventsFor(500);
        model.togglePlay();
        bench::runEventsFor(500);
        frameMs.clear();
        constexpr double seconds = 6;
        bench::runEventsFor(int(seconds * 1000));
        const bool played = model.isPlaying();
        model.togglePlay();

        bench::reportPercentiles(state, frameMs, "gui_ms");
        state.counters["frames_per_s"] = double(frameMs.size()) / seconds;
        state.counters["played"] = played ? 1 : 0;
        page.setEditor(nullptr);
        model.close();
    }
}
// 0: the pointer rests over the player; 1: over the clip track.
BENCHMARK(BM_EditorPagePlayback)
    ->ArgName("pointerOnTimeline")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return tessary::bench::runWithGui(argc, argv); }
