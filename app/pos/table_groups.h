#pragma once

#include "engine/json.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// How the sales screen joins the unpaid orders of one table into one bill (`TableGroup`), which order
// ids a group stands for, and which order tokens a table keeps after its bill is paid.
namespace app::pos {

// "table:<id>" or "token:<token>" for the table an order belongs to; none when it names no table.
std::optional<QString> tableIdentityForOrder(const Json &order);

// The unpaid orders grouped per table, a group where its first order stood; orders without a table
// stay single entries. Rebuilt from the orders at every call.
Json unpaidTableOrders(const Json &unpaidOrders);

// The back-end order ids a group (or a plain order) stands for; none gives an empty list.
QStringList sourceOrderIdsFor(const Json &order);

// Trimmed texts, none empty, none "null" in any letter case, no repeats, first seen first.
QStringList uniqueTextList(const Json &values);
// The table's current order tokens: `access_tokens`, else its single `access_token`.
QStringList tableTokens(const Json &table);
// The tokens a group's orders were placed with.
QStringList usedTableTokensForOrder(const Json &order);

// 6 characters from A-Z and 0-9, drawn from the system's cryptographic generator: a table token is an
// ordering credential.
QString generateTableToken();

// The tokens the paid table keeps: its tokens minus the used ones, or one new token when none is left.
QStringList nextTableTokensAfterPayment(const Json &order, const Json &tables,
                                        const std::function<QString()> &newToken = generateTableToken);

} // namespace app::pos
