#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

class IngredientListScreen;

// The form of a new ingredient: name, category, base unit (preset chips or the whole list), and in the
// further settings the minimum, own code and a purchase unit with its conversion. Closes with true after a
// successful save.
class IngredientCreateDialog : public QWidget {
    Q_OBJECT
public:
    explicit IngredientCreateDialog(IngredientListScreen *screen, QWidget *parent = nullptr);

    QCoro::Task<> save();
    // The request body as it would be sent now.
    Json body() const;

    QLineEdit *nameField() const { return _name; }
    QLineEdit *minimumField() const { return _minimum; }
    QLineEdit *skuField() const { return _sku; }
    QLineEdit *conversionField() const { return _conversion; }
    // A failed save's reason from the back end; a refused field's reason stands under that field.
    QString errorText() const;
    void setBaseUnit(const Json &unit);
    void setPurchaseUnit(const std::optional<Json> &unit);
    void setMoreOpen(bool open);
    const std::optional<Json> &baseUnit() const { return _baseUnit; }

private:
    void refresh();
    void refreshCategories();
    void refreshUnitLists();
    QCoro::Task<> createUnit();
    QCoro::Task<> createCategory();

    QPointer<IngredientListScreen> _screen;
    QLineEdit *_name;
    QLineEdit *_sku;
    QLineEdit *_minimum;
    QLineEdit *_conversion;
    QLabel *_nameError;
    QLabel *_minimumError;
    QLabel *_conversionError;
    QComboBox *_category;
    QComboBox *_baseList;
    QComboBox *_purchaseList;
    QWidget *_chips;
    QWidget *_more;
    QPushButton *_moreToggle;
    QPushButton *_clearPurchase;
    QWidget *_conversionRow;
    QLabel *_conversionLead;
    QLabel *_conversionTail;
    QLabel *_minimumUnit;
    QLabel *_error;
    QPushButton *_saveButton;
    std::optional<Json> _categoryValue;
    std::optional<Json> _baseUnit;
    std::optional<Json> _purchaseUnit;
    bool _saving = false;
    bool _asking = false; // the duplicate-name question is open
    bool _refreshing = false;
};

} // namespace app
