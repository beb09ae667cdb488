#pragma once

#include "app/kit/premium_page_wrapper.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>

#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {

// The current stock of every product with three totals, a name and barcode filter and a state per product.
class StockBalanceScreen : public PremiumPageWrapper {
    Q_OBJECT
public:
    explicit StockBalanceScreen(QWidget *parent = nullptr);

    QCoro::Task<> _fetchStockList();
    void _filterSearch(const QString &query);

    const std::vector<Json> &items() const { return _items; }
    const std::vector<Json> &shownItems() const { return _shown; }
    QLineEdit *searchField() const { return _search; }

private:
    void render();

    QLineEdit *_search;
    QLabel *_ready;
    QLabel *_skus;
    QLabel *_value;
    QVBoxLayout *_rows;
    std::vector<Json> _items;
    std::vector<Json> _shown;
    QString _brandId;
    bool _loading = true;
};

} // namespace app
