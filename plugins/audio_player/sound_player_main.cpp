// Plays one sound file and exits: `plattera_sound FILE VOLUME`. The order alert plays through this program
// rather than inside the till: a media back end that faults (no device, a broken pipeline, a missing
// decoder) then ends this process, never the application. It writes "playing" on its output once the sound
// is heard, so that the caller can tell a sound that plays from one that fails at once. Exit codes: 0 played,
// 2 not playable, 3 no audio output, 4 took too long.
#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2 || !QFileInfo(arguments.at(1)).isFile()) {
        std::fprintf(stderr, "no sound file to play\n");
        return 2;
    }
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        std::fprintf(stderr, "no audio output device\n");
        return 3;
    }
    const double volume = arguments.size() > 2 ? arguments.at(2).toDouble() : 1.0;

    QMediaPlayer player;
    QAudioOutput output;
    output.setVolume(float(qBound(0.0, volume, 1.0)));
    player.setAudioOutput(&output);
    QObject::connect(&player, &QMediaPlayer::errorOccurred, &app, [](QMediaPlayer::Error, const QString &message) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        QCoreApplication::exit(2);
    });
    bool told = false;
    const auto tellPlaying = [&told] {
        if (told)
            return;
        told = true;
        std::fputs("playing\n", stdout);
        std::fflush(stdout);
    };
    QObject::connect(&player, &QMediaPlayer::positionChanged, &app, [tellPlaying](qint64 position) {
        if (position > 0)
            tellPlaying();
    });
    QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &app, [&player, tellPlaying](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::BufferedMedia && player.playbackState() == QMediaPlayer::PlayingState)
            tellPlaying();
        else if (status == QMediaPlayer::EndOfMedia)
            QCoreApplication::exit(0);
        else if (status == QMediaPlayer::InvalidMedia) {
            std::fprintf(stderr, "the file cannot be decoded\n");
            QCoreApplication::exit(2);
        }
    });
    // An alert is a few seconds long; a pipeline that never ends must not linger.
    QTimer::singleShot(30000, &app, [] {
        std::fprintf(stderr, "playing took too long\n");
        QCoreApplication::exit(4);
    });
    player.setSource(QUrl::fromLocalFile(QFileInfo(arguments.at(1)).absoluteFilePath()));
    player.play();
    return app.exec();
}
