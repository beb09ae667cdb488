/*
 * Finds the file behind a sound name and has the audio plug-in play it over a method channel.
 * playAsset resolves the name and passes the path to playFile, which sends the request and turns
 * its errors into a SoundPlay; stop() sends its own request over the same channel.
 */
#include "app/data/alert_audio_player.h"

#include "app/main.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace app {

static engine::MethodChannel &channel()
{
    static engine::MethodChannel audio(QString::fromLatin1(plugins::channels::kAudioPlayer));
    return audio;
}

QString AlertAudioPlayer::assetPath(const QString &name)
{
    QString last = name;
    // Backslashes become slashes first, so one split serves both styles: "a\b/bell.mp3" gives
    // "bell.mp3". Keeping only the last part, and refusing the dot names, holds the lookup inside
    // the sounds folder.
    last.replace(QLatin1Char('\\'), QLatin1Char('/'));
    last = last.section(QLatin1Char('/'), -1);
    if (last.isEmpty() || last == QLatin1String("..") || last == QLatin1String("."))
        return QString();
    const QDir sounds(QDir(assetsDirectory()).filePath(QStringLiteral("sounds")));
    const QFileInfo asset(sounds.filePath(last));
    // A file with the exact name wins over the WAV of the same base name.
    if (asset.isFile())
        return asset.absoluteFilePath();
    // The built-in sounds keep their names (stored in settings and synced) but ship as WAV files.
    const QFileInfo wav(sounds.filePath(QFileInfo(last).completeBaseName() + QStringLiteral(".wav")));
    // completeBaseName() drops only the last suffix, so "new.order.mp3" looks for "new.order.wav".
    return wav.isFile() ? wav.absoluteFilePath() : QString();
}

QCoro::Task<SoundPlay> AlertAudioPlayer::playAsset(QString name)
{
    const QString path = assetPath(name);
    if (path.isEmpty()) {
        qDebug().noquote() << "[WindowsAudioPlayer] playAsset error: no asset named" << name;
        co_return SoundPlay::NoSuchSound;
    }
    co_return co_await playFile(path);
}

QCoro::Task<SoundPlay> AlertAudioPlayer::playFile(QString path)
{
    const QFileInfo file(path);
    if (!file.isFile()) {
        qDebug().noquote() << "[WindowsAudioPlayer] playFile error: no such file:" << path;
        co_return SoundPlay::NoSuchSound;
    }
    try {
        Json arguments{{"source", QDir::toNativeSeparators(file.absoluteFilePath()).toStdString()}, {"volume", 1.0}};
        QString method = QStringLiteral("play");
        co_await channel().invokeMethod(std::move(method), std::move(arguments));
        co_return SoundPlay::Taken;
    } catch (const engine::PlatformException &error) {
        qDebug().noquote() << "[WindowsAudioPlayer] playFile error:" << error.what();
        // Two error codes have a result of their own; another code falls through to NotPlayable at
        // the end, as does an exception of another type.
        if (error.code() == "no_audio_device")
            co_return SoundPlay::NoOutput;
        if (error.code() == "bad_source")
            co_return SoundPlay::NoSuchSound;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[WindowsAudioPlayer] playFile error:" << error.what();
    }
    co_return SoundPlay::NotPlayable;
}

QCoro::Task<> AlertAudioPlayer::stop()
{
    try {
        QString method = QStringLiteral("stop");
        co_await channel().invokeMethod(std::move(method));
    } catch (const std::exception &) {
        // Nothing was playing, or there is no audio device: either way it is quiet now.
    }
}

} // namespace app
