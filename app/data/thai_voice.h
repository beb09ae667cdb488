#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace app {

// The spoken half of the order alert, through the text-to-speech plug-in: Thai, a little slower than
// normal, set up once per process.
class ThaiVoice {
public:
    static inline const QString language = QStringLiteral("th-TH");
    static constexpr double speechRate = 0.45;
    static constexpr double pitch = 1.0;

    // Sets the language, rate and pitch the first time it succeeds; later calls do nothing.
    static QCoro::Task<> setUp();
    static QCoro::Task<> stop();
    // Returns once speaking has started, not when it ends.
    static QCoro::Task<> speak(QString text);

    // The body as it is read out: parenthesised parts and "#tags" dropped, blanks collapsed.
    static QString cleanBody(const QString &body);
    // "มีออเดอร์ใหม่" / "มีการชำระเงินแล้ว" / the title, a blank, then the cleaned body or "หน้าร้าน".
    static QString sentence(const QString &body, const QString &title, const QString &type);

    // Forgets the set-up (tests that swap the plug-in).
    static void resetForTesting();
};

} // namespace app
