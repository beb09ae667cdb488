/*
 * Shows a store's master products as cards or rows, with search, a category filter, multi-select
 * delete and import. Loading runs from the session's brand id through the card size to
 * fetchMasterData, which fills _products and the shared _categories and then calls render. The
 * view is drawn from members alone: a handler changes the search text, category, view mode or
 * selection and calls render, which throws the old items away and builds new ones. Accepted writes
 * are followed by a new fetch instead of a patch to the local list. Coroutines that use the screen
 * after a wait hold a QPointer to it and test it first.
 */
#include "app/catalogue/master_product_screen.h"

#include "app/catalogue/import_dialog.h"
#include "app/catalogue/master_api.h"
#include "app/catalogue/master_icons.h"
#include "app/catalogue/master_widgets.h"
#include "app/catalogue/master_product_form.h"
#include "app/catalogue/master_rules.h"
#include "app/catalogue/product_names.h"
#include "app/catalogue/recipe_screen.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/store/pos_options_rules.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_widgets.h"
#include "app/kit/app_toast.h"
#include "app/kit/card.h"
#include "app/kit/cors_safe_network_image.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/responsive_page_shell.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/session/storage_service.h"
#include "app/shell/shell_icons.h"
#include "app/store/store_icons.h"
#include "app/kit/scan_field.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app::catalogue {

using theme::AppColors;

namespace {

// The key holds no brand id, so one choice of view applies to every store used with these
// preferences.
const QString kListViewKey = QStringLiteral("products_management_is_list_view");
constexpr int kLongPressMs = 500;

// A product card or row: a tap, a long press (or Ctrl+click, the desktop's way) that starts multi-select.
class PressableProduct : public QFrame {
public:
    // Both callbacks must be set, since they are called without a test.
    PressableProduct(std::function<void()> onTap, std::function<void()> onLongPress)
        : _onTap(std::move(onTap)), _onLongPress(std::move(onLongPress))
    {
        setCursor(Qt::PointingHandCursor);
        _timer.setSingleShot(true);
        _timer.setInterval(kLongPressMs);
        // Fires while the button is still held down. _longPressed then keeps the release that
        // follows from counting as a tap as well.
        QObject::connect(&_timer, &QTimer::timeout, this, [this] {
            _longPressed = true;
            _onLongPress();
        });
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // Each new press starts afresh, whatever the last one turned into.
        _longPressed = false;
        if (event->modifiers() & Qt::ControlModifier) {
            _longPressed = true;
            // Put off to the event loop because the callback renders the screen again, which
            // replaces this very item while its mouse event would still be running. The timer is
            // not started here, so the release does not count as a tap.
            QTimer::singleShot(0, this, [this] { _onLongPress(); });
            return;
        }
        _timer.start();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Must be read before stop(), which would make it false. A timer still running means the
        // button was held for less than 500 ms.
        const bool wasPending = _timer.isActive();
        _timer.stop();
        // Released after 300 ms inside the item, the press is a tap. After 700 ms the timer has
        // already fired, and a pointer dragged off the item cancels the tap.
        if (event->button() == Qt::LeftButton && wasPending && !_longPressed
            && rect().contains(event->position().toPoint()))
            QTimer::singleShot(0, this, [this] { _onTap(); });
    }

private:
    std::function<void()> _onTap;
    std::function<void()> _onLongPress;
    QTimer _timer;
    bool _longPressed = false;
};

// Gives the delete callback a finished task to return once the screen no longer exists; false
// means the product was not deleted.
QCoro::Task<bool> screenGone()
{
    co_return false;
}

QWidget *pictureOf(const Json &product, int width, int height, qreal radius)
{
    const std::optional<QString> url = masterImageUrl(product);
    if (!url) {
        auto *box = new QWidget;
        box->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;").arg(AppColors::divider.name()).arg(radius));
        auto *layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *icon = new IconLabel(ShellIcons::image, std::min(width, height) / 3, AppColors::textMuted);
        layout->addWidget(icon, 0, Qt::AlignCenter);
        box->setFixedSize(width, height);
        return box;
    }
    auto *broken = new IconLabel(MasterIcons::brokenImage, std::min(width, height) / 3, AppColors::textMuted);
    NetworkImage *image = corsSafeNetworkImage(*url, broken);
    image->setCornerRadius(radius);
    image->setFixedSize(width, height);
    return image;
}

QWidget *checkMark(bool selected)
{
    auto *mark = new IconLabel(selected ? theme::MaterialIcons::checkCircle : MasterIcons::radioBlank, 22,
                               selected ? AppColors::success : AppColors::textMuted);
    mark->setObjectName(selected ? QStringLiteral("MasterChecked") : QStringLiteral("MasterUnchecked"));
    // A 26 px square with a radius of 13 is drawn as a full circle.
    mark->setFixedSize(26, 26);
    mark->setStyleSheet(QStringLiteral("background:white;border-radius:13px;"));
    return mark;
}

} // namespace

// Creates every widget first and starts loading last, because showLoading, render and the resize
// code work on these widgets.
MasterProductScreen::MasterProductScreen(QWidget *parent)
    : StoreAdminPage(QStringLiteral("คลังสินค้า"), QStringLiteral("เพิ่มและแก้ไขสินค้าหลัก"), MasterIcons::folder,
                     QStringLiteral("main_product"), parent)
{
    setObjectName(QStringLiteral("MasterProductScreen"));
    auto *trailing = new QWidget;
    auto *trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(6);
    auto *import = new IconTileButton(MasterIcons::cloudDownload, AppColors::success, AppColors::successLight, 38);
    import->setObjectName(QStringLiteral("MasterImport"));
    import->setToolTip(QStringLiteral("ดึงสินค้าจากแอดมินกลาง"));
    connect(import, &QAbstractButton::clicked, this, [this] { _openCloudImportModal(); });
    trailingRow->addWidget(import);
    trailingRow->addSpacing(6);
    _gridButton = glyphButton(StoreIcons::gridView, AppColors::textOnBrand, AppColors::darkTile, 38);
    _gridButton->setObjectName(QStringLiteral("MasterGridView"));
    _listButton = glyphButton(StoreIcons::viewList, AppColors::textSecondary, AppColors::surfaceMuted, 38);
    _listButton->setObjectName(QStringLiteral("MasterListView"));
    connect(_gridButton, &QAbstractButton::clicked, this, [this] { _setListView(false); });
    connect(_listButton, &QAbstractButton::clicked, this, [this] { _setListView(true); });
    trailingRow->addWidget(_gridButton);
    trailingRow->addWidget(_listButton);
    shell()->setTrailing(trailing);

    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);

    _selectionBar = new QWidget;
    _selectionBar->setObjectName(QStringLiteral("MasterSelectionBar"));
    _selectionBar->setStyleSheet(QStringLiteral("#MasterSelectionBar{background:white;border:1px solid %1;border-radius:12px;}")
                                     .arg(AppColors::border.name()));
    auto *barRow = new QHBoxLayout(_selectionBar);
    barRow->setContentsMargins(8, 6, 8, 6);
    QPushButton *leave = catalogueCloseButton(QStringLiteral("MasterLeaveSelect"));
    connect(leave, &QPushButton::clicked, this, [this] { _exitMultiSelectMode(); });
    barRow->addWidget(leave);
    _selectionText = textLabel(QString(), 14, QFont::Medium, AppColors::textPrimary);
    // The count is coloured with HTML in renderSelectionBar, so the label has to read its text as
    // rich text.
    _selectionText->setTextFormat(Qt::RichText);
    barRow->addWidget(_selectionText, 1);
    QPushButton *selectAll = textButton(QString(), AppColors::success);
    selectAll->setObjectName(QStringLiteral("MasterSelectAll"));
    connect(selectAll, &QPushButton::clicked, this, [this] { _selectAllShown(); });
    _selectAllButton = selectAll;
    barRow->addWidget(selectAll);
    column->addWidget(_selectionBar);
    _selectionBar->hide();

    auto *searchRow = new QHBoxLayout;
    _search = new QLineEdit;
    typeScansInto(_search);
    _search->setObjectName(QStringLiteral("MasterSearch"));
    _search->setPlaceholderText(QStringLiteral("ค้นหาชื่อสินค้า, บาร์โค้ด, SKU..."));
    _search->setMinimumHeight(40);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString &text) { setSearchQuery(text); });
    searchRow->addWidget(_search, 1);
    QPushButton *filter = glyphButton(theme::MaterialIcons::tune, AppColors::textSecondary, AppColors::surface, 38);
    filter->setObjectName(QStringLiteral("MasterCategoryFilter"));
    // The menu is built anew on each press, so it always lists the current categories. exec()
    // blocks until the menu closes, which is why it can live on the stack.
    connect(filter, &QAbstractButton::clicked, this, [this] {
        QMenu menu(this);
        for (const Json &entry : masterCategoryEntries(*_categories)) {
            const QString id = jsonText(entry, "id");
            const QString mark = id == _selectedCategoryId ? QStringLiteral("●  ") : QStringLiteral("○  ");
            QAction *action = menu.addAction(mark + jsonText(entry, "name"));
            // The id is captured by value, because entry lasts only for its turn of the loop.
            connect(action, &QAction::triggered, this, [this, id] { setSelectedCategoryId(id); });
        }
        menu.exec(_filterButton->mapToGlobal(QPoint(0, _filterButton->height())));
    });
    _filterButton = filter;
    searchRow->addWidget(filter);
    column->addLayout(searchRow);

    auto *gridHost = new QWidget;
    _grid = new QGridLayout(gridHost);
    // The bottom margin lets the last items scroll clear of the floating delete button, which
    // takes 56 px plus a 24 px gap, 80 in all.
    _grid->setContentsMargins(0, 0, 0, 92);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("MasterProducts"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidget(gridHost);
    _scroll->setStyleSheet(QStringLiteral("background:transparent;"));
    column->addWidget(_scroll, 1);

    // The empty view and the scroll area share this column; render shows one and hides the other.
    _emptyView = new QWidget;
    _emptyView->setObjectName(QStringLiteral("MasterEmpty"));
    auto *emptyColumn = new QVBoxLayout(_emptyView);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(new IconLabel(MasterIcons::inventory2, 64, AppColors::textMuted), 0, Qt::AlignHCenter);
    emptyColumn->addWidget(textLabel(QStringLiteral("ไม่พบรายการสินค้าหลักในระบบ"), 15, QFont::Normal,
                                     AppColors::textSecondary),
                           0, Qt::AlignHCenter);
    emptyColumn->addStretch(2);
    column->addWidget(_emptyView, 1);
    _emptyView->hide();

    _addButton = addFloatingButton([this] { _openMasterFormModal(std::nullopt); });
    // A child of the page that sits in no layout, so its place is set by hand in resizeEvent and
    // renderSelectionBar.
    _deleteButton = new QPushButton(this);
    _deleteButton->setObjectName(QStringLiteral("MasterDeleteSelected"));
    _deleteButton->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:28px;"
                                                "font-weight:700;font-size:15px;padding:0 22px;}")
                                     .arg(AppColors::error.name()));
    connect(_deleteButton, &QAbstractButton::clicked, this, [this] { _deleteSelectedProducts(); });
    _deleteButton->hide();

    showLoading();
    // Read before loading starts, so the first render already uses the saved view. With nothing
    // saved, the member keeps its default.
    if (const std::optional<bool> saved = PreferencesStore::instance().getBool(kListViewKey))
        _isListView = *saved;
    _loadSessionAndFetch();
}

// Reads the brand id, then the card size, then the products. It is also the retry action of its
// own failure pages, so it has to be able to run more than once.
QCoro::Task<> MasterProductScreen::_loadSessionAndFetch()
{
    QPointer<MasterProductScreen> self(this);
    QString brand;
    try {
        brand = co_await StorageService::getBrandId();
    } catch (const std::exception &error) {
        if (self)
            showFailure(QStringLiteral("เกิดข้อผิดพลาดคลังหน่วยความจำเครื่อง: ") + inventoryErrorMessage(error),
                        [this] { _loadSessionAndFetch(); });
        co_return;
    }
    if (!self)
        co_return;
    // An empty id means nobody is logged in; stopping here keeps requests from going out without a
    // store.
    if (brand.isEmpty()) {
        showFailure(QStringLiteral("ไม่พบเซสชันการล็อกอิน กรุณาล็อกอินใหม่อีกครั้ง"), [this] { _loadSessionAndFetch(); });
        co_return;
    }
    // Has to be set before _loadProductSize, which builds its preference key from it.
    _brandId = brand;
    _loadProductSize();
    co_await fetchMasterData();
}

// The store's own setting wins, then the one for all stores, then "normal". Rendering is skipped
// when the size has not changed.
void MasterProductScreen::_loadProductSize()
{
    PreferencesStore &prefs = PreferencesStore::instance();
    const QString size = prefs.getString(store::PosOptionKeys::productSize(_brandId))
                             .value_or(prefs.getString(store::PosOptionKeys::globalProductSize).value_or(QStringLiteral("normal")));
    if (size != _productSize) {
        _productSize = size;
        render();
    }
}

// Loads products and categories together. It runs at the start, as a retry, and after saves,
// deletes and imports, so the list shows what the back end holds.
QCoro::Task<> MasterProductScreen::fetchMasterData()
{
    QPointer<MasterProductScreen> self(this);
    showLoading();
    try {
        MasterData data = co_await MasterApi::fetch();
        if (!self)
            co_return;
        // The new categories go into the existing vector and do not replace the shared pointer, so
        // a form that holds the same pointer keeps seeing the current list.
        _products = std::move(data.products);
        *_categories = std::move(data.categories);
    } catch (const std::exception &error) {
        if (self)
            showFailure(QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต\n") + inventoryErrorMessage(error),
                        [this] { fetchMasterData(); });
        co_return;
    }
    // The items are rebuilt before the content is shown, so the old ones do not come back into
    // view.
    render();
    showContent();
    // Every successful load puts the keyboard into the search field.
    _search->setFocus();
}

// Serves both the field's own signal and calls from code.
void MasterProductScreen::setSearchQuery(const QString &query)
{
    _searchQuery = query;
    // setText fires textChanged, which leads back here. The comparison ends that circle and leaves
    // the field alone when the text came from it.
    if (_search->text() != query)
        _search->setText(query);
    render();
}

// kAllCategories stands for no filter; renderSelectionBar compares with it to colour the filter
// button.
void MasterProductScreen::setSelectedCategoryId(const QString &id)
{
    _selectedCategoryId = id;
    render();
}

void MasterProductScreen::_setListView(bool value)
{
    _isListView = value;
    render();
    // The constructor reads this key the next time the screen is built.
    PreferencesStore::instance().setBool(kListViewKey, value);
}

// Taking away the last id also leaves multi-select: with only "7" selected, a tap on "7" brings
// the normal bar and the add button back. Adding an id does not switch the mode on;
// _enterMultiSelect does that.
void MasterProductScreen::_toggleSelectItem(const QString &id)
{
    if (_selectedIds.contains(id)) {
        _selectedIds.remove(id);
        if (_selectedIds.isEmpty())
            _isMultiSelectMode = false;
    } else {
        _selectedIds.insert(id);
    }
    render();
}

void MasterProductScreen::_enterMultiSelect(const QString &id)
{
    _isMultiSelectMode = true;
    // The ids form a set, so a long press on an item that is already selected keeps it selected
    // and does not count it twice.
    _selectedIds.insert(id);
    render();
}

void MasterProductScreen::_exitMultiSelectMode()
{
    // The mode and the ids are cleared together, so the next long press starts from an empty
    // selection.
    _isMultiSelectMode = false;
    _selectedIds.clear();
    render();
}

// Works on the products that pass the current search and category. With 3 of 5 shown products
// selected, the other two are added and the count becomes 5; the next press finds equal counts and
// clears the selection.
void MasterProductScreen::_selectAllShown()
{
    QStringList shown;
    for (const Json &product : filterMasterProducts(_products, _searchQuery, _selectedCategoryId))
        shown << jsonText(product, "id");
    // renderSelectionBar uses the same comparison for the button's label, so change both together.
    if (_selectedIds.size() == shown.size()) {
        _exitMultiSelectMode();
        return;
    }
    // Ids are added to the set and nothing is removed, so products picked under another filter
    // stay selected.
    for (const QString &id : shown)
        _selectedIds.insert(id);
    render();
}

// Moves the floating delete button and renders again only when the number of columns changes, so
// most small changes of width do not rebuild the items.
void MasterProductScreen::resizeEvent(QResizeEvent *event)
{
    StoreAdminPage::resizeEvent(event);
    if (_deleteButton) {
        // At least 110 wide, and wider when the text needs it. On an 800 x 600 page with a hint of
        // 130, the button sits at x 646 and y 520, 24 px from both edges.
        const int width = std::max(110, _deleteButton->sizeHint().width());
        _deleteButton->setGeometry(this->width() - width - 24, height() - 56 - 24, width, 56);
        _deleteButton->raise();
    }
    // Must follow the same formula as render. If the two differed, _renderedColumns would not
    // match and resizing would keep rebuilding the items.
    const GridMetrics metrics = masterGridMetrics(_productSize, window()->width());
    const int columns = _isListView ? 1
                                    : std::max(1, (_scroll->viewport()->width() + metrics.columnGap)
                                                      / (metrics.maxCardWidth + metrics.columnGap));
    if (columns != _renderedColumns)
        render();
}

// Brings the bar, the two floating buttons and the filter button in line with the current state.
// render calls it each time, so handlers have no need to.
void MasterProductScreen::renderSelectionBar()
{
    _selectionBar->setVisible(_isMultiSelectMode);
    const int shown = int(filterMasterProducts(_products, _searchQuery, _selectedCategoryId).size());
    _selectionText->setText(QStringLiteral("เลือกแล้ว <b style='color:%1'>%2</b> รายการ")
                                .arg(AppColors::success.name())
                                .arg(_selectedIds.size()));
    // The label tells what the next press in _selectAllShown will do.
    _selectAllButton->setText(_selectedIds.size() == shown ? QStringLiteral("ล้างทั้งหมด") : QStringLiteral("เลือกทั้งหมด"));
    // Add and delete take turns: only one of them is visible at a time.
    _addButton->setVisible(!_isMultiSelectMode);
    _deleteButton->setVisible(_isMultiSelectMode);
    _deleteButton->setText(QStringLiteral("ลบ  %1").arg(_selectedIds.size()));
    // The count in the text may have changed the button's width, and no resize event comes for
    // that, so its place is worked out here too.
    const int width = std::max(110, _deleteButton->sizeHint().width());
    _deleteButton->setGeometry(this->width() - width - 24, height() - 56 - 24, width, 56);
    _deleteButton->raise();
    const bool filtered = _selectedCategoryId != kAllCategories;
    _filterButton->setToolTip(
        QStringLiteral("หมวดหมู่: ") + masterCategoryFilterName(masterCategoryEntries(*_categories), _selectedCategoryId));
    // The cast holds because the constructor filled _filterButton with a QPushButton.
    paintGlyphButton(static_cast<QPushButton *>(_filterButton), filtered ? Qt::white : AppColors::textSecondary,
                     filtered ? AppColors::darkTile : AppColors::surface, 38);
}

// Empties the grid and rebuilds it from _products, the search text, the category and the
// selection. Item widgets do not survive this call, so keep no pointers to them; anything that
// must last belongs in the members.
void MasterProductScreen::render()
{
    clearLayout(_grid);
    renderSelectionBar();
    paintGlyphButton(static_cast<QPushButton *>(_gridButton), _isListView ? AppColors::textSecondary : AppColors::textOnBrand,
                     _isListView ? AppColors::surfaceMuted : AppColors::darkTile, 38);
    paintGlyphButton(static_cast<QPushButton *>(_listButton), _isListView ? AppColors::textOnBrand : AppColors::textSecondary,
                     _isListView ? AppColors::darkTile : AppColors::surfaceMuted, 38);
    const std::vector<Json> shown = filterMasterProducts(_products, _searchQuery, _selectedCategoryId);
    // Exactly one of the two is visible, depending on whether any product passed the filter.
    _emptyView->setVisible(shown.empty());
    _scroll->setVisible(!shown.empty());
    const GridMetrics metrics = masterGridMetrics(_productSize, window()->width());
    const int available = std::max(1, _scroll->viewport()->width());
    // One gap is added because n cards have only n - 1 gaps between them. With 1000 px, cards of
    // 180 and gaps of 12 this gives 1012 / 192 = 5, and five cards take 948 px. A very narrow view
    // still gets one column.
    const int columns = _isListView ? 1 : std::max(1, (available + metrics.columnGap) / (metrics.maxCardWidth + metrics.columnGap));
    // Kept for resizeEvent, which compares it with the count for the new width.
    _renderedColumns = columns;
    _grid->setHorizontalSpacing(_isListView ? 0 : metrics.columnGap);
    _grid->setVerticalSpacing(_isListView ? 8 : metrics.rowGap);
    int index = 0;
    for (const Json &product : shown) {
        QWidget *item = _isListView ? productRow(product) : productCard(product, metrics.maxCardWidth);
        // Cards fill the grid from left to right: with 4 columns, index 6 lands in row 1, column
        // 2. Rows go below each other in column 0.
        if (_isListView)
            _grid->addWidget(item, index, 0);
        else
            _grid->addWidget(item, index / columns, index % columns, Qt::AlignTop | Qt::AlignLeft);
        ++index;
    }
    // A grid layout keeps its stretch factors when its items go, so those of the last render are
    // reset first. The extra 1 covers the filler column used below.
    for (int c = 0; c < std::max(_grid->columnCount(), columns + 1); ++c)
        _grid->setColumnStretch(c, 0);
    _grid->setRowStretch(_grid->rowCount(), 1);
    // Cards have a fixed width, so the empty column after them takes the spare space and keeps
    // them to the left. In list view the only column takes it, and the rows fill the width.
    if (!_isListView)
        _grid->setColumnStretch(columns, 1);
    else
        _grid->setColumnStretch(0, 1);
}

// Builds one card. Its callbacks own copies of the id and the product, so they do not depend on
// _products, which a fetch may replace.
QWidget *MasterProductScreen::productCard(const Json &product, int width)
{
    const QString id = jsonText(product, "id");
    const bool selected = _selectedIds.contains(id);
    QPointer<MasterProductScreen> self(this);
    auto *card = new PressableProduct(
        [self, id, product] {
            if (!self)
                return;
            // The mode is read when the tap happens, not when the card is built.
            if (self->_isMultiSelectMode)
                self->_toggleSelectItem(id);
            else
                self->_openMasterFormModal(product);
        },
        [self, id] {
            if (self)
                self->_enterMultiSelect(id);
        });
    card->setObjectName(QStringLiteral("MasterProductCard"));
    const GridMetrics metrics = masterGridMetrics(_productSize, window()->width());
    // The aspect is width over height: a width of 180 with an aspect of 0.75 gives a height of
    // 240.
    card->setFixedSize(width, int(width / metrics.aspect));
    card->setStyleSheet(QStringLiteral("#MasterProductCard{background:%1;border:%2px solid %3;border-radius:16px;}")
                            .arg(selected ? AppColors::emeraldPale.name() : AppColors::surface.name())
                            .arg(selected ? 2 : 1)
                            .arg(selected ? AppColors::success.name() : AppColors::border.name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(6, 6, 6, 8);
    column->setSpacing(4);
    // The column has margins of 6 on the left and right, so a card of 180 holds a square picture
    // of 168.
    QWidget *picture = pictureOf(product, width - 12, width - 12, 12);
    // The press then lands on the card itself, with a position in the card's own coordinates,
    // which the release test relies on.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(picture, 0, Qt::AlignHCenter);
    const Json &name = jsonMember(product, "name");
    QLabel *title = textLabel(name.is_null() ? QStringLiteral("ไม่มีชื่อ") : jsonText(name), 13, QFont::Medium,
                              AppColors::textPrimary);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Cuts a long name with an ellipsis to the inner width; as it stands, it would ask for more
    // room than the fixed card has.
    title->setText(title->fontMetrics().elidedText(title->text(), Qt::ElideRight, width - 12));
    column->addWidget(title);
    QLabel *price = textLabel(masterCardPrice(product), 13, QFont::Bold, AppColors::brandDark);
    price->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(price);
    column->addStretch(1);
    if (_isMultiSelectMode) {
        QWidget *mark = checkMark(selected);
        // The mark lies over the picture and is not part of the column. On a card of 180 it starts
        // at 148 and, being 26 wide, ends 6 px from the right edge.
        mark->setParent(card);
        mark->move(width - 32, 8);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return card;
}

// The list form of productCard, with the same press behaviour. It takes no width, since the grid's
// only column stretches it, and it adds the category name.
QWidget *MasterProductScreen::productRow(const Json &product)
{
    const QString id = jsonText(product, "id");
    const bool selected = _selectedIds.contains(id);
    QPointer<MasterProductScreen> self(this);
    auto *row = new PressableProduct(
        [self, id, product] {
            if (!self)
                return;
            if (self->_isMultiSelectMode)
                self->_toggleSelectItem(id);
            else
                self->_openMasterFormModal(product);
        },
        [self, id] {
            if (self)
                self->_enterMultiSelect(id);
        });
    row->setObjectName(QStringLiteral("MasterProductRow"));
    // The picture's 64 px plus margins of 10 above and below make 84.
    row->setFixedHeight(84);
    row->setStyleSheet(QStringLiteral("#MasterProductRow{background:%1;border:1px solid %2;border-radius:14px;}")
                           .arg(selected ? AppColors::emeraldPale.name() : AppColors::surface.name())
                           .arg(selected ? AppColors::success.name() : AppColors::border.name()));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 10, 14, 10);
    line->setSpacing(12);
    QWidget *picture = pictureOf(product, 64, 64, 12);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(picture);
    auto *texts = new QVBoxLayout;
    const Json &name = jsonMember(product, "name");
    QLabel *title = textLabel(name.is_null() ? QStringLiteral("ไม่มีชื่อ") : jsonText(name), 15, QFont::Medium,
                              AppColors::textPrimary);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    // Looked up while the row is built, so changed categories show up only after the next render.
    QLabel *category = textLabel(masterCategoryName(*_categories, product), 12, QFont::Normal, AppColors::textSecondary);
    category->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(category);
    line->addLayout(texts, 1);
    QLabel *price = textLabel(masterListPrice(product), 15, QFont::Bold, AppColors::brandDark);
    price->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The cap keeps a long price from squeezing the name and category.
    price->setMaximumWidth(90);
    price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(price);
    if (_isMultiSelectMode) {
        QWidget *mark = checkMark(selected);
        mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(mark);
    }
    return row;
}

// Opens the form for a new product when given none, else for editing that record. Saving and
// deleting run through the callbacks while the form is still open, so the result that comes back
// matters only for the recipe.
QCoro::Task<> MasterProductScreen::_openMasterFormModal(std::optional<Json> initialProductData)
{
    if (_brandId.isEmpty())
        co_return;
    QPointer<MasterProductScreen> self(this);
    const std::optional<Json> initial = initialProductData;
    // Kept as Json and not as text, so the id goes back to the back end in the type it came in.
    const Json editedId = initial ? jsonMember(*initial, "id") : Json();
    // The id is put back on an edited record, while a new one gets none here. If the screen has
    // gone, the record is still sent, only without the toast and the new fetch.
    AddMasterProductModal::SaveCallback save = [self, initial, editedId](Json record) {
        if (initial)
            record["id"] = editedId;
        return self ? self->_saveMasterProductData(record) : MasterApi::save(record);
    };
    // Stays empty for a new product, and the form then leaves its delete button out.
    AddMasterProductModal::DeleteCallback remove;
    if (initial)
        remove = [self, editedId]() -> QCoro::Task<bool> {
            return self ? self->_deleteMasterProductData(jsonText(editedId)) : screenGone();
        };
    const QString brandId = _brandId;
    // The form gets the screen's own list, so a category created there is part of this screen's
    // data at once.
    std::shared_ptr<std::vector<Json>> categories = _categories;
    // The edited product's id goes along so that its own name can be told from those of the
    // others.
    const QStringList otherNames = otherProductNames(_products, editedId);
    ModalBuilder builder = [brandId, categories, initial, save, remove, otherNames]() -> QWidget * {
        auto *form = new AddMasterProductModal(brandId, categories, initial, save, remove);
        form->setOtherNames(otherNames);
        return form;
    };
    ResponsiveModalOptions options;
    // A press outside the form must not close it, since that would lose typed values without a
    // question.
    options.barrierDismissible = false;
    const Json result = co_await showResponsiveModal(std::move(builder), this, 820, options);
    if (!self || !initial || !jsonMember(result, "open_recipe").is_boolean())
        co_return;
    // The record from before the edit is good enough here: the form offers the recipe only when
    // nothing is unsaved.
    const Json &name = jsonMember(*initial, "name");
    openProductRecipeScreen(this, jsonText(editedId), name.is_null() ? QStringLiteral("เมนูอาหาร") : jsonText(name),
                            jsonText(*initial, "image_url"));
}

// Yields the refusal to the form, which stays open on it, and shows a toast as well. The answer is
// passed on even when the screen has gone, because the form still waits for it.
QCoro::Task<std::optional<QString>> MasterProductScreen::_saveMasterProductData(Json record)
{
    QPointer<MasterProductScreen> self(this);
    const std::optional<QString> refused = co_await MasterApi::save(record);
    if (!self)
        co_return refused;
    if (refused) {
        AppToast::error(this, QStringLiteral("บันทึกสินค้าหลักล้มเหลว: ") + withoutException(*refused));
        co_return refused;
    }
    AppToast::success(this, QStringLiteral("บันทึกข้อมูลเข้าคลังสินค้าหลักเรียบร้อยแล้ว!"));
    // Not awaited, so the form gets its answer and can close while the list is still loading.
    fetchMasterData();
    co_return std::nullopt;
}

// Turns the back end's answer into the yes or no the form expects: none, meaning no refusal,
// becomes true.
QCoro::Task<bool> MasterProductScreen::_deleteMasterProductData(QString id)
{
    QPointer<MasterProductScreen> self(this);
    const std::optional<QString> refused = co_await MasterApi::remove(_brandId, id);
    if (!self)
        co_return !refused;
    if (refused) {
        AppToast::error(this, QStringLiteral("ลบสินค้าล้มเหลว: ") + withoutException(*refused));
        co_return false;
    }
    AppToast::success(this, QStringLiteral("ลบสินค้าเรียบร้อยแล้ว"));
    // Started without waiting, as after a save, so that the form is not held up.
    fetchMasterData();
    co_return true;
}

// Asks once for the whole selection, leaves multi-select, then deletes. An empty selection ends
// the call before the question.
QCoro::Task<> MasterProductScreen::_deleteSelectedProducts()
{
    const int n = int(_selectedIds.size());
    if (n == 0)
        co_return;
    QPointer<MasterProductScreen> self(this);
    const bool yes = co_await store::confirmDialog(
        this, ShellIcons::deleteForever, QStringLiteral("ยืนยันการลบ"), QStringLiteral("ข้อมูลที่ลบจะไม่สามารถกู้คืนได้"),
        QStringLiteral("ต้องการลบสินค้าที่เลือก %1 รายการใช่ไหม?").arg(n), QStringLiteral("ยกเลิก"),
        QStringLiteral("ลบ %1 รายการ").arg(n), true);
    if (!self || !yes)
        co_return;
    // Copied before _exitMultiSelectMode, which empties the set.
    const QStringList ids(_selectedIds.begin(), _selectedIds.end());
    _exitMultiSelectMode();
    co_await _deleteProducts(ids);
}

QCoro::Task<> MasterProductScreen::_deleteProducts(QStringList ids)
{
    QPointer<MasterProductScreen> self(this);
    showLoading();
    const int accepted = co_await MasterApi::removeMany(_brandId, ids);
    if (!self)
        co_return;
    // Awaited, unlike after a single delete, so the summary appears once the list has been loaded
    // again.
    co_await fetchMasterData();
    if (!self)
        co_return;
    // Only what the back end accepted counts: "2/4" when two were refused.
    const QString summary = masterBulkDeleteSummary(accepted, int(ids.size()));
    // With 4 ids, 4 accepted gives the success toast, while 3 accepted gives the warning.
    if (accepted == int(ids.size()))
        AppToast::success(this, summary);
    else
        AppToast::warning(this, summary);
}

QCoro::Task<> MasterProductScreen::_openCloudImportModal()
{
    QPointer<MasterProductScreen> self(this);
    // The dialog gets copies of the categories and barcodes, so a fetch that runs meanwhile does
    // not change them under it.
    const std::vector<Json> categories = *_categories;
    const QSet<QString> barcodes = existingBarcodes(_products);
    ModalBuilder builder = [categories, barcodes]() -> QWidget * { return new AdminImportDialog(categories, barcodes); };
    ResponsiveModalOptions options;
    options.barrierColor = AppColors::black(153);
    const Json result = co_await showResponsiveModal(std::move(builder), this, AdminImportDialog::kWidth, options);
    if (!self)
        co_return;
    // The result is passed on unchecked, because _importProducts returns at once when it holds no
    // products.
    co_await _importProducts(result);
}

// Sends the picked products, reports how many were accepted and loads the list again. The
// references below point into result, which is held by value in the coroutine's frame and so
// outlasts the waits.
QCoro::Task<> MasterProductScreen::_importProducts(Json result)
{
    const Json &products = jsonMember(result, "products");
    if (!products.is_array() || products.empty())
        co_return;
    QPointer<MasterProductScreen> self(this);
    const Json &category = jsonMember(result, "local_category_id");
    // A null category becomes none rather than an id made from an empty value.
    const std::optional<QString> categoryId =
        category.is_null() ? std::nullopt : std::optional<QString>(jsonText(category));
    showLoading();
    const std::vector<Json> picked(products.begin(), products.end());
    const ImportRun run = co_await MasterApi::importProducts(picked, categoryId);
    if (!self)
        co_return;
    const ImportOutcome outcome = importOutcome(run.accepted, int(picked.size()));
    if (outcome.success)
        AppToast::success(this, outcome.message);
    else
        AppToast::error(this, outcome.message);
    // Runs whatever the outcome was, since some products may have been accepted even when others
    // were not.
    co_await fetchMasterData();
}

} // namespace app::catalogue
