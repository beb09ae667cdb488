#pragma once

#include "engine/json.h"

#include <QLabel>
#include <QWidget>

#include <functional>

namespace app::pos {

// A small rounded label; a tappable one runs its action.
class PosChip : public QLabel {
    Q_OBJECT
public:
    PosChip(const QString &text, const QColor &colour, const QColor &background, char16_t icon = 0,
            QWidget *parent = nullptr);
    void setOnTap(std::function<void()> onTap);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> _onTap;
};

struct CartRowInputs {
    Json item;
    int position = 0;
    bool tableOrder = false;
    bool wide = true;
    bool selectMode = false;
    bool selected = false;
    bool showProductImages = true;
    bool hasOptions = false;
    std::function<QString(double)> formatCurrency;
    std::function<void(int)> onAddTopping;
    std::function<void(int)> onEditOptions;
    std::function<void()> toggle;
};

// One line of the order in the cart panel: picture, name, size, options or note, toppings, amount and
// quantity; in selection mode a tap selects it for removal.
class CartItemRow : public QWidget {
    Q_OBJECT
public:
    explicit CartItemRow(const CartRowInputs &inputs, QWidget *parent = nullptr);

    bool isCancelled() const { return _cancelled; }
    bool isNew() const { return _isNew; }
    QString amountText() const { return _amount; }
    QString quantityText() const { return _quantity; }
    // The texts of the chips, in order (for the look and for tests).
    QStringList chipTexts() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *buildLeading(const Json &item, bool showImages, bool wide);

    CartRowInputs _inputs;
    bool _cancelled = false;
    bool _isNew = false;
    QString _amount;
    QString _quantity;
};

} // namespace app::pos
