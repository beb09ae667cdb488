/*
 * Keeps the receipts loaded so far together with the chosen period, status and search text, and
 * announces each change through one signal. Status and search are applied to the loaded rows
 * whenever they are read, while the period goes into the request address, so a new period needs a
 * fresh load to take effect. Loads are coroutines that share a generation number, which lets a
 * newer fresh load silence an older one.
 */
#include "app/receipts/receipt_history_model.h"

#include "app/receipts/receipt_history_rules.h"
#include "app/session/api_service.h"
#include "app/session/storage_service.h"

#include <QDebug>
#include <QPointer>

namespace app {

ReceiptHistoryModel::ReceiptHistoryModel(QObject *parent) : QObject(parent) {}

QList<Json> ReceiptHistoryModel::visible() const
{
    return receipthistory::visibleRecords(receipts, statusFilter, searchQuery);
}

// Sums over the filtered rows loaded so far, so the figure can change as further pages arrive.
double ReceiptHistoryModel::visibleTotal() const
{
    return receipthistory::completedTotal(visible());
}

DateTimeRange ReceiptHistoryModel::currentRange() const
{
    return receipthistory::rangeFor(selectedRange, customRange, clock());
}

// A request for more is refused while another load runs, but a fresh load always goes ahead and
// replaces it. If a load of generation 4 is waiting when a fresh one raises the number to 5, the
// old one returns without touching rows or flags, which now belong to the new load.
QCoro::Task<> ReceiptHistoryModel::load(bool loadMore)
{
    if (loadMore && (isLoadingMore || isLoading))
        co_return;
    if (!loadMore) {
        ++_generation;
        isLoading = true;
        isLoadingMore = false;
        errorMessage.clear();
        loadedPage = 1;
    } else {
        isLoadingMore = true;
    }
    const quint64 generation = _generation;
    emit changed();

    QPointer<ReceiptHistoryModel> self(this);
    // Uses this directly, so call it only after the self and generation check. The rows already
    // loaded are kept.
    auto fail = [this](const QString &message) {
        errorMessage = message;
        isLoading = false;
        isLoadingMore = false;
        emit changed();
    };
    try {
        const std::optional<QString> token = co_await StorageService::getToken();
        if (!self || generation != _generation)
            co_return;
        if (!token || token->isEmpty()) {
            fail(kNoSession);
            co_return;
        }
        const int page = loadMore ? loadedPage + 1 : 1;
        const QString url = receipthistory::receiptsUrl(ApiService::baseUrl(), currentRange(), page);
        const HttpResponse response = co_await ApiService::getAuth(url);
        if (!self || generation != _generation)
            co_return;
        const receipthistory::ReceiptsReply reply = receipthistory::parseReceiptsReply(response);
        if (!reply.ok) {
            qWarning().noquote() << "[Receipts] load failed, HTTP" << response.statusCode;
            fail(kLoadFailed);
            co_return;
        }
        if (loadMore)
            receipts += reply.data;
        else
            receipts = reply.data;
        // Moved on only after a good reply: if page 3 fails, this stays 2 and the next request
        // asks for page 3 again.
        loadedPage = page;
        hasMore = reply.hasMore;
        isLoading = false;
        isLoadingMore = false;
        emit changed();
    } catch (const std::exception &error) {
        if (!self || generation != _generation)
            co_return;
        qWarning().noquote() << "[Receipts] load failed:" << error.what();
        fail(kLoadFailed);
    }
}

void ReceiptHistoryModel::selectRange(const QString &range)
{
    selectedRange = range;
    emit changed();
}

void ReceiptHistoryModel::selectCustomRange(const DateTimeRange &range)
{
    selectedRange = QStringLiteral("custom");
    customRange = range;
    emit changed();
}

void ReceiptHistoryModel::setStatusFilter(const QString &filter)
{
    statusFilter = filter;
    emit changed();
}

void ReceiptHistoryModel::setSearchQuery(const QString &query)
{
    searchQuery = query;
    emit changed();
}

} // namespace app
