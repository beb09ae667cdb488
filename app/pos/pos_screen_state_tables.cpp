/*
 * Holds the table side of the sales screen's state. Most methods pass orders, tables or the brand
 * to shared helpers and return the answer, so the rules live there. Tab changes and table
 * selection write state inside setState and share the selected table order, where a null Json
 * means that no table is selected.
 */
#include "app/pos/pos_screen_state.h"

#include "app/pos/table_groups.h"
#include "app/store/brand_settings.h"

namespace app::pos {

std::optional<QString> PosScreenState::_tableIdentityForOrder(const Json &order)
{
    return tableIdentityForOrder(order);
}

Json PosScreenState::_unpaidTableOrders() const
{
    return unpaidTableOrders(_unpaidOrders);
}

QStringList PosScreenState::_sourceOrderIdsFor(const Json &order)
{
    return sourceOrderIdsFor(order);
}

QCoro::Task<> PosScreenState::_handleTabChange(QString view)
{
    // The state can be destroyed while the dialog waits; this pointer then turns null and is
    // tested before a member is touched again.
    QPointer<PosScreenState> self(this);
    if (view == QLatin1String("pos") && !_selectedTableOrder.is_null()) {
        if (!_view)
            co_return;
        const std::optional<bool> keepTable = co_await _view->askKeepTableOnSwitch(_selectedTableOrder);
        if (!self || !keepTable)
            co_return;
        setState([&] {
            if (!*keepTable)
                _selectedTableOrder = Json();
            _viewMode = view;
        });
        co_return;
    }
    setState([&] { _viewMode = view; });
}

void PosScreenState::_selectTableOrder(const Json &group)
{
    // Anything but an object is stored as null, because the tab change tests only is_null() to see
    // whether a table is selected.
    setState([&] { _selectedTableOrder = group.is_object() ? group : Json(); });
}

QStringList PosScreenState::_uniqueTextList(const Json &values)
{
    return uniqueTextList(values);
}

QStringList PosScreenState::_tableTokens(const Json &table)
{
    return tableTokens(table);
}

QStringList PosScreenState::_usedTableTokensForOrder(const Json &order)
{
    return usedTableTokensForOrder(order);
}

QStringList PosScreenState::_nextTableTokensAfterPayment(const Json &order) const
{
    return nextTableTokensAfterPayment(order, _tables);
}

QString PosScreenState::tableQrMode() const
{
    return BrandSettings::tableQrMode(_brand).value_or(QStringLiteral("rotating"));
}

} // namespace app::pos
