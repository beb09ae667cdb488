#pragma once

#include "app/inventory/inventory_widgets.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QVBoxLayout;

namespace app {

// The latest stock movements of all ingredients: type, cleaned note and signed quantity in the base unit.
class IngredientHistoryScreen : public IngredientPageShell {
    Q_OBJECT
public:
    explicit IngredientHistoryScreen(QWidget *parent = nullptr);

    QCoro::Task<> _load();
    const std::vector<Json> &movements() const { return _movements; }
    std::optional<QString> error() const { return _error; }

private:
    void render();

    QVBoxLayout *_rows;
    std::vector<Json> _movements;
    std::optional<QString> _error;
};

// One movement card.
QWidget *movementCard(const Json &movement);

} // namespace app
