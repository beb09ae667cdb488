#pragma once

#include "app/inventory/inventory_widgets.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace app {

// The store's ingredients with their stock, low ones marked; searched on the back end; "เพิ่ม" opens the
// creation dialog.
class IngredientListScreen : public IngredientPageShell {
    Q_OBJECT
public:
    explicit IngredientListScreen(QWidget *parent = nullptr);

    QCoro::Task<> _load();
    QCoro::Task<> _addIngredient();
    // The new unit or category, or none when the user cancels (a failed request throws).
    QCoro::Task<std::optional<Json>> _createMeasurementUnit();
    QCoro::Task<std::optional<Json>> _createCategory();

    const std::vector<Json> &units() const { return _units; }
    const std::vector<Json> &categories() const { return _categories; }
    const std::vector<Json> &ingredients() const { return _ingredients; }
    QLineEdit *searchField() const { return _search; }
    std::optional<QString> error() const { return _error; }

private:
    void render();

    QLineEdit *_search;
    QVBoxLayout *_rows;
    std::vector<Json> _ingredients;
    std::vector<Json> _categories;
    std::vector<Json> _units;
    std::optional<QString> _error;
    bool _adding = false; // the creation dialog is open
};

} // namespace app
