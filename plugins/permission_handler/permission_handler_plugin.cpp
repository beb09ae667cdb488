/*
 * Takes the channel only so that calls to it get a "not implemented" answer.
 */
#include "plugins/permission_handler/permission_handler_plugin.h"

#include "plugins/channel_names.h"

void PermissionHandlerPluginRegisterWithRegistrar(engine::PluginRegistrar *registrar)
{
    registrar->answerNotImplemented(QString::fromLatin1(plugins::channels::kPermissionHandler));
}
