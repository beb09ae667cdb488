// Process start to the first drawn frame on a real X server, the host with the app module against a bare
// Qt Widgets window of the same size. The benchmark starts its own Xvfb, then for every iteration starts
// both programs one after the other (the order swaps every iteration) and watches the server: the clock
// runs from just before the program is spawned until the 1280x720 window is mapped and its pixels are no
// longer the black root underneath. Reported: the medians and the median of the per-pair ratios.
//
// Run from the build's bin/ folder, pinned, e.g.:  taskset -c 2,3 ./bench_first_frame
#include "bench/bench_once.h"
#include "bench/run_benchmarks.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

std::string g_display;
std::string g_binDir;
std::string g_home;
pid_t g_server = -1;

pid_t spawn(const std::vector<std::string> &args, const std::vector<std::string> &extraEnv, int stdoutFd = -1)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        const bool replaced = std::any_of(extraEnv.begin(), extraEnv.end(), [&](const std::string &extra) {
            return entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        });
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char *> argv, envp;
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    // The programs' own logging is not what is measured.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (stdoutFd < 0)
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool spawnServer(int number)
{
    g_display = ":" + std::to_string(number);
    // -br: a black root, so the first drawn pixel of a window is seen; -noreset: the server stays up between
    // clients (it resets when the last one leaves, and a client arriving meanwhile is refused).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char *argv[] = {"/usr/bin/Xvfb", g_display.c_str(), "-screen", "0", "1920x1080x24",
                          "-br", "-noreset", "-nolisten", "tcp", nullptr};
    const int rc = posix_spawn(&g_server, argv[0], &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        g_server = -1;
    return rc == 0;
}

// Whether a client reaches the server within 10 s, while it runs.
bool serverAnswers()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        xcb_connection_t *connection = xcb_connect(g_display.c_str(), nullptr);
        const bool answered = !xcb_connection_has_error(connection);
        xcb_disconnect(connection);
        if (answered)
            return true;
        if (waitpid(g_server, nullptr, WNOHANG) == g_server) {
            g_server = -1; // it gave up: the display was taken meanwhile
            return false;
        }
        usleep(100 * 1000);
    }
    return false;
}

void stopServer()
{
    if (g_server <= 0)
        return;
    kill(g_server, SIGTERM);
    waitpid(g_server, nullptr, 0);
    g_server = -1;
}

// A display number of its own, above the journeys' (400 to 799) and far from those people, scripts and
// servers that pick the first free one use: servers started at once by that rule were seen to leave one
// of them unreachable. A lock file tells a taken number; a server no client reaches gives way to the next.
bool startServer()
{
    const int first = 800 + int(getpid() % 150);
    for (int number = first; number < first + 50; ++number) {
        if (access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
            continue;
        if (spawnServer(number) && serverAnswers())
            return true;
        stopServer();
    }
    return false;
}

// Waits for the program's window to be mapped and drawn; returns the milliseconds since `start`, or a
// negative number after 20 s.
double waitForFirstFrame(xcb_connection_t *connection, xcb_window_t root, Clock::time_point start)
{
    xcb_window_t window = XCB_NONE;
    while (Clock::now() - start < std::chrono::seconds(20)) {
        if (window == XCB_NONE) {
            xcb_generic_event_t *event = xcb_poll_for_event(connection);
            if (!event) {
                usleep(100);
                continue;
            }
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                xcb_get_geometry_reply_t *geometry =
                    xcb_get_geometry_reply(connection, xcb_get_geometry(connection, map->window), nullptr);
                if (geometry && geometry->width == kWidth && geometry->height == kHeight)
                    window = map->window;
                free(geometry);
            }
            free(event);
            continue;
        }
        // Drawn once any of five points is no longer the black root.
        const int points[][2] = {{kWidth / 2, kHeight / 2}, {8, 8}, {kWidth - 8, 8}, {8, kHeight - 8},
                                 {kWidth - 8, kHeight - 8}};
        for (const auto &point : points) {
            xcb_get_image_reply_t *image = xcb_get_image_reply(
                connection,
                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(point[0]), int16_t(point[1]), 1, 1,
                              ~0u),
                nullptr);
            if (!image)
                return -1; // the window went away
            uint32_t pixel = 0;
            memcpy(&pixel, xcb_get_image_data(image), std::min<int>(4, xcb_get_image_data_length(image)));
            free(image);
            if ((pixel & 0xffffff) != 0)
                return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    }
    return -1;
}

void drainEvents(xcb_connection_t *connection)
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
        free(event);
}

// One run of a program: milliseconds from spawn to its first drawn frame.
double firstFrame(xcb_connection_t *connection, xcb_window_t root, const std::string &program)
{
    drainEvents(connection);
    const std::vector<std::string> env = {"DISPLAY=" + g_display, "QT_QPA_PLATFORM=xcb", "HOME=" + g_home,
                                          "XDG_CONFIG_HOME=" + g_home + "/config",
                                          "XDG_DATA_HOME=" + g_home + "/data",
                                          "XDG_CACHE_HOME=" + g_home + "/cache", "DBUS_SESSION_BUS_ADDRESS=disabled:"};
    const Clock::time_point start = Clock::now();
    const pid_t pid = spawn({g_binDir + "/" + program}, env);
    if (pid <= 0)
        return -1;
    const double ms = waitForFirstFrame(connection, root, start);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    xcb_flush(connection);
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_FirstFrameHostVsBareWindow(benchmark::State &state)
{
    xcb_connection_t *connection = xcb_connect(g_display.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        state.SkipWithError("cannot connect to the X server");
        return;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    // One pair first, not counted: the page cache then holds both programs' libraries.
    firstFrame(connection, root, "platteraapp");
    firstFrame(connection, root, "bench_bare_window");

    std::vector<double> host, bare, ratios;
    bool hostFirst = true;
    for (auto _ : state) {
        double h = 0, b = 0;
        if (hostFirst) {
            h = firstFrame(connection, root, "platteraapp");
            b = firstFrame(connection, root, "bench_bare_window");
        } else {
            b = firstFrame(connection, root, "bench_bare_window");
            h = firstFrame(connection, root, "platteraapp");
        }
        hostFirst = !hostFirst;
        if (h < 0 || b < 0) {
            state.SkipWithError("a window was not drawn within 20 s (are platteraapp and data/ beside the benchmark?)");
            break;
        }
        host.push_back(h);
        bare.push_back(b);
        ratios.push_back(h / b);
        state.SetIterationTime(h / 1000);
    }
    xcb_disconnect(connection);
    state.counters["host_ms"] = median(host);
    state.counters["bare_ms"] = median(bare);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_p90"] = ratios.empty() ? 0 : [&] {
        std::sort(ratios.begin(), ratios.end());
        return ratios[size_t(0.9 * double(ratios.size() - 1))];
    }();
}
BENCHMARK(BM_FirstFrameHostVsBareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(benchIterations(40));

} // namespace

int main(int argc, char **argv)
{
    g_binDir = fs::canonical("/proc/self/exe").parent_path().string();
    char scratch[] = "/tmp/bench-first-frame-XXXXXX";
    if (!mkdtemp(scratch)) {
        std::perror("mkdtemp");
        return 1;
    }
    g_home = scratch;
    if (!startServer()) {
        std::fprintf(stderr, "bench_first_frame: Xvfb could not be started\n");
        return 1;
    }
    const int result = runBenchmarks(argc, argv);
    stopServer();
    fs::remove_all(g_home);
    return result;
}
