#pragma once

#include "app/pos/product_options.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace app::pos {

using Money = std::function<QString(double)>;

// Keeps a tap on the dim layer from closing the dialog holding `content` (Escape still closes it).
void keepOpenOnOutsideTap(QWidget *content);

// The options of a product: one card per group with its choice chips; "ยืนยัน" closes with the option note.
class ProductOptionsDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 380;
    static constexpr int kListMaxHeight = 340;

    ProductOptionsDialog(const Json &product, const Json &groups, const std::optional<QString> &initialNote,
                         std::function<void(const QString &)> onError, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<QString>> show(QWidget *context, Json product, Json groups,
                                                    std::optional<QString> initialNote,
                                                    std::function<void(const QString &)> onError);

    const OptionSelections &selections() const { return _selections; }
    void tapChoice(int groupIndex, const QString &choice);
    void confirm();

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Chip {
        int group;
        QString name;
        QPushButton *button;
    };
    void buildGroups();
    void showSelections();

    Json _groups;
    OptionSelections _selections;
    std::function<void(const QString &)> _onError;
    QVBoxLayout *_cards;
    QList<Chip> _chips;
};

// The size of a product: normal, special and jumbo rows with their prices after discounts.
class VariantModal : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 340;

    VariantModal(const Json &product, const std::function<Json(const Json &, const QString &)> &price,
                 const Money &money, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<QString>> show(QWidget *context, Json product,
                                                    std::function<Json(const Json &, const QString &)> price,
                                                    Money money);
};

// The extra toppings of one cart line, chosen on a working copy; "บันทึก" closes with the new list.
class ToppingsDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 450;

    ToppingsDialog(const Json &toppingOptions, const Json &working, const Money &money, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<Json>> show(QWidget *context, Json toppingOptions, Json working, Money money);

    const Json &working() const { return _working; }
    void plus(const Json &choice, const QString &groupName);
    void minus(const Json &choice);

private:
    struct Row {
        Json choice;
        QPushButton *minus;
        QLabel *count;
    };
    void buildRows();
    void showQuantities();

    Json _options;
    Json _working;
    Money _money;
    QVBoxLayout *_cards;
    QList<Row> _rows;
};

} // namespace app::pos
