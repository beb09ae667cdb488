#include "plugins/audio_player/audio_player_plugin.h"

#include "plugins/channel_names.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// A stopped player that has not ended on the request is killed after this long.
constexpr int kStopGraceMs = 2000;
// How long a play waits for the player to be heard or to fail; a slower start is taken as playing.
constexpr int kStartLimitMs = 3000;
// The player's exit codes for a file it cannot play and for a terminal without an audio output.
constexpr int kNotPlayableExit = 2;
constexpr int kNoOutputExit = 3;

// The folder the player program is looked for in: the program's own unless set.
QString &playerFolder()
{
    static QString folder;
    return folder;
}

// The failures said so far: each is said once for a player program.
QSet<QString> &reportedReasons()
{
    static QSet<QString> reasons;
    return reasons;
}

// Each sound plays in its own short-lived `plattera_sound` process: a media back end that faults takes only
// that process down, and the alert is then silent.
class AudioPlayer {
public:
    // At the end of the program nothing waits for a timer: a sound still playing ends at once.
    ~AudioPlayer()
    {
        if (_current) {
            _current->disconnect();
            _current->kill();
        }
    }

    // Returns once the sound is heard, has ended, or the start limit has passed; throws when the player fails
    // before that (no device, a file it cannot play), so that a caller can say why it stays silent.
    QCoro::Task<> play(QString source, double volume)
    {
        const QFileInfo file(source);
        if (!file.isFile())
            throw engine::PlatformException("bad_source", "nothing to play");
        const QString program = playerProgram();
        if (program.isEmpty())
            throw engine::PlatformException("playback_failed", "the sound player program is missing");
        stop();
        auto *process = new QProcess;
        process->setProgram(program);
        process->setArguments({file.absoluteFilePath(), QString::number(qBound(0.0, volume, 1.0))});
        QObject::connect(process, &QProcess::finished, process, [process](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit)
                reportOnce(QStringLiteral("the player stopped abnormally"));
            else if (code != 0)
                reportOnce(QString::fromLocal8Bit(process->readAllStandardError()).trimmed());
            process->deleteLater();
        });
        QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            reportOnce(QStringLiteral("the player could not be started"));
            process->deleteLater();
        });

        // Everything that settles the start fires this timer; it lives in this frame, so a late signal of a
        // player stopped meanwhile reaches nothing.
        QTimer settled;
        settled.setSingleShot(true);
        auto end = std::make_shared<std::optional<int>>(); // the exit code; -1 crashed or never started
        QObject::connect(process, &QProcess::readyReadStandardOutput, &settled, [process, &settled] {
            if (process->readAllStandardOutput().contains("playing"))
                settled.start(0);
        });
        QObject::connect(process, &QProcess::finished, &settled, [end, &settled](int code, QProcess::ExitStatus status) {
            *end = status == QProcess::NormalExit ? code : -1;
            settled.start(0);
        });
        QObject::connect(process, &QProcess::errorOccurred, &settled, [end, &settled](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            *end = -1;
            settled.start(0);
        });
        _current = process;
        _starting = &settled;
        settled.start(kStartLimitMs);
        process->start();
        co_await qCoro(&settled, &QTimer::timeout);
        // Still starting after the limit, stopped meanwhile, or heard: taken.
        if (!end->has_value() || end->value() == 0)
            co_return;
        switch (end->value()) {
        case kNoOutputExit:
            throw engine::PlatformException("no_audio_device", "no audio output device");
        case kNotPlayableExit:
            throw engine::PlatformException("not_playable", "the sound cannot be played");
        default:
            throw engine::PlatformException("playback_failed", "the player failed");
        }
    }

    // Returns at once: the player is asked to end (killed if it has not after a grace) and its process is
    // reaped and deleted when it has ended, on the event loop.
    void stop()
    {
        if (!_current)
            return;
        QProcess *process = _current;
        _current.clear();
        if (_starting)
            _starting->start(0); // a play still waiting for its start returns now
        process->disconnect(); // a stopped sound is no failure to report
        if (process->state() == QProcess::NotRunning) {
            process->deleteLater();
            return;
        }
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                process->deleteLater();
        });
        process->terminate();
        QTimer::singleShot(kStopGraceMs, process, [process] { process->kill(); });
    }

private:
    // Beside the program only: a folder named at build time may hold anything on the machine it runs on.
    static QString playerProgram()
    {
        const QString folder = playerFolder().isEmpty() ? QCoreApplication::applicationDirPath() : playerFolder();
        return QStandardPaths::findExecutable(QStringLiteral("plattera_sound"), {folder});
    }

    // Without a device or a decoder every alert would fail the same way: say why once.
    static void reportOnce(const QString &reason)
    {
        QSet<QString> &reported = reportedReasons();
        const QString why = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
        if (reported.contains(why))
            return;
        reported.insert(why);
        qWarning().noquote() << "[Audio] the alert sound stays silent:" << why;
    }

    QPointer<QProcess> _current;
    QPointer<QTimer> _starting;
};

} // namespace

void AudioPlayerPluginSetPlayerFolder(const QString &folder)
{
    playerFolder() = folder;
    reportedReasons().clear(); // another player, whose failures are its own
}

void AudioPlayerPluginRegisterWithRegistrar(engine::PluginRegistrar *registrar)
{
    const QString channel = QString::fromLatin1(plugins::channels::kAudioPlayer);
    auto audio = std::make_shared<AudioPlayer>();
    registrar->messenger().setMethodHandler(channel, [channel, audio](const engine::MethodCall &call) -> QCoro::Task<Json> {
        if (call.method == QLatin1String("play")) {
            const std::shared_ptr<AudioPlayer> player = audio; // the frame keeps the player while it waits
            co_await player->play(QString::fromStdString(call.arguments.value("source", std::string())),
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
