/*
 * Builds the form for a new ingredient, keeps the chosen category, base unit and purchase unit as
 * JSON records, and posts the result to the back end. Every choice goes through a setter that
 * stores the record and then calls refresh(), which rebuilds the lists and labels from the stored
 * state, so the widgets follow the records and not the other way round. The owning screen supplies
 * the categories, units and existing ingredients and is held weakly. save() checks the fields,
 * asks about a duplicate name, sends body() and closes the modal. Code after a co_await touches
 * members only once a QPointer shows the dialog still exists.
 */
#include "app/inventory/ingredient_create_dialog.h"

#include "app/core/field_limits.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/ingredient_api_service.h"
#include "app/inventory/ingredient_list_screen.h"
#include "app/inventory/ingredient_records.h"
#include "app/inventory/ingredient_rules.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_icons.h"
#include "app/inventory/inventory_widgets.h"
#include "app/kit/list_rows.h"
#include "app/kit/name_length.h"
#include "app/kit/app_toast.h"
#include "app/kit/field_error.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/reveal_field.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/store/store_admin_page.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using namespace ingredients;

namespace {

// Lays a field label and a small button on one line; the label's stretch of 1 pushes the button to
// the right edge. The returned layout has no parent yet, so the caller must add it to another
// layout, which then takes over both widgets.
QHBoxLayout *labelWithLink(const QString &label, QPushButton *link)
{
    auto *row = new QHBoxLayout;
    row->addWidget(fieldLabel(label), 1);
    link->setProperty("variant", QStringLiteral("ghost"));
    link->setStyleSheet(QStringLiteral("padding: 2px 8px; min-height: 0; font-size: 13px;"));
    row->addWidget(link);
    return row;
}

// The input hint only steers on-screen keyboards and refuses no text, so letters can still be
// typed or pasted. That is why save() runs the minimum and the conversion through their own checks
// before sending.
QLineEdit *decimalField(const QString &text, const QString &hint = QString())
{
    auto *field = new QLineEdit(text);
    field->setPlaceholderText(hint);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

} // namespace

// Creates every widget first and calls refresh() at the end, since refresh() uses nearly all the
// widget pointers, which have no value until they are assigned here. A new field that refresh()
// touches must be created before that call.
IngredientCreateDialog::IngredientCreateDialog(IngredientListScreen *screen, QWidget *parent)
    : QWidget(parent), _screen(screen)
{
    setObjectName(QStringLiteral("IngredientCreateDialog"));
    // The ground under the scroll bar too: the modal's frame is see-through and would show the page there.
    setAttribute(Qt::WA_StyledBackground);
    // The selector by object name keeps the background on this widget; a rule without a selector
    // would be inherited by the fields and buttons inside. It must match the object name set
    // above.
    setStyleSheet(QStringLiteral("#IngredientCreateDialog { background: %1; }").arg(AppColors::surface.name()));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *layout = nullptr;
    QScrollArea *scroll = scrollColumn(layout, 8, AppColors::surface);
    layout->setContentsMargins(24, 20, 24, 24);
    outer->addWidget(scroll);

    auto *header = new QHBoxLayout;
    auto *leaf = new IconLabel(inventory_icons::eco, 22, AppColors::brandDeep);
    leaf->setTile(AppColors::brandLight, 44, 14);
    leaf->setFixedSize(44, 44);
    header->addWidget(leaf);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(textLabel(QStringLiteral("เพิ่มวัตถุดิบใหม่"), 19, QFont::Bold, AppColors::textPrimary));
    titles->addWidget(textLabel(QStringLiteral("กรอกชื่อและเลือกหน่วยนับเพื่อเริ่มตัดสต็อก"), 13, QFont::Normal,
                                AppColors::textSecondary));
    header->addLayout(titles, 1);
    auto *close = new IconTileButton(theme::MaterialIcons::close, AppColors::textSecondary, AppColors::surfaceMuted, 34);
    close->setRadius(17);
    close->setObjectName(QStringLiteral("IngredientCreateClose"));
    // Closing here passes no result, whereas a successful save passes true, which lets the opener
    // tell the two apart.
    connect(close, &QAbstractButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);
    layout->addSpacing(8);

    layout->addWidget(fieldLabel(QStringLiteral("ชื่อวัตถุดิบ *")));
    _name = new QLineEdit;
    _name->setObjectName(QStringLiteral("IngredientName"));
    _name->setPlaceholderText(QStringLiteral("เช่น สันคอหมู, ไข่ไก่, ข้าวหอมมะลิ, น้ำมันพืช"));
    capNameLength(_name);
    layout->addWidget(_name);
    _nameError = fieldErrorLabel(QStringLiteral("IngredientNameError"));
    layout->addWidget(_nameError);

    auto *newCategory = new QPushButton(QStringLiteral("สร้างหมวดใหม่"));
    connect(newCategory, &QPushButton::clicked, this, [this] { createCategory(); });
    layout->addLayout(labelWithLink(QStringLiteral("หมวดหมู่"), newCategory));
    _category = new QComboBox;
    _category->setPlaceholderText(QStringLiteral("เลือกหมวดหมู่ (ไม่บังคับ)"));
    // Row 0 is the "no category" entry that refreshCategories() puts first, so row 3 stands for
    // categories[2]. Row 0, a row past the end or a vanished screen all clear the choice. The
    // signal activated fires on user picks only, so refilling the box in code does not come back
    // here.
    connect(_category, &QComboBox::activated, this, [this](int index) {
        const std::vector<Json> &categories = _screen ? _screen->categories() : std::vector<Json>();
        if (index <= 0 || index > int(categories.size()))
            _categoryValue.reset();
        else
            _categoryValue = categories[std::size_t(index - 1)];
    });
    layout->addWidget(_category);

    auto *newUnit = new QPushButton(QStringLiteral("เพิ่มหน่วยเอง"));
    connect(newUnit, &QPushButton::clicked, this, [this] { createUnit(); });
    layout->addLayout(labelWithLink(QStringLiteral("หน่วยตัดสต็อก *"), newUnit));
    _chips = new QWidget;
    // The layout installs itself on _chips. refreshUnitLists() casts it back to QGridLayout
    // without a check, so the type must stay the same in both places.
    new QGridLayout(_chips);
    _chips->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_chips);
    layout->addWidget(fieldLabel(QStringLiteral("หรือเลือกจากหน่วยทั้งหมดในระบบ")));
    _baseList = new QComboBox;
    // This list has no leading entry, so a row is directly an index into the screen's units. The
    // bounds are tested against the current units, which may have changed since the list was
    // filled.
    connect(_baseList, &QComboBox::activated, this, [this](int index) {
        if (_screen && index >= 0 && index < int(_screen->units().size()))
            setBaseUnit(_screen->units()[std::size_t(index)]);
    });
    layout->addWidget(_baseList);

    _moreToggle = new QPushButton;
    _moreToggle->setProperty("variant", QStringLiteral("secondary"));
    connect(_moreToggle, &QPushButton::clicked, this, [this] { setMoreOpen(!_more->isVisible()); });
    layout->addWidget(_moreToggle);

    _more = new QWidget;
    auto *more = new QVBoxLayout(_more);
    more->setContentsMargins(0, 0, 0, 0);
    more->setSpacing(8);
    more->addWidget(fieldLabel(QStringLiteral("แจ้งเตือนเมื่อสต็อกต่ำกว่า")));
    auto *minimumRow = new QHBoxLayout;
    _minimum = decimalField(QStringLiteral("0"), QStringLiteral("0"));
    minimumRow->addWidget(_minimum, 1);
    _minimumUnit = textLabel(QString(), 14, QFont::Medium, AppColors::textSecondary);
    minimumRow->addWidget(_minimumUnit);
    more->addLayout(minimumRow);
    _minimumError = fieldErrorLabel(QStringLiteral("IngredientMinimumError"));
    more->addWidget(_minimumError);
    more->addWidget(fieldLabel(QStringLiteral("รหัสสินค้า / SKU (ไม่บังคับ)")));
    _sku = new QLineEdit;
    _sku->setPlaceholderText(QStringLiteral("เช่น ING-001 หรือบาร์โค้ด"));
    more->addWidget(_sku);
    more->addWidget(fieldLabel(QStringLiteral("หน่วยที่ใช้สั่งซื้อ (ถ้าซื้อคนละหน่วยกับที่ตัดสต็อก)")));
    auto *purchaseRow = new QHBoxLayout;
    _purchaseList = new QComboBox;
    _purchaseList->setPlaceholderText(QStringLiteral("เลือกหน่วยซื้อ (เช่น ลัง, แพ็ค)"));
    // Only units that fit the base unit are listed, so the row says nothing about the position in
    // units(). The real index travels as item data and is checked again before use.
    connect(_purchaseList, &QComboBox::activated, this, [this](int index) {
        const int unitIndex = _purchaseList->itemData(index).toInt();
        if (_screen && unitIndex >= 0 && unitIndex < int(_screen->units().size()))
            setPurchaseUnit(_screen->units()[std::size_t(unitIndex)]);
    });
    purchaseRow->addWidget(_purchaseList, 1);
    _clearPurchase = new QPushButton(QString(QChar(u'×')));
    _clearPurchase->setProperty("variant", QStringLiteral("secondary"));
    _clearPurchase->setToolTip(QStringLiteral("ล้างหน่วยซื้อ"));
    // Clearing the unit leaves the conversion text alone in setPurchaseUnit(), so it is put back
    // to 1 here.
    connect(_clearPurchase, &QPushButton::clicked, this, [this] {
        setPurchaseUnit(std::nullopt);
        _conversion->setText(QStringLiteral("1"));
    });
    purchaseRow->addWidget(_clearPurchase);
    more->addLayout(purchaseRow);
    _conversionRow = new QWidget;
    auto *conversionLayout = new QHBoxLayout(_conversionRow);
    conversionLayout->setContentsMargins(0, 0, 0, 0);
    _conversionLead = textLabel(QString(), 14, QFont::Medium, AppColors::textPrimary);
    conversionLayout->addWidget(_conversionLead);
    _conversion = decimalField(QStringLiteral("1"));
    conversionLayout->addWidget(_conversion, 1);
    _conversionTail = textLabel(QString(), 14, QFont::Medium, AppColors::textSecondary);
    conversionLayout->addWidget(_conversionTail);
    more->addWidget(_conversionRow);
    _conversionError = fieldErrorLabel(QStringLiteral("IngredientConversionError"));
    more->addWidget(_conversionError);
    layout->addWidget(_more);

    _error = textLabel(QString(), 13, QFont::Medium, AppColors::error);
    _error->setObjectName(QStringLiteral("IngredientCreateError"));
    _error->setWordWrap(true);
    // HexArgb keeps the 8 percent opacity in the colour's name; the default form of name() would
    // drop the alpha and paint a solid error colour behind the text of the same colour.
    _error->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; padding: 8px 12px;")
                              .arg(AppColors::withAlpha(AppColors::error, 0.08).name(QColor::HexArgb)));
    layout->addWidget(_error);

    _saveButton = new QPushButton;
    _saveButton->setObjectName(QStringLiteral("IngredientSave"));
    connect(_saveButton, &QPushButton::clicked, this, [this] { save(); });
    layout->addSpacing(6);
    layout->addWidget(_saveButton);

    // Return in any of these fields acts like the save button. It is not stopped by the button
    // being disabled, so save() needs its own guard against a second run.
    for (QLineEdit *field : {_name, _minimum, _sku, _conversion})
        connect(field, &QLineEdit::returnPressed, this, [this] { save(); });

    // The preselected unit is assigned directly and not through setBaseUnit(), because there is no
    // purchase unit to drop yet and the refresh() below draws everything once.
    if (_screen)
        _baseUnit = initialBaseUnit(_screen->units());
    _more->setVisible(false);
    refresh();
    // Focus waits for the next turn of the event loop, after the constructor has returned. With
    // the field as context object the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, _name, [name = _name] { name->setFocus(); });
}

// Depends on visibility, so it also yields an empty text while the dialog itself is not shown,
// even if a message is set.
QString IngredientCreateDialog::errorText() const
{
    return _error->isVisible() ? _error->text() : QString();
}

// Visibility is changed before refresh(), because the arrow on the toggle button is chosen from
// the visibility of the section.
void IngredientCreateDialog::setMoreOpen(bool open)
{
    _more->setVisible(open);
    refresh();
}

// The purchase unit is filtered by the base unit and its conversion counts in that unit, so both
// are dropped with the old one. With "1 box = 12 pieces" set, changing the base from pieces to
// another unit would otherwise leave a 12 that no longer means anything.
void IngredientCreateDialog::setBaseUnit(const Json &unit)
{
    _baseUnit = unit;
    _purchaseUnit.reset();
    _conversion->clear();
    refresh();
}

// Picking a unit overwrites whatever stood in the conversion field with the suggestion for this
// pair. Without a unit or without a base unit the text is left as it was.
void IngredientCreateDialog::setPurchaseUnit(const std::optional<Json> &unit)
{
    _purchaseUnit = unit;
    if (unit && _baseUnit)
        _conversion->setText(_amount(_suggestedConversion(*_baseUnit, *unit)));
    refresh();
}

void IngredientCreateDialog::refreshCategories()
{
    _category->clear();
    _category->addItem(QStringLiteral("ไม่ระบุหมวดหมู่"));
    // Starts at -1 when a category is chosen and at 0 when none is. If the chosen one is not in
    // the screen's list the box therefore shows its placeholder, not "no category", and the stored
    // choice is still sent.
    int current = _categoryValue ? -1 : 0;
    if (_screen)
        for (const Json &category : _screen->categories()) {
            _category->addItem(jsonText(category, "name"));
            if (_categoryValue && jsonText(*_categoryValue, "id") == jsonText(category, "id"))
                current = _category->count() - 1;
        }
    _category->setCurrentIndex(current);
}

// Rebuilds the chips, the full unit list and the purchase list from one copy of the screen's
// units, so indexes agree within a pass. Records are compared by the text of their id, not by
// object, since the screen may hold fresh copies.
void IngredientCreateDialog::refreshUnitLists()
{
    const std::vector<Json> units = _screen ? _screen->units() : std::vector<Json>();
    const QString baseId = _baseUnit ? jsonText(*_baseUnit, "id") : QString();

    auto *grid = static_cast<QGridLayout *>(_chips->layout());
    // A chip's own tap builds them again: it goes once its click is over.
    clearLayout(grid);
    // Counts placed chips only, so a preset without a matching unit leaves no hole in the grid.
    // The sixth chip shown has position 5 and lands in row 1, column 1, both counted from 0.
    int position = 0;
    for (const UnitPreset &preset : unitPresets()) {
        const std::optional<Json> unit = presetUnit(preset, units);
        if (!unit)
            continue;
        const bool marked = jsonText(*unit, "id") == baseId;
        auto *chip = new QPushButton((marked ? QStringLiteral("✓ ") : QString()) + preset.label);
        chip->setProperty("variant", QStringLiteral("secondary"));
        chip->setCursor(Qt::PointingHandCursor);
        if (marked)
            chip->setStyleSheet(QStringLiteral("border: 1.5px solid %1; color: %2; background: %3;")
                                    .arg(AppColors::brand.name(), AppColors::brandDeep.name(), AppColors::brandLight.name()));
        // The unit is captured by value because both the loop variable and the units vector end
        // with this call, long before the click.
        connect(chip, &QPushButton::clicked, this, [this, unit = *unit] { setBaseUnit(unit); });
        grid->addWidget(chip, position / 4, position % 4);
        ++position;
    }

    _baseList->clear();
    int baseIndex = -1;
    for (const Json &unit : units) {
        _baseList->addItem(unitChoiceLabel(unit));
        if (jsonText(unit, "id") == baseId)
            baseIndex = _baseList->count() - 1;
    }
    _baseList->setCurrentIndex(baseIndex);

    _purchaseList->clear();
    int purchaseIndex = -1;
    // Without a base unit nothing can be judged as fitting, so the purchase list stays empty.
    if (_baseUnit)
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (!fitsBaseUnit(*_baseUnit, units[i]))
                continue;
            // The index into units is stored with the row. If only units 1 and 4 fit, they become
            // rows 0 and 1, and row 1 carries the value 4 for the handler.
            _purchaseList->addItem(unitChoiceLabel(units[i]), int(i));
            if (_purchaseUnit && jsonText(*_purchaseUnit, "id") == jsonText(units[i], "id"))
                purchaseIndex = _purchaseList->count() - 1;
        }
    _purchaseList->setCurrentIndex(purchaseIndex);
}

// Brings every derived part of the form in line with the stored choices and the saving flag. It
// leaves the typed texts alone, so it can be called at any moment without losing input.
void IngredientCreateDialog::refresh()
{
    _refreshing = true;
    refreshCategories();
    refreshUnitLists();
    _refreshing = false;
    const QString baseSymbol = _baseUnit ? jsonText(*_baseUnit, "symbol") : QString();
    _minimumUnit->setText(baseSymbol);
    _moreToggle->setText(QStringLiteral("ตั้งค่าเพิ่มเติม (สต็อกขั้นต่ำ, SKU, หน่วยซื้อ)  ")
                         + (_more->isVisible() ? QStringLiteral("▲") : QStringLiteral("▼")));
    _clearPurchase->setVisible(_purchaseUnit.has_value());
    _conversionRow->setVisible(_purchaseUnit.has_value());
    // With the purchase unit gone its conversion row is hidden, and an earlier complaint about the
    // conversion must go with it.
    if (!_purchaseUnit)
        showFieldError(_conversionError, std::nullopt);
    if (_purchaseUnit) {
        _conversionLead->setText(QStringLiteral("1 ") + jsonText(*_purchaseUnit, "symbol") + QStringLiteral(" = "));
        _conversionTail->setText(baseSymbol);
    }
    _saveButton->setText(_saving ? QStringLiteral("กำลังบันทึก...") : QStringLiteral("+  บันทึกวัตถุดิบ"));
    _saveButton->setEnabled(!_saving);
    // The back end's message has no separate flag: an empty text hides the box, so callers clear
    // or set the text and then call refresh().
    _error->setVisible(!_error->text().isEmpty());
}

// Blank and unchosen values differ in form: an empty own code is sent as an empty string, while a
// missing category or base unit is sent as null. The units array holds at most one entry, so "12"
// typed for a purchase unit gives one record with that conversion, and no purchase unit gives an
// empty array.
Json IngredientCreateDialog::body() const
{
    Json units = Json::array();
    if (_purchaseUnit)
        units.push_back(Json{{"unit_id", jsonMember(*_purchaseUnit, "id")},
                             {"conversion_to_base", _number(Json(_conversion->text().toStdString()))},
                             {"is_default_purchase_unit", true}});
    return Json{{"name", _name->text().trimmed().toStdString()},
                {"sku", _sku->text().trimmed().toStdString()},
                {"category_id", _categoryValue ? jsonMember(*_categoryValue, "id") : Json()},
                {"base_unit_id", _baseUnit ? jsonMember(*_baseUnit, "id") : Json()},
                {"minimum_stock", _number(Json(_minimum->text().toStdString()))},
                {"allow_negative", true},
                {"units", units}};
}

// Runs in three stages: check the fields, confirm a duplicate name, send the request. The two
// flags shut out a second run during either wait, for instance from Return pressed twice.
QCoro::Task<> IngredientCreateDialog::save()
{
    if (_saving || _asking)
        co_return;
    auto fail = [this](const QString &message) {
        _error->setText(message);
        refresh();
    };
    // Each reason stands under its field; the sheet stays open and the first refused field is brought
    // into view (the minimum and the conversion sit in the further settings, which open for it).
    const std::optional<QString> nameProblem =
        _name->text().trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("กรุณากรอกชื่อวัตถุดิบ")) : std::nullopt;
    const std::optional<QString> minimumProblem = minimumStockProblem(_minimum->text());
    // The conversion is checked only with a purchase unit, as its field is hidden and its value
    // unsent otherwise.
    const std::optional<QString> unitsProblem =
        _purchaseUnit ? conversionProblem(_conversion->text()) : std::nullopt;
    showFieldError(_nameError, nameProblem);
    showFieldError(_minimumError, minimumProblem);
    showFieldError(_conversionError, unitsProblem);
    if (nameProblem || minimumProblem || unitsProblem) {
        // An older message from the back end is removed, so that only the reasons under the fields
        // remain.
        _error->clear();
        // The section must be open before revealField() is called, since a hidden field cannot be
        // scrolled into view.
        if (minimumProblem || unitsProblem)
            setMoreOpen(true);
        refresh();
        if (nameProblem)
            revealField(_name, _nameError);
        else if (minimumProblem)
            revealField(_minimum, _minimumError);
        else
            revealField(_conversion, _conversionError);
        co_return;
    }
    // The dialog can be destroyed during either wait while this coroutine lives on; after that,
    // touching a member would be a use of freed memory.
    QPointer<IngredientCreateDialog> self(this);
    const QString name = _name->text().trimmed();
    if (_screen && ingredientNameTaken(name, _screen->ingredients())) {
        _asking = true;
        const bool keep = co_await store::confirmDialog(
            this, inventory_icons::warning, QStringLiteral("มีวัตถุดิบชื่อนี้อยู่แล้ว"), QStringLiteral("\"") + name + QStringLiteral("\""),
            QStringLiteral("มีวัตถุดิบชื่อ \"%1\" อยู่แล้ว ต้องการเพิ่มอีกรายการที่ชื่อซ้ำกันหรือไม่?").arg(name),
            QStringLiteral("กลับไปแก้ชื่อ"), QStringLiteral("เพิ่มชื่อซ้ำ"), false);
        if (!self)
            co_return;
        // Released before the answer is looked at, so that a user who goes back to change the name
        // can save again.
        _asking = false;
        if (!keep) {
            _name->setFocus();
            co_return;
        }
        if (_saving)
            co_return;
    }
    _saving = true;
    _error->clear();
    refresh();
    // The body is taken before the wait. The fields stay editable during the request, and later
    // typing does not alter what is sent.
    Json request = body();
    try {
        co_await IngredientApiService::create(std::move(request));
        // The saving flag stays set after success, so no second ingredient can be sent while the
        // modal closes.
        if (self)
            ResponsiveModal::pop(this, true);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // The flag is lowered before fail(), whose refresh() then enables the button again for
        // another try. All typed values are kept.
        _saving = false;
        QString message = QString::fromUtf8(error.what());
        fail(message);
    }
}

QCoro::Task<> IngredientCreateDialog::createUnit()
{
    if (!_screen)
        co_return;
    // Both pointers are locals of the coroutine and so outlive the dialog, unlike the member
    // _screen.
    QPointer<IngredientCreateDialog> self(this);
    QPointer<IngredientListScreen> screen = _screen;
    try {
        const std::optional<Json> unit = co_await screen->_createMeasurementUnit();
        // No unit means nothing was created, and the form stays unchanged. A new unit becomes the
        // base unit, which also drops the purchase unit.
        if (self && unit)
            setBaseUnit(*unit);
    } catch (const std::exception &error) {
        // The error can arrive after the dialog is gone; the toast then gets a null parent in
        // place of a dangling one.
        AppToast::error(self ? static_cast<QWidget *>(self.data()) : nullptr, inventoryErrorMessage(error));
    }
}

QCoro::Task<> IngredientCreateDialog::createCategory()
{
    if (!_screen)
        co_return;
    QPointer<IngredientCreateDialog> self(this);
    QPointer<IngredientListScreen> screen = _screen;
    try {
        const std::optional<Json> category = co_await screen->_createCategory();
        // Unlike a new unit, a category has no dependent values, so it is stored directly and only
        // the display is refreshed.
        if (self && category) {
            _categoryValue = category;
            refresh();
        }
    } catch (const std::exception &error) {
        AppToast::error(self ? static_cast<QWidget *>(self.data()) : nullptr, inventoryErrorMessage(error));
    }
}

} // namespace app
