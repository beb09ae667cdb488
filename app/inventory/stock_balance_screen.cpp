/*
 * Loads the store's stock list from the back end and shows it as cards under three totals.
 * _fetchStockList() fills _items with the full list and _shown with the part on display, and
 * _filterSearch() derives _shown again from _items as the search text changes. Both end in
 * render(), which rebuilds the rows from those two lists and the _loading flag. The constructor
 * has to create the labels and the row layout before its first render(), and it leaves the first
 * load to the event loop.
 */
#include "app/inventory/stock_balance_screen.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_icons.h"
#include "app/inventory/inventory_widgets.h"
#include "app/inventory/stock_api.h"
#include "app/inventory/stock_rules.h"
#include "app/inventory/stock_screen_parts.h"
#include "app/kit/app_toast.h"
#include "app/kit/card.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/pull_to_refresh.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/session/storage_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;

namespace {

// Normal leaves the switch and shares the final return, so a state without a case of its own would
// also get the success colour.
QColor stateColour(stock::StockState state)
{
    switch (state) {
    case stock::StockState::Out:
        return AppColors::error;
    case stock::StockState::Low:
        return AppColors::warning;
    case stock::StockState::Normal:
        break;
    }
    return AppColors::success;
}

// The card's layout takes the label as a child, so the card owns it. The caller keeps the pointer
// to change the figure later without rebuilding the card.
QWidget *figureCard(const QString &label, QLabel *value)
{
    auto *card = new Card;
    card->setPadding(QMargins(14, 12, 14, 12));
    auto *layout = new QVBoxLayout(card);
    layout->setSpacing(2);
    layout->addWidget(textLabel(label, 12, QFont::Medium, AppColors::textSecondary));
    layout->addWidget(value);
    return card;
}

} // namespace

StockBalanceScreen::StockBalanceScreen(QWidget *parent)
    : PremiumPageWrapper(QStringLiteral("รายการสินค้าคงเหลือ"), QStringLiteral("อัปเดตแบบ Real-time"), new QWidget, parent)
{
    setObjectName(QStringLiteral("StockBalanceScreen"));
    auto *refresh = new IconTileButton(theme::MaterialIcons::refresh, AppColors::textPrimary, AppColors::surfaceMuted, 40);
    refresh->setToolTip(QStringLiteral("รีเฟรช"));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. Errors are caught inside the coroutine.
    connect(refresh, &QAbstractButton::clicked, this, [this] { _fetchStockList(); });
    setAction(refresh);

    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 8, 0, 0);
    outer->setSpacing(12);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(10);
    _ready = textLabel(QStringLiteral("0"), 22, QFont::Bold, AppColors::textPrimary);
    _skus = textLabel(QStringLiteral("0"), 22, QFont::Bold, AppColors::textPrimary);
    _value = textLabel(QStringLiteral("0"), 22, QFont::Bold, AppColors::success);
    figures->addWidget(figureCard(QStringLiteral("พร้อมขาย (ชิ้น)"), _ready), 1);
    figures->addWidget(figureCard(QStringLiteral("ทั้งหมด (SKU)"), _skus), 1);
    figures->addWidget(figureCard(QStringLiteral("มูลค่ารวม (บาท)"), _value), 1);
    outer->addLayout(figures);
    // A USB scanner types into the search field like a keyboard, so a scanned code filters at once.
    _search = scanCodeField(theme::MaterialIcons::search, QStringLiteral("ค้นหาชื่อสินค้า หรือสแกนบาร์โค้ด"));
    connect(_search, &QLineEdit::textChanged, this, &StockBalanceScreen::_filterSearch);
    outer->addWidget(_search);
    // _rows gets its layout here, so this has to come before the first render(), which clears and
    // refills it.
    QScrollArea *list = scrollColumn(_rows, 8);
    list->setObjectName(QStringLiteral("StockBalanceList"));
    (new PullToRefresh(list, [this] { return _fetchStockList(); }))->setBusy([this] { return _loading; });
    outer->addWidget(list, 1);

    // _loading starts as true, so this first pass shows the loading indicator with all totals at
    // zero.
    render();
    // Runs once the event loop is reached, after construction has finished. With this as context
    // object, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] {
        _search->setFocus();
        _fetchStockList();
    });
}

QCoro::Task<> StockBalanceScreen::_fetchStockList()
{
    // Becomes null when the screen is destroyed during a wait. Members may be touched after a
    // co_await only once this has been checked.
    QPointer<StockBalanceScreen> self(this);
    _loading = true;
    render();
    try {
        // The brand id is fetched before the items because render() needs it for the picture
        // addresses. If this call throws, the balance is not requested at all.
        const QString brandId = co_await StorageService::getBrandId();
        if (self)
            _brandId = brandId;
        std::vector<Json> items = co_await StockApi::balance();
        if (self) {
            _items = std::move(items);
            _shown = _items;
        }
    } catch (const std::exception &error) {
        // A failed load leaves _items and _shown untouched, so the earlier list returns as soon as
        // _loading is cleared. After a failed first load that list is empty and the empty card
        // appears.
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
    // Success and failure both arrive here, so the check is repeated once for the two paths before
    // the shared clean-up.
    if (!self)
        co_return;
    _loading = false;
    render();
}

void StockBalanceScreen::_filterSearch(const QString &query)
{
    // Filters the full list and not the previous result, so shortening the query brings products
    // back.
    _shown = stock::filterItems(_items, query);
    render();
}

// Rebuilds every row from the current state; nothing in the list is updated in place. Callers set
// _items, _shown and _loading first and call this last.
void StockBalanceScreen::render()
{
    // Totals come from _items, so typing in the search field changes the cards but not the three
    // figures.
    const stock::BalanceTotals totals = stock::balanceTotals(_items);
    _ready->setText(stock::groupedInteger(double(totals.readyPieces)));
    _skus->setText(stock::groupedInteger(double(totals.skus)));
    _value->setText(stock::groupedInteger(totals.value));
    clearLayout(_rows);
    // Loading takes precedence over both lists, so a refresh hides the existing cards until it
    // ends.
    if (_loading) {
        _rows->addWidget(new KelvaroLoading(false, QStringLiteral("กำลังเตรียม POS Plattera")), 0, Qt::AlignHCenter);
    } else if (_shown.empty()) {
        // Reached both when the store has no stock rows and when the filter matches nothing.
        auto *empty = new Card;
        auto *layout = new QVBoxLayout(empty);
        layout->addWidget(textLabel(QStringLiteral("ไม่พบรายการสินค้า"), 15, QFont::Normal, AppColors::textSecondary), 0,
                          Qt::AlignHCenter);
        _rows->addWidget(empty);
    } else {
        const QString base = productImageBase();
        for (const Json &item : _shown) {
            const qint64 quantity = stock::itemQuantity(item);
            const stock::StockState state = stock::stockState(quantity);
            auto *card = new Card;
            card->setShadowEnabled(false);
            card->setBorderColour(AppColors::border);
            card->setRadius(16);
            card->setPadding(QMargins(12, 10, 16, 10));
            auto *line = new QHBoxLayout(card);
            line->setSpacing(12);
            const QString image = jsonText(item, "image_url");
            // Without a base address no picture address is built, and the tile receives an empty
            // string.
            line->addWidget(productPicture(base.isEmpty() ? QString() : stock::productImageUrl(base, _brandId, image, false), 64));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *stateRow = new QHBoxLayout;
            QLabel *badge = textLabel(stock::stockStateLabel(state), 11, QFont::DemiBold, stateColour(state));
            // The badge background is the text colour at 12 percent opacity. HexArgb is needed
            // because the default colour name leaves out the alpha part and would give a solid
            // background.
            badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 1px 8px;")
                                     .arg(AppColors::withAlpha(stateColour(state), 0.12).name(QColor::HexArgb)));
            stateRow->addWidget(badge);
            stateRow->addWidget(textLabel(QStringLiteral("อัปเดต: ") + stock::balanceTime(jsonMember(item, "updated_at")),
                                          11, QFont::Normal, AppColors::textMuted));
            stateRow->addStretch(1);
            texts->addLayout(stateRow);
            texts->addWidget(nameLabel(jsonText(item, "name"), 15, QFont::DemiBold, AppColors::textPrimary));
            // The barcode is preferred and the SKU stands in for it. Only when neither is present
            // does the label say that there is no barcode.
            const Json &code = jsonFirstPresent(item, {"barcode", "sku"});
            QLabel *codeLabel = textLabel(code.is_null() ? QStringLiteral("ไม่มีบาร์โค้ด") : jsonText(code), 12,
                                          QFont::Normal, AppColors::textSecondary);
            codeLabel->setFont(QFont(QStringLiteral("monospace"), 10));
            texts->addWidget(codeLabel);
            line->addLayout(texts, 1);
            auto *balance = new QVBoxLayout;
            balance->setSpacing(0);
            balance->addWidget(textLabel(QStringLiteral("คงเหลือ"), 12, QFont::Normal, AppColors::textSecondary), 0,
                               Qt::AlignRight);
            // Zero and negative balances are both drawn in the error colour, for example 0 and -3.
            // This test is separate from the state that colours the badge.
            QLabel *figure = textLabel(stock::groupedInteger(double(quantity)), 24, QFont::Bold,
                                       quantity <= 0 ? AppColors::error : AppColors::textPrimary);
            figure->setObjectName(QStringLiteral("BalanceQuantity"));
            balance->addWidget(figure, 0, Qt::AlignRight);
            line->addLayout(balance);
            _rows->addWidget(card);
        }
    }
    // The stretch takes the spare height, so a short list stays at the top.
    _rows->addStretch(1);
}

} // namespace app
