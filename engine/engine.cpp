/*
 * Loads the application module's library, finds its entry function and calls it with the engine.
 * create gives an engine only when that function was found; createView then makes its view, and
 * run leaves the entry call to the event loop. current() gives the engine constructed last, until
 * that one is destroyed.
 */
#include "engine/engine.h"

#include "engine/application_fonts.h"

#include <QDir>
#include <QTimer>

namespace engine {

static Engine *g_current = nullptr;

QFunctionPointer loadEntryPoint(const QString &libraryFile, const char *symbol, QString *error)
{
    QLibrary library(libraryFile);
    // Widgets and meta types of the library live until the process ends; unloading it would pull them away.
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        if (error)
            *error = library.errorString();
        return nullptr;
    }
    const QFunctionPointer entry = library.resolve(symbol);
    if (!entry && error)
        *error = QStringLiteral("%1 has no entry point %2").arg(library.fileName(), QString::fromLatin1(symbol));
    return entry;
}

std::unique_ptr<Engine> Engine::create(const EngineProject &project, QString *error)
{
    const auto entry = reinterpret_cast<AppEntryFunction>(
        loadEntryPoint(EngineProject::resolve(project.applicationModulePath()), kAppEntrySymbol, error));
    if (!entry)
        return nullptr;
    return std::unique_ptr<Engine>(new Engine(project, entry));
}

Engine::Engine(const EngineProject &project, AppEntryFunction entry) : _project(project), _entry(entry)
{
    g_current = this;
}

Engine::~Engine()
{
    delete _view;
    // A newer engine may have taken this place since, and must keep it.
    if (g_current == this)
        g_current = nullptr;
}

Engine *Engine::current()
{
    return g_current;
}

QString Engine::assetsDirectory() const
{
    return EngineProject::resolve(_project.assetsPath());
}

EngineView *Engine::createView(int width, int height)
{
    // There is one view at a time, and the engine deletes it. A size of zero is allowed.
    if (_view || width < 0 || height < 0)
        return nullptr;
    _view = new EngineView;
    _view->resize(width, height);
    return _view;
}

void Engine::run()
{
    if (_started)
        return;
    _started = true;
    // The entry runs from the event loop, not inside run(), so the caller can finish its own
    // set-up first.
    QTimer::singleShot(0, this, [this] { _entry(*this); });
}

PluginRegistrar *Engine::registrarForPlugin(const QString &pluginName)
{
    // Asking twice for one plugin makes two registrars, both owned by the engine. Each gets the
    // view as it is now, which is none before createView.
    _registrars.push_back(std::make_unique<PluginRegistrar>(pluginName, _view.data()));
    return _registrars.back().get();
}

void Engine::reloadSystemFonts()
{
    const QDir fonts(assetsDirectory() + QStringLiteral("/fonts"));
    for (const QString &file : fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)) {
        engine::addApplicationFontOnce(fonts.filePath(file));
    }
    // Sent even when no file was new.
    emit fontsReloaded();
}

} // namespace engine
