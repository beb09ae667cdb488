/*
 * Shows the store's ingredients as cards, filtered by the search text, and opens the dialog that
 * adds one. _load() is the path for data: it asks the back end for the list and the metadata,
 * keeps them in the fields or keeps an error text instead, and render() rebuilds the rows from
 * those fields. The first load is queued by the constructor; later ones follow a search, a pull on
 * the list, the error card or a finished creation. The screen may be destroyed while a coroutine
 * waits, so each one holds a QPointer and tests it before it touches a member again.
 */
#include "app/inventory/ingredient_list_screen.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/ingredient_api_service.h"
#include "app/inventory/ingredient_create_dialog.h"
#include "app/inventory/ingredient_prompt_dialog.h"
#include "app/inventory/ingredient_records.h"
#include "app/inventory/ingredient_rules.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_icons.h"
#include "app/kit/app_toast.h"
#include "app/kit/icon_label.h"
#include "app/kit/pull_to_refresh.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"
#include "app/kit/scan_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using namespace ingredients;

namespace {

// Builds one card, without a parent until the caller's layout takes it. The low-stock test is made
// once and its result reused, so border, badge, subtitle and amount cannot disagree.
QWidget *ingredientRow(const Json &ingredient)
{
    const bool low = isLowStock(ingredient);
    auto *card = new Card;
    card->setShadowEnabled(false);
    card->setRadius(16);
    card->setPadding(QMargins(14, 12, 16, 12));
    card->setBorderColour(low ? AppColors::withAlpha(AppColors::error, 0.35) : AppColors::border);
    auto *layout = new QHBoxLayout(card);
    layout->setSpacing(12);
    auto *badge = new IconLabel(low ? inventory_icons::warning : inventory_icons::eco, 20,
                                low ? AppColors::error : AppColors::success);
    badge->setTile(low ? AppColors::withAlpha(AppColors::error, 0.1) : AppColors::brandLight, 40, 12);
    badge->setFixedSize(40, 40);
    layout->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    // A null name is shown as "-", so the card still has a first line.
    const Json &name = jsonMember(ingredient, "name");
    texts->addWidget(nameLabel(name.is_null() ? QStringLiteral("-") : jsonText(name), 15, QFont::DemiBold,
                               AppColors::textPrimary));
    // The parts are collected before they are joined, so no separator is left over: a low item in
    // category "ผัก" reads "ผัก · ใกล้หมด", one with a null category reads just "ใกล้หมด", and one
    // with neither part gets an empty line.
    QStringList subtitle;
    if (!jsonMember(ingredient, "category").is_null())
        subtitle.append(jsonText(ingredient, "category"));
    if (low)
        subtitle.append(QStringLiteral("ใกล้หมด"));
    // A category of any length is cut with "…": the amount beside it always shows.
    QLabel *sub = nameLabel(subtitle.join(QStringLiteral(" · ")), 12, QFont::Normal,
                            low ? AppColors::error : AppColors::textSecondary);
    sub->setObjectName(QStringLiteral("IngredientSubtitle"));
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    const QString amount = _amount(onHandOf(ingredient)) + QLatin1Char(' ') + jsonText(ingredient, "base_unit");
    QLabel *amountLabel = textLabel(amount, 16, QFont::Bold, low ? AppColors::error : AppColors::textPrimary);
    amountLabel->setObjectName(QStringLiteral("IngredientAmount"));
    layout->addWidget(amountLabel);
    return card;
}

} // namespace

// Builds the page around an empty list; the widgets must exist before the first _load(), which
// reads _search and fills _rows.
IngredientListScreen::IngredientListScreen(QWidget *parent)
    : IngredientPageShell(QStringLiteral("วัตถุดิบคงเหลือ"), QStringLiteral("สร้างวัตถุดิบ "),
                          QStringLiteral("กำลังโหลดวัตถุดิบ..."), new QWidget, parent)
{
    setObjectName(QStringLiteral("IngredientListScreen"));
    QPushButton *add = headerActionButton(QStringLiteral("เพิ่ม"));
    connect(add, &QPushButton::clicked, this, [this] { _addIngredient(); });
    setAction(add);

    auto *bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 8, 0, 0);
    auto *searchRow = new QHBoxLayout;
    _search = new QLineEdit;
    typeScansInto(_search);
    _search->setObjectName(QStringLiteral("IngredientSearch"));
    _search->setPlaceholderText(QStringLiteral("ค้นหาวัตถุดิบ..."));
    // The search runs on Return or the arrow button, not on each keystroke, so typing alone sends
    // no request.
    connect(_search, &QLineEdit::returnPressed, this, [this] { _load(); });
    searchRow->addWidget(_search, 1);
    auto *go = new IconTileButton(theme::MaterialIcons::chevronRight, AppColors::textOnBrand, AppColors::brand, 42);
    go->setToolTip(QStringLiteral("ค้นหา"));
    connect(go, &QAbstractButton::clicked, this, [this] { _load(); });
    searchRow->addWidget(go);
    bodyLayout->addLayout(searchRow);
    // _rows has no value before this call: scrollColumn() sets it through its argument. render()
    // must not run earlier.
    QScrollArea *list = scrollColumn(_rows, 8);
    list->setObjectName(QStringLiteral("IngredientList"));
    (new PullToRefresh(list, [this] { return _load(); }))->setBusy([this] { return isLoading(); });
    bodyLayout->addWidget(list, 1);

    // The loading state is set at once, while the request waits for the event loop and so starts
    // after construction has ended. With this as its context, the queued call is dropped if the
    // screen is destroyed first.
    setIsLoading(true);
    QTimer::singleShot(0, this, [this] { _load(); });
}

// A successful load replaces ingredients, categories and units together. A failed one leaves the
// three as they were and sets _error, which render() puts before the old rows.
QCoro::Task<> IngredientListScreen::_load()
{
    QPointer<IngredientListScreen> self(this);
    _error.reset();
    setIsLoading(true);
    try {
        // Both together; the first failure fails the pair.
        QCoro::Task<std::vector<Json>> listing = IngredientApiService::list(_search->text());
        // A QCoro task starts running when it is created, so this request is under way while the
        // list is being awaited.
        QCoro::Task<IngredientMetadata> meta = IngredientApiService::metadata();
        std::vector<Json> list = co_await std::move(listing);
        IngredientMetadata metadata = co_await std::move(meta);
        // The results stay in locals up to here. If the metadata fails after the list has arrived,
        // the fields do not end up with a new list beside old units.
        if (!self)
            co_return;
        _ingredients = std::move(list);
        _categories = std::move(metadata.categories);
        _units = std::move(metadata.units);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _error = inventoryErrorTextForm(error);
    }
    if (!self)
        co_return;
    // The content is rebuilt first, so the loading state ends with the new rows or the error
    // already in place.
    render();
    setIsLoading(false);
    // Focus returns to the search field after success and failure alike, ready for the next
    // search.
    _search->setFocus();
}

void IngredientListScreen::render()
{
    // The rows are thrown away and built anew, so nothing may keep a pointer to a card across a
    // render.
    clearLayout(_rows);
    // The error is tested first because _ingredients can still hold the rows of an earlier load
    // that worked.
    if (_error) {
        _rows->addWidget(new MessageCard(*_error, [this] { _load(); }));
    } else if (_ingredients.empty()) {
        _rows->addWidget(new EmptyCard(inventory_icons::list, QStringLiteral("ยังไม่มีวัตถุดิบ กด “เพิ่ม” เพื่อเริ่มต้น")));
    } else {
        for (const Json &ingredient : _ingredients)
            _rows->addWidget(ingredientRow(ingredient));
    }
    // The stretch takes the spare height, which keeps a short list at the top. It goes in last,
    // after the cards.
    _rows->addStretch(1);
}

// Opens the creation dialog and reloads when it reports success. It needs units from an earlier
// load: with none it warns and opens nothing.
QCoro::Task<> IngredientListScreen::_addIngredient()
{
    if (_units.empty()) {
        AppToast::warning(this, QStringLiteral("ยังไม่มีหน่วยวัดในระบบ"));
        co_return;
    }
    // One dialog at a time, however often "เพิ่ม" is pressed before it covers the button.
    if (_adding)
        co_return;
    // Nothing suspends between the test and this line, so a second press finds the flag already
    // set.
    _adding = true;
    QPointer<IngredientListScreen> self(this);
    ModalBuilder builder = [self]() -> QWidget * { return new IngredientCreateDialog(self.data()); };
    const Json result = co_await showResponsiveModal(std::move(builder), this, 500);
    if (!self)
        co_return;
    // The flag is cleared before the reload, so another dialog can be opened while the list is
    // still being fetched.
    _adding = false;
    // Just a boolean true counts as created. A result of another type, or false, leaves the list
    // as it is.
    if (result.is_boolean() && result.get<bool>())
        co_await _load();
}

// Asks for a name and a short name, creates the unit on the back end and adds the returned record
// to _units, so it is there without a reload. Both texts are required, so neither is blank when
// the request is made. An exception from the request passes to the awaiting caller.
QCoro::Task<std::optional<Json>> IngredientListScreen::_createMeasurementUnit()
{
    QPointer<IngredientListScreen> self(this);
    QList<IngredientPromptDialog::Field> fields{
        {QStringLiteral("ชื่อหน่วย"), QStringLiteral("เช่น กำ ถุง ลัง กระสอบ")},
        {QStringLiteral("ชื่อย่อที่แสดง"), QStringLiteral("เช่น กำ / ถุง / ลัง")}};
    const std::optional<QStringList> texts =
        co_await IngredientPromptDialog::ask(this, QStringLiteral("สร้างหน่วยใหม่"), fields, true, 400);
    if (!texts || !self)
        co_return std::nullopt;
    const Json unit = co_await IngredientApiService::createUnit(texts->at(0), texts->at(1));
    // The unit exists on the back end even if the screen has gone, so it is still returned and
    // just the local copy is skipped.
    if (self)
        _units.push_back(unit);
    co_return unit;
}

// Works like _createMeasurementUnit() with a single field, and adds the new record to _categories.
QCoro::Task<std::optional<Json>> IngredientListScreen::_createCategory()
{
    QPointer<IngredientListScreen> self(this);
    QList<IngredientPromptDialog::Field> fields{
        {QStringLiteral("ชื่อหมวดหมู่"), QStringLiteral("เช่น เนื้อสัตว์ ผัก เครื่องปรุง")}};
    const std::optional<QStringList> texts =
        co_await IngredientPromptDialog::ask(this, QStringLiteral("สร้างหมวดหมู่วัตถุดิบ"), fields, false, 400);
    // The form is opened without requireAll, so it can close with a blank name; that counts as a
    // cancel and sends no request. The order of the tests matters: at(0) may be read only once
    // texts is known to hold a list.
    if (!texts || texts->at(0).isEmpty() || !self)
        co_return std::nullopt;
    const Json category = co_await IngredientApiService::createCategory(texts->at(0));
    if (self)
        _categories.push_back(category);
    co_return category;
}

} // namespace app
