/*
 * Collects received ingredients into a draft of lines and sends them to the back end as one batch.
 * ReceiveItemForm writes the chosen ingredient, unit and texts to the screen, and _addLine()
 * checks them and merges a line into _lines; _submitBatch() sends the lines and clears them on
 * success. AttachUnitForm gives the chosen ingredient another purchase unit, after which _load()
 * fetches the data again and selects both. render() derives the rows and the confirm button from
 * _lines and _saving. Forms and screen can be destroyed while a modal or request is pending, so
 * the forms hold the screen by QPointer and the coroutines check before they go on.
 */
#include "app/inventory/ingredient_receive_screen.h"

#include "app/core/entry_rules.h"
#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/ingredient_api_service.h"
#include "app/inventory/ingredient_prompt_dialog.h"
#include "app/inventory/ingredient_records.h"
#include "app/inventory/ingredient_rules.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_icons.h"
#include "app/kit/app_toast.h"
#include "app/kit/field_error.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace app {

using theme::AppColors;
using namespace ingredients;

namespace {

// Builds the title row shared by both forms. The layout has no owner until the caller adds it to
// its own. The form is both what the close button pops and the context of the connection, so the
// connection ends with the form.
QHBoxLayout *modalHeader(QWidget *form, const QString &title, const QString &subtitle)
{
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(textLabel(title, 19, QFont::Bold, AppColors::textPrimary));
    // An empty subtitle adds no label, so the title does not sit above a blank line.
    if (!subtitle.isEmpty())
        titles->addWidget(textLabel(subtitle, 13, QFont::Normal, AppColors::textSecondary));
    header->addLayout(titles, 1);
    auto *close = new IconTileButton(theme::MaterialIcons::close, AppColors::textSecondary, AppColors::surfaceMuted, 34);
    close->setRadius(17);
    QObject::connect(close, &QAbstractButton::clicked, form, [form] { ResponsiveModal::pop(form); });
    header->addWidget(close, 0, Qt::AlignTop);
    return header;
}

// The add-item form: ingredient, unit, quantity and cost, read from and written to the screen.
class ReceiveItemForm : public QWidget {
public:
    // The screen must exist here, since its ingredients and texts are read at once. Later
    // callbacks go through _screen and test it.
    explicit ReceiveItemForm(IngredientReceiveScreen *screen) : _screen(screen)
    {
        setObjectName(QStringLiteral("ReceiveItemForm"));
        setFormGround(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 24);
        layout->setSpacing(8);
        layout->addLayout(modalHeader(this, QStringLiteral("เพิ่มรายการวัตถุดิบ"),
                                      QStringLiteral("เลือกวัตถุดิบที่ต้องการรับเข้า")));
        layout->addWidget(fieldLabel(QStringLiteral("วัตถุดิบ")));
        _ingredient = new QComboBox;
        // The rows follow the order of ingredients(), so the combo index can be passed straight to
        // selectIngredient().
        for (const Json &ingredient : screen->ingredients())
            _ingredient->addItem(jsonText(ingredient, "name"));
        // activated is emitted for the user's choice and not for setCurrentIndex(), so refresh()
        // can set the index without coming back here.
        connect(_ingredient, &QComboBox::activated, this, [this](int index) {
            if (!_screen)
                return;
            // The screen changes first, because this call also resets the unit to the new
            // ingredient's default, and refresh() then shows both.
            _screen->selectIngredient(index);
            refresh();
        });
        layout->addWidget(_ingredient);
        _unitBlock = new QWidget;
        auto *unitLayout = new QVBoxLayout(_unitBlock);
        unitLayout->setContentsMargins(0, 0, 0, 0);
        unitLayout->addWidget(fieldLabel(QStringLiteral("รับเข้าเป็นหน่วย")));
        auto *unitRow = new QHBoxLayout;
        _unit = new QComboBox;
        connect(_unit, &QComboBox::activated, this, [this](int index) {
            if (!_screen)
                return;
            // The unit's id travels as item data, so the choice does not depend on its label or
            // its position in the list.
            _screen->setSelectedUnitId(_unit->itemData(index).toString());
            refresh();
        });
        unitRow->addWidget(_unit, 1);
        auto *addUnit = new IconTileButton(theme::MaterialIcons::add, AppColors::brandDeep, AppColors::brandLight, 40);
        addUnit->setToolTip(QStringLiteral("เพิ่มหน่วยรับเข้า"));
        connect(addUnit, &QAbstractButton::clicked, this, [this] { addReceiveUnit(); });
        unitRow->addWidget(addUnit);
        unitLayout->addLayout(unitRow);
        layout->addWidget(_unitBlock);
        // The label starts empty because it names the unit; refresh() fills it in, as it does the
        // hint and the cost label.
        _quantityLabel = fieldLabel(QString());
        layout->addWidget(_quantityLabel);
        // The text starts from the screen's copy and each edit is written back there. An entry
        // therefore survives closing the form and is shown again when it is reopened, and
        // _addLine() can read it from the screen.
        _quantity = new QLineEdit(screen->quantityText);
        _quantity->setObjectName(QStringLiteral("ReceiveQuantity"));
        // The hint picks a suitable on-screen keyboard but does not restrict what can be typed, so
        // submit() still has to check the text.
        _quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(_quantity, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (_screen)
                _screen->quantityText = text;
        });
        layout->addWidget(_quantity);
        _quantityError = fieldErrorLabel(QStringLiteral("ReceiveQuantityError"));
        layout->addWidget(_quantityError);
        _hint = textLabel(QString(), 12, QFont::Normal, AppColors::textSecondary);
        layout->addWidget(_hint);
        _costLabel = fieldLabel(QString());
        layout->addWidget(_costLabel);
        _cost = new QLineEdit(screen->costText);
        _cost->setObjectName(QStringLiteral("ReceiveCost"));
        _cost->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(_cost, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (_screen)
                _screen->costText = text;
        });
        layout->addWidget(_cost);
        _costError = fieldErrorLabel(QStringLiteral("ReceiveCostError"));
        layout->addWidget(_costError);
        _add = new QPushButton(QStringLiteral("เพิ่มลงรายการ"));
        _add->setObjectName(QStringLiteral("ReceiveAddLine"));
        connect(_add, &QPushButton::clicked, this, &ReceiveItemForm::submit);
        for (QLineEdit *field : {_quantity, _cost})
            connect(field, &QLineEdit::returnPressed, this, &ReceiveItemForm::submit);
        layout->addSpacing(6);
        layout->addWidget(_add);
        // refresh() touches most of the widgets above, so it has to wait until they have been
        // created.
        refresh();
        QTimer::singleShot(0, _quantity, [field = _quantity] { field->setFocus(); });
    }

    // Checks the two entries, shows the reasons under their fields and, when both pass, lets the
    // screen add the line. The Return key also leads here, past a disabled button, hence the test
    // for a chosen ingredient.
    void submit()
    {
        if (!_screen || !_screen->selectedIngredient())
            return;
        // A refused value keeps the sheet open with the reason under its field.
        const std::optional<QString> quantity = quantityProblem(_quantity->text());
        // Both entries are checked before anything is shown, so two bad values are reported in one
        // press. The cost is optional: a blank one becomes a line without a cost.
        const std::optional<QString> cost = priceProblem(_cost->text(), false);
        showFieldError(_quantityError, quantity);
        showFieldError(_costError, cost);
        // With two bad values the focus goes to the quantity, the upper field.
        if (quantity || cost) {
            (quantity ? _quantity : _cost)->setFocus();
            return;
        }
        // _addLine() can still refuse, for instance over a unit whose conversion is not above 0.
        // The form then stays open with its entries.
        if (_screen->_addLine())
            ResponsiveModal::pop(this);
    }

    // Lets the screen run the whole step of attaching a unit and reloading, then redraws this
    // form. The redraw also follows a cancel, when it changes nothing.
    QCoro::Task<> addReceiveUnit()
    {
        QPointer<ReceiveItemForm> self(this);
        // A local copy of the pointer is used because the form, and _screen with it, may be
        // destroyed during the wait.
        QPointer<IngredientReceiveScreen> screen = _screen;
        if (!screen)
            co_return;
        co_await screen->_addReceiveUnit();
        if (self)
            refresh();
    }

    // Redraws the form from the screen's selection and does not write to the screen. Call it after
    // each change of ingredient, unit or unit list.
    void refresh()
    {
        const std::optional<Json> ingredient = _screen ? _screen->selectedIngredient() : std::nullopt;
        _ingredient->setCurrentIndex(ingredient ? _ingredient->findText(jsonText(*ingredient, "name")) : -1);
        // Two ingredients can share a name, and findText() stops at the first, so the row is then
        // set by matching the id.
        if (_screen && ingredient) {
            int index = 0;
            for (int i = 0; i < int(_screen->ingredients().size()); ++i)
                if (jsonText(_screen->ingredients()[std::size_t(i)], "id") == jsonText(*ingredient, "id"))
                    index = i;
            _ingredient->setCurrentIndex(index);
        }
        _unitBlock->setVisible(ingredient.has_value());
        // The units belong to one ingredient, so the list is rebuilt from nothing. Without an
        // ingredient it stays empty and its block is hidden.
        _unit->clear();
        std::optional<Json> selected;
        if (ingredient) {
            const std::vector<Json> options = _screen->_receiveUnitOptions(*ingredient);
            for (const Json &option : options)
                _unit->addItem(unitChoiceLabel(option), jsonText(option, "id"));
            // If no option has the selected id, the combo shows no choice and the labels below
            // fall back to the base unit.
            selected = optionById(options, _screen->selectedUnitId());
            _unit->setCurrentIndex(selected ? _unit->findData(jsonText(*selected, "id")) : -1);
        }
        const QString base = ingredient ? jsonText(*ingredient, "base_unit") : QString();
        // The conditional yields a temporary, and binding it to a const reference keeps it alive
        // until the function ends.
        const Json &symbol = selected ? jsonMember(*selected, "symbol") : Json();
        // Without a selected unit, or with a null symbol, the base unit is named instead.
        const QString shown = symbol.is_null() ? base : jsonText(symbol);
        _quantityLabel->setText(QStringLiteral("จำนวนที่รับเข้า (") + shown + QLatin1Char(')'));
        // A conversion of 1 means the typed number goes into stock unchanged. For a unit "ลัง"
        // holding 24 of the base unit "ขวด", the labels ask for "ลัง" while the hint says the
        // amount is converted to "ขวด".
        const bool plain = !selected || _number(jsonMember(*selected, "conversion_to_base")) == 1;
        _hint->setText(plain ? QStringLiteral("เพิ่มยอดสต็อกเป็น ") + base + QStringLiteral(" ตามจำนวนที่กรอก")
                             : QStringLiteral("ระบบจะแปลงและบันทึกเป็น ") + base + QStringLiteral(" ให้อัตโนมัติ"));
        _costLabel->setText(QStringLiteral("ราคาต่อ ") + shown + QStringLiteral(" (ไม่บังคับ)"));
        _add->setEnabled(ingredient.has_value());
    }

private:
    // Becomes null when the screen is destroyed before the form, which is why the callbacks test
    // it.
    QPointer<IngredientReceiveScreen> _screen;
    QComboBox *_ingredient;
    QWidget *_unitBlock;
    QComboBox *_unit;
    QLabel *_quantityLabel;
    QLineEdit *_quantity;
    QLabel *_quantityError;
    QLabel *_hint;
    QLabel *_costLabel;
    QLineEdit *_cost;
    QLabel *_costError;
    QPushButton *_add;
};

// Attaching a purchase unit: a candidate unit and how many base units one of it holds.
class AttachUnitForm : public QWidget {
public:
    // The candidates are the form's own copy, so a unit created here has to be added to it
    // separately. An absent baseFactor means no conversion can be worked out, and the field then
    // starts at 1. baseLabel is just shown beside the field and not kept.
    AttachUnitForm(IngredientReceiveScreen *screen, std::vector<Json> candidates, std::optional<double> baseFactor,
                   QString baseDimension, QString baseLabel)
        : _screen(screen), _candidates(std::move(candidates)), _baseFactor(baseFactor),
          _baseDimension(std::move(baseDimension))
    {
        setObjectName(QStringLiteral("AttachUnitForm"));
        setFormGround(this);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 24);
        layout->setSpacing(8);
        layout->addLayout(modalHeader(this, QStringLiteral("เพิ่มหน่วยรับเข้า"), QString()));
        layout->addWidget(fieldLabel(QStringLiteral("เลือกหน่วย")));
        auto *row = new QHBoxLayout;
        _choice = new QComboBox;
        connect(_choice, &QComboBox::activated, this, [this](int index) {
            _selected = index;
            // setText() emits textChanged only when the text differs, so refresh() is called as
            // well. Moving between two units that both start at 1 would otherwise leave the old
            // name in the label.
            calculateKnown();
            refresh();
        });
        row->addWidget(_choice, 1);
        auto *create = new IconTileButton(theme::MaterialIcons::add, AppColors::brandDeep, AppColors::brandLight, 40);
        create->setToolTip(QStringLiteral("สร้างหน่วยใหม่"));
        connect(create, &QAbstractButton::clicked, this, [this] { createUnit(); });
        row->addWidget(create);
        layout->addLayout(row);
        _conversionLabel = fieldLabel(QString());
        layout->addWidget(_conversionLabel);
        auto *conversionRow = new QHBoxLayout;
        // The starting text is given before the signal is connected, so it does not trigger
        // refresh() while _confirm has yet to be created.
        _conversion = new QLineEdit(QStringLiteral("1"));
        _conversion->setObjectName(QStringLiteral("AttachConversion"));
        _conversion->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        connect(_conversion, &QLineEdit::textChanged, this, [this] { refresh(); });
        connect(_conversion, &QLineEdit::returnPressed, this, &AttachUnitForm::confirm);
        conversionRow->addWidget(_conversion, 1);
        conversionRow->addWidget(textLabel(baseLabel, 14, QFont::Medium, AppColors::textSecondary));
        layout->addLayout(conversionRow);
        layout->addWidget(textLabel(QStringLiteral("เช่น 1 ลัง มี 24 ขวด"), 12, QFont::Normal, AppColors::textSecondary));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"));
        cancel->setProperty("variant", QStringLiteral("secondary"));
        connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
        buttons->addWidget(cancel);
        _confirm = new QPushButton(QStringLiteral("เพิ่มหน่วย"));
        connect(_confirm, &QPushButton::clicked, this, &AttachUnitForm::confirm);
        buttons->addWidget(_confirm);
        layout->addSpacing(6);
        layout->addLayout(buttons);
        // This comes last because calculateKnown() can change the text and so run refresh(), which
        // uses the label and the confirm button.
        _selected = _candidates.empty() ? -1 : 0;
        calculateKnown();
        refresh();
    }

    // Prefills how many base units one chosen unit holds. Both factors lead to the same canonical
    // unit, so their quotient is the conversion: a unit with factor 1000 over a base with factor
    // 500 gives 1000 / 500 = 2.
    void calculateKnown()
    {
        if (_selected < 0)
            return;
        const Json &unit = _candidates[std::size_t(_selected)];
        bool ok = false;
        const double factor = jsonText(unit, "factor_to_canonical").toDouble(&ok);
        // The quotient means something just within one dimension and with two readable factors
        // above 0, which also rules out a division by zero. In other cases the field goes back to
        // 1 for the user to overtype, so a number entered for the previous unit is not carried
        // over.
        if (_baseFactor && *_baseFactor > 0 && ok && factor > 0 && jsonText(unit, "dimension") == _baseDimension)
            _conversion->setText(_amount(factor / *_baseFactor));
        else
            _conversion->setText(QStringLiteral("1"));
    }

    // Rebuilds the choices and brings label and button in line with _selected and the typed
    // conversion. It also runs on each edit of the conversion, so it must not change that text.
    void refresh()
    {
        _choice->clear();
        for (const Json &unit : _candidates)
            _choice->addItem(unitChoiceLabel(unit));
        // clear() drops the combo's current row, so it is set again from _selected, which holds
        // the real choice.
        _choice->setCurrentIndex(_selected);
        const QString name = _selected >= 0 ? jsonText(_candidates[std::size_t(_selected)], "name") : QStringLiteral("หน่วย");
        _conversionLabel->setText(QStringLiteral("1 ") + name + QStringLiteral(" มีเท่าไร"));
        // The text is wrapped as a JSON string for _number(), exactly as confirm() does, so the
        // number that enables the button is the number that is sent.
        _confirm->setEnabled(_selected >= 0 && _number(Json(_conversion->text().toStdString())) > 0);
    }

    void confirm()
    {
        // Return in the field calls this without the button. Its enabled state stands for a chosen
        // unit and a conversion above 0, so the index used below is valid.
        if (!_confirm->isEnabled())
            return;
        // _addReceiveUnit() reads these two keys and takes a result that is not an object as a
        // cancel.
        ResponsiveModal::pop(this, Json{{"unit", _candidates[std::size_t(_selected)]},
                                        {"conversion", _number(Json(_conversion->text().toStdString()))}});
    }

    // Has the screen ask for and create a custom unit, then offers it here as the current choice.
    // Failures of the request are caught here, since _createCustomReceiveUnit() lets them through.
    QCoro::Task<> createUnit()
    {
        QPointer<AttachUnitForm> self(this);
        QPointer<IngredientReceiveScreen> screen = _screen;
        if (!screen)
            co_return;
        try {
            const std::optional<Json> unit = co_await screen->_createCustomReceiveUnit();
            if (!self || !unit)
                co_return;
            // The screen adds the unit to its own list, but this form works on a copy and needs it
            // too. The new unit is last: with three candidates before, it gets index 3.
            _candidates.push_back(*unit);
            _selected = int(_candidates.size()) - 1;
            calculateKnown();
            refresh();
        } catch (const std::exception &error) {
            // The message is still raised when the form has closed in the meantime, then without a
            // widget to belong to.
            AppToast::error(self ? static_cast<QWidget *>(self.data()) : nullptr, inventoryErrorMessage(error));
        }
    }

private:
    QPointer<IngredientReceiveScreen> _screen;
    std::vector<Json> _candidates;
    // The base unit's factor to the canonical unit of its dimension; absent when there is no base
    // unit or its factor could not be read.
    std::optional<double> _baseFactor;
    QString _baseDimension;
    // Index into _candidates and row of _choice at once; -1 while there is no candidate.
    int _selected = -1;
    QComboBox *_choice;
    QLabel *_conversionLabel;
    QLineEdit *_conversion;
    QPushButton *_confirm;
};

} // namespace

IngredientReceiveScreen::IngredientReceiveScreen(QWidget *parent)
    : IngredientPageShell(QStringLiteral("รับวัตถุดิบเข้า"), QStringLiteral("หนึ่งใบรับเพิ่มวัตถุดิบได้หลายรายการ"),
                          QStringLiteral("กำลังดาวน์โหลดข้อมูลสต็อก..."), new QWidget, parent)
{
    setObjectName(QStringLiteral("IngredientReceiveScreen"));
    QPushButton *add = headerActionButton(QStringLiteral("เพิ่ม"));
    add->setObjectName(QStringLiteral("ReceiveAdd"));
    connect(add, &QPushButton::clicked, this, [this] { _showAddItemModal(); });
    setAction(add);

    auto *layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 8, 0, 8);
    auto *heading = new QHBoxLayout;
    heading->addWidget(textLabel(QStringLiteral("รายการในใบรับ"), 16, QFont::DemiBold, AppColors::textPrimary), 1);
    _count = textLabel(QString(), 14, QFont::Medium, AppColors::textSecondary);
    heading->addWidget(_count);
    layout->addLayout(heading);
    layout->addWidget(scrollColumn(_rows, 8), 1);
    // The button is created without a caption: render() sets its text and whether it can be
    // pressed.
    _confirm = new QPushButton;
    _confirm->setObjectName(QStringLiteral("ReceiveConfirm"));
    connect(_confirm, &QPushButton::clicked, this, [this] { _submitBatch(); });
    layout->addWidget(_confirm);

    // render() runs before the data arrives, so the empty draft, its count and the confirm button
    // are complete from the start. The load itself is left to the event loop.
    setIsLoading(true);
    render();
    QTimer::singleShot(0, this, [this] { _load(); });
}

// Returns a copy, so a caller can keep it across a wait even if _load() replaces _ingredients
// meanwhile. An index outside the list gives none.
std::optional<Json> IngredientReceiveScreen::selectedIngredient() const
{
    if (_selected < 0 || _selected >= int(_ingredients.size()))
        return std::nullopt;
    return _ingredients[std::size_t(_selected)];
}

// Sets ingredient and unit together, because the previous unit may not belong to the new
// ingredient. An index outside the list, such as 3 with three ingredients, clears both.
void IngredientReceiveScreen::selectIngredient(int index)
{
    _selected = index >= 0 && index < int(_ingredients.size()) ? index : -1;
    const std::optional<Json> ingredient = selectedIngredient();
    _selectedUnitId = ingredient ? receiveDefaultUnitId(*ingredient) : std::nullopt;
}

std::vector<Json> IngredientReceiveScreen::_receiveUnitOptions(const Json &ingredient) const
{
    return _unitOptions(ingredient, _units);
}

// Fetches ingredients and units and sets the selection. The constructor passes no ids and gets the
// first ingredient with its default unit; _addReceiveUnit() passes both ids to return to where the
// user was. The draft lines are not touched, and after a failure the former lists and selection
// remain.
QCoro::Task<> IngredientReceiveScreen::_load(std::optional<QString> ingredientId, std::optional<QString> unitId)
{
    QPointer<IngredientReceiveScreen> self(this);
    try {
        QCoro::Task<std::vector<Json>> listing = IngredientApiService::list();
        // Both tasks are created before the first wait, so the two requests run side by side.
        QCoro::Task<IngredientMetadata> meta = IngredientApiService::metadata();
        std::vector<Json> list = co_await std::move(listing);
        IngredientMetadata metadata = co_await std::move(meta);
        if (!self)
            co_return;
        _ingredients = std::move(list);
        _units = std::move(metadata.units);
        // The first ingredient is the fallback: it stays selected when no id was given or the id
        // is not in the new list.
        _selected = _ingredients.empty() ? -1 : 0;
        for (int i = 0; ingredientId && i < int(_ingredients.size()); ++i)
            if (jsonText(_ingredients[std::size_t(i)], "id") == *ingredientId) {
                _selected = i;
                break;
            }
        const std::optional<Json> ingredient = selectedIngredient();
        // A given unit wins over the ingredient's default. It is not checked against the options
        // here; refresh() shows no choice if it is not among them.
        _selectedUnitId = unitId ? unitId : ingredient ? receiveDefaultUnitId(*ingredient) : std::nullopt;
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so a failed load does not leave the page in its
    // loading state.
    setIsLoading(false);
    render();
}

// The form's result is ignored, because the form works on the screen directly and _addLine() has
// already drawn the new line.
QCoro::Task<> IngredientReceiveScreen::_showAddItemModal()
{
    QPointer<IngredientReceiveScreen> self(this);
    ModalBuilder builder = [self]() -> QWidget * { return new ReceiveItemForm(self.data()); };
    ResponsiveModalOptions options;
    options.mobileBackgroundColor = AppColors::background;
    co_await showResponsiveModal(std::move(builder), this, 600, options);
}

// Turns the selection and the two texts into a draft line. It returns false with the draft and the
// texts unchanged when something is refused, and the form relies on that to stay open.
bool IngredientReceiveScreen::_addLine()
{
    const std::optional<Json> ingredient = selectedIngredient();
    // The same rules as in submit(), applied here to the screen's own copies of the texts, so they
    // hold whoever calls this.
    if (!ingredient || quantityProblem(quantityText) || priceProblem(costText, false))
        return false;
    const double quantity = parseEntryNumber(quantityText).value_or(0);
    // No option is found when no unit is selected or its id is not offered. The line is then built
    // without one and the conversion test below does not apply.
    const std::optional<Json> option = optionById(_receiveUnitOptions(*ingredient), _selectedUnitId);
    // A unit whose conversion cannot be read would put 0 in stock and still look received.
    if (option && !(_number(jsonMember(*option, "conversion_to_base")) > 0)) {
        // The condition is written as "not above 0" so that it also catches NaN, for which every
        // ordering comparison is false.
        AppToast::error(this, kNoConversion);
        return false;
    }
    // A blank cost is kept as none and not as 0, so an unknown price is not recorded as free.
    const std::optional<double> cost =
        costText.trimmed().isEmpty() ? std::nullopt : parseEntryNumber(costText);
    mergeReceiveLine(_lines, receiveLine(*ingredient, option, quantity, cost));
    // The texts are cleared once the line is stored, so the form opens empty next time. Ingredient
    // and unit stay selected.
    quantityText.clear();
    costText.clear();
    render();
    return true;
}

// Removes by isSameReceiveLine() and not by position, so the caller's copy of a line is enough.
// The argument must be read before render(), which clears the rows, including the one the copy
// came from.
void IngredientReceiveScreen::removeLine(const Json &line)
{
    std::erase_if(_lines, [&line](const Json &kept) { return isSameReceiveLine(kept, line); });
    render();
}

// Works out which units can be attached to the selected ingredient, asks for one with its
// conversion, saves it and reloads with both selected. It does nothing without an ingredient.
QCoro::Task<> IngredientReceiveScreen::_addReceiveUnit()
{
    const std::optional<Json> ingredient = selectedIngredient();
    if (!ingredient)
        co_return;
    const std::optional<Json> base = _baseMeasurementOf(*ingredient);
    // The name shown beside the conversion comes from the base measurement, else from the
    // ingredient's base_unit, else it is this general word.
    QString label = QStringLiteral("หน่วยสต็อก");
    if (base && !jsonMember(*base, "name").is_null())
        label = jsonText(*base, "name");
    else if (!jsonMember(*ingredient, "base_unit").is_null())
        label = jsonText(*ingredient, "base_unit");
    const QString dimension = base ? jsonText(*base, "dimension") : QString();
    std::optional<double> factor;
    bool ok = false;
    if (base) {
        const double parsed = jsonText(*base, "factor_to_canonical").toDouble(&ok);
        // An unreadable factor is left out and not passed on as 0, so the form starts the
        // conversion at 1.
        if (ok)
            factor = parsed;
    }
    // Units the ingredient already has are collected first, so they are not offered a second time.
    QStringList attached;
    for (const Json &own : _unitsOf(*ingredient))
        attached.append(jsonText(own, "unit_id"));
    // Custom units are offered for every ingredient, the others just when they share the base
    // unit's dimension. Without a base measurement, custom units alone remain.
    std::vector<Json> candidates;
    for (const Json &unit : _units)
        if (!attached.contains(jsonText(unit, "id"))
            && (jsonText(unit, "dimension") == QStringLiteral("custom") || (base && jsonText(unit, "dimension") == dimension)))
            candidates.push_back(unit);

    QPointer<IngredientReceiveScreen> self(this);
    ModalBuilder builder = [self, candidates, factor, dimension, label]() -> QWidget * {
        return new AttachUnitForm(self.data(), candidates, factor, dimension, label);
    };
    const Json result = co_await showResponsiveModal(std::move(builder), this, 430);
    // Closing or cancelling gives no object, and nothing is saved.
    if (!self || !result.is_object())
        co_return;
    // The ids come from the copy taken before the wait, so the unit goes to the ingredient the
    // form was opened for.
    const QString ingredientId = jsonText(*ingredient, "id");
    const QString unitId = jsonText(result["unit"], "id");
    try {
        co_await IngredientApiService::addIngredientUnit(ingredientId, unitId, _number(result["conversion"]));
        // The reload brings in the ingredient with its new unit and selects both, so the item form
        // can show the unit at once. _load() reports its own failures.
        if (self)
            co_await _load(ingredientId, unitId);
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
}

// Creates a custom unit from two required texts and adds it to _units as well as returning it. A
// failed request throws to the caller, AttachUnitForm::createUnit(), which shows the message.
QCoro::Task<std::optional<Json>> IngredientReceiveScreen::_createCustomReceiveUnit()
{
    QPointer<IngredientReceiveScreen> self(this);
    QList<IngredientPromptDialog::Field> fields{{QStringLiteral("ชื่อหน่วย"), QStringLiteral("เช่น ถุง ลัง กำ กระสอบ")},
                                                {QStringLiteral("ชื่อย่อที่แสดง"), QString()}};
    const std::optional<QStringList> texts =
        co_await IngredientPromptDialog::ask(this, QStringLiteral("สร้างหน่วยรับเข้าใหม่"), fields, true, 400, true);
    if (!texts || !self)
        co_return std::nullopt;
    const Json unit = co_await IngredientApiService::createUnit(texts->at(0), texts->at(1));
    // The unit is already stored on the back end, so it is returned even when the screen is gone.
    if (self)
        _units.push_back(unit);
    co_return unit;
}

// Sends the whole draft as one request. It does nothing when the draft is empty or an earlier
// request is still running.
QCoro::Task<> IngredientReceiveScreen::_submitBatch()
{
    if (_lines.empty() || _saving)
        co_return;
    QPointer<IngredientReceiveScreen> self(this);
    // Set before the first wait, so a second press returns above and does not send the batch
    // twice. The render() that follows shows the saving caption and disables the button.
    _saving = true;
    render();
    try {
        co_await IngredientApiService::receiveBatch(std::nullopt, receiveItems(_lines), std::nullopt, std::nullopt);
        if (self) {
            // The draft is emptied after the back end has accepted it. When the request fails the
            // lines stay, and the user can confirm again.
            _lines.clear();
            AppToast::success(this, QStringLiteral("บันทึกใบรับวัตถุดิบเรียบร้อยแล้ว"));
        }
    } catch (const std::exception &error) {
        if (self)
            AppToast::error(this, inventoryErrorMessage(error));
    }
    if (!self)
        co_return;
    // Both outcomes come through here, so the button can be used again after a failure.
    _saving = false;
    render();
}

// Rebuilds the rows, the count and the confirm button. Call it after each change to _lines or
// _saving, since nothing else updates them.
void IngredientReceiveScreen::render()
{
    clearLayout(_rows);
    _count->setText(QString::number(_lines.size()) + QStringLiteral(" รายการ"));
    if (_lines.empty())
        _rows->addWidget(new EmptyCard(inventory_icons::eco, QStringLiteral("ยังไม่มีรายการในใบรับ")));
    for (const Json &line : _lines) {
        auto *card = new Card;
        card->setShadowEnabled(false);
        card->setBorderColour(AppColors::border);
        card->setRadius(16);
        card->setPadding(QMargins(14, 12, 10, 12));
        auto *row = new QHBoxLayout(card);
        row->setSpacing(12);
        auto *leaf = new IconLabel(inventory_icons::eco, 20, AppColors::brandDeep);
        leaf->setTile(AppColors::brandLight, 40, 12);
        leaf->setFixedSize(40, 40);
        row->addWidget(leaf);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(nameLabel(jsonText(line, "ingredient_name"), 15, QFont::DemiBold, AppColors::textPrimary));
        // Shows the amount as bought and the amount that enters stock. A line with
        // purchase_quantity 2 in "ลัง" and quantity_base 48 in "ขวด" reads "2 ลัง • เข้าสต็อก 48
        // ขวด".
        texts->addWidget(textLabel(_amount(jsonMember(line, "purchase_quantity")) + QLatin1Char(' ')
                                       + jsonText(line, "unit_symbol") + QStringLiteral("  •  เข้าสต็อก ")
                                       + _amount(jsonMember(line, "quantity_base")) + QLatin1Char(' ')
                                       + jsonText(line, "base_unit"),
                                   13, QFont::Normal, AppColors::textSecondary));
        // A line without a cost gets no price text, where 0 would look like a real price.
        if (!jsonMember(line, "unit_cost").is_null())
            texts->addWidget(textLabel(QStringLiteral("ราคาต่อหน่วย ฿") + _amount(jsonMember(line, "unit_cost")), 12,
                                       QFont::Normal, AppColors::textSecondary));
        row->addLayout(texts, 1);
        auto *remove = new IconTileButton(inventory_icons::deleteOutline, AppColors::error,
                                          AppColors::withAlpha(AppColors::error, 0.08), 36);
        remove->setToolTip(QStringLiteral("ลบรายการ"));
        // The line is captured by value, because the loop's reference would not outlive a change
        // to _lines.
        removesItsRow(remove, [this, line] { removeLine(line); });
        row->addWidget(remove);
        _rows->addWidget(card);
    }
    _rows->addStretch(1);
    _confirm->setText(_saving ? QStringLiteral("กำลังบันทึก...")
                              : QStringLiteral("ยืนยันรับเข้า ") + QString::number(_lines.size()) + QStringLiteral(" รายการ"));
    // The same two conditions as the guard in _submitBatch(); change them together.
    _confirm->setEnabled(!_lines.empty() && !_saving);
}

} // namespace app
