// A till at rest: the sales screen against the demo back end (build-release/bin/devserver, started here as
// a process of its own with PLATTERA_DEMO_EXTRA_PRODUCTS generated products), measured in this process:
// - sign_in_to_grid_s: from the sign-in request to the first drawn product grid holding every product;
// - rss_grid_mb: resident memory then; heap_grid_mb: of it, what the allocator has handed out;
// - settle_s: from there until the start-up is over and every product picture is cached (at most
//   PLATTERA_BENCH_SETTLE_S seconds, default 900; pictures_missing says how many were not);
// - then PLATTERA_BENCH_IDLE_S seconds (default 60) with nobody touching anything and the back end's
//   catalogue unchanged: disk_kb (/proc/self/io write_bytes, what reached the block layer), wchar_kb (bytes
//   handed to write calls), cpu_pct (/proc/self/stat utime + stime, every thread, as a share of one core)
//   and rss_idle_mb (heap_idle_mb) at the end.
// The data folder (database, preferences, pictures) is a fresh folder beside the program, on disk, unless
// PLATTERA_BENCH_DATA names one to keep.
//
//   taskset -c 4,5 ./build-release/bin/bench_pos_idle --benchmark_counters_tabular=true
//   ./build-release/bin/bench_pos_idle --benchmark_filter=TillAtRest/5000
#include "app/core/preferences_store.h"
#include "app/data/database_helper.h"
#include "app/kit/app_overlay.h"
#include "app/pos/pos_screen.h"
#include "app/pos/pos_screen_state.h"
#include "app/pos/product_grid.h"
#include "tests/data/signed_in_session.h"

#include "bench/widgets_bench_main.h"
#include "tests/support/await.h"

#include "bench/bench_once.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

const QString kDemoBrand = QStringLiteral("051f56b0-cb81-5a02-97dc-544917d7faca");

struct Counters {
    double writeKb = 0;
    double wcharKb = 0;
    double cpuSeconds = 0;
    double rssMb = 0;
    double heapMb = 0; // what the allocator has handed out and not got back
};

Counters sample()
{
    Counters counters;
    QFile io(QStringLiteral("/proc/self/io"));
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray &line : io.readAll().split('\n')) {
            if (line.startsWith("write_bytes:"))
                counters.writeKb = line.mid(12).trimmed().toDouble() / 1024;
            else if (line.startsWith("wchar:"))
                counters.wcharKb = line.mid(6).trimmed().toDouble() / 1024;
        }
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // Fields after the command's closing parenthesis; utime and stime are the 14th and 15th.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        counters.cpuSeconds = (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                counters.rssMb = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    const struct mallinfo2 heap = mallinfo2();
    counters.heapMb = double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    return counters;
}

// Runs the event loop until `done` or the time is up; true when done.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void idleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_TillAtRest(benchmark::State &state)
{
    const int extra = int(state.range(0));
    const int idleSeconds = qEnvironmentVariableIsSet("PLATTERA_BENCH_IDLE_S")
                                ? qEnvironmentVariableIntValue("PLATTERA_BENCH_IDLE_S")
                                : 60;
    // PLATTERA_BENCH_DATA names a folder kept between runs: a second run starts as a till that has its copy
    // and its pictures already.
    QTemporaryDir fresh(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("bench-idle-XXXXXX")));
    const QString kept = qEnvironmentVariable("PLATTERA_BENCH_DATA");
    if (!kept.isEmpty())
        fresh.remove();
    struct {
        QString folder;
        QString path() const { return folder; }
    } data{kept.isEmpty() ? fresh.path() : QDir(kept).absolutePath()};
    qputenv("XDG_DATA_HOME", QDir(data.path()).filePath(QStringLiteral("share")).toUtf8());
    app::DatabaseHelper::setDatabaseDirectory(QDir(data.path()).filePath(QStringLiteral("db")));
    app::PreferencesStore::instance().setFilePath(QDir(data.path()).filePath(QStringLiteral("prefs.json")));

    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PLATTERA_DEMO_EXTRA_PRODUCTS"), QString::number(extra));
    server.setProcessEnvironment(environment);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Ports the system gives, which it keeps: its output says which.
    server.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("devserver")),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--realtime-port"), QStringLiteral("0")});
    QString said;
    quint16 port = 0, realtimePort = 0;
    const auto portSaid = [&said](const char *pattern) {
        return QRegularExpression(QLatin1String(pattern)).match(said).captured(1).toUShort();
    };
    waitUntil(
        [&] {
            said += QString::fromUtf8(server.readAllStandardOutput());
            port = portSaid("devserver listening on http://127\\.0\\.0\\.1:(\\d+)");
            realtimePort = portSaid("realtime listening on ws://127\\.0\\.0\\.1:(\\d+)");
            return (port && realtimePort) || server.state() == QProcess::NotRunning;
        },
        20000);
    if (!port || !realtimePort) {
        state.SkipWithError("the devserver said no ports");
        return;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const bool up = waitUntil(
        [&] {
            QNetworkAccessManager network;
            QNetworkReply *reply = network.get(QNetworkRequest(QUrl(base + QStringLiteral("/health"))));
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            const bool ok = reply->error() == QNetworkReply::NoError;
            delete reply;
            if (!ok)
                idleFor(100);
            return ok;
        },
        20000);
    if (!up) {
        state.SkipWithError("the devserver did not start");
        return;
    }
    qputenv("PLATTERA_API_BASE_URL", base.toUtf8());
    qputenv("PLATTERA_REALTIME_HOST", QStringLiteral("ws://127.0.0.1:%1").arg(realtimePort).toUtf8());

    Counters grid, before, after;
    double signInToGrid = 0, settle = 0;
    int picturesMissing = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        testing::await(testing::signInDemoOwner(QUrl(base), kDemoBrand));
        QWidget window;
        window.resize(1280, 720);
        app::AppOverlay::setRoot(new app::AppOverlay(&window));
        auto *screen = new app::pos::PosScreen(kDemoBrand, app::pos::PosScreen::Options{false});
        screen->setParent(&window);
        screen->setGeometry(window.rect());
        window.show();
        app::pos::ProductGridModel &model = screen->productGrid()->view()->model();
        if (!waitUntil([&] { return model.count() >= extra; }, 120000)) {
            state.SkipWithError("the grid never held the catalogue");
            break;
        }
        const QPixmap frame = window.grab();
        benchmark::DoNotOptimize(frame.cacheKey());
        signInToGrid = double(clock.nsecsElapsed()) / 1e9;
        grid = sample();

        app::pos::PosScreenState *pos = screen->state();
        clock.restart();
        // Every picture cached, or as many as PLATTERA_BENCH_SETTLE_S seconds (default 900) allow.
        const int settleSeconds = qEnvironmentVariableIsSet("PLATTERA_BENCH_SETTLE_S")
                                      ? qEnvironmentVariableIntValue("PLATTERA_BENCH_SETTLE_S")
                                      : 900;
        const auto uncached = [pos] {
            int missing = 0;
            for (const Json &product : pos->_products)
                missing += product.value("local_image_path", Json()).is_null() ? 1 : 0;
            return missing;
        };
        waitUntil([&] { return pos->isInitialised() && !pos->cachingPictures() && uncached() == 0; },
                  settleSeconds * 1000);
        settle = double(clock.nsecsElapsed()) / 1e9;
        picturesMissing = uncached();
        idleFor(6000); // a poll that began during the wait ends
        before = sample();
        idleFor(idleSeconds * 1000);
        after = sample();
        pos->dispose();
        app::AppOverlay::setRoot(nullptr);
    }
    server.terminate();
    server.waitForFinished(5000);
    app::DatabaseHelper::setDatabaseDirectory(QString());

    state.counters["sign_in_to_grid_s"] = signInToGrid;
    state.counters["rss_grid_mb"] = grid.rssMb;
    state.counters["heap_grid_mb"] = grid.heapMb;
    state.counters["settle_s"] = settle;
    state.counters["pictures_missing"] = picturesMissing;
    state.counters["idle_s"] = idleSeconds;
    state.counters["disk_kb"] = after.writeKb - before.writeKb;
    state.counters["wchar_kb"] = after.wcharKb - before.wcharKb;
    state.counters["cpu_pct"] = 100.0 * (after.cpuSeconds - before.cpuSeconds) / idleSeconds;
    state.counters["rss_idle_mb"] = after.rssMb;
    state.counters["heap_idle_mb"] = after.heapMb;
}
BENCHMARK(BM_TillAtRest)->Arg(5000)->Arg(100000)->Iterations(benchIterations(1))->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runWidgetsBenchmarks(argc, argv);
}
