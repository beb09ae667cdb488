#pragma once

#include "app/pos/cash_entry.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace app::pos {

// The cash the customer handed over: a numpad, quick amounts and the change. Closes with the amount
// received, or with nothing.
class CashModal : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 470;

    CashModal(int people, double total, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<double>> show(QWidget *context, int people, double total);

    const CashEntry &entry() const { return _entry; }
    void onNumPadPress(const QString &key);
    void addQuickAmount(int amount);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // As tall as the scrolled body asks, so that the dialog shows its buttons when the window allows.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void refresh();
    void confirm();

    CashEntry _entry;
    QWidget *_body = nullptr;
    QLabel *_received;
    QLabel *_change;
    QLabel *_warning;
    QPushButton *_confirm;
};

} // namespace app::pos
