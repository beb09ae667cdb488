#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QIcon>
#include <QWidget>

#include <functional>

class QVBoxLayout;
class QScrollArea;
class QPushButton;

namespace app::pos {

// What the cart panel is given on each refresh of the sales screen. An action left empty is not offered.
struct CartPanelInputs {
    QString viewMode = QStringLiteral("pos");
    Json selectedTableOrder;           // null: the walk-in cart
    Json cartItems = Json::array();
    QString paymentMethod = QStringLiteral("cash");
    double rawTotal = 0;
    double payableAmount = 0;
    double vatRate = 0;
    QString vatMode = QStringLiteral("included");
    double subtotalBeforeVat = 0;
    double vatAmount = 0;
    double totalWithVat = 0;
    int splitPeople = 1;
    bool showProductImages = true;
    bool inSheet = false;
    std::function<QCoro::Task<>(int)> onRemoveItem;
    std::function<void()> onCancelTableOrder;
    std::function<void()> onPrintKitchen;
    std::function<void()> onClearCart;
    std::function<void(const QString &)> onPaymentMethodChanged;
    std::function<void()> onPay;
    std::function<void()> onSplitBill;
    std::function<void()> onMoveTable;
    std::function<void()> onMergeTable;
    std::function<void(int)> onAddTopping;
    std::function<void(int)> onEditOptions;
    std::function<bool(int)> hasItemOptions;
    std::function<QString(double)> formatCurrency;
    std::function<void(int)> onHoldAction;
    bool hasPausedBills = false;
    QString payButtonTourKey; // the guided tour's key for the pay button
};

// The order the sales screen works on: its lines, the actions on the whole order, the payment method,
// the price summary and the pay button. Its own state is the selection mode for removing several lines.
class CartPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPayMarkSize = 20;

    explicit CartPanel(QWidget *parent = nullptr);
    // The pay button's mark: the QR code for PromptPay, else the check mark.
    static QIcon payMark(bool promptPay);

    void setInputs(const CartPanelInputs &inputs);
    const CartPanelInputs &inputs() const { return _inputs; }

    bool selectMode() const { return _selectMode; }
    QSet<int> selectedIndices() const { return _selectedIndices; }
    void enterSelectMode();
    void leaveSelectMode();
    void toggle(int position);
    // "เลือกทั้งหมด" / "ยกเลิกเลือก".
    void toggleAll();
    // Removes the selected lines, highest position first.
    QCoro::Task<> confirmRemoval();

    Json shownItems() const;
    QList<int> selectablePositions() const;
    QPushButton *payButton() const { return _payButton; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QWidget *buildHeader(bool tableOrder, int shown);
    QWidget *buildFooter();
    bool wide() const;

    CartPanelInputs _inputs;
    bool _selectMode = false;
    QSet<int> _selectedIndices;
    QVBoxLayout *_layout;
    QScrollArea *_scroll = nullptr;
    QPushButton *_payButton = nullptr;
    bool _leavePending = false;
    Json _signature;
};

} // namespace app::pos
