/*
 * Declares the page that keeps a store's tables as JSON, together with the flags that steer how
 * they are shown. Read-only accessors expose that state, while loading, saving, deleting, dialogs
 * and NFC work are coroutines that may suspend. The QR mode starts as "rotating", and NFC use
 * depends on it as well as on the availability flag.
 */
#pragma once

#include "app/store/store_admin_page.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QGridLayout;
class QLineEdit;
class QAbstractButton;

namespace app::store {

// The store's dining tables ("/table"): search, grid or list, create, rename and delete; the NFC mode
// button in the "static" QR mode (this host has no NFC writer, so it only says so).
class TableManagementScreen : public StoreAdminPage {
    Q_OBJECT
public:
    explicit TableManagementScreen(QWidget *parent = nullptr);

    // Returns a reference to the member itself, so it must not outlive the screen; copy the list
    // to keep a snapshot.
    const std::vector<Json> &tables() const { return _tables; }
    QString tableQrMode() const { return _tableQrMode; }
    bool isListView() const { return _isListView; }

    QCoro::Task<> _fetchTablesData();
    // Json and id arguments are taken by value so the coroutine frame owns them across suspension.
    QCoro::Task<> _saveTableData(Json body);
    QCoro::Task<> _deleteTable(QString id);
    void _applyTableQrMode(const QString &mode);
    void _setListView(bool value);
    bool isNfcMode() const { return _isNfcMode; }
    // Both conditions must hold: with the initial values, false and "rotating", the answer is
    // false.
    bool _canUseNfc() const { return _isNfcAvailable && _tableQrMode == QLatin1String("static"); }
    QCoro::Task<> _checkNfcSupport();
    QCoro::Task<> _toggleNfcMode();
    QCoro::Task<> _writeTableToNfc(Json table);
    QCoro::Task<> _showTableQr(Json table);
    QCoro::Task<> _openTableFormModal(std::optional<Json> initialTableData);
    QCoro::Task<> _confirmDelete(Json table);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> _loadSessionAndFetch();
    QCoro::Task<> _loadTableQrMode();
    void render();
    int columnCount() const;
    void refreshNfc();

    std::vector<Json> _tables;
    QString _token;
    QString _brandId;
    QString _searchQuery;
    bool _isListView = false;
    bool _isNfcAvailable = false;
    bool _isNfcMode = false;
    bool _isWritingNfc = false;
    QString _tableQrMode = QStringLiteral("rotating");
    int _renderedColumns = 0;

    QLineEdit *_search;
    QAbstractButton *_nfcButton;
    QAbstractButton *_gridButton;
    QAbstractButton *_listButton;
    QGridLayout *_grid = nullptr;
    QWidget *_emptyText;
    QWidget *_nfcBanner;
};

} // namespace app::store
