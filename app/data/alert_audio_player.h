#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace app {

// What became of a sound the alert player was asked to play.
enum class SoundPlay {
    Taken,       // playing, or still starting
    NoSuchSound, // no such asset or file
    NotPlayable, // the player cannot play this file
    NoOutput,    // the terminal has no audio output
};

// Plays the order alert's sound through the audio plug-in. Every play first stops the sound before it,
// so a second play restarts from the beginning. Failures are logged, never thrown.
class AlertAudioPlayer {
public:
    // A sound among the application's assets (sounds/<name>, else the WAV file of the same name); only the
    // name's last part is used.
    // Both return once the sound is heard or has failed (a failure is logged).
    static QCoro::Task<SoundPlay> playAsset(QString name);
    // A sound file on this terminal.
    static QCoro::Task<SoundPlay> playFile(QString path);
    static QCoro::Task<> stop();

    // Where playAsset looks for a name; "" when no such asset exists.
    static QString assetPath(const QString &name);
};

} // namespace app
