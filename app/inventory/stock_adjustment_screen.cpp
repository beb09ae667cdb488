/*
 * Turns scanned product codes into signed stock changes, keeps them as local drafts and sends them
 * as one adjustment. A code goes from the scan queue through _searchProduct to _showAdjustDialog,
 * whose AdjustSheet returns a quantity and a type; _addToDraft stores them and _loadDrafts reads
 * the rows back. _drafts, _viewMode and _submitting are the shared state, and render() redraws the
 * page from them, so a change to one of them is followed by render(). The methods that wait are
 * coroutines, and the screen may be destroyed meanwhile; a QPointer taken before the wait tells
 * them whether members may still be touched.
 */
#include "app/inventory/stock_adjustment_screen.h"

#include "app/core/json_lookup.h"
#include "app/core/json_number.h"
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
#include "app/kit/theme/material_icons.h"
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

// Colour of a type in the review list; a type outside the three known ones falls back to the
// neutral text colour instead of being refused.
QColor typeColour(const QString &type)
{
    if (type == QStringLiteral("WASTE"))
        return AppColors::error;
    if (type == QStringLiteral("DAMAGED"))
        return AppColors::orangeDeep;
    if (type == QStringLiteral("CORRECTION"))
        return AppColors::success;
    return AppColors::textSecondary;
}

// The quantity sheet: the reason and a positive count. What lowers the stock is refused beyond `onHand`
// when that is known.
class AdjustSheet : public QWidget {
public:
    // The sheet opens with a count of 1 and the type held in _type, so confirming straight away
    // already gives a complete answer.
    AdjustSheet(const Json &product, const QString &pictureUrl, std::optional<qint64> onHand) : _onHand(onHand)
    {
        setObjectName(QStringLiteral("AdjustSheet"));
        setFormGround(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 16, 24, 24);
        layout->setSpacing(10);
        auto *handle = new QWidget;
        handle->setFixedSize(44, 5);
        handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(AppColors::border.name()));
        layout->addWidget(handle, 0, Qt::AlignHCenter);
        layout->addWidget(productPicture(pictureUrl, 92), 0, Qt::AlignHCenter);
        const Json &name = jsonMember(product, "name");
        const Json &barcode = jsonMember(product, "barcode");
        layout->addWidget(textLabel(name.is_null() ? QStringLiteral("ไม่มีชื่อสินค้า") : jsonText(name), 19, QFont::Bold,
                                    AppColors::textPrimary),
                          0, Qt::AlignHCenter);
        QLabel *code = textLabel(barcode.is_null() ? QStringLiteral("-") : jsonText(barcode), 13, QFont::Normal,
                                 AppColors::textSecondary);
        code->setFont(QFont(QStringLiteral("monospace"), 11));
        layout->addWidget(code, 0, Qt::AlignHCenter);
        auto *types = new QHBoxLayout;
        // These strings travel on as the "type" of the result, while the buttons show
        // adjustmentTypeLabel of them, so a label can change without touching the data.
        for (const QString &type : {QStringLiteral("WASTE"), QStringLiteral("DAMAGED"), QStringLiteral("CORRECTION")}) {
            auto *button = new QPushButton(stock::adjustmentTypeLabel(type));
            button->setObjectName(QStringLiteral("Type") + type);
            // The lambda holds its own copy of `type`, because the list the loop runs over is gone
            // by the time a button is clicked.
            connect(button, &QPushButton::clicked, this, [this, type] {
                _type = type;
                refresh();
            });
            types->addWidget(button, 1);
            _typeButtons.append({type, button});
        }
        layout->addLayout(types);
        _quantity = new QLineEdit(QStringLiteral("1"));
        _quantity->setObjectName(QStringLiteral("AdjustQuantityField"));
        _quantity->setPlaceholderText(QStringLiteral("จำนวน"));
        _quantity->setAlignment(Qt::AlignCenter);
        _quantity->setFont(theme::AppFonts::ui(30, QFont::Bold));
        _quantity->setMinimumHeight(60);
        _quantity->setInputMethodHints(Qt::ImhDigitsOnly);
        // Enter does nothing here: "ตกลง" confirms. A tap selects the count, so the first key replaces it.
        selectAllOnTap(_quantity);
        layout->addWidget(_quantity);
        _quantityError = fieldErrorLabel(QStringLiteral("AdjustQuantityFieldError"));
        _quantityError->setAlignment(Qt::AlignHCenter);
        layout->addWidget(_quantityError);
        _explain = textLabel(QString(), 13, QFont::Normal, AppColors::textSecondary);
        layout->addWidget(_explain, 0, Qt::AlignHCenter);
        auto *ok = new QPushButton(QStringLiteral("ตกลง"));
        ok->setObjectName(QStringLiteral("AdjustConfirm"));
        ok->setMinimumHeight(46);
        connect(ok, &QPushButton::clicked, this, &AdjustSheet::confirm);
        layout->addWidget(ok);
        // Gives the buttons and the explanation their first state. It has to come after
        // _typeButtons is filled and _explain exists, since refresh() uses both.
        refresh();
        // Focus is set from the event loop, after the constructor has returned and the sheet can
        // be placed in its dialog. The field is the timer's context, so nothing runs if it is
        // destroyed first.
        QTimer::singleShot(0, _quantity, [field = _quantity] {
            field->setFocus();
            field->selectAll();
        });
    }

    // Redraws the selection from _type. The buttons not chosen get an empty style sheet, because
    // the one chosen before would otherwise stay dark.
    void refresh()
    {
        for (const auto &[type, button] : _typeButtons) {
            const bool selected = type == _type;
            button->setProperty("variant", selected ? QString() : QStringLiteral("secondary"));
            button->setStyleSheet(selected ? QStringLiteral("background: %1; color: white;").arg(AppColors::darkTile.name())
                                           : QString());
        }
        _explain->setText(_type == QStringLiteral("CORRECTION") ? QStringLiteral("แก้ยอดจะบวกจำนวนตามที่กรอก")
                                                                : QStringLiteral("ของเสีย/ชำรุด จะตัดยอดออกจากสต็อก"));
    }

    // Checks the typed text and closes the sheet with an object holding "qty" and "type", the two
    // keys _showAdjustDialog reads. With a problem the sheet stays open and the field gets the
    // keyboard back.
    void confirm()
    {
        const std::optional<QString> problem =
            stock::adjustmentCountProblem(_quantity->text(), stock::adjustmentLowersStock(_type), _onHand);
        showFieldError(_quantityError, problem);
        if (problem) {
            _quantity->setFocus();
            return;
        }
        // The text has passed adjustmentCountProblem by now. The user types a positive count and
        // the type decides the sign: 3 becomes -3 for a type that lowers the stock and stays 3 for
        // one that does not.
        const int value = parseCount(_quantity->text());
        ResponsiveModal::pop(this, Json{{"qty", stock::adjustmentLowersStock(_type) ? -value : value},
                                        {"type", _type.toStdString()}});
    }

private:
    // Must name one of the three button types from the start, since confirm() does not check that
    // a button was clicked.
    QString _type = QStringLiteral("WASTE");
    QList<std::pair<QString, QPushButton *>> _typeButtons;
    QLineEdit *_quantity;
    QLabel *_quantityError;
    QLabel *_explain;
    // Empty means the balance is unknown, which is different from 0, where nothing is left to take
    // off.
    std::optional<qint64> _onHand;
};

} // namespace

// Builds both views once; later changes go through render(). The view mode starts as "scan", so
// the code field's page is the first one shown.
StockAdjustmentScreen::StockAdjustmentScreen(QWidget *parent)
    : PremiumPageWrapper(QStringLiteral("ปรับปรุงสต็อก / ของเสีย"), QStringLiteral("ADJUSTMENT & WASTE"), new QWidget, parent)
{
    setObjectName(QStringLiteral("StockAdjustmentScreen"));
    const StockTabs tabs = stockTabs(inventory_icons::qrCodeScanner, QStringLiteral("เลือกสินค้า"));
    _scanTab = tabs.scan;
    _reviewTab = tabs.review;
    connect(_scanTab, &QAbstractButton::clicked, this, [this] { setViewMode(QStringLiteral("scan")); });
    connect(_reviewTab, &QAbstractButton::clicked, this, [this] { setViewMode(QStringLiteral("review")); });
    setToolbar(tabs.bar);

    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 8, 0, 0);
    _views = new QStackedWidget;
    outer->addWidget(_views);

    auto *scanView = new QWidget;
    auto *scanLayout = new QVBoxLayout(scanView);
    scanLayout->setContentsMargins(0, 8, 0, 0);
    scanLayout->setSpacing(12);
    _scan = scanCodeField(theme::MaterialIcons::search, QStringLiteral("สแกนบาร์โค้ด หรือพิมพ์รหัส..."));
    // The queue gets the whole lookup as a task. _searchProduct also waits for the quantity dialog
    // and the saving of the draft, so a code scanned meanwhile waits until the product before it
    // is finished.
    _scans = new ScanQueue(_scan, [this](QString code) { return _searchProduct(std::move(code)); });
    // The review hides the code field; a product scanned while it shows is looked up all the same.
    takeScansInto(this, _scan, true);
    scanLayout->addWidget(_scan);
    auto *help = new Card;
    help->setPadding(24);
    auto *helpLayout = new QVBoxLayout(help);
    helpLayout->setSpacing(6);
    auto *helpIcon = new IconLabel(inventory_icons::factCheck, 40, AppColors::info);
    helpIcon->setTile(AppColors::withAlpha(AppColors::info, 0.1), 76, 24);
    helpIcon->setFixedSize(76, 76);
    helpLayout->addWidget(helpIcon, 0, Qt::AlignHCenter);
    helpLayout->addWidget(textLabel(QStringLiteral("วิธีการใช้งาน"), 18, QFont::Bold, AppColors::textPrimary), 0,
                          Qt::AlignHCenter);
    for (const QString &line : {QStringLiteral("สแกนสินค้าที่ต้องการปรับปรุงยอด"), QStringLiteral("ระบุจำนวน และเลือกเหตุผล")})
        helpLayout->addWidget(textLabel(line, 14, QFont::Normal, AppColors::textSecondary), 0, Qt::AlignHCenter);
    helpLayout->addSpacing(6);
    helpLayout->addWidget(textLabel(QStringLiteral("ของเสีย/ชำรุด = ตัดยอดออก"), 14, QFont::Medium, AppColors::error), 0,
                          Qt::AlignHCenter);
    helpLayout->addWidget(textLabel(QStringLiteral("แก้ยอด = บวกยอดเข้า"), 14, QFont::Medium, AppColors::success), 0,
                          Qt::AlignHCenter);
    scanLayout->addWidget(help);
    scanLayout->addStretch(1);
    // Added first, so it has index 0; the review below gets index 1. render() picks the page by
    // these numbers, so the order of the two calls matters.
    _views->addWidget(scanView);

    auto *reviewView = new QWidget;
    // A click on the review's ground gives it the keyboard back, for the next scan.
    reviewView->setFocusPolicy(Qt::ClickFocus);
    _reviewView = reviewView;
    auto *reviewLayout = new QVBoxLayout(reviewView);
    reviewLayout->setContentsMargins(0, 0, 0, 0);
    // The empty card and the filled list share the review page, and render() shows one or the
    // other depending on whether there are drafts.
    _emptyReview = new EmptyCard(inventory_icons::inventory2, QStringLiteral("ยังไม่มีรายการที่เลือก"));
    reviewLayout->addWidget(_emptyReview);
    // scrollColumn sets this pointer to the layout inside the scroll area, which the lines below
    // fill.
    QVBoxLayout *review = nullptr;
    _filledReview = scrollColumn(review, 10);
    reviewLayout->addWidget(_filledReview, 1);
    _lineCount = textLabel(QString(), 26, QFont::Bold, AppColors::textOnBrand);
    _netTotal = textLabel(QString(), 26, QFont::Bold, AppColors::textOnBrand);
    review->addWidget(summaryCard(QStringLiteral("จำนวนรายการ"), _lineCount, QStringLiteral("ยอดรวมปรับปรุง"), _netTotal));
    review->addWidget(fieldLabel(QStringLiteral("อ้างอิง / หมายเหตุ")));
    _reference = new QLineEdit;
    _reference->setObjectName(QStringLiteral("ReferenceField"));
    _reference->setPlaceholderText(QStringLiteral("เลขเอกสาร, หมายเหตุ..."));
    review->addWidget(_reference);
    review->addWidget(textLabel(QStringLiteral("รายการสินค้า"), 16, QFont::DemiBold, AppColors::textPrimary));
    // The draft cards get a layout of their own, so render() can clear and rebuild them without
    // touching the reference field and the text typed into it.
    auto *rows = new QWidget;
    _rows = new QVBoxLayout(rows);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(8);
    review->addWidget(rows);
    review->addStretch(1);
    _views->addWidget(reviewView);

    _confirm = new QPushButton;
    _confirm->setObjectName(QStringLiteral("AdjustStockConfirm"));
    connect(_confirm, &QPushButton::clicked, this, [this] { _submitToCloud(); });
    _bottom = stockBottomBar(_confirm);
    setBottomBar(_bottom);

    // Draws the empty state. It needs the tabs, both views, the bottom bar and the confirm button,
    // so it comes after all of them are created.
    render();
    // The first read waits for the event loop, so the constructor returns without touching the
    // draft store. With `this` as context the call is dropped if the screen is destroyed before.
    QTimer::singleShot(0, this, [this] { _loadDrafts(); });
}

// Defaulted here and not in the header, because the unique_ptr needs the complete StockDraftStore
// to delete it and the header only declares that class.
StockAdjustmentScreen::~StockAdjustmentScreen() = default;

int StockAdjustmentScreen::scansWaiting() const
{
    return _scans->waiting();
}

void StockAdjustmentScreen::showEvent(QShowEvent *event)
{
    PremiumPageWrapper::showEvent(event);
    // Ready for a scan as soon as the page shows, while it still slides in, not some time later: until then
    // the keyboard stays on the hub's card, where a scan's Enter opens the screen again. A window shown
    // again keeps its own focus.
    if (!event->spontaneous())
        takeScans();
}

// Creates the draft store on first use and hands out the same one afterwards, so the screen stays
// with the brand it read first. The result is null only when the screen was destroyed during the
// wait; callers test for both.
QCoro::Task<StockDraftStore *> StockAdjustmentScreen::store()
{
    if (!_store) {
        QPointer<StockAdjustmentScreen> self(this);
        const QString brandId = co_await StorageService::getBrandId();
        if (!self)
            co_return nullptr;
        // Checked again because two callers, such as the first _loadDrafts and an early scan, can
        // both be waiting for the brand. The first to resume creates the store; replacing it here
        // would leave that caller with a dangling pointer.
        if (!_store) {
            _brandId = brandId;
            _store = std::make_unique<StockDraftStore>(brandId);
        }
    }
    co_return _store.get();
}

// Gives an empty string when the product has no picture name or no image base is configured. The
// address contains _brandId, which store() fills, so store() has to have finished before a picture
// is asked for.
QString StockAdjustmentScreen::_getImageUrl(const std::optional<QString> &name) const
{
    if (!name || productImageBase().isEmpty())
        return QString();
    return stock::productImageUrl(productImageBase(), _brandId, *name, true);
}

// Replaces _drafts with the stored adjustment rows and redraws. Errors end here as a toast and are
// not passed on to the caller; the rows read earlier then stay on the page.
QCoro::Task<> StockAdjustmentScreen::_loadDrafts()
{
    QPointer<StockAdjustmentScreen> self(this);
    try {
        StockDraftStore *drafts = co_await store();
        if (!self || !drafts)
            co_return;
        SqlRows rows = co_await drafts->adjustmentDrafts();
        if (!self)
            co_return;
        _drafts = std::move(rows);
        render();
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
}

// Looks up one code and, when a product is found, stays active until its dialog is done, which is
// what keeps the scan queue in step. A blank code is ignored without a message.
QCoro::Task<> StockAdjustmentScreen::_searchProduct(QString code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QPointer<StockAdjustmentScreen> self(this);
    std::optional<Json> product;
    try {
        StockDraftStore *drafts = co_await store();
        if (!self || !drafts)
            co_return;
        product = co_await drafts->findProduct(trimmed, true);
    } catch (const std::exception &error) {
        if (self) {
            AppToast::error(this, inventoryErrorMessage(error));
            _scan->setFocus();
        }
        co_return;
    }
    if (!self)
        co_return;
    if (!product) {
        AppToast::warning(this, QStringLiteral("ไม่พบสินค้ารหัส: ") + trimmed);
        // An unknown code opens no dialog, so the keyboard goes straight back to the code field
        // for the next try.
        _scan->setFocus();
        co_return;
    }
    co_await _showAdjustDialog(*product);
}

// Works out how much may be taken off, opens the sheet and stores its answer. It can wait a long
// time at several points, so `self` is tested after each wait before a member is used.
QCoro::Task<> StockAdjustmentScreen::_showAdjustDialog(Json product)
{
    QPointer<StockAdjustmentScreen> self(this);
    const QString url = _getImageUrl(stock::productImageName(product));
    const QString key = StockDraftStore::productKey(product);
    // The local catalogue copy keeps no stock: what is on hand is the back end's balance, less what the
    // lines not sent yet already take off. Without the balance the back end has the last word.
    std::optional<qint64> onHand;
    try {
        const std::vector<Json> balance = co_await StockApi::balance();
        if (!self)
            co_return;
        onHand = stock::balanceOf(balance, key);
    } catch (const std::exception &) {
        // A failed balance request is not reported: onHand stays empty and the sheet opens without
        // an upper limit.
        if (!self)
            co_return;
    }
    // The sheet's quantity field takes the focus when it opens, so the rest of a code still being
    // typed would land in the count. A new scan may have begun during the balance request, hence
    // the wait after it.
    QCoro::Task<> typed = _scans->untilNoScanIsTyped();
    co_await std::move(typed);
    if (!self)
        co_return;
    // Read after the waits, so drafts loaded in the meantime are counted. With a balance of 10 and
    // a drafted change of -3, the sheet accepts at most 7 for waste.
    if (onHand)
        *onHand += stock::draftedChange(_drafts, key);
    // Captures copies, so the sheet can be built without relying on the variables of this
    // coroutine.
    ModalBuilder builder = [product, url, onHand]() -> QWidget * { return new AdjustSheet(product, url, onHand); };
    ResponsiveModalOptions options;
    options.mobileBackgroundColor = AppColors::surface;
    const Json result = co_await showResponsiveModal(std::move(builder), this, 460, options);
    if (!self)
        co_return;
    // Anything but an object means the sheet was closed without confirming, and no draft is
    // written.
    if (result.is_object())
        co_await _addToDraft(product, result["qty"].get<int>(), QString::fromStdString(result["type"].get<std::string>()));
    // Reached after a cancelled sheet as well as after a saved one, so scanning can go on in both
    // cases.
    if (self)
        takeScans();
}

// Stores the change, reads the list back from the store and then shows the review. If storing
// fails the view stays as it is; a failed reload is handled inside _loadDrafts, so the review
// still opens.
QCoro::Task<> StockAdjustmentScreen::_addToDraft(Json product, int qty, QString type)
{
    QPointer<StockAdjustmentScreen> self(this);
    try {
        StockDraftStore *drafts = co_await store();
        if (!self || !drafts)
            co_return;
        co_await drafts->addAdjustment(product, qty, type);
        if (!self)
            co_return;
        co_await _loadDrafts();
        if (self)
            setViewMode(QStringLiteral("review"));
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
}

// Deletes one stored row by its id and reloads the list, so the page shows what the store holds
// and not a locally edited copy.
QCoro::Task<> StockAdjustmentScreen::_removeDraft(QString id)
{
    QPointer<StockAdjustmentScreen> self(this);
    try {
        StockDraftStore *drafts = co_await store();
        if (!self || !drafts)
            co_return;
        co_await drafts->removeAdjustmentDraft(id);
        if (self)
            co_await _loadDrafts();
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
}

// Sends the drafts as one adjustment. It does nothing without drafts or while another upload runs,
// so a second click cannot send the same rows twice.
QCoro::Task<> StockAdjustmentScreen::_submitToCloud()
{
    if (_drafts.empty() || _submitting)
        co_return;
    QPointer<StockAdjustmentScreen> self(this);
    _submitting = true;
    // Disables the confirm button and shows the busy text before the first wait.
    render();
    try {
        StockDraftStore *drafts = co_await store();
        if (!self || !drafts)
            co_return;
        // _drafts can be replaced while the request runs, for example by a removal. The copy makes
        // sure that the rows settled afterwards are exactly the rows that were sent.
        const SqlRows uploaded = _drafts;
        // Throws when the back end refuses the adjustment. Settling is then skipped, so the drafts
        // and the typed reference stay for another attempt.
        co_await StockApi::adjust(drafts->brandId(), _reference->text(), uploaded);
        co_await drafts->settleUploaded(true, uploaded);
        if (self) {
            AppToast::success(this, QStringLiteral("อัปเดตยอดสต็อกเรียบร้อยแล้ว"));
            _reference->clear();
            co_await _loadDrafts();
        }
        if (self)
            setViewMode(QStringLiteral("scan"));
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
    if (!self)
        co_return;
    // Reached after success and after a reported error, so the button works again in both cases.
    _submitting = false;
    render();
}

// Any mode other than "scan" is drawn as the review. The page is switched before the focus is set,
// so the focus goes to a widget on the page now shown.
void StockAdjustmentScreen::setViewMode(const QString &mode)
{
    _viewMode = mode;
    render();
    takeScans();
}

void StockAdjustmentScreen::takeScans()
{
    if (_viewMode == QStringLiteral("scan"))
        _scan->setFocus();
    else
        _reviewView->setFocus();
}

// Redraws the tabs, the totals, the cards and the bottom bar from the current state. It can be
// called at any time after construction and changes neither the drafts nor the mode.
void StockAdjustmentScreen::render()
{
    const bool scanning = _viewMode == QStringLiteral("scan");
    _views->setCurrentIndex(scanning ? 0 : 1);
    _scanTab->setSelected(scanning);
    _reviewTab->setSelected(!scanning);
    _reviewTab->setCount(int(_drafts.size()));
    _emptyReview->setVisible(_drafts.empty());
    _filledReview->setVisible(!_drafts.empty());
    // Signed sum over the drafts: -3, -2 and +4 give -1. A row whose quantity is not a number
    // counts as 0.
    qint64 net = 0;
    for (const Json &row : _drafts)
        net += jsonMember(row, "qty").is_number() ? jsonMember(row, "qty").get<qint64>() : 0;
    _lineCount->setText(QString::number(_drafts.size()) + QStringLiteral(" SKU"));
    _netTotal->setText(QString::number(net) + QStringLiteral(" ชิ้น"));

    // The old cards must go first, or each redraw would add the whole list again below them.
    clearLayout(_rows);
    for (const Json &row : _drafts) {
        const QString type = jsonText(row, "type");
        const qint64 qty = jsonMember(row, "qty").is_number() ? jsonMember(row, "qty").get<qint64>() : 0;
        auto *card = new Card;
        card->setShadowEnabled(false);
        card->setBorderColour(AppColors::border);
        card->setRadius(16);
        card->setPadding(QMargins(12, 10, 10, 10));
        auto *line = new QHBoxLayout(card);
        line->setSpacing(12);
        const Json &image = jsonMember(row, "image_url");
        line->addWidget(productPicture(_getImageUrl(image.is_null() ? std::nullopt : std::optional<QString>(jsonText(image))), 54));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(nameLabel(jsonText(row, "name"), 15, QFont::DemiBold, AppColors::textPrimary));
        texts->addWidget(textLabel(jsonText(row, "barcode"), 12, QFont::Normal, AppColors::textSecondary));
        QLabel *badge = textLabel(stock::adjustmentTypeLabel(type), 11, QFont::DemiBold, typeColour(type));
        // HexArgb keeps the transparency in the colour's name; the default format drops it and the
        // badge would be filled solid.
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 1px 8px;")
                                 .arg(AppColors::withAlpha(typeColour(type), 0.12).name(QColor::HexArgb)));
        texts->addWidget(badge, 0, Qt::AlignLeft);
        line->addLayout(texts, 1);
        // Only the plus sign is added by hand, since QString::number writes the minus itself: 5
        // shows as "+5", -3 as "-3" and 0 as "0".
        QLabel *amount = textLabel((qty >= 1 ? QStringLiteral("+") : QString()) + QString::number(qty), 22, QFont::Bold,
                                   qty < 0 ? AppColors::error : AppColors::success);
        amount->setObjectName(QStringLiteral("DraftQuantity"));
        line->addWidget(amount);
        auto *remove = new IconTileButton(inventory_icons::deleteOutline, AppColors::error,
                                          AppColors::withAlpha(AppColors::error, 0.08), 36);
        remove->setToolTip(QStringLiteral("ลบรายการ"));
        // The id is copied into the handler, because `row` belongs to _drafts, which the next load
        // replaces.
        removesItsRow(remove, [this, id = jsonText(row, "id")] { _removeDraft(id); });
        line->addWidget(remove);
        _rows->addWidget(card);
    }

    // The bar is shown only in the review and only with drafts, so there is always something to
    // send when the button can be clicked.
    _bottom->setVisible(!scanning && !_drafts.empty());
    _confirm->setEnabled(!_submitting);
    // The condition covers the whole joined text: the net count belongs to the idle label and is
    // left out while sending.
    _confirm->setText(_submitting ? QStringLiteral("กำลังส่งข้อมูล...")
                                  : QStringLiteral("ยืนยันการปรับปรุง (") + QString::number(net) + QStringLiteral(" ชิ้น)"));
}

} // namespace app
