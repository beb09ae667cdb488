/*
 * Claims its channel with the host only to answer each call "not implemented".
 */
#include "plugins/charset_converter/charset_converter_plugin.h"

#include "plugins/channel_names.h"

void CharsetConverterPluginRegisterWithRegistrar(engine::PluginRegistrar *registrar)
{
    registrar->answerNotImplemented(QString::fromLatin1(plugins::channels::kCharsetConverter));
}
