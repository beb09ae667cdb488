/*
 * Declares the dialog that splits a bill equally: callers normally await show(), which gives the
 * chosen count or nothing, while the constructor and setCount allow it to be built and driven
 * directly.
 */
#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace app::pos {

// Divides the bill equally among 1 to 50 people; closes with the count, or with nothing.
class SplitBillDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxPeople = 50;
    static constexpr int kMaxWidth = 340;

    SplitBillDialog(int people, double payableAmount, std::function<QString(double)> formatCurrency,
                    QWidget *parent = nullptr);

    static QCoro::Task<std::optional<int>> show(QWidget *context, int people, double payableAmount,
                                                std::function<QString(double)> formatCurrency);

    int count() const { return _count; }
    void setCount(int count);

private:
    // Held within 1 to kMaxPeople by the constructor and setCount, so it can be used as a divisor.
    int _count;
    double _payable;
    // May be empty; the share is then left blank.
    std::function<QString(double)> _format;
    QLabel *_people;
    QLabel *_each;
    QPushButton *_minus;
    QPushButton *_plus;
};

} // namespace app::pos
