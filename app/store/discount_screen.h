#pragma once

#include "app/store/store_admin_page.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>

#include <vector>

class QGridLayout;
class QLineEdit;
class QToolButton;

namespace app::store {

// The store's discounts ("/discount"): search, scope filter, cards, create through the discount form,
// delete after a confirmation.
class DiscountScreen : public StoreAdminPage {
    Q_OBJECT
public:
    explicit DiscountScreen(QWidget *parent = nullptr);

    const std::vector<Json> &discounts() const { return _discounts; }

    QCoro::Task<> fetchDiscounts();
    // A pull on the list: the session check and first load while there is no token, else a reload.
    QCoro::Task<> _handleRefresh();
    // True when the back end took the rule.
    QCoro::Task<bool> _createNewDiscount(Json body);
    QCoro::Task<> _deleteDiscount(QString id);
    QCoro::Task<> _openAddDiscountModal();
    void setScopeFilter(const QString &scope);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _loadSessionAndFetch();
    void render();

    QString _token;
    QString _search;
    QString _scope = QStringLiteral("all");
    std::vector<Json> _discounts;
    Json _products = Json::array();
    Json _masterProducts = Json::array();
    int _renderedColumns = 0;

    QLineEdit *_searchField;
    QToolButton *_filterButton;
    QGridLayout *_grid;
    QWidget *_gridArea;
    QWidget *_empty;
};

} // namespace app::store
