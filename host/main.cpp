#include "host/host_window.h"
#include "host/platform.h"

#include "engine/application_fonts.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Started first: it reads the system's font configuration while Qt connects to the display.
    engine::FontConfigurationPrefetch fontPrefetch;
    host::AttachOrOpenConsole();
    QApplication application(argc, argv);
    // The window decides when the process ends: on close, with exit code 0.
    QApplication::setQuitOnLastWindowClosed(false);
    host::EnterComApartment();

    engine::EngineProject project(QStringLiteral("data"));
    project.setEntrypointArguments(host::CommandLineArgumentsUtf8(argc, argv));

    auto window = std::make_unique<host::HostWindow>(project);
    if (!window->Create(QStringLiteral("platteraapp"), QPoint(10, 10), QSize(1280, 720)))
        return 1;
    window->SetQuitWhenClosed(true);
    // The system's request to end (a shutdown, a service manager, Ctrl+C) closes the window as its close box
    // does: the app shuts down, the database writes what was queued, and the exit code is 0. Watched before
    // the loop runs the app's entry.
    host::WatchStopRequests([&window] {
        if (QWidget *shown = window->window())
            shown->close();
    });

    const int code = QApplication::exec();
    host::LeaveComApartment();
    window.reset();
    return code;
}
