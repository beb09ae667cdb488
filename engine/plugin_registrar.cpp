/*
 * Stores a plug-in's name and view, and can occupy a channel with a handler that refuses each
 * call.
 */
#include "engine/plugin_registrar.h"

namespace engine {

PluginRegistrar::PluginRegistrar(QString pluginName, QWidget *view)
    : _pluginName(std::move(pluginName)), _view(view)
{
}

void PluginRegistrar::answerNotImplemented(const QString &channel) const
{
    messenger().setMethodHandler(channel, [channel](const MethodCall &call) -> QCoro::Task<Json> {
        throwNotImplemented(channel, call.method);
        // Never reached, but co_return makes the lambda a coroutine, so the throw is delivered
        // through the task.
        co_return Json();
    });
}

} // namespace engine
