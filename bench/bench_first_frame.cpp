// Run from the build's bin/ folder (the host's data/ lies there):  ./bench_first_frame
#include "host/host_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

namespace {

void waitUntil(const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_HostFirstFrame(benchmark::State &state)
{
    for (auto _ : state) {
        engine::EngineProject project(QStringLiteral("data"));
        host::HostWindow window(project);
        if (!window.Create(QStringLiteral("platteraapp"), QPoint(10, 10), QSize(1280, 720))) {
            state.SkipWithError("the host window could not be created (is data/app.so beside the benchmark?)");
            return;
        }
        waitUntil([&] { return window.window() && window.window()->isVisible(); });
        window.Destroy();
    }
}
BENCHMARK(BM_HostFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BareWidgetsWindow(benchmark::State &state)
{
    for (auto _ : state) {
        QWidget window;
        window.setWindowTitle(QStringLiteral("bare"));
        window.setGeometry(10, 10, 1280, 720);
        window.show();
        // The same first frame the engine draws: the widget tree rendered once.
        QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
        window.render(&frame);
        waitUntil([&] { return window.isVisible(); });
    }
}
BENCHMARK(BM_BareWidgetsWindow)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
