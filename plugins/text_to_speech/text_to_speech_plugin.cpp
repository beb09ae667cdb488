/*
 * Speaks text through the system's speech engine and sets its language, rate, volume and pitch.
 * One Speech object serves every call on the channel, so a setting made by one call holds for the
 * later ones. Methods that need the engine fail with "unavailable" when there is none.
 */
#include "plugins/text_to_speech/text_to_speech_plugin.h"

#include "plugins/channel_names.h"

#include <QLocale>
#include <QTextToSpeech>

namespace {

// Owns the speech engine and maps the channel's method names onto it.
class Speech {
public:
    QTextToSpeech &engine()
    {
        // The engine is created by the first call that needs it, so registering the plug-in does
        // not start one.
        if (!_speech)
            _speech = std::make_unique<QTextToSpeech>();
        // Tested on each use, not just after creation, so an engine that fails later is also
        // reported.
        if (_speech->state() == QTextToSpeech::Error || _speech->engine().isEmpty())
            throw engine::PlatformException("unavailable", "no speech engine on this system");
        return *_speech;
    }

    Json handle(const engine::MethodCall &call, const QString &channel)
    {
        const QString method = call.method;
        if (method == QLatin1String("speak")) {
            // say() only starts the speech; the answer 1 does not mean that the text has been
            // spoken.
            engine().say(QString::fromStdString(call.arguments.value("text", std::string())));
            return 1;
        }
        if (method == QLatin1String("stop")) {
            // Goes round engine() on purpose: with nothing created there is nothing to stop, and
            // the call succeeds even on a system without speech.
            if (_speech)
                _speech->stop();
            return 1;
        }
        if (method == QLatin1String("setLanguage")) {
            const QLocale locale(QString::fromStdString(call.arguments.value("language", std::string())));
            QTextToSpeech &tts = engine();
            // An unavailable language answers 0 and leaves the current one in place.
            if (!tts.availableLocales().contains(locale))
                return 0;
            tts.setLocale(locale);
            return 1;
        }
        if (method == QLatin1String("isLanguageAvailable")) {
            const QLocale locale(QString::fromStdString(call.arguments.value("language", std::string())));
            return engine().availableLocales().contains(locale);
        }
        // For example 0.5 gives 0, 0.75 gives 0.5, and 1.5 would give 2 but is held at 1.
        if (method == QLatin1String("setSpeechRate")) {
            // The caller speaks in 0..1 with 0.5 as normal; Qt in -1..1 with 0 as normal.
            engine().setRate(qBound(-1.0, call.arguments.value("rate", 0.5) * 2.0 - 1.0, 1.0));
            return 1;
        }
        if (method == QLatin1String("setVolume")) {
            engine().setVolume(qBound(0.0, call.arguments.value("volume", 1.0), 1.0));
            return 1;
        }
        // For example 1 gives 0, 2 gives 1 and 0.5 gives -0.5, so the lowest pitch a caller
        // normally asks for is only halfway down Qt's range.
        if (method == QLatin1String("setPitch")) {
            // 0.5..2 with 1 as normal, mapped onto Qt's -1..1.
            engine().setPitch(qBound(-1.0, call.arguments.value("pitch", 1.0) - 1.0, 1.0));
            return 1;
        }
        engine::throwNotImplemented(channel, method);
    }

private:
    std::unique_ptr<QTextToSpeech> _speech;
};

} // namespace

void TextToSpeechPluginRegisterWithRegistrar(engine::PluginRegistrar *registrar)
{
    const QString channel = QString::fromLatin1(plugins::channels::kTextToSpeech);
    auto speech = std::make_shared<Speech>();
    registrar->messenger().setMethodHandler(channel, [channel, speech](const engine::MethodCall &call) -> QCoro::Task<Json> {
        co_return speech->handle(call, channel);
    });
}
