#pragma once

#include "app/kit/premium_page_wrapper.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>

#include <optional>

class QVBoxLayout;
class QAbstractButton;

namespace app {

// Product-stock figures of the signed-in store, ready-made by the back end: values, low and empty counts,
// the health bar and the latest receipts.
class InventoryOverviewScreen : public PremiumPageWrapper {
    Q_OBJECT
public:
    explicit InventoryOverviewScreen(QWidget *parent = nullptr);

    QCoro::Task<> _fetchOverview();
    const Json &overview() const { return _overview; }
    std::optional<QString> error() const { return _error; }

private:
    void _buildBody();

    QVBoxLayout *_content;
    QAbstractButton *_refresh;
    Json _overview;
    std::optional<QString> _error;
    bool _loading = false;
};

} // namespace app
