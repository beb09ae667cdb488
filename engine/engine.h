#pragma once

#include "engine/engine_project.h"
#include "engine/engine_view.h"
#include "engine/plugin_registrar.h"

#include <QLibrary>
#include <QObject>

#include <memory>
#include <vector>

namespace engine {

class Engine;

// The app module exports this entry under the name below; it receives the engine that loaded it.
using AppEntryFunction = void (*)(Engine &engine);
inline constexpr char kAppEntrySymbol[] = "plattera_app_main";

// Loads a library for good (its widgets and meta types live until the process ends) and finds the
// function `symbol` in it; null, with the reason in *error, if either is missing.
QFunctionPointer loadEntryPoint(const QString &libraryFile, const char *symbol, QString *error = nullptr);

class Engine : public QObject {
    Q_OBJECT
public:
    // Null when the app module cannot be loaded or has no entry; the reason goes to *error.
    static std::unique_ptr<Engine> create(const EngineProject &project, QString *error = nullptr);
    ~Engine() override;

    // The engine of this process, or null before one was created.
    static Engine *current();

    const EngineProject &project() const { return _project; }
    QString assetsDirectory() const;

    // The engine's one view; created once.
    EngineView *createView(int width, int height);
    EngineView *view() const { return _view; }

    // Runs the app's entry on the event loop, after the current host step has finished.
    void run();

    PluginRegistrar *registrarForPlugin(const QString &pluginName);

    // Makes fonts added to the asset folder since the start available.
    void reloadSystemFonts();

signals:
    void fontsReloaded();

private:
    Engine(const EngineProject &project, AppEntryFunction entry);

    EngineProject _project;
    AppEntryFunction _entry;
    QPointer<EngineView> _view;
    std::vector<std::unique_ptr<PluginRegistrar>> _registrars;
    bool _started = false;
};

} // namespace engine
