#pragma once

#include <QString>

// The cash the cashier keys in: whole baht from the numpad and the quick amounts, checked against the
// total to pay. The largest change the till gives is 999.75 baht; the largest amount received is
// 9,999,999 baht (seven digits), so a key pressed too long cannot run the number past what a double and
// the display hold.
namespace app::pos {

class CashEntry {
public:
    static constexpr double kMaxChange = 999.75;
    static constexpr int kMaxDigits = 7;
    static constexpr double kMaxReceived = 9'999'999;

    explicit CashEntry(double total) : _total(total) {}

    double total() const { return _total; }
    double received() const { return _received; }

    // "C" clears, "DEL" drops the last digit, a digit is appended (no leading zero, at most kMaxDigits).
    void press(const QString &key);
    // Adds a quick amount unless the sum would pass kMaxReceived.
    void addQuick(int amount);

    bool enough() const { return _received >= _total; }
    bool overLimit() const { return _received - _total > kMaxChange; }
    bool canConfirm() const { return enough() && !overLimit(); }
    double change() const { return _received - _total; }
    // Received as typed: whole baht without separators, "0" while nothing was keyed.
    QString receivedText() const;

private:
    double _total;
    double _received = 0;
};

} // namespace app::pos
