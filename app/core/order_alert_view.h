#pragma once

#include <QString>

namespace app {

enum class OrderAlertKind { NewOrder, OrderPaid, Other };

// Where the order alert shows its banner. The alert service knows what to say; the screen side
// installs a view that knows how to show it (the kit's banner on the root overlay).
class OrderAlertView {
public:
    virtual ~OrderAlertView() = default;
    // Shows the banner in place of any banner on screen.
    virtual void showBanner(OrderAlertKind kind, const QString &title, const QString &body) = 0;
    virtual void removeBanner() = 0;
};

} // namespace app
