/*
 * Lets the user search, filter and pick products of the central catalogue and closes with the
 * picks. The constructor builds three stacked pages (loading, error, list) and starts the fetch;
 * render() chooses the page from _isLoading and _errorMessage. A change of search text or tab goes
 * through _filterProducts(), which recomputes _filter from the products in memory and builds the
 * rows again. A change of picks goes through showPicks(), which only updates the existing rows and
 * buttons. Picks are held as ids apart from the filter, so they survive a new search or tab.
 */
#include "app/catalogue/import_dialog.h"

#include "app/catalogue/master_api.h"
#include "app/catalogue/master_icons.h"
#include "app/catalogue/master_widgets.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_widgets.h"
#include "app/kit/icon_label.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/pos/barcode_scanner_modal.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/kit/scan_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app::catalogue {

using theme::AppColors;

namespace {

// The order is shared: the tabs are created by this index, and render() lists its counts and
// labels in the same order, so a change here must be made there too.
const char *const kPackValues[3] = {"SINGLE", "PACK", "ALL"};

// A row that toggles its pick when tapped anywhere but its box.
class ImportRow : public QFrame {
public:
    explicit ImportRow(std::function<void()> onTap) : _onTap(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the row, after the pointer was dragged off it, is not a tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onTap();
    }

private:
    std::function<void()> _onTap;
};

QString tabStyle(bool selected)
{
    return selected ? QStringLiteral("QPushButton{background:white;color:%1;border:1px solid %2;border-radius:10px;"
                                     "font-weight:700;padding:6px;}")
                          .arg(AppColors::success.name(), AppColors::border.name())
                    : QStringLiteral("QPushButton{background:transparent;color:%1;border:none;border-radius:10px;"
                                     "padding:6px;}")
                          .arg(AppColors::textSecondary.name());
}

QString rowStyle(bool picked)
{
    return QStringLiteral("ImportRow{background:%1;border:1px solid %2;border-radius:12px;}")
        .arg(picked ? AppColors::brandSoft.name() : AppColors::surface.name(), AppColors::border.name());
}

} // namespace

// Page order matters: render() addresses the stack by number, 0 for loading, 1 for the error and 2
// for the list. Both lists are moved into the dialog, and existingBarcodes stays fixed for its
// lifetime, so the dialog has to be opened again to take newly stored barcodes into account.
AdminImportDialog::AdminImportDialog(std::vector<Json> categories, QSet<QString> existingBarcodes, QWidget *parent)
    : QWidget(parent), _categories(std::move(categories)), _existingBarcodes(std::move(existingBarcodes))
{
    setObjectName(QStringLiteral("AdminImportDialog"));
    // As tall as its size hint where the window has the room; on a small one its list scrolls in less.
    setMaximumHeight(kHeight);
    // Filled in by posDialogFrame() and needed again at the end, where the Enter key is bound.
    pos::PosDialogBody *body = nullptr;
    auto *outer = pos::posDialogFrame(this, QMargins(20, 18, 20, 16), 0, &body);
    _stack = new QStackedWidget;
    outer->addWidget(_stack);

    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    QLabel *spinner = textLabel(QStringLiteral("กำลังโหลดสินค้าแอดมินกลาง..."), 14, QFont::Medium, AppColors::success);
    spinner->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(spinner);
    _stack->addWidget(loading);

    auto *failed = new QWidget;
    auto *failedColumn = new QVBoxLayout(failed);
    _error = textLabel(QString(), 14, QFont::Medium, AppColors::error);
    _error->setObjectName(QStringLiteral("ImportError"));
    _error->setAlignment(Qt::AlignCenter);
    _error->setWordWrap(true);
    failedColumn->addWidget(_error);
    auto *retry = catalogueButton(QStringLiteral("ลองอีกครั้ง"), pos::PosButtonKind::Outline, 40);
    retry->setObjectName(QStringLiteral("ImportRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { _fetchAdminProducts(); });
    failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
    _stack->addWidget(failed);

    auto *ready = new QWidget;
    auto *layout = new QVBoxLayout(ready);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->addWidget(new IconLabel(MasterIcons::cloudDownload, 24, AppColors::success));
    head->addWidget(textLabel(QStringLiteral("ดึงสินค้าจากแอดมินกลาง"), 18, QFont::Bold, AppColors::textPrimary), 1);
    QPushButton *close = catalogueCloseButton(QStringLiteral("ImportClose"));
    connect(close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    head->addWidget(close);
    layout->addLayout(head);

    auto *searchRow = new QHBoxLayout;
    _search = new QLineEdit;
    typeScansInto(_search);
    _search->setObjectName(QStringLiteral("ImportSearch"));
    _search->setPlaceholderText(QStringLiteral("ค้นหาชื่อ/บาร์โค้ด..."));
    _search->setMinimumHeight(40);
    // Filters on each change of the text, typed or set by code. While the products are still
    // loading, render() returns early and the query simply waits in _searchQuery for the fetch to
    // finish.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        _searchQuery = text;
        _filterProducts();
    });
    QPushButton *scan = glyphButton(MasterIcons::qrScanner, AppColors::textPrimary, AppColors::surfaceMuted, 40);
    scan->setObjectName(QStringLiteral("ImportScan"));
    scan->setToolTip(QStringLiteral("สแกนบาร์โค้ด"));
    // The scan answers through a callback that may come after this dialog has been closed, so it
    // holds a guarded pointer instead of this. The code goes into the search box, which then
    // filters as if it had been typed.
    connect(scan, &QPushButton::clicked, this, [this] {
        QPointer<AdminImportDialog> self(this);
        pos::BarcodeScannerModal::show(this, [self](const QString &code) {
            if (self)
                self->setSearchQuery(code);
        });
    });
    auto *searchBox = new QHBoxLayout;
    searchBox->setSpacing(4);
    searchBox->addWidget(_search, 1);
    searchBox->addWidget(scan);
    // Stretch 7 here against 3 for the category box: of 400 free pixels the search side gets about
    // 280 and the category about 120, as far as their minimum sizes allow.
    searchRow->addLayout(searchBox, 7);
    _category = new QComboBox;
    _category->setObjectName(QStringLiteral("ImportCategory"));
    _category->setMinimumHeight(40);
    // The "--" entry carries a null QVariant, which the handler below turns into no category and
    // result() into a JSON null.
    _category->addItem(QStringLiteral("--"), QVariant());
    for (const Json &category : _categories)
        _category->addItem(jsonText(category, "name"), jsonText(category, "id"));
    // QComboBox emits activated only for a choice by the user, so setImportCategoryId() can move
    // the index without coming back through here.
    connect(_category, &QComboBox::activated, this, [this](int index) {
        const QVariant value = _category->itemData(index);
        _importCategoryId = value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
    });
    searchRow->addWidget(_category, 3);
    layout->addLayout(searchRow);

    auto *tabs = new QWidget;
    tabs->setStyleSheet(QStringLiteral("background:%1;border-radius:12px;").arg(AppColors::surfaceMuted.name()));
    auto *tabRow = new QHBoxLayout(tabs);
    tabRow->setContentsMargins(4, 4, 4, 4);
    for (int i = 0; i < 3; ++i) {
        _tabs[i] = new QPushButton;
        _tabs[i]->setObjectName(QStringLiteral("ImportTab") + QString::fromLatin1(kPackValues[i]));
        _tabs[i]->setCursor(Qt::PointingHandCursor);
        const QString value = QString::fromLatin1(kPackValues[i]);
        connect(_tabs[i], &QPushButton::clicked, this, [this, value] { _setPackFilter(value); });
        tabRow->addWidget(_tabs[i], 1);
    }
    layout->addWidget(tabs);

    auto *countRow = new QHBoxLayout;
    _resultCount = textLabel(QString(), 13, QFont::Medium, AppColors::textSecondary);
    _resultCount->setObjectName(QStringLiteral("ImportResultCount"));
    countRow->addWidget(_resultCount, 1);
    _selectAll = textButton(QString(), AppColors::success);
    _selectAll->setObjectName(QStringLiteral("ImportSelectAll"));
    connect(_selectAll, &QPushButton::clicked, this, [this] { selectAllListed(); });
    countRow->addWidget(_selectAll);
    layout->addLayout(countRow);

    QScrollArea *scroll = scrollColumn(_rows, 6, Qt::white);
    scroll->setObjectName(QStringLiteral("ImportRows"));
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    QPushButton *cancel = catalogueButton(QStringLiteral("ยกเลิก"), pos::PosButtonKind::Outline);
    cancel->setObjectName(QStringLiteral("ImportCancel"));
    connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    _import = catalogueButton(QString(), pos::PosButtonKind::Green);
    _import->setObjectName(QStringLiteral("ImportConfirm"));
    _import->setDefault(true);
    connect(_import, &QPushButton::clicked, this, [this] { importNow(); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(_import, 1);
    layout->addLayout(buttons);
    _stack->addWidget(ready);
    // Enter takes the same path as the import button; importNow() ignores it while nothing is
    // picked.
    body->setOnEnter([this] { importNow(); });

    render();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
    // without its handle. The retry button relies on the same behaviour.
    _fetchAdminProducts();
}

// Used for the first load and for each retry. It clears the old error before drawing, so render()
// shows the loading page, and both outcomes then meet at the end of the function, where
// _errorMessage decides between the error page and the list. A failed retry leaves _allProducts
// and the picks as they were.
QCoro::Task<> AdminImportDialog::_fetchAdminProducts()
{
    // The dialog can be destroyed while the request is under way. Every path that resumes after
    // the co_await checks this pointer before it touches a member.
    QPointer<AdminImportDialog> self(this);
    _isLoading = true;
    _errorMessage.clear();
    render();
    try {
        std::vector<Json> products = co_await MasterApi::adminProducts();
        if (!self)
            co_return;
        _allProducts = std::move(products);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _errorMessage = inventoryErrorMessage(error);
    }
    // Must be cleared before filtering, because _filterProducts() ends in render(), which would
    // otherwise stay on the loading page.
    _isLoading = false;
    _filterProducts();
    // Only when the list page is showing; on the error page the search box is hidden.
    if (_errorMessage.isEmpty())
        _search->setFocus();
}

// Works on the products already fetched, so no request is sent. Call it after any change to
// _allProducts, _searchQuery or _packFilter; otherwise _filter, and with it the rows and counts,
// is out of date.
void AdminImportDialog::_filterProducts()
{
    _filter = filterAdminProducts(_allProducts, _existingBarcodes, _searchQuery, _packFilter);
    render();
}

void AdminImportDialog::_setPackFilter(const QString &value)
{
    // A tap on the current tab would give the same rows, so the list is not torn down and built
    // again for it.
    if (value == _packFilter)
        return;
    _packFilter = value;
    _filterProducts();
}

void AdminImportDialog::setSearchQuery(const QString &text)
{
    _search->setText(text); // runs the filter
}

// Reached from a tap on the row and from its check box. It calls showPicks() and not render(),
// since the picks have no influence on which rows are listed.
void AdminImportDialog::toggle(const QString &id)
{
    if (_selectedIds.contains(id))
        _selectedIds.remove(id);
    else
        _selectedIds.insert(id);
    showPicks();
}

void AdminImportDialog::selectAllListed()
{
    // Passes only the rows that are listed now. With 3 picks on the singles tab and 5 unpicked
    // packs listed, the call gives 8 picks in all; a second call returns to the first 3.
    toggleSelectAll(_selectedIds, _filter.rows);
    showPicks();
}

void AdminImportDialog::setImportCategoryId(std::optional<QString> id)
{
    _importCategoryId = std::move(id);
    // findData() gives -1 for an id that is not in the box, and max() turns that into row 0, the
    // "--" entry.
    _category->setCurrentIndex(_importCategoryId ? std::max(0, _category->findData(*_importCategoryId)) : 0);
}

// Draws the picks from _allProducts and not from the filtered rows, so a product picked on one tab
// is still included when another tab or search is showing.
Json AdminImportDialog::result() const
{
    // Starts as an array, so that "products" is [] and not null when nothing is picked.
    Json products = Json::array();
    for (const Json &product : pickedProducts(_allProducts, _selectedIds))
        products.push_back(product);
    return Json{{"products", products},
                {"local_category_id", _importCategoryId ? Json(_importCategoryId->toStdString()) : Json()}};
}

void AdminImportDialog::importNow()
{
    if (!_selectedIds.isEmpty())
        ResponsiveModal::pop(this, result());
}

// Safe to repeat in any state, since it derives the whole view from the members. Loading wins over
// an error, and an error over the list; the widgets of the list page are refreshed only when that
// page is shown.
void AdminImportDialog::render()
{
    if (_isLoading) {
        _stack->setCurrentIndex(0);
        return;
    }
    if (!_errorMessage.isEmpty()) {
        _error->setText(_errorMessage);
        _stack->setCurrentIndex(1);
        return;
    }
    _stack->setCurrentIndex(2);
    // Same order as kPackValues. The counts cover the whole search result whatever the tab: with
    // 12 singles and 5 packs found, the tabs read 12, 5 and 17, while the result line below shows
    // 12 on the singles tab.
    const int counts[3] = {_filter.singleCount, _filter.packCount, _filter.totalCount};
    const QString labels[3] = {QStringLiteral("สินค้าเดี่ยว"), QStringLiteral("สินค้าแพ็ก"), QStringLiteral("ทั้งหมด")};
    for (int i = 0; i < 3; ++i) {
        _tabs[i]->setText(labels[i] + QStringLiteral("  ") + QString::number(counts[i]));
        _tabs[i]->setStyleSheet(tabStyle(_packFilter == QLatin1String(kPackValues[i])));
    }
    const QString prefix = _packFilter == QLatin1String("SINGLE") ? QStringLiteral("ผลลัพธ์สินค้าเดี่ยว (")
                           : _packFilter == QLatin1String("PACK") ? QStringLiteral("ผลลัพธ์สินค้าแพ็ก (")
                                                                  : QStringLiteral("ผลลัพธ์สินค้าทั้งหมด (");
    _resultCount->setText(prefix + QString::number(_filter.rows.size()) + QStringLiteral(")"));
    // Rows first: they are built without their pick state, and showPicks() then fills it in
    // through _rowViews.
    renderRows();
    showPicks();
}

// A pick changes its row and the counts in place: the list stays where it is under the finger.
void AdminImportDialog::showPicks()
{
    // Starts false for an empty list, which would otherwise count as fully picked.
    bool all = !_filter.rows.empty();
    for (const Json &row : _filter.rows)
        all = all && _selectedIds.contains(jsonText(row, "id"));
    _selectAll->setVisible(!_filter.rows.empty());
    _selectAll->setText(all ? QStringLiteral("☑ ล้างทั้งหมด") : QStringLiteral("☐ เลือกทั้งหมด"));
    // Counts every pick, including those that the current search or tab hides, as result() will
    // hand over all of them.
    _import->setText(QStringLiteral("นำเข้า (%1)").arg(_selectedIds.size()));
    _import->setEnabled(!_selectedIds.isEmpty());
    for (auto row = _rowViews.cbegin(); row != _rowViews.cend(); ++row) {
        const bool picked = _selectedIds.contains(row.key());
        row->frame->setStyleSheet(rowStyle(picked));
        // Without the blocker, setChecked() would emit toggled after a tap on the row, and the
        // handler would call toggle() again and undo the pick.
        const QSignalBlocker quiet(row->box);
        row->box->setChecked(picked);
    }
}

void AdminImportDialog::renderRows()
{
    clearLayout(_rows);
    // The views hold plain pointers into the old rows, so they are dropped together with them;
    // row() enters the new ones.
    _rowViews.clear();
    if (_filter.rows.empty()) {
        const QString text = _packFilter == QLatin1String("PACK")     ? QStringLiteral("ไม่พบสินค้าแพ็ก")
                             : _packFilter == QLatin1String("SINGLE") ? QStringLiteral("ไม่พบสินค้าเดี่ยว")
                                                                      : QStringLiteral("ไม่พบสินค้าแอดมินกลาง");
        QLabel *empty = textLabel(text, 14, QFont::Normal, AppColors::textMuted);
        empty->setObjectName(QStringLiteral("ImportEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        _rows->addSpacing(60);
        _rows->addWidget(empty);
    }
    for (const Json &product : _filter.rows)
        _rows->addWidget(row(product));
    // Takes up the spare height, so a short list stays at the top.
    _rows->addStretch(1);
}

// Builds one row and records its frame and check box in _rowViews under the product id. The row
// comes out unchecked and unstyled; showPicks() must run afterwards, as render() makes sure. The
// texts that depend on optional values (pack badge, barcode, import count, price) are added only
// when there is something to show.
QWidget *AdminImportDialog::row(const Json &product)
{
    const QString id = jsonText(product, "id");
    QPointer<AdminImportDialog> self(this);
    auto *frame = new ImportRow([self, id] {
        if (self)
            self->toggle(id);
    });
    frame->setObjectName(QStringLiteral("ImportRow"));
    auto *line = new QHBoxLayout(frame);
    line->setContentsMargins(8, 6, 10, 6);
    line->setSpacing(8);
    auto *box = new QCheckBox;
    box->setObjectName(QStringLiteral("ImportPick"));
    // Not focused by a tap: a focused box hands its focus on when its list is built again, and the list
    // scrolls to wherever it went.
    box->setFocusPolicy(Qt::TabFocus);
    // A click on the box is handled here and does not reach the mouse handler of the row, so it
    // counts as one toggle. Using the frame as context ends the connection with the row.
    connect(box, &QCheckBox::toggled, frame, [self, id](bool) {
        if (self)
            self->toggle(id);
    });
    _rowViews.insert(id, {frame, box});
    line->addWidget(box);
    const QString image = jsonText(product, "image_url");
    line->addWidget(productPicture(image, 34));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    QLabel *name = textLabel(jsonText(product, "name"), 14, QFont::Medium, AppColors::textPrimary);
    nameRow->addWidget(name, 1);
    if (_isPackProduct(product)) {
        QLabel *pack = textLabel(QStringLiteral("แพ็ก"), 11, QFont::Bold, Qt::white);
        // setStyleSheet() replaces the whole sheet, so the badge style is appended to the one
        // textLabel() has set; the font and colour would be lost otherwise. The labels below do
        // the same.
        pack->setStyleSheet(pack->styleSheet() + QStringLiteral("background:%1;border-radius:6px;padding:1px 6px;")
                                                     .arg(AppColors::warning.name()));
        nameRow->addWidget(pack);
    }
    texts->addLayout(nameRow);
    auto *detail = new QHBoxLayout;
    const QString barcode = jsonText(product, "barcode");
    if (!barcode.isEmpty()) {
        QLabel *code = textLabel(QStringLiteral("บาร์โค้ด: ") + barcode, 12, QFont::Normal, AppColors::textSecondary);
        code->setStyleSheet(code->styleSheet() + QStringLiteral("font-family:monospace;"));
        detail->addWidget(code);
    }
    // A count that is absent or not a number is taken as 0, which leaves the badge out.
    const int imports = jsonMember(product, "import_count").is_number()
                            ? jsonMember(product, "import_count").get<int>()
                            : 0;
    if (imports > 0) {
        QLabel *count = textLabel(QStringLiteral("ดึงแล้ว %1 ครั้ง").arg(imports), 11, QFont::Medium, AppColors::info);
        count->setStyleSheet(count->styleSheet() + QStringLiteral("background:%1;border-radius:6px;padding:1px 6px;").arg(AppColors::skyPale.name()));
        detail->addWidget(count);
    }
    detail->addStretch(1);
    bool ok = false;
    // The price is parsed only to decide whether to show it; the label repeats the text as
    // received. "12.50" is shown, while "0", an empty text and one that is not a number are not.
    const double price = jsonText(product, "price").toDouble(&ok);
    if (ok && price > 0)
        detail->addWidget(textLabel(QStringLiteral("฿") + jsonText(product, "price"), 13, QFont::Bold, AppColors::success));
    texts->addLayout(detail);
    line->addLayout(texts, 1);
    return frame;
}

} // namespace app::catalogue
