#pragma once

#include "engine/engine.h"
#include "host/win32_window.h"

#include <memory>

namespace host {

// The program's main window: starts the engine with the project, embeds its view and shows itself
// once the engine has drawn its first frame.
class HostWindow : public Win32Window {
    Q_OBJECT
public:
    explicit HostWindow(const engine::EngineProject &project);
    ~HostWindow() override;

    engine::Engine *engine() const { return _engine.get(); }

protected:
    bool HandleMessage(QWidget *window, QEvent *event) override;
    bool OnCreate() override;
    void BeforeDestroy() override;

private:
    engine::EngineProject _project;
    std::unique_ptr<engine::Engine> _engine;
};

// Registers the native plug-ins with the engine, in their fixed order.
void RegisterNativePlugins(engine::Engine &engine);

} // namespace host
