/*
 * Turns an order alert into spoken text and passes it to the text-to-speech plug-in over one
 * method channel. Requests to the plug-in go through call(), and setUp() keeps a process-wide flag
 * so that a completed set-up is not sent again. speak() does not look at that flag, so a caller
 * that wants the Thai settings has to await setUp() first. sentence() and cleanBody() only build
 * text.
 */
#include "app/data/thai_voice.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QRegularExpression>

namespace app {

namespace {

engine::MethodChannel &channel()
{
    static engine::MethodChannel speech(QString::fromLatin1(plugins::channels::kTextToSpeech));
    return speech;
}

bool &ready()
{
    static bool flag = false;
    return flag;
}

QCoro::Task<> call(QString method, Json arguments)
{
    co_await channel().invokeMethod(std::move(method), std::move(arguments));
}

} // namespace

QCoro::Task<> ThaiVoice::setUp()
{
    if (ready())
        co_return;
    QString setLanguage = QStringLiteral("setLanguage");
    Json languageArgs{{"language", language.toStdString()}};
    co_await call(std::move(setLanguage), std::move(languageArgs));
    QString setRate = QStringLiteral("setSpeechRate");
    Json rateArgs{{"rate", speechRate}};
    co_await call(std::move(setRate), std::move(rateArgs));
    QString setPitch = QStringLiteral("setPitch");
    Json pitchArgs{{"pitch", pitch}};
    co_await call(std::move(setPitch), std::move(pitchArgs));
    // Reached only when all three calls completed: an exception from one leaves the flag false,
    // and the next setUp() sends all three again.
    ready() = true;
}

QCoro::Task<> ThaiVoice::stop()
{
    QString method = QStringLiteral("stop");
    Json none;
    co_await call(std::move(method), std::move(none));
}

QCoro::Task<> ThaiVoice::speak(QString text)
{
    QString method = QStringLiteral("speak");
    Json arguments{{"text", text.toStdString()}};
    co_await call(std::move(method), std::move(arguments));
}

QString ThaiVoice::cleanBody(const QString &body)
{
    // The lazy match stops at the first closing parenthesis, so text between two bracketed parts
    // survives: "Table 5 (2 items) #A12 ready" becomes "Table 5 ready" once the blanks are
    // collapsed.
    static const QRegularExpression noise(QStringLiteral("\\(.*?\\)|#\\S+"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString cleaned = body;
    cleaned.remove(noise);
    return cleaned.trimmed().replace(blanks, QStringLiteral(" "));
}

QString ThaiVoice::sentence(const QString &body, const QString &title, const QString &type)
{
    QString opening = title;
    if (type == QLatin1String("NEW_ORDER"))
        opening = QStringLiteral("มีออเดอร์ใหม่");
    else if (type == QLatin1String("ORDER_PAID"))
        opening = QStringLiteral("มีการชำระเงินแล้ว");
    // A body such as "(2) #A1" cleans to nothing, and the fixed phrase is read in its place.
    const QString cleaned = cleanBody(body);
    return opening + QLatin1Char(' ') + (cleaned.isEmpty() ? QStringLiteral("หน้าร้าน") : cleaned);
}

void ThaiVoice::resetForTesting()
{
    ready() = false;
}

} // namespace app
