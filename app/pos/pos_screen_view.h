#pragma once

#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace app::pos {

// What the sales screen's state needs of its widgets: notices and the dialogs that complete an item.
// The screen installs itself with PosScreenState::setView(); without a view the notices go nowhere and
// every dialog counts as cancelled. Dialog answers are awaited; the state checks after each one that it
// is still alive.
class PosScreenView {
public:
    virtual ~PosScreenView() = default;

    // The screen's own notice: green for success, red otherwise, 2200 ms, one at a time.
    virtual void showPosToast(const QString &message, bool isSuccess) = 0;
    // The top notice with a colour (ARGB), a Material icon code point and a text.
    virtual void showTopNotification(quint32 argb, const QString &icon, const QString &message)
    {
        Q_UNUSED(argb);
        Q_UNUSED(icon);
        showPosToast(message, false);
    }
    virtual void hideTopNotification() {}

    // The options dialog: the note built from the choices, or none when cancelled.
    virtual QCoro::Task<std::optional<QString>> showProductOptionsDialog(Json product, Json groups,
                                                                         std::optional<QString> initialNote)
    {
        co_return std::nullopt;
    }
    // The size dialog: "normal", "special" or "jumbo", or none when cancelled.
    virtual QCoro::Task<std::optional<QString>> showVariantDialog(Json product) { co_return std::nullopt; }
    // The toppings dialog on a working copy of a line's toppings: the new list on "บันทึก", else none.
    virtual QCoro::Task<std::optional<Json>> showToppingDialog(Json toppingOptions, Json working)
    {
        co_return std::nullopt;
    }
    // Switching to the catalogue with a table selected: true keeps the table ("โต๊ะเดิม"), false goes
    // back to the walk-in cart ("หน้าร้าน"), none changes nothing.
    virtual QCoro::Task<std::optional<bool>> askKeepTableOnSwitch(Json group) { co_return std::nullopt; }
};

} // namespace app::pos
