#include "host/host_window.h"

#include <QDebug>
#include <QEvent>

namespace host {

HostWindow::HostWindow(const engine::EngineProject &project) : _project(project) {}

HostWindow::~HostWindow()
{
    Destroy();
}

bool HostWindow::OnCreate()
{
    if (!Win32Window::OnCreate())
        return false;

    const QRect frame = ClientRect();
    _engine.reset();
    QString error;
    _engine = engine::Engine::create(_project, &error);
    if (!_engine) {
        qWarning().noquote() << "[Host] the app module could not be loaded:" << error;
        return false;
    }
    engine::EngineView *view = _engine->createView(frame.width(), frame.height());
    if (!view) {
        _engine.reset();
        return false;
    }
    RegisterNativePlugins(*_engine);
    SetContentWindow(view);
    view->requestFrameCallback([this] { Show(); });
    _engine->run();
    // A frame must be pending even if one was drawn before the callback was registered.
    view->forceRedraw();
    return true;
}

bool HostWindow::HandleMessage(QWidget *window, QEvent *event)
{
    if (event->type() == QEvent::ApplicationFontChange && _engine)
        _engine->reloadSystemFonts();
    return Win32Window::HandleMessage(window, event);
}

void HostWindow::BeforeDestroy()
{
    // Releasing the engine shuts it down before the loop ends.
    _engine.reset();
    Win32Window::BeforeDestroy();
}

} // namespace host
