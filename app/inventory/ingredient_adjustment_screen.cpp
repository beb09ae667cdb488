/*
 * Lets the user pick an ingredient, a movement type and a unit, and posts the entered quantity
 * converted to base units. The constructor builds the form and leaves _load() to the event loop;
 * _load() fills _ingredients and _units, which the other methods read. The select and set methods
 * change the stored choice and call refresh(), which rewrites the widgets from it. _save() checks
 * the entry, posts the movement and reads the ingredients again.
 */
#include "app/inventory/ingredient_adjustment_screen.h"

#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/ingredient_api_service.h"
#include "app/inventory/ingredient_receive_screen.h"
#include "app/inventory/ingredient_records.h"
#include "app/inventory/ingredient_rules.h"
#include "app/inventory/inventory_error.h"
#include "app/kit/app_toast.h"
#include "app/kit/field_error.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"

#include <QComboBox>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using namespace ingredients;

namespace {

// The first text is the value kept as item data and sent to the back end, the second is the label
// shown. refresh() looks the current type up by its value, so a changed value has to be changed in
// the "WASTE" defaults too.
const QList<std::pair<QString, QString>> kMovementTypes{
    {QStringLiteral("WASTE"), QStringLiteral("ของเสีย / ชำรุด (-)")},
    {QStringLiteral("ADJUST_OUT"), QStringLiteral("ตรวจนับแล้วลดออก (-)")},
    {QStringLiteral("ADJUST_IN"), QStringLiteral("ตรวจนับแล้วเพิ่มเข้า (+)")},
};

} // namespace

IngredientAdjustmentScreen::IngredientAdjustmentScreen(QWidget *parent)
    : IngredientPageShell(QStringLiteral("ปรับยอดและของเสีย"),
                          QStringLiteral("บันทึกผลต่างจากการตรวจนับ ของเสีย หรือเพิ่มยอด"),
                          QStringLiteral("กำลังดาวน์โหลดสูตรวัตถุดิบ..."), new QWidget, parent)
{
    setObjectName(QStringLiteral("IngredientAdjustmentScreen"));
    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *column = nullptr;
    outer->addWidget(scrollColumn(column, 8));
    auto *card = new FormCard;
    column->addWidget(card);
    column->addStretch(1);
    QVBoxLayout *form = card->column();

    form->addWidget(fieldLabel(QStringLiteral("วัตถุดิบ")));
    _ingredient = new QComboBox;
    _ingredient->setObjectName(QStringLiteral("AdjustIngredient"));
    // activated is emitted for a choice by the user, not for setCurrentIndex(). That lets
    // refresh() set the three combo boxes without calling these handlers again, which would
    // recurse.
    connect(_ingredient, &QComboBox::activated, this, [this](int index) { selectIngredient(index); });
    form->addWidget(_ingredient);
    form->addWidget(fieldLabel(QStringLiteral("ประเภทการปรับยอด")));
    _type = new QComboBox;
    for (const auto &[value, label] : kMovementTypes)
        _type->addItem(label, value);
    connect(_type, &QComboBox::activated, this, [this](int index) { setMovementType(_type->itemData(index).toString()); });
    form->addWidget(_type);
    // Label and combo box share one widget so that refresh() can hide both together while no
    // ingredient is selected.
    _unitBlock = new QWidget;
    auto *unitLayout = new QVBoxLayout(_unitBlock);
    unitLayout->setContentsMargins(0, 0, 0, 0);
    unitLayout->addWidget(fieldLabel(QStringLiteral("หน่วยที่ใช้ปรับยอด")));
    _unit = new QComboBox;
    connect(_unit, &QComboBox::activated, this, [this](int index) { setSelectedUnitId(_unit->itemData(index).toString()); });
    unitLayout->addWidget(_unit);
    form->addWidget(_unitBlock);
    _quantityLabel = fieldLabel(QString());
    form->addWidget(_quantityLabel);
    _quantity = new QLineEdit;
    _quantity->setObjectName(QStringLiteral("AdjustQuantity"));
    _quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(_quantity, &QLineEdit::returnPressed, this, [this] { _save(); });
    form->addWidget(_quantity);
    _quantityError = fieldErrorLabel(QStringLiteral("AdjustQuantityError"));
    form->addWidget(_quantityError);
    _hint = textLabel(QString(), 12, QFont::Normal, AppColors::textSecondary);
    form->addWidget(_hint);
    form->addWidget(fieldLabel(QStringLiteral("เหตุผล / หมายเหตุ")));
    _note = new QPlainTextEdit;
    _note->setObjectName(QStringLiteral("AdjustNote"));
    // Without this, Tab would be typed into the note instead of moving on to the save button.
    _note->setTabChangesFocus(true);
    _note->setFixedHeight(QFontMetrics(_note->font()).lineSpacing() * 2 + 28);
    form->addWidget(_note);
    _saveButton = new QPushButton;
    _saveButton->setObjectName(QStringLiteral("AdjustSave"));
    connect(_saveButton, &QPushButton::clicked, this, [this] { _save(); });
    form->addSpacing(4);
    form->addWidget(_saveButton);

    // This first refresh() runs with no ingredient selected and gives the empty labels their text.
    // Loading starts only once control is back in the event loop, and with this as the timer's
    // context it is dropped if the screen is destroyed before then.
    setIsLoading(true);
    refresh();
    QTimer::singleShot(0, this, [this] { _load(); });
}

QCoro::Task<> IngredientAdjustmentScreen::_load()
{
    QPointer<IngredientAdjustmentScreen> self(this);
    try {
        // A QCoro task starts running when it is created, so both requests are under way before
        // the first is awaited.
        QCoro::Task<std::vector<Json>> listing = IngredientApiService::list();
        QCoro::Task<IngredientMetadata> meta = IngredientApiService::metadata();
        std::vector<Json> list = co_await std::move(listing);
        IngredientMetadata metadata = co_await std::move(meta);
        // The screen can be destroyed while a reply is awaited, and no member may be touched after
        // that. Both members are assigned only when both replies are in, so a failure of either
        // request leaves the two lists as they were.
        if (!self)
            co_return;
        _ingredients = std::move(list);
        _units = std::move(metadata.units);
    } catch (const std::exception &error) {
        // Reported as on the receiving screen, so an empty form is never a silent mystery.
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
    if (!self)
        co_return;
    // Also reached after a failed load: the combo box is then rebuilt from whatever _ingredients
    // holds, with -1 as the selection when it is empty, and the loading state still ends.
    _ingredient->clear();
    for (const Json &ingredient : _ingredients)
        _ingredient->addItem(jsonText(ingredient, "name"));
    selectIngredient(_ingredients.empty() ? -1 : 0);
    setIsLoading(false);
    _quantity->setFocus();
}

void IngredientAdjustmentScreen::selectIngredient(int index)
{
    // An index outside the list counts as no selection. The unit goes back to the ingredient's
    // base unit, because the id chosen for the previous ingredient need not exist among the
    // options of this one.
    _selected = index >= 0 && index < int(_ingredients.size()) ? index : -1;
    _selectedUnitId = _selected >= 0 ? baseUnitOptionId(_ingredients[std::size_t(_selected)]) : std::nullopt;
    refresh();
}

void IngredientAdjustmentScreen::setMovementType(const QString &type)
{
    _movementType = type.isEmpty() ? QStringLiteral("WASTE") : type;
    refresh();
}

void IngredientAdjustmentScreen::setSelectedUnitId(const QString &id)
{
    _selectedUnitId = id;
    refresh();
}

void IngredientAdjustmentScreen::refresh()
{
    // The rows of the combo box follow the order of _ingredients, so one index serves both, and -1
    // shows no choice.
    _ingredient->setCurrentIndex(_selected);
    _type->setCurrentIndex(_type->findData(_movementType));
    const Json ingredient = _selected >= 0 ? _ingredients[std::size_t(_selected)] : Json();
    _unitBlock->setVisible(_selected >= 0);
    // The units depend on the ingredient, so they are built anew on each refresh. The choice
    // survives because it is kept in _selectedUnitId and not in the combo box.
    _unit->clear();
    std::optional<Json> option;
    if (_selected >= 0) {
        const std::vector<Json> options = _unitOptions(ingredient, _units);
        for (const Json &entry : options)
            _unit->addItem(unitChoiceLabel(entry), jsonText(entry, "id"));
        option = optionById(options, _selectedUnitId);
        _unit->setCurrentIndex(option ? _unit->findData(jsonText(*option, "id")) : -1);
    }
    // Without a matching unit the factor is 1, which means the quantity is taken to be in base
    // units already. _save() uses the same rule, so the hint and the saved amount agree.
    const double conversion = option ? _number(jsonMember(*option, "conversion_to_base")) : 1;
    const QString base = jsonText(ingredient, "base_unit");
    QString symbol = option ? jsonText(jsonMember(*option, "symbol")) : QString();
    // A null symbol gives way to the ingredient's base unit, and a null base unit to the general
    // word for unit.
    if (!option || jsonMember(*option, "symbol").is_null())
        symbol = jsonMember(ingredient, "base_unit").is_null() ? QStringLiteral("หน่วย") : base;
    _quantityLabel->setText(QStringLiteral("จำนวน (") + symbol + QLatin1Char(')'));
    // With a unit of factor 1000 and base unit "g" the hint announces the conversion to g; with
    // factor 1 it says the stock is saved in g as entered.
    _hint->setText(conversion != 1 ? QStringLiteral("ระบบจะแปลงเป็น ") + base + QStringLiteral(" อัตโนมัติก่อนบันทึก")
                                   : QStringLiteral("บันทึกสต็อกเป็น ") + base + QStringLiteral(" ตามจำนวนที่กรอก"));
    _saveButton->setText(_saving ? QStringLiteral("กำลังบันทึก...") : QStringLiteral("บันทึกการปรับยอด"));
    _saveButton->setEnabled(!_saving);
}

QCoro::Task<> IngredientAdjustmentScreen::_save()
{
    // The disabled button does not cover this case: Return in the quantity field also calls
    // _save(), so a second call during a request has to be stopped here.
    if (_saving || _selected < 0)
        co_return;
    // A copy, because it is used across the awaits below while _ingredients can be replaced.
    const Json ingredient = _ingredients[std::size_t(_selected)];
    const std::optional<Json> option = optionById(_unitOptions(ingredient, _units), _selectedUnitId);
    const double conversion = option ? _number(jsonMember(*option, "conversion_to_base")) : 1;
    // Written as a negation so that NaN is refused along with zero and negative factors; a plain
    // "conversion <= 0" would let NaN through.
    if (!(conversion > 0)) {
        AppToast::error(this, IngredientReceiveScreen::kNoConversion);
        co_return;
    }
    const std::optional<QString> problem = adjustmentProblem(_movementType, _quantity->text(), conversion,
                                                             onHandOf(ingredient), jsonText(ingredient, "base_unit"));
    showFieldError(_quantityError, problem);
    if (problem) {
        _quantity->setFocus();
        co_return;
    }
    const double quantity = parseEntryNumber(_quantity->text()).value_or(0);
    QPointer<IngredientAdjustmentScreen> self(this);
    // Set before the first await, so there is no gap in which a second press could post the same
    // movement twice.
    _saving = true;
    refresh();
    const QString note = _note->toPlainText().trimmed();
    bool saved = true;
    try {
        // A note of blanks only has been trimmed to nothing and is sent as no note at all.
        co_await IngredientApiService::movement(jsonText(ingredient, "id"), _movementType,
                                                note.isEmpty() ? std::nullopt : std::optional<QString>(note),
                                                adjustmentDelta(quantity, conversion));
        if (self) {
            // The entry is cleared only after the back end accepted it; after a failure it stays
            // in the form for another try.
            _quantity->clear();
            _note->clear();
            AppToast::success(this, QStringLiteral("ปรับยอดวัตถุดิบแล้ว"));
        }
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
        saved = false;
    }
    // The next movement is checked against the balance this one left.
    try {
        // Kept apart from the first try block: by now the movement is booked, so a failed reading
        // must not be shown as a failed save, which would invite a second posting. It is only
        // logged, and the old list stays.
        std::vector<Json> fresh;
        if (saved && self)
            fresh = co_await IngredientApiService::list();
        if (self && saved) {
            const QString id = jsonText(ingredient, "id");
            _ingredients = std::move(fresh);
            for (std::size_t i = 0; i < _ingredients.size(); ++i)
                if (jsonText(_ingredients[i], "id") == id)
                    _selected = int(i);
            // refresh() indexes _ingredients without a range check, so the selection must not
            // point past the end of a list that has become shorter.
            if (_selected >= int(_ingredients.size()))
                _selected = -1;
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "[INVENTORY] balances not read again:" << error.what();
    }
    if (!self)
        co_return;
    // Success and failure both end here, which makes the button usable again.
    _saving = false;
    refresh();
}

} // namespace app
