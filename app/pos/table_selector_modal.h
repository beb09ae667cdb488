#pragma once

#include "app/pos/table_selector_data.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QGridLayout;
class QStackedLayout;

namespace app::pos {

class PosScreenState;

// The store's tables, free or occupied, as a grid of tiles; follows the screen's published data while
// open. Choosing a tile closes it and hands the table over.
class TableSelectorModal : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDialogFrom = 768;

    TableSelectorModal(PosScreenState *state, bool asDialog, std::function<void(const Json &)> onChosen,
                       QWidget *parent = nullptr);

    // Completes when the selector closes; onSelected runs after it has closed, with the chosen table.
    static QCoro::Task<> show(QWidget *context, PosScreenState *state, std::function<void(const Json &)> onSelected);

    // Occupied: an unpaid order's `table_id` names it (trimmed, any letter case).
    static bool isOccupied(const Json &table, const Json &unpaidOrders);
    void setData(const TableSelectorData &data);
    int columns() const { return _columns; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    bool _asDialog;
    int _columns;
    std::function<void(const Json &)> _onChosen;
    QStackedLayout *_stack;
    QWidget *_gridHost;
    QGridLayout *_grid;
    Json _shown; // what the tiles show, to build them again only when it changes
    QWidget *_loading;
    QWidget *_none;
};

} // namespace app::pos
