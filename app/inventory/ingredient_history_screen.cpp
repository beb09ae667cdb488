/*
 * Loads the stock movements from the back end and shows each one as a card in a scrolling column.
 * _load() is the single way in, used by the first display, a pull on the list and the retry on the
 * error card. It stores either the records or an error text, and render() then rebuilds the whole
 * column from those two members.
 */
#include "app/inventory/ingredient_history_screen.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/ingredient_api_service.h"
#include "app/inventory/ingredient_records.h"
#include "app/inventory/ingredient_rules.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_icons.h"
#include "app/kit/icon_label.h"
#include "app/kit/pull_to_refresh.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using namespace ingredients;

// The sign of the quantity decides the look: 5 gives an inward arrow, the success colour and a
// "+", while -2.5 gives an outward arrow and the error colour. Zero counts as outgoing.
QWidget *movementCard(const Json &movement)
{
    const Json &linked = jsonMember(movement, "ingredients");
    // A movement whose linked ingredient is missing or not an object still gets a card; the empty
    // object makes the lookups below find nothing.
    const Json ingredient = linked.is_object() ? linked : Json::object();
    const double delta = _number(jsonMember(movement, "quantity_delta"));
    const bool incoming = delta > 0;
    const QColor tone = incoming ? AppColors::success : AppColors::error;

    auto *card = new Card;
    card->setShadowEnabled(false);
    card->setBorderColour(AppColors::border);
    card->setRadius(16);
    card->setPadding(QMargins(14, 12, 16, 12));
    auto *layout = new QHBoxLayout(card);
    layout->setSpacing(12);
    auto *badge = new IconLabel(incoming ? inventory_icons::arrowIn : inventory_icons::arrowOut, 20, tone);
    badge->setTile(AppColors::withAlpha(tone, 0.1), 40, 12);
    badge->setFixedSize(40, 40);
    layout->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    const Json &name = jsonMember(ingredient, "name");
    // Only a null name gets the general word for an ingredient; an empty string is shown as it is.
    texts->addWidget(nameLabel(name.is_null() ? QStringLiteral("วัตถุดิบ") : jsonText(name), 15, QFont::Bold,
                               AppColors::textPrimary));
    const Json &note = jsonMember(movement, "note");
    // A null note is passed on as no value, not as the text of a JSON null.
    const QString cleaned = _cleanNote(note.is_null() ? std::nullopt : std::optional<QString>(jsonText(note)));
    QString subtitle = _typeLabel(jsonText(movement, "movement_type"));
    if (!cleaned.isEmpty())
        subtitle += QStringLiteral(" · ") + cleaned;
    // A note of any length is cut with "…": the amount beside it always shows.
    QLabel *sub = nameLabel(subtitle, 12, QFont::Normal, AppColors::textSecondary);
    sub->setObjectName(QStringLiteral("MovementSubtitle"));
    texts->addWidget(sub);
    // The stretch gives the texts the spare width and leaves the amount at its natural size.
    layout->addLayout(texts, 1);
    const QString amount = (incoming ? QStringLiteral("+") : QString()) + _amount(delta) + QLatin1Char(' ')
                           + jsonText(ingredient, "base_unit");
    QLabel *amountLabel = textLabel(amount, 16, QFont::Bold, tone);
    amountLabel->setObjectName(QStringLiteral("MovementAmount"));
    layout->addWidget(amountLabel);
    return card;
}

IngredientHistoryScreen::IngredientHistoryScreen(QWidget *parent)
    : IngredientPageShell(QStringLiteral("ประวัติวัตถุดิบ"),
                          QStringLiteral("ตรวจสอบการรับเข้า การขาย การปรับยอด และของเสีย"),
                          QStringLiteral("กำลังดาวน์โหลดประวัติวัตถุดิบ..."), new QWidget, parent)
{
    setObjectName(QStringLiteral("IngredientHistoryScreen"));
    auto *bodyLayout = new QVBoxLayout(body());
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    QScrollArea *list = scrollColumn(_rows, 8);
    list->setObjectName(QStringLiteral("IngredientHistoryList"));
    new PullToRefresh(list, [this] { return _load(); });
    bodyLayout->addWidget(list);
    setIsLoading(true);
    // The first load starts from the event loop, once construction is complete. Until then the
    // loading state set above is shown.
    QTimer::singleShot(0, this, [this] { _load(); });
}

// Handles its own failures, so callers may start it without waiting for the result. The old error
// is dropped at the start, so a retry that succeeds shows the list again.
QCoro::Task<> IngredientHistoryScreen::_load()
{
    QPointer<IngredientHistoryScreen> self(this);
    _error.reset();
    setIsLoading(true);
    try {
        std::vector<Json> movements = co_await IngredientApiService::history();
        // The screen may be closed during the request; the reply is then discarded without
        // touching members.
        if (!self)
            co_return;
        _movements = std::move(movements);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // Movements from an earlier load stay in memory, but render() gives the error precedence
        // over them.
        _error = inventoryErrorTextForm(error);
    }
    if (!self)
        co_return;
    render();
    setIsLoading(false);
}

// Shows exactly one of three states: the error with a retry, the empty notice, or the cards in the
// order received.
void IngredientHistoryScreen::render()
{
    clearLayout(_rows);
    if (_error)
        _rows->addWidget(new MessageCard(*_error, [this] { _load(); }));
    else if (_movements.empty())
        _rows->addWidget(new EmptyCard(inventory_icons::history, QStringLiteral("ยังไม่มีประวัติการเคลื่อนไหว")));
    else
        for (const Json &movement : _movements)
            _rows->addWidget(movementCard(movement));
    // The stretch takes the leftover height, so a few cards stay at the top and are not spread
    // over the page.
    _rows->addStretch(1);
}

} // namespace app
