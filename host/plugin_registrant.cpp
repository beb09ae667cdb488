// The native plug-ins are loaded when the app first uses one of their channels, not at start: their
// libraries (sound, speech, the keychain, the network stack) are nothing the first frame needs. Until
// then a stand-in answers each channel; the first call loads the library, registers the plug-in (which
// replaces the stand-in) and hands the call on. The Firebase stand-in is linked into the host.
#include "host/host_window.h"

#include "engine/event_channel.h"
#include "plugins/channel_names.h"
#include "plugins/firebase_core/firebase_core_plugin.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLibrary>

#include <memory>
#include <vector>

namespace host {

namespace {

using RegisterFunction = void (*)(engine::PluginRegistrar *);

struct LazyPlugin {
    QString library;      // file name without prefix and suffix, beside the program
    QByteArray entry;     // the exported registration function
    engine::PluginRegistrar *registrar = nullptr;
    std::vector<QString> methodChannels;
    std::vector<QString> eventChannels;
    bool loaded = false;

    // Loads and registers the plug-in once. Its stand-ins are gone afterwards, whether it loaded or not:
    // a plug-in that cannot be loaded answers like one that is not there.
    void load()
    {
        if (loaded)
            return;
        loaded = true;
        for (const QString &channel : methodChannels)
            engine::BinaryMessenger::instance().removeMethodHandler(channel);
        for (const QString &channel : eventChannels)
            engine::EventChannel(channel).setStreamHandler({});
        QLibrary plugin(QDir(QCoreApplication::applicationDirPath()).filePath(library));
        plugin.setLoadHints(QLibrary::PreventUnloadHint);
        if (!plugin.load()) {
            // A program copied elsewhere (tests) still finds the plug-ins of its build.
            plugin.setFileName(QDir(QStringLiteral(PLATTERA_PLUGIN_DIR)).filePath(library));
            plugin.load();
        }
        const auto registerPlugin = reinterpret_cast<RegisterFunction>(plugin.resolve(entry.constData()));
        if (!registerPlugin) {
            qWarning().noquote() << "[Host] plug-in" << library << "could not be loaded:" << plugin.errorString();
            return;
        }
        registerPlugin(registrar);
    }
};

// The stand-in's coroutine takes its state by value: a lambda coroutine's captures die with the closure.
QCoro::Task<Json> loadAndForward(std::shared_ptr<LazyPlugin> plugin, QString channel, engine::MethodCall call)
{
    plugin->load();
    co_return co_await engine::BinaryMessenger::instance().invoke(std::move(channel), std::move(call));
}

void registerLazily(engine::Engine &engine, const QString &name, const QString &library, const char *entry,
                    std::vector<QString> methodChannels, std::vector<QString> eventChannels = {})
{
    auto plugin = std::make_shared<LazyPlugin>();
    plugin->library = library;
    plugin->entry = entry;
    plugin->registrar = engine.registrarForPlugin(name);
    plugin->methodChannels = std::move(methodChannels);
    plugin->eventChannels = std::move(eventChannels);
    for (const QString &channel : plugin->methodChannels)
        engine::BinaryMessenger::instance().setMethodHandler(channel, [plugin, channel](const engine::MethodCall &call) {
            return loadAndForward(plugin, channel, call);
        });
    for (const QString &channel : plugin->eventChannels) {
        engine::StreamHandler standIn;
        standIn.onListen = [plugin, channel](const Json &arguments, std::shared_ptr<engine::EventSink> sink) {
            // Loading removes this stand-in, and its closure with it: keep what it needs on the stack.
            const std::shared_ptr<LazyPlugin> keep = plugin;
            const QString channelName = channel;
            keep->load();
            const engine::StreamHandler real = engine::EventChannel(channelName).streamHandler();
            if (real.onListen)
                real.onListen(arguments, std::move(sink));
            else
                sink->error("unavailable", "the plug-in of " + channelName.toStdString() + " could not be loaded");
        };
        engine::EventChannel(channel).setStreamHandler(std::move(standIn));
    }
}

QString channel(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

void RegisterNativePlugins(engine::Engine &engine)
{
    namespace ch = plugins::channels;
    registerLazily(engine, QStringLiteral("AudioPlayerPlugin"), QStringLiteral("audio_player_plugin"),
                   "AudioPlayerPluginRegisterWithRegistrar", {channel(ch::kAudioPlayer)});
    registerLazily(engine, QStringLiteral("CharsetConverterPlugin"), QStringLiteral("charset_converter_plugin"),
                   "CharsetConverterPluginRegisterWithRegistrar", {channel(ch::kCharsetConverter)});
    registerLazily(engine, QStringLiteral("ConnectivityPlugin"), QStringLiteral("connectivity_plugin"),
                   "ConnectivityPluginRegisterWithRegistrar", {channel(ch::kConnectivity)},
                   {channel(ch::kConnectivityStatus)});
    registerLazily(engine, QStringLiteral("FileSelectorPlugin"), QStringLiteral("file_selector_plugin"),
                   "FileSelectorPluginRegisterWithRegistrar", {channel(ch::kFileSelector)});
    FirebaseCorePluginRegisterWithRegistrar(engine.registrarForPlugin(QStringLiteral("FirebaseCorePlugin")));
    registerLazily(engine, QStringLiteral("SecureStoragePlugin"), QStringLiteral("secure_storage_plugin"),
                   "SecureStoragePluginRegisterWithRegistrar", {channel(ch::kSecureStorage)});
    registerLazily(engine, QStringLiteral("TextToSpeechPlugin"), QStringLiteral("text_to_speech_plugin"),
                   "TextToSpeechPluginRegisterWithRegistrar", {channel(ch::kTextToSpeech)});
    registerLazily(engine, QStringLiteral("PermissionHandlerPlugin"), QStringLiteral("permission_handler_plugin"),
                   "PermissionHandlerPluginRegisterWithRegistrar", {channel(ch::kPermissionHandler)});
    registerLazily(engine, QStringLiteral("BluetoothThermalPrinterPlugin"),
                   QStringLiteral("bluetooth_thermal_printer_plugin"),
                   "BluetoothThermalPrinterPluginRegisterWithRegistrar", {channel(ch::kBluetoothThermalPrinter)});
    registerLazily(engine, QStringLiteral("SharePlugin"), QStringLiteral("share_plugin"),
                   "SharePluginRegisterWithRegistrar", {channel(ch::kShare)});
    registerLazily(engine, QStringLiteral("UrlLauncherPlugin"), QStringLiteral("url_launcher_plugin"),
                   "UrlLauncherPluginRegisterWithRegistrar", {channel(ch::kUrlLauncher)});
}

} // namespace host
