#pragma once

#include "app/inventory/inventory_widgets.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace app {

// One ingredient receiving note of several lines in purchase units, sent in one request.
class IngredientReceiveScreen : public IngredientPageShell {
    Q_OBJECT
public:
    static inline const QString kNoConversion =
        QStringLiteral("หน่วยนี้ยังไม่มีอัตราแปลงเป็นหน่วยฐาน กรุณาเลือกหน่วยอื่นหรือเพิ่มหน่วยรับเข้าใหม่");

    explicit IngredientReceiveScreen(QWidget *parent = nullptr);

    QCoro::Task<> _load(std::optional<QString> ingredientId = std::nullopt, std::optional<QString> unitId = std::nullopt);
    QCoro::Task<> _showAddItemModal();
    // Adds the typed quantity as a line; false when nothing was added.
    bool _addLine();
    QCoro::Task<> _addReceiveUnit();
    QCoro::Task<std::optional<Json>> _createCustomReceiveUnit();
    QCoro::Task<> _submitBatch();

    std::vector<Json> _receiveUnitOptions(const Json &ingredient) const;

    // The add-item form's state, kept by the screen so that it survives closing the form.
    const std::vector<Json> &ingredients() const { return _ingredients; }
    std::vector<Json> &units() { return _units; }
    const std::vector<Json> &lines() const { return _lines; }
    std::optional<Json> selectedIngredient() const;
    void selectIngredient(int index);
    std::optional<QString> selectedUnitId() const { return _selectedUnitId; }
    void setSelectedUnitId(std::optional<QString> id) { _selectedUnitId = std::move(id); }
    QString quantityText;
    QString costText;
    // Takes out the line of that ingredient and unit.
    void removeLine(const Json &line);
    bool isSaving() const { return _saving; }

private:
    void render();

    QVBoxLayout *_rows;
    QLabel *_count;
    QPushButton *_confirm;
    std::vector<Json> _ingredients;
    std::vector<Json> _units;
    std::vector<Json> _lines;
    int _selected = -1;
    std::optional<QString> _selectedUnitId;
    bool _saving = false;
};

} // namespace app
