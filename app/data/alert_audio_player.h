#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace app {

// Plays the order alert's sound through the audio plug-in. Every play first stops the sound before it,
// so a second play restarts from the beginning. Failures are logged, never thrown.
class AlertAudioPlayer {
public:
    // A sound among the application's assets (sounds/<name>, else the WAV file of the same name); only the
    // name's last part is used.
    // Both say whether the player took the sound (false: no such sound, or the player refused it, which is
    // logged); a sound taken may still stay silent where the device has no output.
    static QCoro::Task<bool> playAsset(QString name);
    // A sound file on this terminal.
    static QCoro::Task<bool> playFile(QString path);
    static QCoro::Task<> stop();

    // Where playAsset looks for a name; "" when no such asset exists.
    static QString assetPath(const QString &name);
};

} // namespace app
