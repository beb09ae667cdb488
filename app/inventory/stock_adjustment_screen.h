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

// Product stock corrections outside sales (waste, damage, counting corrections): scanned into local
// drafts of the signed-in store, one line per product and type, and sent as one adjustment.
class StockAdjustmentScreen : public PremiumPageWrapper {
    Q_OBJECT
public:
    explicit StockAdjustmentScreen(QWidget *parent = nullptr);
    ~StockAdjustmentScreen() override;

    QCoro::Task<> _loadDrafts();
    QCoro::Task<> _searchProduct(QString code);
    QCoro::Task<> _showAdjustDialog(Json product);
    QCoro::Task<> _addToDraft(Json product, int qty, QString type);
    QCoro::Task<> _removeDraft(QString id);
    QCoro::Task<> _submitToCloud();
    QCoro::Task<StockDraftStore *> store();

    void setViewMode(const QString &mode);
    QString viewMode() const { return _viewMode; }
    const SqlRows &drafts() const { return _drafts; }
    QLineEdit *scanField() const { return _scan; }
    // Codes scanned while another is looked up or counted, waiting their turn.
    int scansWaiting() const;
    QLineEdit *referenceField() const { return _reference; }
    QString _getImageUrl(const std::optional<QString> &name) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    // The keyboard goes to the code field: straight to it on the scan view, through the review on the other.
    void takeScans();

    QString _viewMode = QStringLiteral("scan");
    bool _submitting = false;
    std::unique_ptr<StockDraftStore> _store;
    QString _brandId;
    SqlRows _drafts;
    StockTabButton *_scanTab;
    StockTabButton *_reviewTab;
    QStackedWidget *_views;
    QLineEdit *_scan;
    ScanQueue *_scans;
    QLineEdit *_reference;
    QWidget *_reviewView;
    QWidget *_emptyReview;
    QWidget *_filledReview;
    QLabel *_lineCount;
    QLabel *_netTotal;
    QVBoxLayout *_rows;
    QWidget *_bottom;
    QPushButton *_confirm;
};

} // namespace app
