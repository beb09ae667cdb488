/*
 * Declares the stock adjustment form, its widgets and the choices they are drawn from.
 */
#pragma once

#include "app/inventory/inventory_widgets.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace app {

// One movement of one ingredient at a time (waste, counted shortfall or surplus), entered in any of its
// units and sent in base units.
class IngredientAdjustmentScreen : public IngredientPageShell {
    Q_OBJECT
public:
    explicit IngredientAdjustmentScreen(QWidget *parent = nullptr);

    // Both coroutines may outlive the screen while they wait for a reply, so their bodies test a
    // QPointer before going back to members.
    QCoro::Task<> _load();
    QCoro::Task<> _save();

    void selectIngredient(int index);
    void setMovementType(const QString &type);
    void setSelectedUnitId(const QString &id);
    QLineEdit *quantityField() const { return _quantity; }
    QPlainTextEdit *noteField() const { return _note; }
    QLabel *quantityLabel() const { return _quantityLabel; }
    QLabel *hintLabel() const { return _hint; }
    QLabel *quantityError() const { return _quantityError; }
    std::optional<QString> selectedUnitId() const { return _selectedUnitId; }

private:
    void refresh();

    QComboBox *_ingredient;
    QComboBox *_type;
    QWidget *_unitBlock;
    QComboBox *_unit;
    QLabel *_quantityLabel;
    QLineEdit *_quantity;
    QLabel *_quantityError;
    QLabel *_hint;
    QPlainTextEdit *_note;
    QPushButton *_saveButton;
    // Filled by _load(); an accepted save replaces the ingredients again but not the units.
    std::vector<Json> _ingredients;
    std::vector<Json> _units;
    // Index into _ingredients and row of the ingredient combo box; -1 for none.
    int _selected = -1;
    // Empty when no unit is chosen; the factor is then 1.
    std::optional<QString> _selectedUnitId;
    QString _movementType = QStringLiteral("WASTE");
    // True from just before the movement is posted until the balances have been read again.
    bool _saving = false;
};

} // namespace app
