#include "plugins/audio_player/audio_player_plugin.h"

#include "plugins/channel_names.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

namespace {

class AudioPlayer {
public:
    QMediaPlayer &player()
    {
        if (!_player) {
            _player = std::make_unique<QMediaPlayer>();
            _output = std::make_unique<QAudioOutput>();
            _player->setAudioOutput(_output.get());
        }
        return *_player;
    }

    void play(const QString &source, double volume)
    {
        const QUrl url = QFileInfo::exists(source) ? QUrl::fromLocalFile(source) : QUrl(source);
        if (!url.isValid() || url.isEmpty())
            throw engine::PlatformException("bad_source", "nothing to play");
        QMediaPlayer &p = player();
        p.stop();
        _output->setVolume(float(qBound(0.0, volume, 1.0)));
        p.setSource(url);
        p.play();
        if (p.error() != QMediaPlayer::NoError)
            throw engine::PlatformException("playback_failed", p.errorString().toStdString());
    }

    void stop()
    {
        if (_player)
            _player->stop();
    }

private:
    std::unique_ptr<QMediaPlayer> _player;
    std::unique_ptr<QAudioOutput> _output;
};

} // namespace

void AudioPlayerPluginRegisterWithRegistrar(engine::PluginRegistrar *registrar)
{
    const QString channel = QString::fromLatin1(plugins::channels::kAudioPlayer);
    auto audio = std::make_shared<AudioPlayer>();
    registrar->messenger().setMethodHandler(channel, [channel, audio](const engine::MethodCall &call) -> QCoro::Task<Json> {
        if (call.method == QLatin1String("play")) {
            audio->play(QString::fromStdString(call.arguments.value("source", std::string())),
                        call.arguments.value("volume", 1.0));
            co_return Json();
        }
        if (call.method == QLatin1String("stop")) {
            audio->stop();
            co_return Json();
        }
        engine::throwNotImplemented(channel, call.method);
    });
}
