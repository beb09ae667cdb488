/*
 * Takes over the audio and speech channels for as long as a FakeAlertDevices lives and turns each
 * successful call into one line of text. Tests call reset() to start a fresh list and a new zero
 * for the times, let the application raise its alerts, then compare calls or heard(). The failure
 * flags are read at each call, so a test can switch a device off and on again midway.
 */
#pragma once

#include "app/core/scheduler.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QFileInfo>
#include <QStringList>

namespace testing {

// Stand-ins for the audio and text-to-speech plug-ins that write down what they were asked, with the
// time of the scheduler: "600 play alert.mp3", "1300 speak มีออเดอร์ใหม่ โต๊ะ A1", "0 setLanguage th-TH".
class FakeAlertDevices {
public:
    QStringList calls;
    qint64 origin = 0;
    bool audioFails = false;
    bool speechFails = false;

    FakeAlertDevices()
    {
        // The handlers hold a pointer to this object, so it must stay where it is until the
        // destructor has replaced them.
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kAudioPlayer))
            .setMethodCallHandler([this](const engine::MethodCall &call) -> QCoro::Task<Json> {
                // Thrown before record(), so a failed call leaves no line in calls.
                if (audioFails)
                    throw engine::PlatformException("playback_failed", "no audio device");
                const QString source = QString::fromStdString(call.arguments.value("source", std::string()));
                // Only the file name is kept, so a source of "sounds/alert.mp3" is written as
                // "play alert.mp3". A call without a source is written as its method name alone.
                record(call.method + (source.isEmpty() ? QString() : QLatin1Char(' ') + QFileInfo(source).fileName()));
                co_return Json();
            });
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kTextToSpeech))
            .setMethodCallHandler([this](const engine::MethodCall &call) -> QCoro::Task<Json> {
                if (speechFails)
                    throw engine::PlatformException("unavailable", "no speech engine on this system");
                QString argument;
                // Only the first value of an argument object is written: a string as it is,
                // anything else as JSON text, so 0.5 becomes " 0.5". Other arguments add nothing.
                if (call.arguments.is_object() && !call.arguments.empty())
                    argument = QStringLiteral(" ") + QString::fromStdString(call.arguments.begin()->is_string()
                                                                                 ? call.arguments.begin()->get<std::string>()
                                                                                 : call.arguments.begin()->dump());
                record(call.method + argument);
                co_return 1;
            });
    }
    ~FakeAlertDevices()
    {
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kAudioPlayer)).setMethodCallHandler({});
        engine::MethodChannel(QString::fromLatin1(plugins::channels::kTextToSpeech)).setMethodCallHandler({});
    }

    void reset()
    {
        calls.clear();
        // Later lines count from here: after a reset at 5000 ms, a play at 5600 ms is written as
        // 600. Until the first reset the origin is 0 and lines carry the scheduler's own time.
        origin = app::Scheduler::current().nowMs();
        audioFails = speechFails = false;
    }

    // The plays and the spoken sentences only.
    QStringList heard() const
    {
        QStringList lines;
        // Section 1 is the second word, the method name, and it must match whole: "600 play
        // alert.mp3" is kept and "0 setLanguage th-TH" is not.
        for (const QString &line : calls)
            if (line.section(QLatin1Char(' '), 1, 1) == QLatin1String("play") ||
                line.section(QLatin1Char(' '), 1, 1) == QLatin1String("speak"))
                lines << line;
        return lines;
    }

private:
    void record(const QString &what)
    {
        calls << QString::number(app::Scheduler::current().nowMs() - origin) + QLatin1Char(' ') + what;
    }
};

} // namespace testing
