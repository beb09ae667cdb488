#pragma once

#include <QString>

namespace app {

// A baht amount in Thai words, as a tax invoice carries it: 1070.50 reads
// "หนึ่งพันเจ็ดสิบบาทห้าสิบสตางค์". Pure; never fails.
class ThaiBahtTextHelper {
public:
    static QString toThaiBaht(double amount);

    // Words for a whole number of baht; "ศูนย์" for 0.
    static QString _convertIntegerSection(qint64 value);
    // Words for one block of up to six digits (leading zeros allowed).
    static QString _convertBlock(const QString &digits);
    // Words for 1 to 99 satang; "" below 1.
    static QString _convertSatang(int value);
};

} // namespace app
