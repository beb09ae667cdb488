/*
 * Shows the modal in which a menu item is created or edited and carries the record from the inputs
 * to the save callback. Inputs write each edit straight into `_state`, and `redraw()` rebuilds the
 * four sections from it, so a section can be thrown away at any time without losing typed text.
 * Saving, closing, uploading and adding a category are coroutines that share the flags `_saving`,
 * `_closing`, `_asking`, `_uploading` and `_addingCategory`. They keep a `QPointer` to the form
 * and test it after waiting, because the form may be destroyed while they are suspended. Small
 * dialogs answer through `ResponsiveModal::pop`.
 */
#include "app/catalogue/product_form.h"

#include "app/catalogue/menu_api.h"
#include "app/catalogue/menu_icons.h"
#include "app/catalogue/menu_item_tile.h"
#include "app/catalogue/product_form_parts.h"
#include "app/catalogue/product_names.h"
#include "app/catalogue/product_upload.h"
#include "app/catalogue/recipe_screen.h"
#include "app/catalogue/topping_groups.h"
#include "app/core/field_limits.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_http.h"
#include "app/kit/name_length.h"
#include "app/kit/app_toast.h"
#include "app/kit/cors_safe_network_image.h"
#include "app/kit/field_error.h"
#include "app/kit/crop/image_picker.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/store/store_admin_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace app::catalogue {

using theme::AppColors;

namespace {


QLabel *fieldLabel(const QString &text)
{
    return textLabel(text, 12, QFont::DemiBold, AppColors::textSecondary);
}

// The object name is more than a label for styling: `redraw()` uses it to give the focus back to
// the rebuilt input, and `_focusFirstError()` looks inputs up by it. Two inputs of the form must
// not share a name.
QLineEdit *lineField(const QString &name, const QString &hint, const QString &text)
{
    auto *field = new QLineEdit(text);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(40);
    return field;
}

// A card that flips its switch when tapped anywhere.
class SwitchCard : public QFrame {
public:
    // The card starts with an empty label; the caller fills in the text and may restyle it through
    // the public members.
    SwitchCard(const QString &name, bool on, std::function<void(bool)> changed) : _changed(std::move(changed))
    {
        setObjectName(name);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 10, 8);
        label = textLabel(QString(), 13, QFont::DemiBold, kSlate);
        row->addWidget(label, 1);
        box = new QCheckBox;
        // The switch gets its own name, for example "ProductAvailableSwitch" in the card
        // "ProductAvailable". When a toggle causes a redraw, the focus can return to the new
        // switch by that name.
        box->setObjectName(name + QStringLiteral("Switch"));
        // The starting value is set before the signal is connected, so building a card does not
        // call `_changed`. With the order reversed, a card built as on would call it at once, and
        // the callbacks used here would redraw the form in the middle of a redraw.
        box->setChecked(on);
        QObject::connect(box, &QCheckBox::toggled, this, [this](bool value) { _changed(value); });
        row->addWidget(box);
    }
    QLabel *label;
    QCheckBox *box;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A tap on the check box itself is handled by the box, so this runs for the rest of the
        // card and the switch flips once per tap. Going through `toggle()` makes both ways end in
        // the same `toggled` signal.
        event->accept();
        box->toggle();
    }

private:
    std::function<void(bool)> _changed;
};

// The save-or-discard question: "save", "discard", or null.
class LeaveForm : public QWidget {
public:
    // The answer goes back to `_requestClose()`: "save" starts the normal save, "discard" closes
    // the form, and the null from the close button leaves the form open as it was.
    LeaveForm()
    {
        setObjectName(QStringLiteral("ProductLeaveDialog"));
        pos::PosDialogBody *body = nullptr;
        auto *layout = pos::posDialogFrame(this, QMargins(22, 22, 22, 18), 12, &body);
        auto *top = new QHBoxLayout;
        top->addWidget(pos::posDialogHeader(MenuIcons::save, QStringLiteral("บันทึกก่อนออกไหม?"),
                                            QStringLiteral("มีข้อมูลที่ยังไม่ได้บันทึก"), AppColors::warning),
                       1);
        QPushButton *close = pos::posCloseButton(QStringLiteral("ProductLeaveClose"));
        connect(close, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
        top->addWidget(close, 0, Qt::AlignTop);
        layout->addLayout(top);
        QLabel *line = pos::posText(QStringLiteral("เลือกบันทึกการเปลี่ยนแปลง หรือออกโดยไม่บันทึกข้อมูล"), 14, 400,
                                    AppColors::textSecondary);
        line->setWordWrap(true);
        layout->addWidget(line);
        auto *row = new QHBoxLayout;
        QPushButton *discard = pos::posButton(QStringLiteral("ไม่บันทึก"), pos::PosButtonKind::Outline);
        discard->setObjectName(QStringLiteral("ProductLeaveDiscard"));
        QPushButton *save = pos::posButton(QStringLiteral("บันทึก"), pos::PosButtonKind::Dark);
        save->setObjectName(QStringLiteral("ProductLeaveSave"));
        row->addWidget(discard, 1);
        row->addWidget(save, 1);
        layout->addLayout(row);
        connect(discard, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, "discard"); });
        connect(save, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, "save"); });
        // Enter gives the same answer as the save button, which also gets the focus, so the
        // default way out keeps the data.
        body->setOnEnter([this] { ResponsiveModal::pop(this, "save"); });
        save->setFocus();
    }
};

// The new category's name; null when cancelled.
class CategoryForm : public QWidget {
public:
    CategoryForm()
    {
        setObjectName(QStringLiteral("AddCategoryDialog"));
        pos::PosDialogBody *body = nullptr;
        auto *layout = pos::posDialogFrame(this, QMargins(22, 22, 22, 18), 12, &body);
        layout->addWidget(pos::posDialogHeader(MenuIcons::category, QStringLiteral("เพิ่มหมวดหมู่"),
                                               QStringLiteral("ระบุชื่อหมวดหมู่ที่ต้องการเพิ่ม"), AppColors::brandDeep));
        auto *field = lineField(QStringLiteral("AddCategoryName"), QStringLiteral("ชื่อหมวดหมู่"), QString());
        layout->addWidget(field);
        auto *row = new QHBoxLayout;
        QPushButton *cancel = pos::posButton(QStringLiteral("ยกเลิก"), pos::PosButtonKind::Outline);
        QPushButton *add = pos::posButton(QStringLiteral("เพิ่มหมวดหมู่"), pos::PosButtonKind::Dark);
        add->setObjectName(QStringLiteral("AddCategoryConfirm"));
        row->addWidget(cancel, 1);
        row->addWidget(add, 1);
        layout->addLayout(row);
        // The add button and Enter share this. A blank name does nothing and leaves the dialog
        // open; otherwise the trimmed name is the answer, so "  Soup " becomes "Soup". Cancel
        // answers null, which `_showAddCategoryDialog()` tells apart by testing for a string.
        const auto answer = [this, field] {
            const QString name = field->text().trimmed();
            if (!name.isEmpty())
                ResponsiveModal::pop(this, name.toStdString());
        };
        connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
        connect(add, &QPushButton::clicked, this, answer);
        body->setOnEnter(answer);
        // Focus is requested on the next turn of the event loop, since the dialog is still being
        // constructed here and is not on screen yet.
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
    }
};

} // namespace

// Anything but an array of categories becomes an empty array, so the loops and the size count
// further down need no check of their own. `ProductFormState::open` receives the member
// `_categories`, which relies on `_categories` being declared before `_state` in the class.
ProductFormModal::ProductFormModal(QString brandId, Json categories, Json initialProductData, SaveCallback onSave,
                                   std::function<void()> onDelete, QWidget *parent)
    : QWidget(parent), _brandId(std::move(brandId)), _categories(categories.is_array() ? categories : Json::array()),
      _onSave(std::move(onSave)), _onDelete(std::move(onDelete)),
      _state(ProductFormState::open(initialProductData, _categories)), _toppings(new ToppingGroups(this))
{
    setObjectName(QStringLiteral("ProductForm"));
    pos::PosDialogBody *body = nullptr;
    auto *layout = pos::posDialogFrame(this, QMargins(0, 0, 0, 0), 0, &body);

    auto *header = new QWidget;
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(22, 18, 18, 12);
    headerRow->addWidget(pos::posDialogHeader(MenuIcons::restaurantMenu,
                                              _state.editing() ? QStringLiteral("แก้ไขเมนูอาหาร") : QStringLiteral("สร้างเมนูอาหาร"),
                                              QStringLiteral("จัดการรายละเอียดสินค้าและราคา"), kSlate),
                         1);
    QPushButton *close = pos::posCloseButton(QStringLiteral("ProductFormClose"));
    // The close button goes through `_requestClose()` and not straight to `_closeModal()`, so that
    // unsaved changes bring up the question first.
    connect(close, &QPushButton::clicked, this, [this] { _requestClose(); });
    headerRow->addWidget(close, 0, Qt::AlignTop);
    layout->addWidget(header);

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("ProductFormScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("ProductFormColumn"));
    column->setStyleSheet(QStringLiteral("#ProductFormColumn{background:white;}"));
    _sections = new QVBoxLayout(column);
    _sections->setContentsMargins(22, 4, 22, 16);
    _sections->setSpacing(14);
    _scroll->setWidget(column);
    layout->addWidget(_scroll, 1);

    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("ProductFormFooter"));
    footer->setStyleSheet(QStringLiteral("#ProductFormFooter{border-top:1px solid %1;}").arg(AppColors::divider.name()));
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(22, 12, 22, 16);
    footerRow->setSpacing(12);
    // The delete button exists only for an item that is being edited, and it is disabled when the
    // caller gave no `_onDelete`.
    if (_state.editing()) {
        auto *remove = new IconTileButton(MenuIcons::deleteIcon, AppColors::error, AppColors::errorPale, 50);
        remove->setObjectName(QStringLiteral("ProductFormDelete"));
        remove->setRadius(14);
        remove->setEnabled(bool(_onDelete));
        connect(remove, &QAbstractButton::clicked, this, [this] { _confirmDelete(); });
        footerRow->addWidget(remove);
    }
    _saveButton = pos::posButton(QStringLiteral("บันทึกและอัปเดต"), pos::PosButtonKind::Dark, 50);
    _saveButton->setMinimumHeight(50);
    _saveButton->setObjectName(QStringLiteral("ProductFormSave"));
    _saveButton->setDefault(true);
    connect(_saveButton, &QPushButton::clicked, this, [this] { _saveAndClose(); });
    footerRow->addWidget(_saveButton, 1);
    footer->setFixedHeight(80);
    layout->addWidget(footer);
    body->setOnEnter([this] { _saveAndClose(); });

    // This must come after the scroll area, `_sections` and `_saveButton` exist, because
    // `redraw()` uses all three without checking them.
    redraw();
    _fetchToppingGroups();
}

ProductFormModal::~ProductFormModal() = default;

QSize ProductFormModal::sizeHint() const
{
    // The panel takes 82 % of the window's height; the modal keeps it inside the window.
    const QWidget *top = window();
    // With a window 1000 high the hint is 820. The fixed 600 applies while the form is its own
    // window, that is, before it has been placed inside another one; measuring itself would make
    // the hint depend on its own size.
    return QSize(840, top && top != this ? int(top->height() * 0.82) : 600);
}

void ProductFormModal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ResponsiveModal *modal = ResponsiveModal::of(this);
    // The form can be shown several times in the same modal, for instance after the recipe page
    // closes. Remembering the modal keeps the filter from being installed again on each show.
    if (modal && _watchedModal != modal) {
        _watchedModal = modal;
        modal->installEventFilter(this);
    }
    if (_name && !_name->hasFocus())
        QTimer::singleShot(0, this, [this] {
            // Tested again because the input may have gone between the show event and this
            // deferred call.
            if (_name)
                _name->setFocus();
        });
}

bool ProductFormModal::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving goes through the question while something is unsaved: Escape and a tap beside the form.
    if (watched == _watchedModal && !_closing) {
        // Returning true swallows the key, so the modal does not act on it as well. Once
        // `_closing` is set the filter steps back and lets events through.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            _requestClose();
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            auto *modal = static_cast<ResponsiveModal *>(watched);
            if (!modal->frameGeometry().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
                _requestClose();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProductFormModal::redraw()
{
    // Scroll position and focus are read before anything is replaced, since both are lost with the
    // old sections. The focus is kept as a name because the widget behind the pointer is about to
    // be deleted, and it is kept only if the widget belongs to this form.
    const int scroll = _scroll->verticalScrollBar()->value();
    QWidget *focused = QApplication::focusWidget();
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    // The section pointers are null on the first run. Later the old sections are deleted with
    // `deleteLater()`, as `redraw()` is often called from a signal of a widget inside them, such
    // as a switch, and that widget must outlive its own signal.
    for (QWidget *old : {_details, _toppingSection, _optionSection, _recipeSection})
        if (old) {
            old->hide();
            // Detaching takes the old widgets out of the reach of `findChild()`. Otherwise an old
            // input waiting for deletion could be found in place of the new one with the same
            // name.
            old->setParent(nullptr);
            old->deleteLater();
        }
    _details = _buildBaseDetailsTab();
    _toppingSection = _buildToppingGroupsTab();
    _optionSection = _buildOptionsTab();
    // `_openRecipe()` works with the id of a stored item, so a new item gets a plain hint in place
    // of the entry.
    _recipeSection = _state.editing() ? _buildRecipeSection() : _buildRecipeSaveHint();
    // This empties the layout, including the stretch added at the end of the previous run; without
    // it each redraw would leave one more stretch behind. Deleting a layout item does not delete
    // its widget.
    while (QLayoutItem *item = _sections->takeAt(0))
        delete item;
    _sections->addWidget(_details);
    _sections->addWidget(_toppingSection);
    _sections->addWidget(_optionSection);
    _sections->addWidget(_recipeSection);
    _sections->addStretch(1);
    _refreshFooter();
    // Deferred so that the new sections can be laid out first. A scroll bar clamps its value to
    // its current range, so setting it earlier could lose the position. An unnamed widget that had
    // the focus does not get it back.
    QTimer::singleShot(0, this, [this, scroll, focusName] {
        _scroll->verticalScrollBar()->setValue(scroll);
        if (!focusName.isEmpty())
            if (auto *again = findChild<QWidget *>(focusName))
                again->setFocus();
    });
}

QLabel *ProductFormModal::_fieldError(const char *field, const QString &objectName) const
{
    // A label is built for a field without an error too, with `std::nullopt` as its message. The
    // key in `field` must be one that `ProductFormState::problems()` uses, or its message stays
    // unseen.
    QLabel *label = fieldErrorLabel(objectName);
    const auto found = _fieldErrors.find(QString::fromLatin1(field));
    showFieldError(label, found == _fieldErrors.end() ? std::nullopt : std::optional<QString>(found->second));
    return label;
}

void ProductFormModal::_focusFirstError()
{
    // The fields in the order the form shows them.
    static const std::pair<const char *, const char *> order[] = {
        {"name", "ProductName"}, {"category", "ProductCategory"}, {"price", "ProductPrice"},
        {"price_special", "ProductPriceSpecial"}, {"price_jumbo", "ProductPriceJumbo"}};
    // Stops at the first field that has an error. With errors in "price" and "category", the
    // category gets the focus, because it stands earlier in the table. A new field that can fail
    // needs a row here as well.
    for (const auto &[field, widget] : order) {
        if (!_fieldErrors.count(QString::fromLatin1(field)))
            continue;
        _scroll->verticalScrollBar()->setValue(0);
        // `_saveAndClose()` calls this right after `redraw()`, which has queued its own step to
        // restore the old scroll position and focus. Queuing this one later lets the failing input
        // win, and looking it up by name when it runs finds the rebuilt widget.
        QTimer::singleShot(0, this, [this, name = QString::fromLatin1(widget)] {
            if (auto *input = findChild<QWidget *>(name)) {
                _scroll->ensureWidgetVisible(input);
                input->setFocus();
            }
        });
        return;
    }
}

void ProductFormModal::_refreshFooter()
{
    // Saving takes precedence over uploading in the text. The button stays enabled during an
    // upload, since `_saveAndClose()` can be pressed then and waits for the picture itself.
    _saveButton->setEnabled(!_saving);
    _saveButton->setText(_saving ? QStringLiteral("กำลังบันทึก...")
                                 : _uploading ? QStringLiteral("รออัปโหลดรูป...") : QStringLiteral("บันทึกและอัปเดต"));
}

QWidget *ProductFormModal::_buildBaseDetailsTab()
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("ProductDetails"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *first = new QHBoxLayout;
    first->setSpacing(14);
    // The 44 is the left and right margin of `_sections`, 22 each. A form 384 wide leaves 340 and
    // gets the large box of 112; at 383 it is 96. A width of 0 also takes the large one.
    const int side = (width() - 44) >= 340 || width() == 0 ? 112 : 96;
    auto *box = new MenuItemTile;
    box->setObjectName(QStringLiteral("ProductImageBox"));
    // The size must be fixed before `_refreshImagePreview()` runs, as the preview scales the
    // picture to it.
    box->setFixedSize(side, side);
    box->setStyleSheet(QStringLiteral("#ProductImageBox{background:%1;border:1px dashed %2;border-radius:18px;}")
                           .arg(AppColors::surfaceMuted.name(), AppColors::slateBorder.name()));
    box->onTap = [this] {
        if (!_uploading)
            _pickAndUploadImage();
    };
    // `_refreshImagePreview()` returns at once while this pointer is null, and on a redraw it
    // would still refer to the old box, so it is set before the call.
    _imageBox = box;
    _refreshImagePreview();
    first->addWidget(box, 0, Qt::AlignTop);

    auto *fields = new QVBoxLayout;
    fields->setSpacing(4);
    fields->addWidget(fieldLabel(QStringLiteral("ชื่อเมนูอาหาร")));
    _name = lineField(QStringLiteral("ProductName"), QStringLiteral("เช่น ข้าวกะเพรา"), _state.name);
    capNameLength(_name);
    // `textEdited` reports typing and not text set by code, so `_state` changes only through the
    // user. Storing each keystroke is what allows `redraw()` to replace the input at any moment.
    connect(_name, &QLineEdit::textEdited, this, [this](const QString &text) { _state.name = text; });
    fields->addWidget(_name);
    fields->addWidget(_fieldError("name", QStringLiteral("ProductNameError")));
    fields->addWidget(fieldLabel(QStringLiteral("หมวดหมู่")));
    auto *categoryRow = new QHBoxLayout;
    _category = new QComboBox;
    _category->setObjectName(QStringLiteral("ProductCategory"));
    _category->setMinimumHeight(40);
    for (const Json &category : _categories) {
        // A null name is listed as "General". The id is stored as text beside it, so comparisons
        // with `_state.categoryId` are between strings.
        const Json &name = jsonMember(category, "name");
        _category->addItem(name.is_null() ? QStringLiteral("General") : jsonText(name), jsonText(jsonMember(category, "id")));
    }
    const int chosen = _state.categoryId ? _category->findData(*_state.categoryId) : -1;
    if (_state.categoryId && chosen < 0)
        _category->addItem(*_state.categoryId, *_state.categoryId); // an id the list does not know stays chosen
    // Searched again because the row may have been added just above. Without a chosen category the
    // index is -1, which leaves the box empty and does not silently pick the first entry.
    _category->setCurrentIndex(_state.categoryId ? _category->findData(*_state.categoryId) : -1);
    // `activated` fires on a choice by the user, unlike `currentIndexChanged`, so filling the box
    // and setting its index above do not write to `_state`.
    connect(_category, &QComboBox::activated, this, [this](int index) {
        _state.categoryId = _category->itemData(index).toString();
    });
    categoryRow->addWidget(_category, 1);
    // The look while a category is being created. It follows `_addingCategory`, which
    // `_addCategory()` sets before one redraw and clears before another; being disabled keeps a
    // second request from starting meanwhile.
    _addCategoryButton = pos::posButton(_addingCategory ? QStringLiteral("…") : QStringLiteral("+"),
                                        pos::PosButtonKind::Outline, 40);
    _addCategoryButton->setObjectName(QStringLiteral("ProductAddCategory"));
    _addCategoryButton->setFixedWidth(44);
    _addCategoryButton->setEnabled(!_addingCategory);
    connect(_addCategoryButton, &QPushButton::clicked, this, [this] { _showAddCategoryDialog(); });
    categoryRow->addWidget(_addCategoryButton);
    fields->addLayout(categoryRow);
    fields->addWidget(_fieldError("category", QStringLiteral("ProductCategoryError")));
    first->addLayout(fields, 1);
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(12);
    auto *priceCard = new QFrame;
    priceCard->setObjectName(QStringLiteral("ProductPriceCard"));
    priceCard->setStyleSheet(QStringLiteral("#ProductPriceCard{background:%2;border:1px solid %1;border-radius:16px;}")
                                 .arg(AppColors::border.name(), AppColors::surfaceMuted.name()));
    auto *priceColumn = new QVBoxLayout(priceCard);
    priceColumn->setContentsMargins(12, 10, 12, 12);
    priceColumn->addWidget(textLabel(QStringLiteral("กำหนดราคาอาหาร (บาท)"), 13, QFont::DemiBold, kSlate));
    auto *prices = new QHBoxLayout;
    // `value` is kept by reference in the connected lambda, so it has to be a member of `_state`,
    // not a local. `prices` is captured by reference too, which is fine because the helper is used
    // only within this method. The text is stored as typed; checking it is left to `problems()`.
    const auto priceInput = [this, &prices](const QString &label, const QString &name, QString &value,
                                            const char *field) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(3);
        cell->addWidget(fieldLabel(label), 0, Qt::AlignHCenter);
        auto *input = lineField(name, QStringLiteral("0"), value);
        input->setAlignment(Qt::AlignCenter);
        input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        QObject::connect(input, &QLineEdit::textEdited, input, [&value](const QString &text) { value = text; });
        cell->addWidget(input);
        cell->addWidget(_fieldError(field, name + QStringLiteral("Error")));
        cell->addStretch(1);
        prices->addLayout(cell);
    };
    // The last argument is the key for `_fieldErrors`. The object name must match the table in
    // `_focusFirstError()`, and the two size names are also used by `_saveAndClose()`.
    priceInput(QStringLiteral("ปกติ"), QStringLiteral("ProductPrice"), _state.price, "price");
    priceInput(QStringLiteral("พิเศษ (+)"), QStringLiteral("ProductPriceSpecial"), _state.priceSpecial, "price_special");
    priceInput(QStringLiteral("จัมโบ้ (+)"), QStringLiteral("ProductPriceJumbo"), _state.priceJumbo, "price_jumbo");
    priceColumn->addLayout(prices);
    second->addWidget(priceCard, 3);

    auto *switches = new QVBoxLayout;
    switches->setSpacing(8);
    // The redraw recolours the border, amber when on. It replaces this very card while its
    // callback is still running, which works because `redraw()` defers the deletion.
    auto *recommended = new SwitchCard(QStringLiteral("ProductRecommended"), _state.recommended, [this](bool on) {
        _state.recommended = on;
        redraw();
    });
    recommended->label->setText(QStringLiteral("เมนูแนะนำ"));
    recommended->setStyleSheet(QStringLiteral("#ProductRecommended{background:white;border:1px solid %1;border-radius:14px;}")
                                   .arg(_state.recommended ? AppColors::amber.name() : AppColors::border.name()));
    switches->addWidget(recommended);
    auto *available = new SwitchCard(QStringLiteral("ProductAvailable"), _state.available, [this](bool on) {
        _state.available = on;
        redraw();
    });
    // One tone serves both the label and the border, so the two cannot disagree about whether the
    // item is available.
    const QColor tone = _state.available ? AppColors::success : AppColors::error;
    available->label->setText(_state.available ? QStringLiteral("เปิดสินค้า") : QStringLiteral("ปิดสินค้า"));
    // The colour is appended so that any style the label already has is kept; in a style sheet the
    // later declaration of the same property wins.
    available->label->setStyleSheet(available->label->styleSheet() + QStringLiteral("color:%1;").arg(tone.name()));
    available->setStyleSheet(QStringLiteral("#ProductAvailable{background:white;border:1px solid %1;border-radius:14px;}")
                                 .arg(tone.name()));
    switches->addWidget(available);
    second->addLayout(switches, 2);
    column->addLayout(second);
    return section;
}

namespace {

// The card at the foot of the form: a leaf, a title and whatever sits at its right.
MenuItemTile *recipeCard(const QString &name, const QString &title, const QColor &tone, const QString &fill,
                         const QString &edge)
{
    auto *card = new MenuItemTile;
    card->setObjectName(name);
    // The selector is the object name, which keeps the background and border on the card and off
    // the widgets inside it. The name passed in therefore has to work as a style sheet id.
    card->setStyleSheet(QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:16px;}").arg(name, fill, edge));
    // This row becomes the card's layout, and callers reach it through `layout()` to add their own
    // widgets at the right.
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 12, 12);
    row->setSpacing(10);
    auto *leaf = new IconLabel(MenuIcons::eco, 20, tone);
    leaf->setTile(Qt::white, 36, 10);
    leaf->setFixedSize(36, 36);
    row->addWidget(leaf);
    QLabel *label = textLabel(title, 14, QFont::DemiBold, kSlate);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return card;
}

} // namespace

QWidget *ProductFormModal::_buildRecipeSection()
{
    MenuItemTile *card = recipeCard(QStringLiteral("ProductRecipeEntry"), QStringLiteral("สูตรวัตถุดิบ"), AppColors::success,
                                    AppColors::successPale.name(), AppColors::successBorder.name());
    card->setCursor(Qt::PointingHandCursor);
    // The whole card opens the recipe. The button inside needs its own connection, because it
    // consumes a click on itself and the card does not see it.
    card->onTap = [this] { _openRecipe(); };
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("ProductRecipeButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("#ProductRecipeButton{background:%1;border:none;border-radius:10px;padding:0;"
                                         "min-height:34px;max-height:34px;}")
                              .arg(AppColors::success.name()));
    auto *inside = new QHBoxLayout(button);
    inside->setContentsMargins(10, 0, 12, 0);
    inside->setSpacing(6);
    auto *tune = new IconLabel(MenuIcons::tune, 16, Qt::white);
    // The icon and the text lie on top of the button; without this attribute on both they could
    // take the mouse events meant for it.
    tune->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(tune);
    QLabel *set = textLabel(QStringLiteral("ตั้งสูตร"), 13, QFont::DemiBold, Qt::white);
    set->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addWidget(set);
    // A push button computes its size hint from its own text and icon, not from a layout placed
    // inside it. This one has no text, so its width is taken from the inner layout.
    button->setFixedWidth(inside->sizeHint().width());
    connect(button, &QPushButton::clicked, this, [this] { _openRecipe(); });
    card->layout()->addWidget(button);
    card->layout()->addWidget(new IconLabel(MenuIcons::chevronRight, 20, AppColors::textMuted));
    return card;
}

QWidget *ProductFormModal::_buildRecipeSaveHint()
{
    MenuItemTile *card = recipeCard(QStringLiteral("ProductRecipeHint"), QStringLiteral("สูตรวัตถุดิบ (บันทึกเมนูก่อนเพื่อตั้งสูตร)"),
                                    AppColors::textMuted, AppColors::surfaceMuted.name(), AppColors::border.name());
    card->layout()->addWidget(new IconLabel(MenuIcons::lock, 18, AppColors::textMuted));
    return card;
}

// The editor is a page of the navigator, which lies under the overlay the form is on: the form steps
// aside while the page is shown and comes back, unchanged, when the page is gone.
void ProductFormModal::_openRecipe()
{
    // Name and id come from the record the form was opened with, so a name edited but not yet
    // saved does not show on the recipe page.
    const Json &item = _state.initial;
    const QString name = jsonText(item, "name");
    // The first filled value wins: `image_name`, then `image_url`, then the picture in `_state`,
    // which may be unset and then gives an empty string.
    QString picture = jsonText(item, "image_name");
    if (picture.isEmpty())
        picture = jsonText(item, "image_url");
    if (picture.isEmpty())
        picture = _state.picture.value_or(QString());
    QWidget *page = openProductRecipeScreen(this, jsonText(item, "id"), name.isEmpty() ? QStringLiteral("เมนูอาหาร") : name,
                                            picture);
    ResponsiveModal *modal = ResponsiveModal::of(this);
    if (!page || !modal)
        return;
    // The form is hidden only once the page exists, so a page that could not be opened leaves the
    // form on screen. Hiding, unlike closing, keeps `_state` and all widgets.
    modal->hide();
    // The modal is the context of the connection, so Qt drops it if the modal is destroyed before
    // the page, and `show()` is not called on a dead object.
    connect(page, &QObject::destroyed, modal, [modal] { modal->show(); });
}

void ProductFormModal::_refreshImagePreview()
{
    if (!_imageBox)
        return;
    // A widget accepts a new layout only after the old one is gone. Deleting a layout leaves its
    // widgets alive, so they are removed separately below, before the new view is added.
    delete _imageBox->layout();
    for (QWidget *child : _imageBox->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->deleteLater();
    auto *layout = new QVBoxLayout(_imageBox);
    layout->setContentsMargins(3, 3, 3, 3);
    QWidget *view = nullptr;
    // The cases are in order of precedence: a running upload, then the bytes picked in this form,
    // then no picture, then the stored one. Picked bytes come before the stored picture so that it
    // need not be loaded back from the server.
    if (_uploading) {
        view = textLabel(QStringLiteral("กำลังอัปโหลด..."), 12, QFont::DemiBold, AppColors::textSecondary);
        static_cast<QLabel *>(view)->setAlignment(Qt::AlignCenter);
    } else if (!_pickedBytes.isEmpty()) {
        auto *label = new QLabel;
        QPixmap picture;
        picture.loadFromData(_pickedBytes);
        // The target is the box less its 3-pixel margins, 106 by 106 for a box of 112. Expanding
        // fills both sides, so a picture of 200 by 100 would become 212 by 106 rather than leave a
        // gap.
        label->setPixmap(picture.scaled(_imageBox->size() - QSize(6, 6), Qt::KeepAspectRatioByExpanding,
                                        Qt::SmoothTransformation));
        label->setAlignment(Qt::AlignCenter);
        view = label;
    } else if (!_state.picture || _state.picture->isEmpty()) {
        auto *empty = new QWidget;
        auto *column = new QVBoxLayout(empty);
        column->addStretch(1);
        column->addWidget(new IconLabel(MenuIcons::addPhoto, 28, AppColors::textMuted), 0, Qt::AlignCenter);
        column->addWidget(textLabel(QStringLiteral("เลือกรูป 1:1"), 11, QFont::Normal, AppColors::textSecondary), 0,
                          Qt::AlignCenter);
        column->addStretch(1);
        view = empty;
    } else {
        const QString &picture = *_state.picture;
        // Three forms of picture are stored. Text starting with "http" is used as it is,
        // "shop/a.jpg" has a slash and goes after `imageServerBase()`, and a bare "a.jpg" goes
        // after `legacyImageBase()`. The "http" test must come first, since full addresses contain
        // slashes too.
        const QString url = picture.startsWith(QLatin1String("http")) ? picture
                            : picture.contains(QLatin1Char('/'))       ? imageServerBase() + picture
                                                                       : legacyImageBase() + picture;
        NetworkImage *image = corsSafeNetworkImage(url, new IconLabel(MenuIcons::brokenImage, 28, AppColors::textMuted));
        image->setCornerRadius(15);
        view = image;
    }
    // Lets a tap on the picture or text fall through to the box, whose `onTap` starts the picker.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(view);
    if (!_uploading) {
        auto *pencil = new IconLabel(MenuIcons::edit, 14, Qt::white, _imageBox);
        pencil->setTile(kSlate, 24, 12);
        pencil->setAttribute(Qt::WA_TransparentForMouseEvents);
        pencil->move(_imageBox->width() - 30, _imageBox->height() - 30);
    }
}

bool ProductFormModal::_hasUnsavedChanges() const
{
    // Topping groups keep their edits outside `_state`, so both have to be asked before the form
    // may close without a question.
    return _state.hasUnsavedChanges() || _toppings->anyDirty();
}

QCoro::Task<> ProductFormModal::_saveAndClose()
{
    QPointer<ProductFormModal> self(this);
    // A press while a question of this save is open, or while the saved form closes, does nothing more.
    if (_saving || _closing || _asking)
        co_return;
    // Remembered before the map is replaced: when old messages were on screen and the new check
    // finds none, one redraw is still needed to remove them.
    const bool hadErrors = !_fieldErrors.empty();
    _fieldErrors = _state.problems();
    if (!_fieldErrors.empty()) {
        redraw();
        _focusFirstError();
        co_return;
    }
    if (hadErrors)
        redraw();
    const std::vector<std::pair<QString, double>> belowNormal = _state.sizePricesBelowNormal();
    if (!belowNormal.empty()) {
        const QString firstField = belowNormal.front().first;
        // Set while a question is open, so that another press of save or Enter does not start a
        // second save behind it. It must be cleared on each way out, or the form could not be
        // saved again.
        _asking = true;
        const bool asCharged = co_await store::confirmDialog(
            this, MenuIcons::restaurantMenu, QStringLiteral("ราคาไซส์ต่ำกว่าราคาปกติ"),
            QStringLiteral("หน้าร้านขายไซส์ตามราคาที่กรอก"), _state.sizePriceQuestion(), QStringLiteral("กลับไปแก้ราคา"),
            QStringLiteral("บันทึกราคานี้"), false);
        if (!self)
            co_return;
        _asking = false;
        if (!asCharged) {
            // `belowNormal` holds pairs that start with the field key. If both sizes are too low,
            // the first pair decides which input gets the focus when the user goes back to change
            // the price.
            const QString widget = firstField == QLatin1String("price_special") ? QStringLiteral("ProductPriceSpecial")
                                                                                : QStringLiteral("ProductPriceJumbo");
            if (auto *input = findChild<QWidget *>(widget)) {
                _scroll->ensureWidgetVisible(input);
                input->setFocus();
            }
            co_return;
        }
    }
    _asking = true;
    const bool keep = co_await nameMayBeSaved(this, _state.name, _otherNames, ProductKind::MenuItem);
    if (!self)
        co_return;
    _asking = false;
    if (!keep) {
        if (_name)
            _name->setFocus();
        co_return;
    }
    // Checked again because the method has been suspended at least once since the test at its
    // start.
    if (_saving)
        co_return;
    // Set before waiting for the picture, so the button is disabled and `_requestClose()` does
    // nothing for the whole rest of the save.
    _saving = true;
    _refreshFooter();
    // The record carries the picture being uploaded, not the one before it.
    if (_uploading) {
        // `_uploadPicture()` emits this after success and after failure, so the wait ends either
        // way. By then a new address is already in `_state.picture`, and `buildProductData()`
        // below picks it up.
        co_await qCoro(this, &ProductFormModal::uploadEnded);
        if (!self)
            co_return;
    }
    // A chosen group the back end has not stored yet is stored first, so the item can name it.
    for (const ToppingGroups::Entry &entry : std::vector<ToppingGroups::Entry>(_toppings->entries())) {
        if (!self)
            co_return;
        const QString id = jsonText(jsonMember(entry.group, "id"));
        // Both conditions matter: a group with a "temp_" id that is not selected for this item is
        // left unsaved here.
        if (id.startsWith(QLatin1String("temp_")) && _state.toppingSelection.contains(id))
            co_await _saveInlineToppingGroup(entry.key);
    }
    if (!self)
        co_return;
    // Built after the picture and the topping groups are settled, so that it reflects `_state` as
    // those steps left it.
    const Json record = _state.buildProductData();
    bool saved = false;
    try {
        // Without a callback, and after an exception, `saved` stays false. The form then remains
        // open with its data and the button is enabled again below.
        saved = _onSave ? co_await _onSave(record) : false;
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, QStringLiteral("บันทึกไม่สำเร็จ: ") + removeExceptionPrefix(QString::fromUtf8(error.what())));
    }
    if (!self)
        co_return;
    _saving = false;
    _refreshFooter();
    if (saved)
        _closeModal();
}

void ProductFormModal::_closeModal()
{
    // Set before the pop, so that the event filter and any further save or close request stand
    // aside while the modal goes away.
    _closing = true;
    ResponsiveModal::pop(this);
}

QCoro::Task<> ProductFormModal::_requestClose()
{
    QPointer<ProductFormModal> self(this);
    if (_saving || _closing)
        co_return;
    if (!_hasUnsavedChanges()) {
        _closeModal();
        co_return;
    }
    ResponsiveModalOptions options;
    options.barrierColor = AppColors::black(128);
    ModalBuilder builder = [] { return static_cast<QWidget *>(new LeaveForm); };
    const Json answer = co_await showResponsiveModal(std::move(builder), this, 420, options);
    if (!self)
        co_return;
    // Saving from here runs all the checks of `_saveAndClose()`, so a missing field keeps the form
    // open. Any other answer, including null, changes nothing and returns to the form.
    if (answer == Json("save"))
        co_await _saveAndClose();
    else if (answer == Json("discard"))
        _closeModal();
}

QCoro::Task<> ProductFormModal::_confirmDelete()
{
    QPointer<ProductFormModal> self(this);
    const bool yes = co_await store::confirmDialog(
        this, MenuIcons::deleteIcon, QStringLiteral("ยืนยันการลบสินค้า?"), QStringLiteral("การลบสินค้านี้จะไม่สามารถกู้คืนข้อมูลได้"),
        QStringLiteral("คุณแน่ใจหรือไม่ที่จะลบสินค้านี้ออกจากระบบอย่างถาวร?"), QStringLiteral("ยกเลิก"),
        QStringLiteral("ยืนยันการลบ"), true);
    // `_onDelete` is tested again although the button is disabled without it, because calling an
    // empty `std::function` throws.
    if (!self || !yes || !_onDelete)
        co_return;
    // Deleting closes the form through `_closeModal()`, past the question about unsaved changes,
    // which no longer matter.
    _onDelete();
    _closeModal();
}

QCoro::Task<> ProductFormModal::_pickAndUploadImage()
{
    QPointer<ProductFormModal> self(this);
    const std::optional<PickedImage> picked = co_await pickImage();
    // Cancelling the picker, or the cropper below, ends here before `_state` or the preview has
    // been touched.
    if (!self || !picked)
        co_return;
    const std::optional<ProcessedImage> cropped =
        co_await ImageCropperHelper::cropAndProcessImage(this, picked->path, QStringLiteral("ครอปรูปสินค้า (1:1)"), 1.0);
    if (!self || !cropped)
        co_return;
    co_await _uploadPicture(*cropped);
}

// The image is taken by value because the coroutine still needs its bytes and file name after the
// caller's object may be gone; the same holds for the name in `_addCategory()`.
QCoro::Task<> ProductFormModal::_uploadPicture(ProcessedImage image)
{
    QPointer<ProductFormModal> self(this);
    _uploading = true;
    // Kept in the form so that the preview can show the picture as soon as the upload ends.
    _pickedBytes = image.bytes;
    _state.picturePicked = true;
    _refreshImagePreview();
    _refreshFooter();
    try {
        const QString url = co_await uploadProductPicture(image.bytes, image.fileName, _brandId);
        if (self) {
            _state.picture = url;
            qDebug() << "✅ อัปโหลดรูปสำเร็จ! URL เต็มก้อนที่จะลง DB คือ: " << url;
            AppToast::success(this, QStringLiteral("อัปโหลดรูปภาพสำเร็จ!"));
        }
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, QStringLiteral("อัปโหลดพัง: ") + removeExceptionPrefix(QString::fromUtf8(error.what())));
    }
    if (!self)
        co_return;
    // The flag is cleared before the signal is sent, so a save waiting on `uploadEnded` resumes
    // with the upload already finished. The signal comes last because that save may go on to close
    // the form.
    _uploading = false;
    _refreshImagePreview();
    _refreshFooter();
    emit uploadEnded();
}

QCoro::Task<> ProductFormModal::_showAddCategoryDialog()
{
    QPointer<ProductFormModal> self(this);
    ResponsiveModalOptions options;
    options.barrierColor = AppColors::black(128);
    ModalBuilder builder = [] { return static_cast<QWidget *>(new CategoryForm); };
    const Json answer = co_await showResponsiveModal(std::move(builder), this, 420, options);
    // A cancelled dialog answers null, which is not a string, and nothing is created.
    if (!self || !answer.is_string())
        co_return;
    co_await _addCategory(QString::fromStdString(answer.get<std::string>()));
}

QCoro::Task<> ProductFormModal::_addCategory(QString name)
{
    QPointer<ProductFormModal> self(this);
    const QString brandId = _brandId;
    // The number of categories before the new one, so with three in the list the new one gets
    // position 3, the next free place counting from 0.
    const int position = int(_categories.size());
    _addingCategory = true;
    // Shows the add button as busy. What has been typed so far survives, as it is already in
    // `_state`.
    redraw();
    try {
        const std::optional<QString> token = co_await inventoryToken();
        if (!token)
            throw CatalogueError(QStringLiteral("ไม่พบเซสชัน กรุณาเข้าสู่ระบบใหม่"));
        const Json created = co_await MenuApi::createCategory(*token, brandId, name, position);
        if (!self)
            co_return;
        // The back end may answer with a category that is already in the list. It is then chosen
        // but not added a second time.
        const bool listed = std::any_of(_categories.begin(), _categories.end(), [&created](const Json &category) {
            return jsonMember(category, "id") == jsonMember(created, "id");
        });
        // An answer without an id is ignored, as the item could not refer to it; the earlier
        // choice stays.
        if (created.is_object() && !jsonMember(created, "id").is_null()) {
            if (!listed)
                _categories.push_back(created);
            _state.categoryId = jsonText(jsonMember(created, "id"));
        }
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, QStringLiteral("เพิ่มหมวดหมู่ไม่สำเร็จ: ") + removeExceptionPrefix(QString::fromUtf8(error.what())));
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so the add button becomes usable again. The redraw
    // also puts the new category into the box and selects it.
    _addingCategory = false;
    redraw();
}

void ProductFormModal::_scrollToBottom()
{
    // The short delay gives newly added content time to be laid out. The maximum is read inside
    // the timer for the same reason: read now, it would be the old bottom.
    QTimer::singleShot(30, this, [this] { _scroll->verticalScrollBar()->setValue(_scroll->verticalScrollBar()->maximum()); });
}

} // namespace app::catalogue
