#pragma once

#include "app/data/sql_executor.h"
#include "app/kit/premium_page_wrapper.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class ScanQueue;
class StockDraftStore;
class StockTabButton;

// Goods arriving for products of the store's catalogue: codes are scanned (a USB scanner types into the
// code field and ends with Enter) into local drafts of the signed-in store, reviewed, and sent as one
// receipt. Only an accepted receipt takes the uploaded counts off the drafts.
class ReceiveStockScreen : public PremiumPageWrapper {
    Q_OBJECT
public:
    explicit ReceiveStockScreen(QWidget *parent = nullptr);
    ~ReceiveStockScreen() override;

    QCoro::Task<> _loadDrafts();
    QCoro::Task<> _searchProduct(QString code);
    QCoro::Task<> _saveToDraft(Json product, int qty);
    QCoro::Task<> _removeDraft(QString id);
    QCoro::Task<> _submitToCloud();
    // Opens the quantity dialog, once no code is being typed into the scan field; yields once it has closed.
    QCoro::Task<> _showQtyDialog(Json product);

    void setViewMode(const QString &mode);
    QString viewMode() const { return _viewMode; }
    const SqlRows &drafts() const { return _drafts; }
    QLineEdit *scanField() const { return _scan; }
    // Codes scanned while another is looked up or counted, waiting their turn.
    int scansWaiting() const;
    QLineEdit *referenceField() const { return _reference; }
    QPushButton *confirmButton() const { return _confirm; }
    // The drafts of the session's store (read once, when first needed).
    QCoro::Task<StockDraftStore *> store();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    QString _viewMode = QStringLiteral("scan");
    bool _submitting = false;
    std::unique_ptr<StockDraftStore> _store;
    SqlRows _drafts;
    StockTabButton *_scanTab;
    StockTabButton *_reviewTab;
    QStackedWidget *_views;
    QLineEdit *_scan;
    ScanQueue *_scans;
    QLineEdit *_reference;
    QLabel *_lineCount;
    QLabel *_totalQty;
    QVBoxLayout *_rows;
    QWidget *_bottom;
    QPushButton *_confirm;
};

} // namespace app
