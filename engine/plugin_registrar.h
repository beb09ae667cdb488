#pragma once

#include "engine/method_channel.h"

#include <QString>

class QWidget;

namespace engine {

// Handed to each native plug-in once, at start; plug-ins answer their channels through it.
class PluginRegistrar {
public:
    PluginRegistrar(QString pluginName, QWidget *view);

    const QString &pluginName() const { return _pluginName; }
    BinaryMessenger &messenger() const { return BinaryMessenger::instance(); }
    // The widget plug-ins parent their dialogs to; may be null in tests.
    QWidget *view() const { return _view; }

    // For plug-ins that are registered but have nothing to offer here: every call is "not implemented".
    void answerNotImplemented(const QString &channel) const;

private:
    QString _pluginName;
    QWidget *_view;
};

} // namespace engine
