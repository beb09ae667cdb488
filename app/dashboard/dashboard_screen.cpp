/*
 * Lays out the dashboard page and swaps its content as the state object changes. The constructor
 * builds a four-page stack (loading, retry, figures, refusal) inside the shell, wires the buttons
 * to the state, then starts the first fetch and the check for unsent sales. From then on the
 * state's changed signal leads to rebuild(), which picks the stack page and makes the figure
 * sections anew. The dialogs are coroutines: they hold a QPointer to the screen across each wait
 * and write the user's choice into the state, not into widgets.
 */
#include "app/dashboard/dashboard_screen.h"

#include "app/dashboard/dashboard_icons.h"
#include "app/dashboard/dashboard_rules.h"
#include "app/dashboard/dashboard_sections.h"
#include "app/dashboard/dashboard_state.h"
#include "app/dashboard/offline_sync_dialog.h"
#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/kelvaro_loading.h"
#include "app/kit/list_rows.h"
#include "app/kit/pull_to_refresh.h"
#include "app/kit/responsive_modal.h"
#include "app/session/api_service.h"
#include "app/kit/responsive_page_shell.h"
#include "app/kit/text_label.h"
#include "app/kit/thai_date_range_picker_dialog.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_metrics.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppMetrics;

namespace {

// The period sheet: the six presets and the custom range. Closes with {"period": key} or {"custom": true}.
class PeriodSheet : public QWidget {
public:
    explicit PeriodSheet(const QString &selected)
    {
        // The style sheet selects by this object name, so the background stays on the sheet and
        // does not spread to its child widgets.
        setObjectName(QStringLiteral("DashboardPeriodSheet"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#DashboardPeriodSheet { background: %1; }").arg(AppColors::surface.name()));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 12, 20, 20);
        layout->setSpacing(4);
        auto *grab = new QWidget;
        grab->setFixedSize(40, 4);
        grab->setAttribute(Qt::WA_StyledBackground);
        grab->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(AppColors::border.name()));
        layout->addWidget(grab, 0, Qt::AlignHCenter);
        layout->addSpacing(8);
        auto *title = new QHBoxLayout;
        title->addWidget(new IconLabel(dashboardicons::calendarToday, 20, AppColors::textPrimary));
        title->addWidget(textLabel(QStringLiteral("เลือกช่วงเวลา"), 18, QFont::Bold, AppColors::textPrimary), 1);
        layout->addLayout(title);
        layout->addSpacing(6);
        struct Row {
            const char *key;
            char16_t icon;
        };
        // The order matters: the loop below puts its divider before index 4, which parts the
        // day-based ranges from the two calendar months. A row added higher up moves that
        // boundary.
        const Row rows[] = {{"today", dashboardicons::today},      {"yesterday", dashboardicons::undo},     {"last7days", dashboardicons::viewWeek},
                            {"last30days", dashboardicons::dateRange}, {"thisMonth", dashboardicons::calendarMonth}, {"lastMonth", dashboardicons::history}};
        for (int i = 0; i < 6; ++i) {
            if (i == 4)
                layout->addWidget(line());
            // The key serves three ends: it is looked up for the label, compared with the current
            // period, and sent back as the sheet's result.
            layout->addWidget(option(QLatin1String(rows[i].key), rows[i].icon, selected));
        }
        layout->addWidget(line());
        // The custom row is passed as not chosen even while a custom range is active, and its
        // arrow hints that another dialog follows.
        auto *custom = rowButton(dashboardicons::editCalendar, QStringLiteral("เลือกตามช่วงเวลา (Custom)"), false, dashboardicons::arrowForwardIos);
        custom->setObjectName(QStringLiteral("DashboardPeriod_custom"));
        connect(custom, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this, Json{{"custom", true}}); });
        layout->addWidget(custom);
    }

private:
    static QWidget *line()
    {
        auto *divider = new QWidget;
        divider->setFixedHeight(1);
        divider->setAttribute(Qt::WA_StyledBackground);
        divider->setStyleSheet(QStringLiteral("background: %1; margin: 4px 0;").arg(AppColors::divider.name()));
        return divider;
    }

    // Builds a button whose content is a layout of child widgets instead of the button's own text
    // and icon. The children let mouse events through, so a click anywhere on the row reaches the
    // button. A trailing glyph of 0 means no icon at the right end.
    static QPushButton *rowButton(char16_t icon, const QString &label, bool chosen, char16_t trailing)
    {
        auto *button = new QPushButton;
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(48);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 12px; text-align: left; }"
                                             "QPushButton:hover, QPushButton:focus { background: %2; }")
                                  .arg(chosen ? AppColors::surfaceMuted.name() : QStringLiteral("transparent"),
                                       AppColors::surfaceMuted.name()));
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(8, 4, 12, 4);
        row->setSpacing(12);
        auto *glyph = new IconLabel(icon, 18, chosen ? AppColors::textOnBrand : AppColors::textSecondary);
        glyph->setTile(chosen ? AppColors::darkTile : AppColors::surfaceMuted, 34, 10);
        glyph->setFixedSize(34, 34);
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(glyph);
        auto *text = textLabel(label, 15, chosen ? QFont::Bold : QFont::Normal, AppColors::textPrimary);
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(text, 1);
        if (trailing) {
            auto *end = new IconLabel(trailing, chosen ? 20 : 14, chosen ? AppColors::brandDark : AppColors::textMuted);
            end->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(end);
        }
        return button;
    }

    // Marks the row when its key equals the current period. If the period is not one of the six
    // presets, no row is marked.
    QPushButton *option(const QString &key, char16_t icon, const QString &selected)
    {
        const bool chosen = key == selected;
        auto *button = rowButton(icon, dashboard::periodLabel(key), chosen, chosen ? dashboardicons::checkCircle : char16_t(0));
        button->setObjectName(QStringLiteral("DashboardPeriod_") + key);
        // The key is captured by value because the click comes long after the caller's string is
        // gone.
        connect(button, &QPushButton::clicked, this, [this, key] { ResponsiveModal::pop(this, Json{{"period", key.toStdString()}}); });
        return button;
    }
};

// The equal stretches above and below keep the content in the vertical middle, with the optional
// second widget directly beneath the first.
QWidget *centred(QWidget *inner, QWidget *below = nullptr)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(inner, 0, Qt::AlignCenter);
    if (below)
        layout->addWidget(below, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

} // namespace

// The state is made a child of the screen, so Qt deletes it with the screen and the raw pointers
// handed to the sections stay valid as long as the page does.
DashboardScreen::DashboardScreen(QWidget *parent) : QWidget(parent), _state(new DashboardState(this))
{
    setObjectName(QStringLiteral("DashboardScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#DashboardScreen { background: %1; }").arg(AppColors::background.name()));

    // The order of the addWidget calls below fixes the page numbers that rebuild() uses: 0
    // loading, 1 failure with retry, 2 figures, 3 refusal. Inserting a page in between means
    // changing those numbers too.
    _body = new QStackedWidget;
    _body->addWidget(centred(new KelvaroLoading(false, QStringLiteral("กำลังเตรียม POS Plattera"))));
    auto *retry = new QPushButton(QStringLiteral("ลองใหม่"));
    retry->setObjectName(QStringLiteral("DashboardRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { _state->fetchDashboardData(); });
    _body->addWidget(centred(new KelvaroLoading(false, QStringLiteral("ไม่พบการเชื่อมต่ออินเทอร์เน็ต")), retry));
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("DashboardFigures"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _figures = new QWidget;
    _figures->setObjectName(QStringLiteral("DashboardFiguresContent"));
    _figuresLayout = new QVBoxLayout(_figures);
    _figuresLayout->setContentsMargins(0, 0, 4, AppMetrics::spaceL);
    _figuresLayout->setSpacing(AppMetrics::spaceM);
    _scroll->setWidget(_figures);
    // The fetch's return value is passed on to the pull gesture here, while the retry and refresh
    // buttons drop it.
    new PullToRefresh(_scroll, [this] { return _state->fetchDashboardData(); });
    _body->addWidget(_scroll);
    // The refusal page has no retry button, unlike the page for other failures.
    _body->addWidget(centred(textLabel(refusalMessage(), 15, QFont::DemiBold, AppColors::textSecondary)));

    _shell = new ResponsivePageShell(QStringLiteral("ภาพรวมร้าน"), dashboardicons::barChart, _body);
    _shell->setPageLead(QStringLiteral("dashboard"));
    auto *chipRow = new QWidget;
    auto *chipLayout = new QHBoxLayout(chipRow);
    chipLayout->setContentsMargins(0, 0, 0, 0);
    chipLayout->setSpacing(6);
    chipLayout->addWidget(textLabel(QStringLiteral("ช่วงเวลา: "), 13, QFont::Normal, AppColors::textSecondary));
    // Created empty; rebuild() writes the period into it, the first time at the end of this
    // constructor.
    _periodChip = textLabel(QString(), 12, QFont::DemiBold, AppColors::brandDeep);
    _periodChip->setObjectName(QStringLiteral("DashboardPeriodChip"));
    _periodChip->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; padding: 1px 8px;").arg(AppColors::brandLight.name()));
    chipLayout->addWidget(_periodChip);
    chipLayout->addStretch();
    _shell->setSubtitleRow(chipRow);

    auto *trailing = new QWidget;
    auto *trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(AppMetrics::spaceS);
    auto *refresh = new IconTileButton(dashboardicons::refresh, AppColors::textPrimary, AppColors::surfaceMuted, 40);
    refresh->setObjectName(QStringLiteral("DashboardRefresh"));
    refresh->setToolTip(QStringLiteral("โหลดใหม่"));
    connect(refresh, &QAbstractButton::clicked, this, [this] { _state->fetchDashboardData(); });
    trailingRow->addWidget(refresh);
    auto *period = new QPushButton;
    period->setObjectName(QStringLiteral("DashboardPeriodButton"));
    period->setCursor(Qt::PointingHandCursor);
    period->setFixedSize(64, 40);
    period->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                         "QPushButton:hover { background: %3; }")
                              .arg(AppColors::surface.name(), AppColors::border.name(), AppColors::surfaceMuted.name()));
    auto *periodRow = new QHBoxLayout(period);
    periodRow->setContentsMargins(10, 0, 8, 0);
    periodRow->setSpacing(2);
    for (char16_t glyph : {dashboardicons::calendarToday, dashboardicons::keyboardArrowDown}) {
        auto *icon = new IconLabel(glyph, 18, AppColors::textPrimary);
        // Without this the icons laid over the button would be the target of the click instead of
        // the button below them.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        periodRow->addWidget(icon);
    }
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on after its
    // handle is destroyed.
    connect(period, &QPushButton::clicked, this, [this] { showAdvancedDatePicker(); });
    trailingRow->addWidget(period);
    _shell->setTrailing(trailing);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_shell);

    // Connected before the fetch and the offline check start, so a signal sent early in either is
    // not missed.
    connect(_state, &DashboardState::changed, this, &DashboardScreen::rebuild);
    connect(_state, &DashboardState::offlinePromptWanted, this, [this] {
        // After the current frame, as the page is drawn first.
        QTimer::singleShot(0, this, [this] { showOfflineSyncModal(); });
    });
    // Fills the chip and picks a page from the state's starting values, so the window has content
    // before any reply arrives.
    rebuild();
    _state->fetchDashboardData();
    _state->checkOfflineData();
}

// Brings the page in line with the state. While loading or after a failure it only switches the
// stack page and leaves the old figure widgets in place; otherwise it empties the figures layout
// and creates each section again, which is why sections may read the state once when they are
// built.
void DashboardScreen::rebuild()
{
    // Set before the early return, so the chip names the newly chosen period even while its
    // figures are still loading.
    _periodChip->setText(dashboard::formatDateShort(_state->selectedPeriod, _state->customDateRange));
    if (_state->isLoading || _state->hasFailed()) {
        // A failure outranks loading: with both set, page 1 or 3 shows, not 0. The refusal is told
        // apart by comparing the message text, so the state must store exactly what
        // refusalMessage() returns.
        _body->setCurrentIndex(!_state->hasFailed() ? 0 : _state->errorMessage == refusalMessage() ? 3 : 1);
        return;
    }
    // Read before the layout is emptied, since the scroll bar's range shrinks with the content and
    // would pull the value down.
    const int scrolled = _scroll->verticalScrollBar()->value();
    clearLayout(_figuresLayout);
    _figuresLayout->addWidget(dashboardview::metricsOverview(_state, [this] { showOfflineSyncModal(); }));
    _figuresLayout->addWidget(dashboardview::viewToggle(_state));
    // The values follow the order of the buttons in viewToggle(); anything but 1 or 2 shows the
    // revenue chart.
    switch (_state->chartView) {
    case 1:
        _figuresLayout->addWidget(dashboardview::topList(_state->data.topProducts, QStringLiteral("ยังไม่มีข้อมูลเมนูขายดี")));
        break;
    case 2:
        _figuresLayout->addWidget(dashboardview::topList(_state->data.topToppings, QStringLiteral("ยังไม่มีข้อมูลท็อปปิ้งยอดฮิต")));
        break;
    default:
        _figuresLayout->addWidget(dashboardview::chartSection(_state));
        break;
    }
    _figuresLayout->addWidget(dashboardview::advancedReports(_state, this));
    // Takes up spare height, so short content stays at the top rather than being spread over the
    // viewport.
    _figuresLayout->addStretch();
    _body->setCurrentIndex(2);
    // The new sections get their height only when the layout runs, so the position is put back on
    // the next turn of the event loop. setValue clamps it: an old position of 900 becomes 600 if
    // the new content scrolls no further than that.
    QTimer::singleShot(0, _scroll, [scroll = QPointer<QScrollArea>(_scroll), scrolled] {
        if (scroll)
            scroll->verticalScrollBar()->setValue(scrolled);
    });
}

// Opens the upload prompt when sales are waiting. It can be started by the state's signal and by a
// tap on the sales tile, so a call made while the prompt is open ends at once.
QCoro::Task<> DashboardScreen::showOfflineSyncModal()
{
    if (_state->pendingSyncCount <= 0 || _promptOpen)
        co_return;
    QPointer<DashboardScreen> self(this);
    // Set before the first suspension; otherwise a second call during the wait would pass the
    // check above and open another prompt.
    _promptOpen = true;
    QPointer<DashboardState> state(_state);
    ResponsiveModalOptions options;
    options.barrierDismissible = false;
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [state] { return new OfflineSyncDialog(state.data()); };
    co_await showResponsiveModal(std::move(build), this, 420, options);
    // The screen can be destroyed while the prompt is open, and then its member must not be
    // written.
    if (self)
        _promptOpen = false;
}

// Shows the period sheet, waits for its result and applies it. A preset goes straight to the
// state; the custom choice continues in the date range picker.
QCoro::Task<> DashboardScreen::showAdvancedDatePicker()
{
    QPointer<DashboardScreen> self(this);
    const QString selected = _state->selectedPeriod;
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [selected] { return new PeriodSheet(selected); };
    const Json choice = co_await showResponsiveModal(std::move(build), this, 800);
    // A sheet closed without a choice yields no object, and the period stays as it was.
    if (!self || !choice.is_object())
        co_return;
    if (choice.contains("custom")) {
        // Nothing of this screen is used after this wait, so a second check of the pointer is not
        // needed.
        co_await selectCustomDateRange();
        co_return;
    }
    // The type is tested before get<std::string>(), which expects a string value.
    if (choice.contains("period") && choice["period"].is_string())
        _state->selectPeriod(QString::fromStdString(choice["period"].get<std::string>()));
}

// Lets the user pick a range and selects it in the state. Cancelling leaves both the period and an
// earlier custom range untouched.
QCoro::Task<> DashboardScreen::selectCustomDateRange()
{
    QPointer<DashboardScreen> self(this);
    // One reading of the state's clock serves as the end of the suggested range and as the
    // picker's last argument, so the two cannot differ by a moment.
    const QDateTime now = DashboardState::clock();
    const QDateTime firstDate(QDate(2020, 1, 1), QTime(0, 0));
    // Starts from the range chosen before, if there is one. Otherwise it suggests the past seven
    // days: at 15:00 on 10 March it runs from 15:00 on 3 March until now.
    DateTimeRange initial = _state->customDateRange.value_or(DateTimeRange{now.addDays(-7), now});
    const std::optional<DateTimeRange> picked =
        co_await showThaiDateRangePicker(this, firstDate, QStringLiteral("เลือกช่วงเวลารายงาน"), initial, now);
    if (!self || !picked)
        co_return;
    _state->selectCustomRange(*picked);
}

} // namespace app
