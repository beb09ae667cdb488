/*
 * Shows the stock figures of the store as a scrolling page and reloads them on request. The
 * constructor builds a fixed frame with a refresh button and an empty column, then queues the
 * first fetch. A fetch waits for the back end, stores either a new overview or an error text, and
 * has the column rebuilt from that state, so the column's widgets are replaced rather than
 * updated. The small classes and functions ahead of the screen draw single pieces from the values
 * they are handed and keep no link to the screen. A fetch can outlive the page, hence the check
 * after the wait.
 */
#include "app/inventory/inventory_overview_screen.h"

#include "app/core/json_lookup.h"
#include "app/core/json_text.h"
#include "app/inventory/inventory_error.h"
#include "app/inventory/inventory_icons.h"
#include "app/inventory/inventory_widgets.h"
#include "app/inventory/stock_api.h"
#include "app/inventory/stock_rules.h"
#include "app/kit/card.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/material_icons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;

namespace {

// Stands in `_overview` until the first fetch succeeds, so overview() has the full shape from the
// start. Json::array() is spelt out to make the empty list an array rather than a null.
const Json kEmptyOverview = Json{{"stats",
                                  {{"totalSKUs", 0},
                                   {"totalItems", 0},
                                   {"lowStockCount", 0},
                                   {"outOfStockCount", 0},
                                   {"totalValue", 0},
                                   {"lostValue", 0},
                                   {"lostItemsCount", 0}}},
                                 {"recentTransactions", Json::array()}};

// A gradient figure card.
class GradientCard : public QWidget {
public:
    // Value, note and title are all strings, so swapped arguments still compile: the value comes
    // first and the title last, although the title is drawn at the top.
    GradientCard(const QString &value, const QColor &from, const QColor &to, char16_t icon, const QString &note,
                 const QString &title)
        : _from(from), _to(to)
    {
        setMinimumHeight(132);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(18, 16, 18, 16);
        auto *top = new QHBoxLayout;
        auto *iconLabel = new IconLabel(icon, 18, AppColors::textOnBrand);
        iconLabel->setTile(AppColors::withAlpha(AppColors::textOnBrand, 0.2), 32, 10);
        iconLabel->setFixedSize(32, 32);
        top->addWidget(iconLabel);
        top->addWidget(textLabel(title, 14, QFont::Medium, AppColors::textOnBrand), 1);
        layout->addLayout(top);
        QLabel *valueLabel = textLabel(value, 28, QFont::Bold, AppColors::textOnBrand);
        // Both figure cards carry this name, so a lookup that wants each value must ask for all
        // children of the name, not the first.
        valueLabel->setObjectName(QStringLiteral("OverviewValue"));
        layout->addWidget(valueLabel);
        layout->addWidget(textLabel(note, 12, QFont::Normal, AppColors::withAlpha(AppColors::textOnBrand, 0.85)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The gradient is set in widget coordinates from corner to corner, so it is made anew on
        // each paint to follow the current size. The labels are child widgets and draw on top of
        // it.
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, _from);
        gradient.setColorAt(1, _to);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(rect()), 20, 20);
    }

private:
    QColor _from;
    QColor _to;
};

// The card is returned without a parent; the layout the caller adds it to takes it over.
QWidget *alertCard(const QColor &colour, const QString &value, char16_t icon, const QString &title)
{
    auto *card = new Card;
    card->setPadding(16);
    auto *layout = new QHBoxLayout(card);
    auto *round = new IconLabel(icon, 22, colour);
    round->setTile(AppColors::withAlpha(colour, 0.12), 44, 22);
    round->setFixedSize(44, 44);
    layout->addWidget(round);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(textLabel(title, 13, QFont::Medium, AppColors::textSecondary));
    texts->addWidget(textLabel(value, 24, QFont::Bold, colour));
    layout->addLayout(texts, 1);
    return card;
}

// The health bar: healthy, low and empty segments weighted by the whole part of their shares.
class HealthBar : public QWidget {
public:
    // The radius of 10 used in painting is half this height, which gives the bar half-round ends.
    // The shares are copied, so the bar does not depend on the overview they came from.
    explicit HealthBar(const stock::HealthShares &shares) : _shares(shares) { setFixedHeight(20); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        // The segments below are plain rectangles; the clip rounds the outer ends while the joints
        // between colours stay straight.
        painter.setClipPath(clip);
        painter.fillRect(rect(), AppColors::divider);
        const int weights[] = {stock::segmentWeight(_shares.healthy), stock::segmentWeight(_shares.low),
                               stock::segmentWeight(_shares.out)};
        const QColor colours[] = {AppColors::success, AppColors::warning, AppColors::error};
        const int total = weights[0] + weights[1] + weights[2];
        // With no weight at all the bar stays a plain track in the divider colour, and the
        // division by the total below is never reached with zero.
        if (total <= 0)
            return;
        qreal x = 0;
        for (int i = 0; i < 3; ++i) {
            // Dividing by the sum of the weights, not by 100, fills the whole bar even when
            // cutting off fractions loses a point. Weights 33, 33 and 33 sum to 99, so on a bar
            // 300 wide each segment gets 300 * 33 / 99 = 100.
            const qreal w = width() * qreal(weights[i]) / total;
            painter.fillRect(QRectF(x, 0, w, height()), colours[i]);
            x += w;
        }
    }

private:
    stock::HealthShares _shares;
};

QWidget *healthLegend(const QColor &colour, const QString &label, double share)
{
    auto *entry = new QWidget;
    auto *layout = new QHBoxLayout(entry);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *dot = new QWidget;
    dot->setFixedSize(10, 10);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(colour.name()));
    layout->addWidget(dot);
    // The percentage comes from legendPercent(), while the bar uses segmentWeight(): a change to
    // one way of rounding does not carry over to the other.
    QLabel *text = textLabel(label + QStringLiteral(" (") + QString::number(stock::legendPercent(share)) + QStringLiteral("%)"),
                             13, QFont::Medium, AppColors::textSecondary);
    text->setObjectName(QStringLiteral("HealthLegend"));
    layout->addWidget(text);
    return entry;
}

} // namespace

// The base class gets an empty widget as its body, and the constructor then lays the scrolling
// column into it. Nothing is put in the column here; that waits for the end of the first fetch.
InventoryOverviewScreen::InventoryOverviewScreen(QWidget *parent)
    : PremiumPageWrapper(QStringLiteral("ภาพรวมคลังสินค้า"), QStringLiteral("DASHBOARD ANALYTICS"), new QWidget, parent),
      _overview(kEmptyOverview)
{
    setObjectName(QStringLiteral("InventoryOverviewScreen"));
    setLoadingMessage(QStringLiteral("กำลังคำนวณสถิติคลังสินค้า..."));
    _refresh = new IconTileButton(theme::MaterialIcons::refresh, AppColors::textPrimary, AppColors::surfaceMuted, 40);
    _refresh->setToolTip(QStringLiteral("รีเฟรช"));
    // The returned task is dropped on purpose of the flow: a QCoro task starts at once and runs on
    // by itself, so _fetchOverview() has to handle its own errors and lifetime.
    connect(_refresh, &QAbstractButton::clicked, this, [this] { _fetchOverview(); });
    setAction(_refresh);
    auto *outer = new QVBoxLayout(body());
    outer->setContentsMargins(0, 0, 0, 0);
    // scrollColumn() sets `_content` through its argument. _buildBody() fills that layout, so this
    // must come before any fetch can finish.
    outer->addWidget(scrollColumn(_content, 16));
    // This only shows the loading state. `_loading` stays false, because the queued fetch would
    // otherwise take itself for a second one and return at once.
    setIsLoading(true);
    // A zero timer runs the fetch once control is back in the event loop, after construction has
    // ended. With `this` as context the call is dropped if the screen is deleted first.
    QTimer::singleShot(0, this, [this] { _fetchOverview(); });
}

// Loads the overview and rebuilds the column. It leaves through one common end for success and
// failure, so `_loading`, the refresh button and the loading display are reset in both cases.
QCoro::Task<> InventoryOverviewScreen::_fetchOverview()
{
    // The refresh button is disabled during a fetch, but the retry button and direct callers also
    // come here; this check turns their overlapping calls into no-ops.
    if (_loading)
        co_return;
    // The screen can be deleted while the request is under way. The QPointer lives in the
    // coroutine and turns null then, so it can be tested where `this` may not be touched.
    QPointer<InventoryOverviewScreen> self(this);
    _loading = true;
    // Cleared before the request, so that the rebuild afterwards chooses its view by the outcome
    // of this attempt alone.
    _error.reset();
    _refresh->setEnabled(false);
    setIsLoading(true);
    try {
        // The reply goes to a local first, since members may be written only after `self` has been
        // tested. If the call throws, `_overview` keeps the data of the last good fetch.
        Json overview = co_await StockApi::overview();
        if (self)
            _overview = std::move(overview);
    } catch (const std::exception &error) {
        if (self)
            _error = inventoryErrorMessage(error);
    }
    if (!self)
        co_return;
    _loading = false;
    _refresh->setEnabled(true);
    // The column is rebuilt while the loading state is still on, which is lifted only when the new
    // content is in place.
    _buildBody();
    setIsLoading(false);
}

// Empties the column and fills it from `_error` and `_overview`. An error takes the whole column:
// older figures are still held in `_overview` but are not shown beside it.
void InventoryOverviewScreen::_buildBody()
{
    clearLayout(_content);
    if (_error) {
        auto *box = new QWidget;
        auto *layout = new QVBoxLayout(box);
        layout->setSpacing(12);
        layout->addStretch(1);
        layout->addWidget(new IconLabel(theme::MaterialIcons::errorOutline, 56, AppColors::error), 0, Qt::AlignHCenter);
        QLabel *text = textLabel(*_error, 15, QFont::DemiBold, AppColors::error);
        text->setObjectName(QStringLiteral("OverviewError"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        layout->addWidget(text);
        auto *retry = new QPushButton(QStringLiteral("ลองใหม่อีกครั้ง"));
        connect(retry, &QPushButton::clicked, this, [this] { _fetchOverview(); });
        layout->addWidget(retry, 0, Qt::AlignHCenter);
        layout->addStretch(1);
        _content->addWidget(box, 1);
        return;
    }
    const Json &stats = jsonMember(_overview, "stats");
    // The lambda and `stats` refer into `_overview`, which holds because both are used only within
    // this call and nothing here replaces the overview.
    auto figure = [&stats](const char *key) { return stock::figureText(jsonMember(stats, key)); };

    // The figure cards take their width from the whole window, as the page always did: side by side on a
    // narrow window, one under the other on a wide one.
    auto *figures = new QWidget;
    auto *grid = new QGridLayout(figures);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(16);
    // The width is read once per rebuild, so the arrangement stays as it is until the next fetch
    // rebuilds the column. A window exactly kWideFrom wide already counts as wide.
    const int windowWidth = window() ? window()->width() : width();
    const bool sideBySide = windowWidth < kWideFrom;
    grid->addWidget(new GradientCard(stock::wholeBaht(jsonMember(stats, "totalValue")), AppColors::brand,
                                     AppColors::brandDeep, inventory_icons::inventory2,
                                     QStringLiteral("จาก ") + figure("totalItems") + QStringLiteral(" ชิ้น (")
                                         + figure("totalSKUs") + QStringLiteral(" SKU)"),
                                     QStringLiteral("สินค้าพร้อมขาย")),
                    0, 0);
    // The second card goes to row 0, column 1 when side by side and to row 1, column 0 when
    // stacked; the first is at 0, 0 either way.
    grid->addWidget(new GradientCard(stock::wholeBaht(jsonMember(stats, "lostValue")), AppColors::errorLight,
                                     AppColors::error, inventory_icons::trendingDown,
                                     QStringLiteral("ตัดทิ้ง ") + figure("lostItemsCount") + QStringLiteral(" ชิ้น"),
                                     QStringLiteral("มูลค่าสูญหาย/ชำรุด")),
                    sideBySide ? 0 : 1, sideBySide ? 1 : 0);
    _content->addWidget(figures);

    auto *alerts = new QHBoxLayout;
    alerts->setSpacing(16);
    alerts->addWidget(alertCard(AppColors::warning, figure("lowStockCount"), inventory_icons::warning,
                                QStringLiteral("สินค้าใกล้หมด")));
    alerts->addWidget(alertCard(AppColors::error, figure("outOfStockCount"), inventory_icons::cancel,
                                QStringLiteral("หมดสต็อก")));
    _content->addLayout(alerts);

    // Worked out once and given to both the bar and the legend, so the two show the same shares.
    const stock::HealthShares shares = stock::healthShares(stats);
    auto *health = new Card;
    auto *healthLayout = new QVBoxLayout(health);
    healthLayout->setSpacing(12);
    healthLayout->addWidget(textLabel(QStringLiteral("สุขภาพคลังสินค้า (Stock Health)"), 16, QFont::DemiBold,
                                      AppColors::textPrimary));
    healthLayout->addWidget(new HealthBar(shares));
    auto *legend = new QHBoxLayout;
    legend->setSpacing(18);
    legend->addWidget(healthLegend(AppColors::success, QStringLiteral("ปกติ"), shares.healthy));
    legend->addWidget(healthLegend(AppColors::warning, QStringLiteral("ใกล้หมด"), shares.low));
    legend->addWidget(healthLegend(AppColors::error, QStringLiteral("หมด"), shares.out));
    legend->addStretch(1);
    healthLayout->addLayout(legend);
    _content->addWidget(health);

    auto *heading = new QHBoxLayout;
    heading->addWidget(new IconLabel(inventory_icons::barChart, 20, AppColors::textPrimary));
    heading->addWidget(textLabel(QStringLiteral("รายการรับเข้าล่าสุด"), 16, QFont::DemiBold, AppColors::textPrimary), 1);
    _content->addLayout(heading);

    auto *receipts = new Card;
    auto *list = new QVBoxLayout(receipts);
    list->setSpacing(10);
    const Json &recent = jsonMember(_overview, "recentTransactions");
    // A missing or null member is not an array either, so it leads to the same placeholder line as
    // an empty list.
    if (!recent.is_array() || recent.empty()) {
        list->addWidget(textLabel(QStringLiteral("ยังไม่มีความเคลื่อนไหว"), 14, QFont::Normal, AppColors::textSecondary),
                        0, Qt::AlignHCenter);
    } else {
        bool first = true;
        for (const Json &entry : recent) {
            // A line goes before each row but the first, so three receipts get two lines and none
            // trails at the end.
            if (!first) {
                auto *divider = new QWidget;
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::divider.name()));
                list->addWidget(divider);
            }
            first = false;
            auto *row = new QHBoxLayout;
            auto *icon = new IconLabel(theme::MaterialIcons::fileDownload, 18, AppColors::success);
            icon->setTile(AppColors::brandLight, 36, 18);
            icon->setFixedSize(36, 36);
            row->addWidget(icon);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(0);
            const Json &ref = jsonMember(entry, "ref_no");
            const Json &note = jsonMember(entry, "note");
            // Only a null or missing reference gets the substitute text; an empty string is not
            // null and goes through jsonText() as it is. The note below follows the same rule.
            texts->addWidget(textLabel(ref.is_null() ? QStringLiteral("ไม่มีเลขที่อ้างอิง") : jsonText(ref), 14,
                                       QFont::DemiBold, AppColors::textPrimary));
            texts->addWidget(textLabel(note.is_null() ? QStringLiteral("รับสินค้าเข้าสต็อก") : jsonText(note), 12,
                                       QFont::Normal, AppColors::textSecondary));
            row->addLayout(texts, 1);
            row->addWidget(textLabel(stock::overviewTime(jsonText(entry, "created_at")), 12, QFont::Normal,
                                     AppColors::textSecondary));
            // The badge and the row's icon are fixed, with no field of the entry choosing them, so
            // the list relies on the back end sending receipts only.
            QLabel *badge = textLabel(QStringLiteral("IN"), 11, QFont::DemiBold, AppColors::textSecondary);
            badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 2px 8px;")
                                     .arg(AppColors::divider.name()));
            row->addWidget(badge);
            list->addLayout(row);
        }
    }
    _content->addWidget(receipts);
    // Takes up the spare height, which keeps the cards at the top when they do not fill the page.
    _content->addStretch(1);
}

} // namespace app
