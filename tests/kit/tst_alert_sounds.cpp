// The ten built-in order-alert sounds: each one chosen is found among the assets, handed to the audio
// player, and is a sound (a WAV file that decodes to an audible, distinct tone), without a sound device.
#include "app/data/alert_audio_player.h"
#include "app/store/pos_options_rules.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QSet>
#include <QtTest>

#include <cstring>

namespace {

// An empty `error` is the only sign of success: `rate` may already be filled in when a later chunk
// fails, so callers check `error` before they use the rest.
struct Decoded {
    int rate = 0;
    QList<qint16> samples;
    QString error;
};

// Each byte goes through quint8 first, since a plain char may be signed and a byte of 0x80 or more
// would spread its sign over the higher bits. Bytes 44 AC 00 00 give 0x0000AC44, which is 44100.
quint32 le32(const char *at)
{
    return quint32(quint8(at[0])) | quint32(quint8(at[1])) << 8 | quint32(quint8(at[2])) << 16 |
           quint32(quint8(at[3])) << 24;
}

quint16 le16(const char *at)
{
    return quint16(quint8(at[0]) | quint8(at[1]) << 8);
}

// A RIFF/WAVE file of 16-bit PCM, its chunks walked as a player would.
Decoded decodeWav(const QByteArray &bytes)
{
    Decoded decoded;
    // The size is tested first, so neither memcmp reads past a short array. The four bytes between
    // the two tags are not looked at.
    if (bytes.size() < 12 || std::memcmp(bytes.constData(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.constData() + 8, "WAVE", 4) != 0) {
        decoded.error = QStringLiteral("not a RIFF/WAVE file");
        return decoded;
    }
    qsizetype at = 12;
    bool pcm16 = false;
    // A chunk header takes 8 bytes, a tag and a size; fewer bytes than that at the end stop the
    // walk.
    while (at + 8 <= bytes.size()) {
        const char *chunk = bytes.constData() + at;
        const quint32 size = le32(chunk + 4);
        // Checked before any of the chunk's content is read, so the fixed offsets and the sample
        // loop below stay inside `bytes`.
        if (at + 8 + qsizetype(size) > bytes.size()) {
            decoded.error = QStringLiteral("chunk runs past the end");
            return decoded;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            // Format tag 1 (PCM), one channel and 16 bits a sample must all hold. With a single
            // channel, the sample count divided by the rate is the length in seconds.
            pcm16 = le16(chunk + 8) == 1 && le16(chunk + 10) == 1 && le16(chunk + 22) == 16;
            decoded.rate = int(le32(chunk + 12));
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!pcm16) {
                decoded.error = QStringLiteral("data before a 16-bit mono PCM format");
                return decoded;
            }
            // An odd last byte is dropped: a size of 5 reads samples at 0 and 2 and leaves byte 4.
            for (quint32 i = 0; i + 1 < size; i += 2)
                decoded.samples << qint16(le16(chunk + 8 + i));
            return decoded;
        }
        // Chunks start on even offsets, so an odd size is followed by a pad byte: a size of 5
        // moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    decoded.error = QStringLiteral("no data chunk");
    return decoded;
}

} // namespace

class TestAlertSounds : public QObject {
    Q_OBJECT
    QStringList _played;

private slots:
    // Stands in for the audio player on its channel and keeps the source of each "play" call.
    // Other methods get the same empty answer but are not recorded.
    void init()
    {
        _played.clear();
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kAudioPlayer))
            .setMethodCallHandler([this](const engine::MethodCall &call) -> QCoro::Task<Json> {
                if (call.method == QLatin1String("play"))
                    _played << QString::fromStdString(call.arguments.value("source", std::string()));
                co_return Json();
            });
    }

    // The handler holds `this`, so it is taken off the channel before the test object can go away.
    void cleanup()
    {
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kAudioPlayer)).setMethodCallHandler({});
    }

    void everyBuiltInSoundPlays()
    {
        const auto &sounds = app::store::builtinSounds();
        QCOMPARE(int(sounds.size()), 10);
        QSet<QByteArray> distinct;
        for (const app::store::BuiltinSound &sound : sounds) {
            const QString name = QString::fromLatin1(sound.asset);
            // Cleared for each sound, so a count of 1 below belongs to this sound alone.
            _played.clear();
            testing::await(app::AlertAudioPlayer::playAsset(name));
            QVERIFY2(_played.size() == 1, qPrintable(name + QStringLiteral(": nothing played")));

            QFile file(_played.first());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(_played.first()));
            const QByteArray bytes = file.readAll();
            const Decoded decoded = decodeWav(bytes);
            QVERIFY2(decoded.error.isEmpty(), qPrintable(name + QStringLiteral(": ") + decoded.error));
            // Also keeps the division below from meeting a rate of zero.
            QVERIFY(decoded.rate >= 8000);
            const double seconds = double(decoded.samples.size()) / decoded.rate;
            QVERIFY2(seconds >= 0.1 && seconds <= 3, qPrintable(name + QStringLiteral(": %1 s").arg(seconds)));
            // Widened to int before abs, because 32768, the size of the lowest sample, does not
            // fit in qint16. The limit of 8000 is about a quarter of full scale.
            int peak = 0;
            for (qint16 sample : decoded.samples)
                peak = std::max(peak, std::abs(int(sample)));
            QVERIFY2(peak > 8000, qPrintable(name + QStringLiteral(": too quiet")));
            // Two assets with the same bytes share a hash and leave the set short of 10.
            distinct.insert(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1));
        }
        QCOMPARE(int(distinct.size()), 10);
    }

    // A name that is no built-in sound plays nothing rather than something else.
    void anUnknownNamePlaysNothing()
    {
        testing::await(app::AlertAudioPlayer::playAsset(QStringLiteral("no-such-sound.mp3")));
        testing::await(app::AlertAudioPlayer::playAsset(QStringLiteral("../sounds")));
        QVERIFY(_played.isEmpty());
    }
};

PLATTERA_TEST_GUILESS_MAIN(TestAlertSounds)
#include "tst_alert_sounds.moc"
