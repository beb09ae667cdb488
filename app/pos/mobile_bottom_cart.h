#pragma once

#include <QAbstractButton>

#include <functional>

namespace app::pos {

// The bar at the bottom of the narrow sales screen: item count, "ดูตะกร้า", "รวม" and the amount; a tap
// opens the cart sheet. Shown also with an empty cart.
class MobileBottomCart : public QAbstractButton {
    Q_OBJECT
public:
    explicit MobileBottomCart(QWidget *parent = nullptr);

    void setValues(int itemCount, double totalAmount, const std::function<QString(double)> &formatCurrency);
    int itemCount() const { return _count; }
    QString amountText() const { return _amount; }

    QSize sizeHint() const override { return QSize(360, 76); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _count = 0;
    QString _amount;
};

} // namespace app::pos
