#pragma once

#include "app/catalogue/menu_rules.h"
#include "app/store/store_admin_page.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace app {
class IconTileButton;
}

namespace app::catalogue {

// The store's menu ("/menu_management"): search, category filter, grid or list, the product form to
// create and edit items, and multi-select with a bulk delete.
class MenuManagementScreen : public store::StoreAdminPage {
    Q_OBJECT
public:
    static constexpr const char *kListViewKey = "products_management_is_list_view";

    explicit MenuManagementScreen(QWidget *parent = nullptr);

    const Json &products() const { return _products; }
    const Json &categories() const { return _categories; }
    const MenuSelection &selection() const { return _selection; }
    bool isListView() const { return _isListView; }
    QString brandId() const { return _brandId; }

    QCoro::Task<> _fetchMenuData();
    // True when the back end stored the record.
    QCoro::Task<bool> _saveProductData(Json record);
    // The form's delete: the back end first, then the local copy.
    QCoro::Task<> _deleteProductData(QString id);
    // Deletes the ids one by one; how many the back end accepted.
    QCoro::Task<int> _deleteProducts(QStringList ids);
    QCoro::Task<> _deleteSelectedProducts();
    QCoro::Task<> _openProductFormModal(Json initialProductData = Json());
    void _setListView(bool value);
    void setSearchText(const QString &text);
    void setCategoryFilter(const QString &id);
    void _toggleSelectItem(const QString &id);
    void _longPressItem(const QString &id);
    void _exitMultiSelectMode();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> _loadSessionAndFetch();
    void _loadProductSize(const QString &brandId);
    void render();
    void placeDeleteButton();
    void renderChrome();
    void settleBar();
    QWidget *buildCard(const Json &product, int width);
    QWidget *buildRow(const Json &product);
    void tapItem(const Json &product);

    Json _products = Json::array();
    Json _categories = Json::array();
    QString _brandId;
    QString _token;
    QString _selectedCategory = QStringLiteral("ALL");
    QString _search;
    bool _isListView = false;
    bool _loaded = false;
    MenuSelection _selection;
    QString _cardSize = QStringLiteral("normal");
    int _renderedWidth = -1;
    int _gridCount = 0; // the cards of the grid as last rendered; 0 for the list or nothing

    QLineEdit *_searchField;
    QToolButton *_filterButton;
    QWidget *_selectBar;
    QLabel *_selectCount;
    QPushButton *_selectAll;
    QScrollArea *_scroll;
    QWidget *_body;
    QToolButton *_gridButton;
    QToolButton *_listButton;
    QAbstractButton *_addButton;
    QPushButton *_deleteButton;
    QLabel *_deleteCount;
};

} // namespace app::catalogue
