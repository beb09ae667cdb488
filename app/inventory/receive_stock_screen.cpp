/*
 * Receives goods into stock in two steps: codes are scanned and counted into a local draft, then
 * the reviewed draft is sent to the server. A code passes from the scan queue to the product
 * lookup, the quantity dialog and the draft store, after which the drafts are reloaded and drawn.
 * render() draws the page from _viewMode, _drafts and _submitting, so a change to one of these
 * must be followed by a call to it. The work runs in coroutines on the page, which may be
 * destroyed while they wait; a QPointer taken before the wait tells them whether members may still
 * be touched.
 */
#include "app/inventory/receive_stock_screen.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_icons.h"
#include "app/inventory/inventory_widgets.h"
#include "app/inventory/stock_api.h"
#include "app/inventory/stock_draft_store.h"
#include "app/inventory/stock_rules.h"
#include "app/inventory/stock_screen_parts.h"
#include "app/kit/app_toast.h"
#include "app/kit/field_error.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/scan_field.h"
#include "app/kit/text_entry.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/session/storage_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;

namespace {

// The counted quantity of one product; a minus sign in front takes some off what is counted, and one that
// reaches zero or passes it takes the line away.
class QuantityDialog : public QWidget {
public:
    // Reads the product only while building, so nothing of it is kept. A null name or barcode gets
    // a substitute text. The count starts at 1, so a single item needs only the confirm button.
    explicit QuantityDialog(const Json &product)
    {
        setObjectName(QStringLiteral("ReceiveQuantityDialog"));
        setFormGround(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 24);
        layout->setSpacing(10);
        auto *header = new QHBoxLayout;
        auto *box = new IconLabel(inventory_icons::inventory2, 22, AppColors::info);
        box->setTile(AppColors::withAlpha(AppColors::info, 0.1), 44, 14);
        box->setFixedSize(44, 44);
        header->addWidget(box);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(0);
        const Json &name = jsonMember(product, "name");
        const Json &barcode = jsonMember(product, "barcode");
        titles->addWidget(nameLabel(name.is_null() ? QStringLiteral("ไม่มีชื่อสินค้า") : jsonText(name), 18, QFont::Bold,
                                    AppColors::textPrimary));
        titles->addWidget(textLabel(QStringLiteral("บาร์โค้ด: ") + (barcode.is_null() ? QStringLiteral("-") : jsonText(barcode)),
                                    13, QFont::Normal, AppColors::textSecondary));
        header->addLayout(titles, 1);
        layout->addLayout(header);
        _quantity = new QLineEdit(QStringLiteral("1"));
        _quantity->setObjectName(QStringLiteral("QuantityField"));
        _quantity->setAlignment(Qt::AlignCenter);
        _quantity->setFont(theme::AppFonts::ui(32, QFont::Bold));
        _quantity->setMinimumHeight(64);
        _quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Enter does nothing here: "ตกลง" confirms. A tap selects the count, so the first key replaces it.
        selectAllOnTap(_quantity);
        layout->addWidget(_quantity);
        _quantityError = fieldErrorLabel(QStringLiteral("QuantityFieldError"));
        _quantityError->setAlignment(Qt::AlignHCenter);
        layout->addWidget(_quantityError);
        layout->addWidget(textLabel(QStringLiteral("ใส่ - (ลบ) ด้านหน้าเพื่อลดยอด"), 13, QFont::Normal,
                                    AppColors::textSecondary),
                          0, Qt::AlignHCenter);
        auto *buttons = new QHBoxLayout;
        auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"));
        cancel->setProperty("variant", QStringLiteral("secondary"));
        connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
        auto *ok = new QPushButton(QStringLiteral("ตกลง"));
        ok->setObjectName(QStringLiteral("QuantityConfirm"));
        connect(ok, &QPushButton::clicked, this, &QuantityDialog::confirm);
        buttons->addWidget(cancel, 1);
        buttons->addWidget(ok, 1);
        layout->addLayout(buttons);
        // Waits for the next turn of the event loop, when the dialog has been built and placed,
        // before taking the focus. The field is the timer's context, so the call is dropped if the
        // field is gone by then.
        QTimer::singleShot(0, _quantity, [field = _quantity] {
            field->setFocus();
            field->selectAll();
        });
    }

    // The raw text is checked before it is parsed, and the dialog stays open with the focus back
    // in the field while there is a problem. The error label is updated in both cases, so it
    // follows the latest attempt. An accepted count becomes the result that _showQtyDialog awaits.
    void confirm()
    {
        const std::optional<QString> problem = stock::receiveCountProblem(_quantity->text());
        showFieldError(_quantityError, problem);
        if (problem) {
            _quantity->setFocus();
            return;
        }
        ResponsiveModal::pop(this, parseCount(_quantity->text()));
    }

private:
    QLineEdit *_quantity;
    QLabel *_quantityError;
};

} // namespace

// The base class gets an empty widget as its body, which is then filled here through body().
// Widgets that render() touches must all exist before the call at the end.
ReceiveStockScreen::ReceiveStockScreen(QWidget *parent)
    : PremiumPageWrapper(QStringLiteral("รับเข้าสต็อก"), QStringLiteral("STOCK INBOUND RECEIVING"), new QWidget, parent)
{
    setObjectName(QStringLiteral("ReceiveStockScreen"));
    const StockTabs tabs = stockTabs(inventory_icons::qrCodeScanner, QStringLiteral("สแกน"));
    _scanTab = tabs.scan;
    _reviewTab = tabs.review;
    connect(_scanTab, &QAbstractButton::clicked, this, [this] { setViewMode(QStringLiteral("scan")); });
    connect(_reviewTab, &QAbstractButton::clicked, this, [this] { setViewMode(QStringLiteral("review")); });
    setToolbar(tabs.bar);

    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 8, 0, 0);
    // The order of the pages matters: render() selects index 0 for scanning and 1 for the review.
    _views = new QStackedWidget;
    outer->addWidget(_views);

    auto *scanView = new QWidget;
    auto *scanLayout = new QVBoxLayout(scanView);
    scanLayout->setContentsMargins(0, 24, 0, 0);
    scanLayout->setSpacing(8);
    auto *scanner = new IconLabel(inventory_icons::qrCodeScanner, 44, AppColors::brandDeep);
    scanner->setTile(AppColors::brandLight, 88, 28);
    scanner->setFixedSize(88, 88);
    scanLayout->addWidget(scanner, 0, Qt::AlignHCenter);
    scanLayout->addWidget(textLabel(QStringLiteral("ยิงบาร์โค้ด"), 22, QFont::Bold, AppColors::textPrimary), 0,
                          Qt::AlignHCenter);
    scanLayout->addWidget(textLabel(QStringLiteral("ใช้ปืนสแกนยิงหรือพิมพ์รหัสสินค้า"), 14, QFont::Normal,
                                    AppColors::textSecondary),
                          0, Qt::AlignHCenter);
    scanLayout->addSpacing(12);
    _scan = scanCodeField(inventory_icons::qrCode, QStringLiteral("รหัสสินค้า / SKU..."));
    // The queue receives the task of each lookup, and that task includes the quantity dialog and
    // the saving, so it ends only when the product has been dealt with.
    _scans = new ScanQueue(_scan, [this](QString code) { return _searchProduct(std::move(code)); });
    // The review hides the code field; a product scanned while it shows is looked up all the same.
    takeScansInto(this, _scan, true);
    scanLayout->addWidget(_scan);
    scanLayout->addStretch(1);
    _views->addWidget(scanView);

    auto *reviewView = new QWidget;
    auto *reviewLayout = new QVBoxLayout(reviewView);
    reviewLayout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *review = nullptr;
    reviewLayout->addWidget(scrollColumn(review, 10));
    _lineCount = textLabel(QString(), 26, QFont::Bold, AppColors::textOnBrand);
    _totalQty = textLabel(QString(), 26, QFont::Bold, AppColors::textOnBrand);
    review->addWidget(summaryCard(QStringLiteral("จำนวนรายการ"), _lineCount, QStringLiteral("ชิ้นรวมทั้งหมด"), _totalQty));
    review->addWidget(fieldLabel(QStringLiteral("อ้างอิง / หมายเหตุ")));
    _reference = new QLineEdit;
    _reference->setObjectName(QStringLiteral("ReferenceField"));
    _reference->setPlaceholderText(QStringLiteral("เลขที่เอกสาร, PO..."));
    review->addWidget(_reference);
    review->addWidget(textLabel(QStringLiteral("รายการสินค้า"), 16, QFont::DemiBold, AppColors::textPrimary));
    // The product lines have a container of their own, so render() can clear and rebuild them
    // without touching the summary or the reference text the user is typing.
    auto *rows = new QWidget;
    _rows = new QVBoxLayout(rows);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(8);
    review->addWidget(rows);
    review->addStretch(1);
    _views->addWidget(reviewView);

    _confirm = new QPushButton;
    _confirm->setObjectName(QStringLiteral("ReceiveStockConfirm"));
    connect(_confirm, &QPushButton::clicked, this, [this] { _submitToCloud(); });
    _bottom = stockBottomBar(_confirm);
    setBottomBar(_bottom);

    // Draws the empty state at once, which gives the labels and the button created without text
    // their first content. The drafts follow from the event loop, after the constructor has
    // returned, and bring another render().
    render();
    QTimer::singleShot(0, this, [this] { _loadDrafts(); });
}

// Defined here, where StockDraftStore is a complete type, as deleting it through the _store
// unique_ptr requires.
ReceiveStockScreen::~ReceiveStockScreen() = default;

int ReceiveStockScreen::scansWaiting() const
{
    return _scans->waiting();
}

// Creates the draft store on first use, because the brand id it is opened for has to be awaited.
// Gives nullptr when the page was destroyed during that wait. The pointer belongs to the page, so
// callers must not delete it.
QCoro::Task<StockDraftStore *> ReceiveStockScreen::store()
{
    if (!_store) {
        QPointer<ReceiveStockScreen> self(this);
        const QString brandId = co_await StorageService::getBrandId();
        if (!self)
            co_return nullptr;
        // Checked a second time because two callers can wait for the brand id together, such as
        // the first load and an early scan. Whichever resumes first creates the store; replacing
        // it would leave that caller with a dangling pointer.
        if (!_store)
            _store = std::make_unique<StockDraftStore>(brandId);
    }
    co_return _store.get();
}

// Replaces _drafts only once the whole result has arrived, so after a failure the page keeps the
// lines it had and shows the error. The page is checked after each wait, before its members are
// used.
QCoro::Task<> ReceiveStockScreen::_loadDrafts()
{
    QPointer<ReceiveStockScreen> self(this);
    try {
        StockDraftStore *drafts = co_await store();
        if (!self || !drafts)
            co_return;
        SqlRows rows = co_await drafts->receiveDrafts();
        if (!self)
            co_return;
        _drafts = std::move(rows);
        render();
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
}

// Takes the code by value because the coroutine outlives the call that started it. Blank codes are
// ignored without a message. The lookup uses the trimmed code, while the message for an unknown
// product shows the code as it came in.
QCoro::Task<> ReceiveStockScreen::_searchProduct(QString code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QPointer<ReceiveStockScreen> self(this);
    std::optional<Json> product;
    try {
        StockDraftStore *drafts = co_await store();
        if (!self || !drafts)
            co_return;
        product = co_await drafts->findProduct(trimmed, false);
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
        co_return;
    }
    if (!self)
        co_return;
    if (!product) {
        AppToast::error(this, QStringLiteral("ไม่พบสินค้า รหัส: ") + code);
        _scan->setFocus();
        co_return;
    }
    // Awaited and not just started, so this lookup counts as finished only after the dialog has
    // closed and its count has been saved.
    co_await _showQtyDialog(*product);
}

// Opens the dialog for a product that was found and saves the count it returns. The product is
// copied into the coroutine and again into the builder, so neither depends on the caller's object.
QCoro::Task<> ReceiveStockScreen::_showQtyDialog(Json product)
{
    QPointer<ReceiveStockScreen> self(this);
    QCoro::Task<> typed = _scans->untilNoScanIsTyped();
    // Must come before the dialog opens: the dialog takes the focus and selects its whole count,
    // so characters still arriving from a scan would replace the number.
    co_await std::move(typed);
    if (!self)
        co_return;
    ModalBuilder builder = [product]() -> QWidget * { return new QuantityDialog(product); };
    const Json result = co_await showResponsiveModal(std::move(builder), this, 420);
    if (!self)
        co_return;
    // Zero and results that are not integers save nothing. A negative count is passed on as it is:
    // with 5 counted, -2 is meant to leave 3.
    if (result.is_number_integer() && result.get<int>() != 0)
        co_await _saveToDraft(product, result.get<int>());
    // Saving waits too, so the page is checked again. In the review the code field is on the
    // hidden view, so the focus is left alone there.
    if (self && _viewMode == QStringLiteral("scan"))
        _scan->setFocus();
}

// Adds the count to the stored draft and then reloads. The reload also runs after a failed save,
// so the page shows what the store really holds and not what was attempted.
QCoro::Task<> ReceiveStockScreen::_saveToDraft(Json product, int qty)
{
    QPointer<ReceiveStockScreen> self(this);
    try {
        StockDraftStore *drafts = co_await store();
        if (!self || !drafts)
            co_return;
        co_await drafts->addReceiveCount(product, qty);
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
    if (self)
        co_await _loadDrafts();
}

// Removes by the draft's id and reloads whether or not the removal succeeded, so a line disappears
// only when the store no longer returns it.
QCoro::Task<> ReceiveStockScreen::_removeDraft(QString id)
{
    QPointer<ReceiveStockScreen> self(this);
    try {
        StockDraftStore *drafts = co_await store();
        if (!self || !drafts)
            co_return;
        co_await drafts->removeReceiveDraft(id);
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
    if (self)
        co_await _loadDrafts();
}

// Sends the draft as it stands at the click. An empty draft or a submission already under way
// returns at once, before anything is changed.
QCoro::Task<> ReceiveStockScreen::_submitToCloud()
{
    if (_drafts.empty() || _submitting)
        co_return;
    QPointer<ReceiveStockScreen> self(this);
    // Set before the first wait, since the event loop runs during it and a second click could
    // otherwise send the same lines again. The render() disables the button and shows the progress
    // text.
    _submitting = true;
    render();
    try {
        StockDraftStore *drafts = co_await store();
        if (!self || !drafts)
            co_return;
        // What is sent is what is settled afterwards; lines counted meanwhile stay.
        const SqlRows uploaded = _drafts;
        // The upload has to come first: if it throws, control goes to the catch block, so the
        // draft lines and the reference text stay for another try. Only after it returns are the
        // same lines settled in the local store.
        co_await StockApi::receive(drafts->brandId(), _reference->text(), uploaded);
        co_await drafts->settleUploaded(false, uploaded);
        if (self) {
            _reference->clear();
            co_await _loadDrafts();
        }
        if (self) {
            AppToast::success(this, QStringLiteral("อัปเดตสต็อกเรียบร้อยแล้ว"));
            setViewMode(QStringLiteral("scan"));
        }
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
    if (!self)
        co_return;
    // Reached after a success and after a caught error alike. The render() is needed although
    // others ran before it, because they still saw _submitting set and left the button disabled.
    _submitting = false;
    render();
}

// "scan" shows the scan view and any other text the review, since render() compares with "scan"
// alone. It runs before the focus is set, so the scan view is already the current one when its
// field takes the keyboard.
void ReceiveStockScreen::setViewMode(const QString &mode)
{
    _viewMode = mode;
    render();
    if (mode == QStringLiteral("scan"))
        _scan->setFocus();
}

void ReceiveStockScreen::showEvent(QShowEvent *event)
{
    PremiumPageWrapper::showEvent(event);
    // Ready for a scan as soon as the page shows, while it still slides in: left where it was, the keyboard
    // stays on the hub's card, where a scan's Enter opens the screen again. A window shown again keeps its
    // own focus.
    if (!event->spontaneous() && _viewMode == QStringLiteral("scan"))
        _scan->setFocus();
}

// Brings the whole page in line with the current state. The product rows are thrown away and built
// again on each call, so no pointer to a row may be kept across it.
void ReceiveStockScreen::render()
{
    const bool scanning = _viewMode == QStringLiteral("scan");
    _views->setCurrentIndex(scanning ? 0 : 1);
    _scanTab->setSelected(scanning);
    _reviewTab->setSelected(!scanning);
    _reviewTab->setCount(int(_drafts.size()));
    // Summed in 64 bits, with a quantity that is not a number counting as 0. Two lines of 5 and 12
    // give "2 SKU" and a total of 17, which also appears on the confirm button.
    qint64 total = 0;
    for (const Json &row : _drafts)
        total += jsonMember(row, "qty").is_number() ? jsonMember(row, "qty").get<qint64>() : 0;
    _lineCount->setText(QString::number(_drafts.size()) + QStringLiteral(" SKU"));
    _totalQty->setText(QString::number(total) + QStringLiteral(" ชิ้น"));

    clearLayout(_rows);
    if (_drafts.empty())
        _rows->addWidget(textLabel(QStringLiteral("ไม่มีรายการรับเข้า"), 14, QFont::Normal, AppColors::textSecondary), 0,
                         Qt::AlignHCenter);
    // Numbers follow the order of _drafts and start at 1, as the counter is raised before it is
    // shown; after a removal the remaining lines are numbered anew.
    int position = 0;
    for (const Json &row : _drafts) {
        auto *card = new Card;
        card->setShadowEnabled(false);
        card->setBorderColour(AppColors::border);
        card->setRadius(16);
        card->setPadding(QMargins(14, 10, 10, 10));
        auto *line = new QHBoxLayout(card);
        line->setSpacing(12);
        QLabel *number = textLabel(QString::number(++position), 14, QFont::Bold, AppColors::textSecondary);
        number->setFixedWidth(26);
        number->setAlignment(Qt::AlignCenter);
        line->addWidget(number);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(nameLabel(jsonText(row, "name"), 15, QFont::DemiBold, AppColors::textPrimary));
        texts->addWidget(textLabel(jsonText(row, "barcode"), 12, QFont::Normal, AppColors::textSecondary));
        line->addLayout(texts, 1);
        line->addWidget(textLabel(QStringLiteral("+") + jsonText(row, "qty"), 20, QFont::Bold, AppColors::success));
        auto *remove = new IconTileButton(inventory_icons::deleteOutline, AppColors::error,
                                          AppColors::withAlpha(AppColors::error, 0.08), 36);
        remove->setToolTip(QStringLiteral("ลบรายการ"));
        // Captures a copy of the id, not the row or its position: _drafts is replaced on each
        // reload, so a reference would dangle and a position could point at another product.
        removesItsRow(remove, [this, id = jsonText(row, "id")] { _removeDraft(id); });
        line->addWidget(remove);
        _rows->addWidget(card);
    }

    // The bar shows only in the review and only with something to send. During a submission it
    // stays visible with its button disabled, so the progress text can be read.
    _bottom->setVisible(!scanning && !_drafts.empty());
    _confirm->setEnabled(!_submitting);
    _confirm->setText(_submitting ? QStringLiteral("กำลังส่งข้อมูล...")
                                  : QStringLiteral("ยืนยันรับเข้าสต็อก (") + QString::number(total) + QStringLiteral(" ชิ้น)"));
}

} // namespace app
