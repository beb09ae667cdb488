#pragma once

#include "app/store/store_admin_page.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;

namespace app::catalogue {

// The brand's master catalogue ("/master_product"): search, category filter, grid or list, the master
// product form, multi-select delete and the import from the central catalogue.
class MasterProductScreen : public store::StoreAdminPage {
    Q_OBJECT
public:
    explicit MasterProductScreen(QWidget *parent = nullptr);

    const std::vector<Json> &products() const { return _products; }
    const std::vector<Json> &categories() const { return *_categories; }
    bool isListView() const { return _isListView; }
    bool isMultiSelectMode() const { return _isMultiSelectMode; }
    const QSet<QString> &selectedIds() const { return _selectedIds; }
    QString brandId() const { return _brandId; }

    QCoro::Task<> fetchMasterData();
    // None when the back end accepted the record (the list is fetched again), else why it did not.
    QCoro::Task<std::optional<QString>> _saveMasterProductData(Json record);
    QCoro::Task<bool> _deleteMasterProductData(QString id);
    // The bulk delete after its confirmation.
    QCoro::Task<> _deleteProducts(QStringList ids);
    // The import after the dialog closed with its result.
    QCoro::Task<> _importProducts(Json result);

    void _setListView(bool value);
    void _toggleSelectItem(const QString &id);
    void _enterMultiSelect(const QString &id);
    void _exitMultiSelectMode();
    void _selectAllShown();
    void setSearchQuery(const QString &query);
    void setSelectedCategoryId(const QString &id);

    QCoro::Task<> _openMasterFormModal(std::optional<Json> initialProductData);
    QCoro::Task<> _openCloudImportModal();
    QCoro::Task<> _deleteSelectedProducts();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _loadSessionAndFetch();
    void _loadProductSize();
    void render();
    void renderSelectionBar();
    QWidget *productCard(const Json &product, int width);
    QWidget *productRow(const Json &product);

    std::vector<Json> _products;
    std::shared_ptr<std::vector<Json>> _categories = std::make_shared<std::vector<Json>>();
    QString _brandId;
    QString _selectedCategoryId = QStringLiteral("ALL");
    QString _searchQuery;
    bool _isListView = false;
    bool _isMultiSelectMode = false;
    QSet<QString> _selectedIds;
    QString _productSize = QStringLiteral("normal");
    int _renderedColumns = 0;

    QLineEdit *_search;
    QAbstractButton *_filterButton;
    QAbstractButton *_gridButton;
    QAbstractButton *_listButton;
    QAbstractButton *_addButton;
    QAbstractButton *_deleteButton;
    QWidget *_selectionBar;
    QLabel *_selectionText;
    QAbstractButton *_selectAllButton;
    QScrollArea *_scroll;
    QGridLayout *_grid;
    QWidget *_emptyView;
};

} // namespace app::catalogue
