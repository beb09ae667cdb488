#pragma once

#include "app/kit/premium_page_wrapper.h"
#include "engine/json.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace app {

// One recorded stock transaction: date box, direction, note, reference and net quantity; a tap shows its
// product lines.
class TransactionCard : public QWidget {
    Q_OBJECT
public:
    TransactionCard(const Json &transaction, std::function<QString(const QString &)> imageUrl, QWidget *parent = nullptr);
    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_dateBox;
    QWidget *_lines;
    bool _expanded = false;
};

// The product stock transactions the back end has recorded (receipts and adjustments).
class StockImportHistoryScreen : public PremiumPageWrapper {
    Q_OBJECT
public:
    explicit StockImportHistoryScreen(QWidget *parent = nullptr);

    QCoro::Task<> _fetchHistory();
    QString _getImageUrl(const QString &name) const;
    const std::vector<Json> &transactions() const { return _transactions; }
    bool failed() const { return _failed; }

private:
    void _buildBody();

    QVBoxLayout *_rows;
    std::vector<Json> _transactions;
    QString _brandId;
    bool _loading = true;
    bool _failed = false;
};

} // namespace app
