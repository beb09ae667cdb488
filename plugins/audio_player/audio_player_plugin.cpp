#include "plugins/audio_player/audio_player_plugin.h"

#include "plugins/channel_names.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

namespace {

// A stopped player that has not ended on the request is killed after this long.
constexpr int kStopGraceMs = 2000;

// The folder the player program is looked for in: the program's own unless set.
QString &playerFolder()
{
    static QString folder;
    return folder;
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

    void play(const QString &source, double volume)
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
        _current = process;
        process->start();
    }

    // Returns at once: the player is asked to end (killed if it has not after a grace) and its process is
    // reaped and deleted when it has ended, on the event loop.
    void stop()
    {
        if (!_current)
            return;
        QProcess *process = _current;
        _current.clear();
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
        static QSet<QString> reported;
        const QString why = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
        if (reported.contains(why))
            return;
        reported.insert(why);
        qWarning().noquote() << "[Audio] the alert sound stays silent:" << why;
    }

    QPointer<QProcess> _current;
};

} // namespace

void AudioPlayerPluginSetPlayerFolder(const QString &folder)
{
    playerFolder() = folder;
}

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
