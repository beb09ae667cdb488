/*
 * Registers the channel with the host, so that each method called on it answers "not implemented".
 */
#include "plugins/bluetooth_thermal_printer/bluetooth_thermal_printer_plugin.h"

#include "plugins/channel_names.h"

void BluetoothThermalPrinterPluginRegisterWithRegistrar(engine::PluginRegistrar *registrar)
{
    registrar->answerNotImplemented(QString::fromLatin1(plugins::channels::kBluetoothThermalPrinter));
}
