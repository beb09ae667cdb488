#include "host/host_window.h"

#include "plugins/audio_player/audio_player_plugin.h"
#include "plugins/bluetooth_thermal_printer/bluetooth_thermal_printer_plugin.h"
#include "plugins/charset_converter/charset_converter_plugin.h"
#include "plugins/connectivity/connectivity_plugin.h"
#include "plugins/file_selector/file_selector_plugin.h"
#include "plugins/firebase_core/firebase_core_plugin.h"
#include "plugins/permission_handler/permission_handler_plugin.h"
#include "plugins/secure_storage/secure_storage_plugin.h"
#include "plugins/share/share_plugin.h"
#include "plugins/text_to_speech/text_to_speech_plugin.h"
#include "plugins/url_launcher/url_launcher_plugin.h"

namespace host {

void RegisterNativePlugins(engine::Engine &engine)
{
    AudioPlayerPluginRegisterWithRegistrar(engine.registrarForPlugin(QStringLiteral("AudioPlayerPlugin")));
    CharsetConverterPluginRegisterWithRegistrar(engine.registrarForPlugin(QStringLiteral("CharsetConverterPlugin")));
    ConnectivityPluginRegisterWithRegistrar(engine.registrarForPlugin(QStringLiteral("ConnectivityPlugin")));
    FileSelectorPluginRegisterWithRegistrar(engine.registrarForPlugin(QStringLiteral("FileSelectorPlugin")));
    FirebaseCorePluginRegisterWithRegistrar(engine.registrarForPlugin(QStringLiteral("FirebaseCorePlugin")));
    SecureStoragePluginRegisterWithRegistrar(engine.registrarForPlugin(QStringLiteral("SecureStoragePlugin")));
    TextToSpeechPluginRegisterWithRegistrar(engine.registrarForPlugin(QStringLiteral("TextToSpeechPlugin")));
    PermissionHandlerPluginRegisterWithRegistrar(engine.registrarForPlugin(QStringLiteral("PermissionHandlerPlugin")));
    BluetoothThermalPrinterPluginRegisterWithRegistrar(
        engine.registrarForPlugin(QStringLiteral("BluetoothThermalPrinterPlugin")));
    SharePluginRegisterWithRegistrar(engine.registrarForPlugin(QStringLiteral("SharePlugin")));
    UrlLauncherPluginRegisterWithRegistrar(engine.registrarForPlugin(QStringLiteral("UrlLauncherPlugin")));
}

} // namespace host
