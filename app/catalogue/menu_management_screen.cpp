/*
 * Runs the page where a store's menu items are searched, filtered, added, edited and deleted.
 * Handlers change the products, search text, category, view or selection and then call render(),
 * which rebuilds the whole item area instead of patching tiles. Loading runs from
 * _loadSessionAndFetch() through _fetchMenuData() to render(); accepted saves and deletions fetch
 * again, so the list shows what the back end holds. The coroutines keep a QPointer to the screen
 * and test it after a wait before they touch members, because the page may be closed meanwhile.
 */
#include "app/catalogue/menu_management_screen.h"

#include "app/catalogue/product_form_parts.h"

#include "app/catalogue/menu_api.h"
#include "app/catalogue/menu_icons.h"
#include "app/catalogue/menu_item_tile.h"
#include "app/catalogue/product_form.h"
#include "app/catalogue/product_names.h"
#include "app/catalogue/product_upload.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/core/preferences_store.h"
#include "app/store/pos_options_rules.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_http.h"
#include "app/kit/app_toast.h"
#include "app/kit/cors_safe_network_image.h"
#include "app/kit/elided_label.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/responsive_page_shell.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/session/storage_service.h"
#include "app/kit/scan_field.h"

#include <QDebug>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace app::catalogue {

using theme::AppColors;

namespace {

const QColor kGreyIcon = AppColors::textSecondary;
const QColor kOrange = AppColors::orange;
const QColor kAmber = AppColors::amber;
const QColor kRose = AppColors::rose;
const QColor kViolet = AppColors::violet;
// Room under the grid's last row, clear of the floating add button.
constexpr int kGridBottomRoom = 96;

// The smallest number of columns that keeps cards within `maxWidth`. With width 700, spacing 10
// and maxWidth 180, 710 / 190 is 3.7, so 4 columns; 3 would make cards 226 wide. The cast to
// double matters, since whole-number division would round down before ceil() sees the fraction. At
// least 1 is returned, as callers divide by it.
int gridColumns(const CardLayout &layout, int width)
{
    return std::max(1, int(std::ceil(double(width + layout.spacing) / (layout.maxWidth + layout.spacing))));
}

// Shares out what the gaps leave, rounded down so that a row does not overrun the width: (700 - 3
// * 10) / 4 gives 167. The floor of 60 takes over in very narrow room, where the row may then be
// wider than the space.
int gridCardWidth(const CardLayout &layout, int width, int columns)
{
    return std::max(60, (width - (columns - 1) * layout.spacing) / columns);
}

QString iconButtonStyle(bool active)
{
    return QStringLiteral("QToolButton{font-family:'Material Icons';font-size:18px;border:none;border-radius:9px;"
                          "background:%1;color:%2;}")
        .arg(active ? kSlate.name() : QStringLiteral("transparent"), active ? AppColors::textOnBrand.name() : kGreyIcon.name());
}

QToolButton *toggleButton(char16_t icon, const QString &name)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setText(QString(QChar(icon)));
    button->setFixedSize(34, 32);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The picture of a card or row, or its placeholder icon.
QWidget *pictureOf(const Json &product, int iconSize)
{
    const std::optional<QString> url = menuImageUrl(jsonMember(product, "image_name"), imageServerBase(), legacyImageBase());
    // Makes a new icon widget per call. It expands in both directions to fill the slot a picture
    // would have, and the styled-background attribute asks Qt to paint the style sheet's
    // background on it.
    const auto placeholder = [iconSize](char16_t glyph) {
        auto *icon = new IconLabel(glyph, iconSize, AppColors::textMuted);
        icon->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        icon->setStyleSheet(QStringLiteral("background:%1;border-radius:12px;").arg(AppColors::slateLight.name()));
        icon->setAttribute(Qt::WA_StyledBackground);
        return icon;
    };
    if (!url)
        return placeholder(MenuIcons::image);
    NetworkImage *image = corsSafeNetworkImage(*url, placeholder(MenuIcons::brokenImage));
    image->setFit(NetworkImage::Fit::Cover);
    return image;
}

QWidget *checkCircle(bool selected)
{
    auto *circle = new IconLabel(selected ? MenuIcons::checkCircle : MenuIcons::circleOutline, 22,
                                 selected ? AppColors::emerald : AppColors::textMuted);
    circle->setObjectName(QStringLiteral("MenuItemCheck"));
    circle->setStyleSheet(QStringLiteral("background:white;border-radius:11px;"));
    circle->setAttribute(Qt::WA_StyledBackground);
    circle->setFixedSize(24, 24);
    return circle;
}

QString itemName(const Json &product)
{
    const Json &name = jsonMember(product, "name");
    // Only a missing or null name gets the substitute text; an empty one stays empty.
    return name.is_null() ? QStringLiteral("ไม่มีชื่อ") : jsonText(name);
}

// The list's price column row: label, two spaces, "฿" and the amount as it came.
QLabel *priceRow(const QString &label, const QString &amount, const QColor &colour, int size)
{
    // The first arg() fills %1 and %2 together, and the chained ones then take the lowest number
    // left: size is %3, amount %4, the muted colour %5. Changing the order of the calls would swap
    // them. Label and amount are escaped because the text is shown as HTML, and the amount comes
    // from product data.
    auto *row = new QLabel(QStringLiteral("<span style='color:%5;font-size:10px'>%1&nbsp;&nbsp;</span>"
                                          "<span style='color:%2;font-size:%3px;font-weight:700'>฿%4</span>")
                               .arg(label.toHtmlEscaped(), colour.name())
                               .arg(size)
                               .arg(amount.toHtmlEscaped())
                               .arg(AppColors::textMuted.name()));
    row->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

QWidget *emptyState()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("MenuEmpty"));
    auto *column = new QVBoxLayout(box);
    column->addStretch(1);
    column->addWidget(new IconLabel(MenuIcons::restaurantMenu, 64, AppColors::textMuted), 0, Qt::AlignCenter);
    column->addWidget(textLabel(QStringLiteral("ไม่พบรายการอาหารในร้าน"), 16, QFont::DemiBold, AppColors::textSecondary), 0,
                      Qt::AlignCenter);
    column->addStretch(2);
    return box;
}

// A free coroutine, so that the pointer and the record live in its own frame. The form's save
// callback is a capturing lambda; were that lambda itself the coroutine, its captures would vanish
// with it while the save was still waiting. A closed screen answers false without sending
// anything.
QCoro::Task<bool> saveThrough(QPointer<MenuManagementScreen> screen, Json record)
{
    if (!screen)
        co_return false;
    co_return co_await screen->_saveProductData(std::move(record));
}

} // namespace

// Creates the widgets once and starts the first load. The order matters: renderChrome() touches
// the toggles, filter, selection bar and floating buttons, so it runs after they exist and after
// the saved view has been read. The load is started without being awaited, as a constructor cannot
// wait, and it reports through the loading, failure and content states.
MenuManagementScreen::MenuManagementScreen(QWidget *parent)
    : StoreAdminPage(QStringLiteral("เมนูอาหาร"), QStringLiteral("เพิ่มและแก้ไขเมนูอาหาร"), MenuIcons::fastfood,
                     QStringLiteral("menu_management"), parent)
{
    setObjectName(QStringLiteral("MenuManagementScreen"));

    auto *toggle = new QWidget;
    toggle->setObjectName(QStringLiteral("MenuViewToggle"));
    toggle->setAttribute(Qt::WA_StyledBackground);
    toggle->setStyleSheet(QStringLiteral("#MenuViewToggle{background:%1;border-radius:11px;}").arg(AppColors::slateLight.name()));
    auto *toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(3, 3, 3, 3);
    toggleRow->setSpacing(2);
    _gridButton = toggleButton(MenuIcons::gridView, QStringLiteral("MenuGridToggle"));
    _listButton = toggleButton(MenuIcons::viewAgenda, QStringLiteral("MenuListToggle"));
    connect(_gridButton, &QToolButton::clicked, this, [this] { _setListView(false); });
    connect(_listButton, &QToolButton::clicked, this, [this] { _setListView(true); });
    toggleRow->addWidget(_gridButton);
    toggleRow->addWidget(_listButton);
    shell()->setTrailing(toggle);

    auto *column = new QVBoxLayout(content());
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);
    auto *searchRow = new QHBoxLayout;
    _searchField = new QLineEdit;
    typeScansInto(_searchField);
    _searchField->setObjectName(QStringLiteral("MenuSearch"));
    _searchField->setPlaceholderText(QStringLiteral("ค้นหาชื่อเมนูอาหาร..."));
    _searchField->setClearButtonEnabled(true);
    _searchField->setMinimumHeight(38);
    connect(_searchField, &QLineEdit::textChanged, this, [this](const QString &text) { setSearchText(text); });
    searchRow->addWidget(_searchField, 1);
    _filterButton = new QToolButton;
    _filterButton->setObjectName(QStringLiteral("MenuCategoryFilter"));
    _filterButton->setText(QString(QChar(MenuIcons::tune)));
    _filterButton->setFixedSize(38, 38);
    _filterButton->setPopupMode(QToolButton::InstantPopup);
    // Starts empty; renderChrome() refills it from the categories.
    _filterButton->setMenu(new QMenu(_filterButton));
    searchRow->addWidget(_filterButton);
    column->addLayout(searchRow);

    _selectBar = new QWidget;
    _selectBar->setObjectName(QStringLiteral("MenuSelectBar"));
    _selectBar->setAttribute(Qt::WA_StyledBackground);
    _selectBar->setStyleSheet(QStringLiteral("#MenuSelectBar{background:%1;border:1px solid %2;border-radius:12px;}")
                                  .arg(AppColors::emeraldPale.name(), AppColors::emeraldSoft.name()));
    auto *barRow = new QHBoxLayout(_selectBar);
    barRow->setContentsMargins(6, 4, 8, 4);
    auto *closeSelect = new IconTileButton(MenuIcons::close, AppColors::textPrimary, Qt::transparent, 32);
    closeSelect->setObjectName(QStringLiteral("MenuSelectClose"));
    connect(closeSelect, &QAbstractButton::clicked, this, [this] { _exitMultiSelectMode(); });
    barRow->addWidget(closeSelect);
    _selectCount = textLabel(QString(), 14, QFont::DemiBold, AppColors::textPrimary);
    _selectCount->setObjectName(QStringLiteral("MenuSelectCount"));
    barRow->addWidget(_selectCount, 1);
    _selectAll = pos::posButton(QStringLiteral("เลือกทั้งหมด"), pos::PosButtonKind::Outline, 32);
    _selectAll->setObjectName(QStringLiteral("MenuSelectAll"));
    // Works on the items that pass the current search and category, not on the whole catalogue. It
    // must use the same list as the button's label in renderChrome(), or the label would promise
    // something else than the click does.
    connect(_selectAll, &QPushButton::clicked, this, [this] {
        QStringList ids;
        for (const Json &product : visibleProducts(_products, _search, _selectedCategory))
            ids << jsonText(jsonMember(product, "id"));
        _selection.selectAllOrClear(ids);
        render();
    });
    barRow->addWidget(_selectAll);
    column->addWidget(_selectBar);

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("MenuItems"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    column->addWidget(_scroll, 1);
    // The grid's columns follow the room the list has, which changes without the screen resizing.
    _scroll->viewport()->installEventFilter(this);

    _addButton = addFloatingButton([this] { _openProductFormModal(); });
    _addButton->setObjectName(QStringLiteral("MenuAdd"));
    _deleteButton = pos::posButton(QString(), pos::PosButtonKind::Danger, 52);
    _deleteButton->setObjectName(QStringLiteral("MenuDeleteSelected"));
    // A child of the screen outside its layouts, so it floats over the list and
    // placeDeleteButton() has to position it. Its icon and count are child labels that ignore the
    // mouse, which lets clicks on them reach the button.
    _deleteButton->setParent(this);
    auto *deleteRow = new QHBoxLayout(_deleteButton);
    deleteRow->setContentsMargins(18, 0, 22, 0);
    auto *deleteIcon = new IconLabel(MenuIcons::deleteIcon, 20, Qt::white);
    deleteIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    deleteRow->addWidget(deleteIcon);
    _deleteCount = textLabel(QString(), 16, QFont::Bold, Qt::white);
    _deleteCount->setAttribute(Qt::WA_TransparentForMouseEvents);
    deleteRow->addWidget(_deleteCount);
    connect(_deleteButton, &QPushButton::clicked, this, [this] { _deleteSelectedProducts(); });

    _isListView = false;
    // Without a saved choice the page opens as a grid.
    if (const std::optional<bool> saved = PreferencesStore::instance().getBool(QLatin1String(kListViewKey)))
        _isListView = *saved;
    renderChrome();
    showLoading();
    _loadSessionAndFetch();
}

void MenuManagementScreen::_loadProductSize(const QString &brandId)
{
    // The store's own card size comes first, then the size shared by all stores on this device,
    // then "normal".
    const PreferencesStore &prefs = PreferencesStore::instance();
    std::optional<QString> size = prefs.getString(store::PosOptionKeys::productSize(brandId));
    if (!size)
        size = prefs.getString(store::PosOptionKeys::globalProductSize);
    _cardSize = size.value_or(QStringLiteral("normal"));
}

QCoro::Task<> MenuManagementScreen::_loadSessionAndFetch()
{
    QPointer<MenuManagementScreen> self(this);
    QString brandId;
    std::optional<QString> token;
    try {
        brandId = co_await StorageService::getBrandId();
        token = co_await inventoryToken();
    } catch (const std::exception &error) {
        // The error is only logged: whatever was not read stays empty, and the check below turns
        // that into the failure view. A store id without a token counts as a failure too.
        qDebug() << "[MENU] session not loaded:" << error.what();
    }
    if (!self)
        co_return;
    if (brandId.isEmpty() || !token) {
        showFailure(QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต"), [this] { _loadSessionAndFetch(); });
        co_return;
    }
    // Set only once both parts of the session are known. Until then `_brandId` is empty and
    // _openProductFormModal() does nothing.
    _brandId = brandId;
    _token = *token;
    _loadProductSize(brandId);
    co_await _fetchMenuData();
}

// Replaces the products and categories with the back end's and redraws. The token is asked for
// anew at each fetch instead of reusing `_token`. A missing token is thrown inside the try block,
// so it ends in the same failure view, with its retry, as a failed request.
QCoro::Task<> MenuManagementScreen::_fetchMenuData()
{
    QPointer<MenuManagementScreen> self(this);
    showLoading();
    try {
        const std::optional<QString> token = co_await inventoryToken();
        if (!token)
            throw CatalogueError(QStringLiteral("ไม่พบเซสชัน กรุณาเข้าสู่ระบบใหม่"));
        const MenuApi::MenuData data = co_await MenuApi::fetchMenuData(*token);
        if (!self)
            co_return;
        // Assigned after the request has succeeded and the screen is known to exist, so a failed
        // fetch leaves the previous lists as they were. `_loaded` then lets eventFilter() react to
        // resizes.
        _products = data.products;
        _categories = data.categories;
        _loaded = true;
    } catch (const std::exception &error) {
        qDebug() << "[MENU] fetch failed:" << error.what();
        if (self)
            showFailure(loadFailureText(error, QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต")), [this] { _fetchMenuData(); });
        co_return;
    }
    // The list is rebuilt before the content takes the place of the loading view, so the old items
    // do not flash up.
    render();
    showContent();
}

// Answers true once the back end has accepted the record and the screen still exists. The fetch
// that follows shows its own failure and does not change the answer, so a saved record is not
// reported as unsaved. If the screen closed during the request, the answer is false even when the
// record was stored.
QCoro::Task<bool> MenuManagementScreen::_saveProductData(Json record)
{
    QPointer<MenuManagementScreen> self(this);
    try {
        const std::optional<QString> token = co_await inventoryToken();
        if (!token)
            throw CatalogueError(QStringLiteral("ไม่พบเซสชัน กรุณาเข้าสู่ระบบใหม่"));
        co_await MenuApi::saveProduct(*token, record);
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, QStringLiteral("บันทึกไม่สำเร็จ: ") + inventoryErrorMessage(error));
        co_return false;
    }
    if (!self)
        co_return false;
    AppToast::success(this, QStringLiteral("บันทึกข้อมูลเมนูเรียบร้อย!"));
    co_await _fetchMenuData();
    co_return true;
}

QCoro::Task<> MenuManagementScreen::_deleteProductData(QString id)
{
    QPointer<MenuManagementScreen> self(this);
    // Copied before the first wait, because the member cannot be read once the screen is gone. The
    // local copy is thus removed even if the page closes while the back end is answering.
    const QString brandId = _brandId;
    try {
        const std::optional<QString> token = co_await inventoryToken();
        if (!token)
            throw CatalogueError(QStringLiteral("ไม่พบเซสชัน กรุณาเข้าสู่ระบบใหม่"));
        co_await MenuApi::deleteProduct(*token, id);
    } catch (const std::exception &error) {
        // The till keeps its copy until the back end has let the item go.
        if (self)
            AppToast::error(this, QStringLiteral("ลบสินค้าล้มเหลว: ") + inventoryErrorMessage(error));
        co_return;
    }
    co_await removeLocalProductCopy(brandId, id);
    if (!self)
        co_return;
    AppToast::success(this, QStringLiteral("ลบสินค้าเรียบร้อยแล้ว"));
    co_await _fetchMenuData();
}

// Deletes one item after another and returns how many the back end accepted. A refused item is
// logged and skipped, keeping its local copy: of 5 ids with the third refused, the answer is 4.
// The loop uses only its own copies, so it runs to the end after the screen has closed. The list
// is fetched once afterwards, not per item.
QCoro::Task<int> MenuManagementScreen::_deleteProducts(QStringList ids)
{
    QPointer<MenuManagementScreen> self(this);
    const QString brandId = _brandId;
    int accepted = 0;
    for (const QString &id : ids) {
        try {
            const std::optional<QString> token = co_await inventoryToken();
            if (!token)
                throw CatalogueError(QStringLiteral("ไม่พบเซสชัน กรุณาเข้าสู่ระบบใหม่"));
            co_await MenuApi::deleteProduct(*token, id);
        } catch (const std::exception &error) {
            qDebug() << "Delete product error:" << error.what();
            continue;
        }
        co_await removeLocalProductCopy(brandId, id);
        ++accepted;
    }
    if (self)
        co_await _fetchMenuData();
    co_return accepted;
}

QCoro::Task<> MenuManagementScreen::_deleteSelectedProducts()
{
    QPointer<MenuManagementScreen> self(this);
    const int n = int(_selection.ids().size());
    if (n == 0)
        co_return;
    const bool yes = co_await store::confirmDialog(
        this, MenuIcons::deleteIcon, QStringLiteral("ยืนยันการลบเมนู"), QStringLiteral("ข้อมูลที่ลบจะไม่สามารถกู้คืนได้"),
        QStringLiteral("คุณต้องการลบรายการอาหารที่เลือกจำนวน %1 รายการใช่หรือไม่?").arg(n), QStringLiteral("ยกเลิก"),
        QStringLiteral("ลบรายการ"), true);
    // The dialog may outlast the page, so the pointer is tested before the answer counts.
    if (!self || !yes)
        co_return;
    // The ids are copied out before select mode ends, since leaving it resets the selection they
    // come from.
    const QStringList ids(_selection.ids().begin(), _selection.ids().end());
    _exitMultiSelectMode();
    const int accepted = co_await _deleteProducts(ids);
    if (!self)
        co_return;
    // Success is shown only when all chosen items went; 3 of 5 gives the warning, with both
    // numbers in the text.
    if (accepted == n)
        AppToast::success(this, bulkDeleteSummary(accepted, n));
    else
        AppToast::warning(this, bulkDeleteSummary(accepted, n));
}

QCoro::Task<> MenuManagementScreen::_openProductFormModal(Json initialProductData)
{
    if (_brandId.isEmpty())
        co_return;
    QPointer<MenuManagementScreen> self(this);
    const QString brandId = _brandId;
    const Json categories = _categories;
    // An object means that item is edited; anything else, such as the null passed on for the add
    // button, opens the form for a new item.
    const bool editing = initialProductData.is_object();
    const Json itemId = editing ? jsonMember(initialProductData, "id") : Json();
    // Puts the item's id back into the record, because the same POST serves both cases and the id
    // is what makes it an update. For a new item nothing is added here. The callback holds a
    // QPointer, not `this`, so a late save finds a closed screen as null.
    ProductFormModal::SaveCallback save = [self, editing, itemId](Json record) {
        if (editing)
            record["id"] = itemId;
        return saveThrough(self, std::move(record));
    };
    // Left empty for a new item, which has nothing to delete yet.
    std::function<void()> remove;
    if (editing)
        remove = [self, id = jsonText(itemId)] {
            if (self)
                self->_deleteProductData(id);
        };
    const QStringList otherNames = otherProductNames(_products, itemId);
    // Captures copies, not members: a fetch that replaces `_categories` or `_products` does not
    // disturb a form that is already open.
    ModalBuilder builder = [brandId, categories, initialProductData, save, remove, otherNames]() -> QWidget * {
        auto *form = new ProductFormModal(brandId, categories, initialProductData, save, remove);
        form->setOtherNames(otherNames);
        return form;
    };
    ResponsiveModalOptions options;
    options.barrierDismissible = false;
    options.mobileShape = SheetShape{28};
    co_await showResponsiveModal(std::move(builder), this, 840, options);
}

void MenuManagementScreen::_setListView(bool value)
{
    // The view changes first and is stored afterwards; the constructor reads the same key at the
    // next opening.
    _isListView = value;
    render();
    PreferencesStore::instance().setBool(QLatin1String(kListViewKey), value);
}

void MenuManagementScreen::setSearchText(const QString &text)
{
    // Reached both from code and from the field's textChanged signal. setText() emits that signal
    // and so calls this method again; the comparison finds the texts equal the second time and
    // ends the round trip.
    if (_searchField->text() != text)
        _searchField->setText(text);
    _search = text;
    render();
}

void MenuManagementScreen::setCategoryFilter(const QString &id)
{
    _selectedCategory = id;
    render();
}

void MenuManagementScreen::_toggleSelectItem(const QString &id)
{
    _selection.toggle(id);
    render();
}

void MenuManagementScreen::_longPressItem(const QString &id)
{
    _selection.longPress(id);
    render();
}

void MenuManagementScreen::_exitMultiSelectMode()
{
    _selection.exit();
    render();
}

void MenuManagementScreen::placeDeleteButton()
{
    // Placed by hand, 24 px from the right and bottom edges. On a 1000 x 700 page with a hint of
    // 120, the button goes to x = 856, y = 624. It is raised each time so that it stays above the
    // list. Called on resize and from renderChrome().
    const int buttonWidth = std::max(96, _deleteButton->sizeHint().width());
    _deleteButton->setGeometry(width() - buttonWidth - 24, height() - 52 - 24, buttonWidth, 52);
    _deleteButton->raise();
}

void MenuManagementScreen::resizeEvent(QResizeEvent *event)
{
    StoreAdminPage::resizeEvent(event);
    placeDeleteButton();
}

bool MenuManagementScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Only the grid needs this: list rows stretch with their layout, while cards have a fixed size
    // worked out from the width. Before the first load there is nothing to lay out. settleBar()
    // comes first because switching the bar changes the viewport width compared next.
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize && _loaded && !_isListView) {
        settleBar();
        // The rebuild waits for the event loop, as it replaces the scroll area's widget and must
        // not do so in the middle of that area's resize. Several resizes can queue several calls;
        // the first one renders and updates `_renderedWidth`, and the second check makes the
        // others do nothing.
        if (_scroll->viewport()->width() != _renderedWidth)
            QTimer::singleShot(0, this, [this] {
                if (_scroll->viewport()->width() != _renderedWidth)
                    render();
            });
    }
    return StoreAdminPage::eventFilter(watched, event);
}

// The cards' height follows their width, so the grid decides the bar on the room it has without one: the
// cards laid out for that width either fit, and there is no bar, or do not, and the bar stays while the
// room does. Left to show only when needed, the bar narrowed the cards, shorter cards then fitted, the bar
// went, and the grid was rebuilt for ever at some heights.
void MenuManagementScreen::settleBar()
{
    // Kept for the list view and the empty state, where `_gridCount` is 0 and the content's height
    // does not depend on the bar.
    Qt::ScrollBarPolicy policy = Qt::ScrollBarAsNeeded;
    if (_gridCount > 0) {
        const CardLayout layout = cardLayout(_cardSize, window()->width());
        // contentsRect() includes the strip the bar would take, unlike the viewport, so the result
        // is the same whether or not the bar is showing now.
        const QRect room = _scroll->contentsRect();
        const int columns = gridColumns(layout, room.width());
        // Rounds up: 10 cards in 4 columns give 13 / 4 = 3 rows. With cards 167 wide, aspect 0.8
        // and a row gap of 10, a card is 208 high and the content 3 * 208 + 2 * 10 + 96 = 740, so
        // a room 600 high gets the bar. These sums must match the sizes used by render() and
        // buildCard(), or the bar is decided for a different grid.
        const int rows = (_gridCount + columns - 1) / columns;
        const int cardHeight = int(gridCardWidth(layout, room.width(), columns) / layout.aspect);
        const int content = rows * cardHeight + (rows - 1) * layout.runSpacing + kGridBottomRoom;
        policy = content > room.height() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    }
    // Setting a policy lays the area out again, which can resize the viewport and lead back here
    // through eventFilter(); an unchanged one is therefore left alone.
    if (_scroll->verticalScrollBarPolicy() != policy)
        _scroll->setVerticalScrollBarPolicy(policy);
}

// Brings the parts around the list into line with the current state: view toggles, category
// filter, selection bar and floating buttons. It builds no tiles, so the constructor can call it
// before any product is loaded.
void MenuManagementScreen::renderChrome()
{
    _gridButton->setStyleSheet(iconButtonStyle(!_isListView));
    _listButton->setStyleSheet(iconButtonStyle(_isListView));

    const std::vector<CategoryChoice> choices = categoryChoices(_categories);
    const bool filtered = _selectedCategory != QLatin1String("ALL");
    _filterButton->setToolTip(QStringLiteral("หมวดหมู่: ") + chosenCategoryName(choices, _selectedCategory));
    _filterButton->setStyleSheet(
        QStringLiteral("QToolButton{font-family:'Material Icons';font-size:20px;border-radius:11px;border:1px solid %1;"
                       "background:%2;color:%3;} QToolButton::menu-indicator{image:none;}")
            .arg(filtered ? kSlate.name() : AppColors::border.name(), filtered ? kSlate.name() : AppColors::surface.name(),
                 filtered ? AppColors::textOnBrand.name() : kGreyIcon.name()));
    QMenu *menu = _filterButton->menu();
    // The menu is refilled each time because both the categories and the marked choice may have
    // changed.
    menu->clear();
    for (const CategoryChoice &choice : choices) {
        QAction *action = menu->addAction(QString(QChar(choice.id == _selectedCategory ? u'●' : u'○')) +
                                          QStringLiteral("  ") + choice.name);
        // The id is captured by value, since `choices` ends with this method while the action
        // lives on in the menu.
        connect(action, &QAction::triggered, this, [this, id = choice.id] { setCategoryFilter(id); });
    }
    QLabel *dot = _filterButton->findChild<QLabel *>(QStringLiteral("MenuFilterDot"));
    // Made once and found by its object name on later calls. At x = 26 the 8 px dot ends at 34,
    // which is 4 px inside the 38 px button.
    if (!dot) {
        dot = new QLabel(_filterButton);
        dot->setObjectName(QStringLiteral("MenuFilterDot"));
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(kAmber.name()));
        dot->move(26, 5);
    }
    dot->setVisible(filtered);

    const bool selecting = _selection.active();
    _selectBar->setVisible(selecting);
    // The add and delete buttons take turns: one is visible while the other is hidden, depending
    // on select mode.
    _addButton->setVisible(!selecting);
    _deleteButton->setVisible(selecting);
    _deleteCount->setText(QString::number(_selection.ids().size()));
    _selectCount->setText(QStringLiteral("เลือกแล้ว %1 รายการ").arg(_selection.ids().size()));
    QStringList visibleIds;
    for (const Json &product : visibleProducts(_products, _search, _selectedCategory))
        visibleIds << jsonText(jsonMember(product, "id"));
    _selectAll->setText(_selection.selectAllLabel(visibleIds));
    placeDeleteButton();
}

// Rebuilds the item area from the current state in one of three forms: empty notice, list rows or
// card grid. The new body is filled completely before it replaces the old one. Tiles hold no state
// worth keeping, so any change that affects them has to come through here.
void MenuManagementScreen::render()
{
    renderChrome();
    const std::vector<Json> shown = visibleProducts(_products, _search, _selectedCategory);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("MenuBody"));
    body->setStyleSheet(QStringLiteral("#MenuBody{background:transparent;}"));
    // The condition groups as (empty or list view) ? 0 : size. It has to be set before
    // settleBar(), which reads it, and settleBar() has to run before the viewport width is taken
    // below, because the bar uses up part of that width.
    _gridCount = shown.empty() || _isListView ? 0 : int(shown.size());
    settleBar();
    const CardLayout layout = cardLayout(_cardSize, window()->width());
    const int available = _scroll->viewport()->width();
    _renderedWidth = available;
    if (shown.empty()) {
        auto *column = new QVBoxLayout(body);
        column->addWidget(emptyState());
    } else if (_isListView) {
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 96);
        column->setSpacing(8);
        for (const Json &product : shown)
            column->addWidget(buildRow(product));
        column->addStretch(1);
    } else {
        const int columns = gridColumns(layout, available);
        const int cardWidth = gridCardWidth(layout, available, columns);
        auto *grid = new QGridLayout(body);
        grid->setContentsMargins(0, 0, 0, kGridBottomRoom);
        grid->setHorizontalSpacing(layout.spacing);
        grid->setVerticalSpacing(layout.runSpacing);
        int index = 0;
        for (const Json &product : shown) {
            // Fills row by row: with 4 columns, index 5 goes to row 1, column 1.
            grid->addWidget(buildCard(product, cardWidth), index / columns, index % columns, Qt::AlignTop);
            ++index;
        }
        // A stretching extra row and column take up the spare room, so cards stay packed at the
        // top left. The minimum widths keep unfilled columns open; without them a single card
        // would stand in a grid of one column.
        grid->setRowStretch(grid->rowCount(), 1);
        for (int c = 0; c < columns; ++c)
            grid->setColumnMinimumWidth(c, cardWidth);
        grid->setColumnStretch(columns, 1);
    }
    // takeWidget() hands the old body back, whereas setWidget() on its own would delete it at
    // once. deleteLater() waits for the event loop, so a tile still handling an event is not
    // destroyed under it. At the first render there is no old body.
    QWidget *old = _scroll->takeWidget();
    _scroll->setWidget(body);
    if (old)
        old->deleteLater();
}

void MenuManagementScreen::tapItem(const Json &product)
{
    const QString id = jsonText(jsonMember(product, "id"));
    // The tile that was tapped goes with the next render: act once its event is over.
    QTimer::singleShot(0, this, [this, product, id] {
        // Select mode is tested when the delayed call runs, not at the moment of the tap. The
        // product was copied into the closure because the tile and its callback may be gone by
        // then.
        if (_selection.active())
            _toggleSelectItem(id);
        else
            _openProductFormModal(product);
    });
}

QWidget *MenuManagementScreen::buildCard(const Json &product, int width)
{
    const QString id = jsonText(jsonMember(product, "id"));
    const bool recommended = jsonMember(product, "is_recommended") == Json(true);
    const bool selected = _selection.active() && _selection.contains(id);
    auto *tile = new MenuItemTile;
    tile->setObjectName(QStringLiteral("MenuCard"));
    tile->setProperty("productId", id);
    const CardLayout layout = cardLayout(_cardSize, window()->width());
    // The same rounding as `cardHeight` in settleBar(): 167 / 0.8 gives 208 in both places.
    tile->setFixedSize(width, int(width / layout.aspect));
    tile->setStyleSheet(QStringLiteral("#MenuCard{background:white;border:%1px solid %2;border-radius:16px;}")
                            .arg(recommended ? 2 : 1)
                            .arg(recommended ? kOrange.name() : AppColors::border.name()));
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(6, 6, 6, 8);
    column->setSpacing(4);
    QWidget *picture = pictureOf(product, 30);
    picture->setMinimumHeight(40);
    // The picture has the only stretch factor, so it takes the height that name and price leave
    // over.
    column->addWidget(picture, 1);
    auto *name = new ElidedLabel(itemName(product));
    name->setStyleSheet(QStringLiteral("font-size:13px;font-weight:600;color:%1;").arg(kSlate.name()));
    column->addWidget(name);
    QLabel *price = textLabel(gridPriceText(jsonMember(product, "price").is_null() ? Json("0") : jsonMember(product, "price")),
                              13, QFont::Bold, recommended ? kRose : kSlate);
    price->setObjectName(QStringLiteral("MenuCardPrice"));
    column->addWidget(price);
    // A tile has room for one corner widget, so in select mode the check circle takes the place of
    // the SALE label.
    if (_selection.active()) {
        tile->setCorner(checkCircle(selected), 8);
    } else if (recommended) {
        QLabel *sale = textLabel(QStringLiteral("SALE"), 10, QFont::Bold, Qt::white);
        sale->setStyleSheet(sale->styleSheet() + QStringLiteral("background:%1;border-radius:6px;padding:1px 6px;").arg(AppColors::red.name()));
        tile->setCorner(sale, 8);
    }
    // The veil is set after the corner, yet the circle stays on top because the tile raises its
    // corner last. HexArgb is needed here: the default colour name leaves out the alpha, and the
    // veil would hide the card.
    if (selected)
        tile->setVeil(QStringLiteral("background:%1;border:2px solid %2;border-radius:16px;")
                          .arg(AppColors::withAlpha(AppColors::emerald, 40 / 255.0).name(QColor::HexArgb),
                               AppColors::emerald.name()));
    tile->onTap = [this, product] { tapItem(product); };
    // Delayed like a tap, because the selection change renders anew and replaces this tile. Giving
    // the screen as the timer's context drops the call if the screen is destroyed first.
    tile->onLongPress = [this, id] { QTimer::singleShot(0, this, [this, id] { _longPressItem(id); }); };
    return tile;
}

QWidget *MenuManagementScreen::buildRow(const Json &product)
{
    const QString id = jsonText(jsonMember(product, "id"));
    const bool recommended = jsonMember(product, "is_recommended") == Json(true);
    const bool selected = _selection.active() && _selection.contains(id);
    auto *tile = new MenuItemTile;
    tile->setObjectName(QStringLiteral("MenuRow"));
    tile->setProperty("productId", id);
    tile->setStyleSheet(QStringLiteral("#MenuRow{background:white;border:%1px solid %2;border-radius:16px;}")
                            .arg(recommended ? 2 : 1)
                            .arg(recommended ? kAmber.name() : AppColors::border.name()));
    auto *row = new QHBoxLayout(tile);
    // In select mode the right margin grows to 40, as the 24 px circle at inset 10 covers 34 px
    // and would otherwise lie over the prices.
    row->setContentsMargins(10, 10, selected || _selection.active() ? 40 : 14, 10);
    row->setSpacing(12);
    QWidget *picture = pictureOf(product, 26);
    picture->setFixedSize(64, 64);
    // pictureOf() may have returned a placeholder icon, for which the cast gives null; that icon
    // has its rounding in its own style.
    if (auto *image = qobject_cast<NetworkImage *>(picture))
        image->setCornerRadius(14);
    row->addWidget(picture);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new ElidedLabel(itemName(product));
    name->setStyleSheet(QStringLiteral("font-size:15px;font-weight:600;color:%1;").arg(kSlate.name()));
    texts->addWidget(name);
    QLabel *category = textLabel(categoryNameOf(_categories, jsonMember(product, "category_id")), 12, QFont::Normal,
                                 AppColors::textSecondary);
    category->setObjectName(QStringLiteral("MenuRowCategory"));
    texts->addWidget(category);
    row->addLayout(texts, 1);
    auto *prices = new QWidget;
    // A fixed width lines the prices up from row to row, whatever the length of the names.
    prices->setFixedWidth(110);
    auto *priceColumn = new QVBoxLayout(prices);
    priceColumn->setContentsMargins(0, 0, 0, 0);
    priceColumn->setSpacing(0);
    const Json &price = jsonMember(product, "price");
    // A missing price is shown as 0; otherwise the text appears as it came, without the formatting
    // the grid applies.
    priceColumn->addWidget(priceRow(QStringLiteral("ปกติ"), price.is_null() ? QStringLiteral("0") : jsonText(price), kSlate, 13));
    // The two further prices get a row only when showsListPrice() accepts them, so a plain item
    // keeps a single line.
    if (showsListPrice(jsonMember(product, "price_special")))
        priceColumn->addWidget(priceRow(QStringLiteral("พิเศษ"), jsonText(jsonMember(product, "price_special")), AppColors::indigo, 10));
    if (showsListPrice(jsonMember(product, "price_jumbo")))
        priceColumn->addWidget(priceRow(QStringLiteral("จัมโบ้"), jsonText(jsonMember(product, "price_jumbo")), kViolet, 10));
    row->addWidget(prices);
    if (_selection.active())
        tile->setCorner(checkCircle(selected), 10);
    if (selected)
        tile->setVeil(QStringLiteral("background:%1;border:2px solid %2;border-radius:16px;")
                          .arg(AppColors::withAlpha(AppColors::emerald, 40 / 255.0).name(QColor::HexArgb),
                               AppColors::emerald.name()));
    tile->onTap = [this, product] { tapItem(product); };
    tile->onLongPress = [this, id] { QTimer::singleShot(0, this, [this, id] { _longPressItem(id); }); };
    return tile;
}

} // namespace app::catalogue
