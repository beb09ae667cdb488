#pragma once

#include "app/shell/startup/gate_host.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace app {

// The screens that belong to one store.
enum class StoreScreen { pos, kitchen, storeSettings, onboarding, receiptSettings };

// The screen of `brandId`. Screens this build does not have yet show the pending screen of their route.
QWidget *storeScreen(StoreScreen screen, const QString &brandId);

// A route page that needs the stored store: while it reads the brand id a spinner shows; then the store's
// screen, or the login page (at its login step) when no store is stored.
class BrandIdRoutePage : public GateHost {
    Q_OBJECT
public:
    explicit BrandIdRoutePage(StoreScreen screen, QWidget *parent = nullptr);

signals:
    void resolved();

private:
    QCoro::Task<> resolve(StoreScreen screen);
};

class PosScreenRoute : public BrandIdRoutePage {
    Q_OBJECT
public:
    explicit PosScreenRoute(QWidget *parent = nullptr) : BrandIdRoutePage(StoreScreen::pos, parent) {}
};

class KitchenScreenRoute : public BrandIdRoutePage {
    Q_OBJECT
public:
    explicit KitchenScreenRoute(QWidget *parent = nullptr) : BrandIdRoutePage(StoreScreen::kitchen, parent) {}
};

// Opens the store settings on their first tab (store information).
class StoreSettingsScreenRoute : public BrandIdRoutePage {
    Q_OBJECT
public:
    explicit StoreSettingsScreenRoute(QWidget *parent = nullptr) : BrandIdRoutePage(StoreScreen::storeSettings, parent)
    {
    }
};

// The receipt printing settings of this terminal.
class ReceiptSettingsScreenRoute : public BrandIdRoutePage {
    Q_OBJECT
public:
    explicit ReceiptSettingsScreenRoute(QWidget *parent = nullptr)
        : BrandIdRoutePage(StoreScreen::receiptSettings, parent)
    {
    }
};

} // namespace app
