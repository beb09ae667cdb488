/*
 * Shows a date-range dialog as an awaited modal and returns the confirmed range. The
 * ThaiDateRangeSelection inside the dialog is the shared state: day taps, preset chips and month
 * arrows change it and then call refresh(), which copies it into the labels, the next-month button
 * and the grid. The grid stores no dates and asks the selection again on each paint and tap.
 * Confirming pops the modal with a JSON object of two ISO strings, while closing or cancelling
 * pops it without one; showThaiDateRangePicker() turns either outcome into an optional range.
 */
#include "app/kit/thai_date_range_picker_dialog.h"

#include "app/kit/icon_label.h"
#include "app/kit/icon_tile_button.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/text_label.h"
#include "app/kit/theme/app_colors.h"
#include "app/kit/theme/app_fonts.h"
#include "app/kit/theme/app_metrics.h"
#include "app/kit/theme/material_icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

using theme::AppColors;
using theme::AppFonts;
using theme::AppMetrics;
namespace icons = theme::MaterialIcons;

namespace {

constexpr char16_t kCalendarIcon = 0xe935;  // calendar_today
constexpr char16_t kDateRangeIcon = 0xe916; // date_range
constexpr char16_t kChevronLeft = 0xe5cb;

// Height of one week row in pixels. The widget height, the hit test and the painted cells are all
// computed from it, so a tap lands on the day drawn there.
constexpr int kCellHeight = 40;

// A rounded preset button whose own style sheet takes precedence over the application-wide
// QPushButton rules. Content of at least 20 px plus 4 px of padding above and below gives 28 px,
// so the 14 px radius rounds the ends almost fully.
QPushButton *chipButton(const QString &label)
{
    auto *chip = new QPushButton(label);
    chip->setCursor(Qt::PointingHandCursor);
    // Clicking a chip leaves the keyboard focus where it was, so Enter keeps its meaning after a
    // preset is chosen.
    chip->setFocusPolicy(Qt::NoFocus);
    chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                       " border-radius: 14px; padding: 4px 12px; font-size: 13px; min-height: 20px; }"
                                       "QPushButton:hover { background: %4; }")
                            .arg(AppColors::surface.name(), AppColors::textPrimary.name(), AppColors::border.name(),
                                 AppColors::brandLight.name()));
    return chip;
}

} // namespace

// The days of the shown month, seven columns from Sunday; a tap on an enabled day goes to the selection.
class ThaiMonthGridView : public QWidget {
public:
    ThaiMonthGridView(ThaiDateRangePickerDialog *dialog) : QWidget(dialog), _dialog(dialog)
    {
        setObjectName(QStringLiteral("ThaiMonthGrid"));
        setCursor(Qt::PointingHandCursor);
        // The width stretches with the dialog, while the height is set only by updateHeight() from
        // the number of weeks.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Fits the height to the shown month: five week rows give 200 px, six give 240 px. The
    // explicit update() is needed because two months with the same row count leave the size
    // unchanged, and a tap changes only the marks, so no resize would trigger a repaint.
    void updateHeight()
    {
        setFixedHeight(thaidate::monthGrid(_dialog->selection().displayedMonth()).rows * kCellHeight);
        update();
    }

    // The day under a point, or an invalid date for a blank cell.
    QDate dayAt(const QPoint &point) const
    {
        const QDate month = _dialog->selection().displayedMonth();
        const thaidate::MonthGrid grid = thaidate::monthGrid(month);
        // Multiplying before dividing keeps the integer result exact: at a width of 350, x = 120
        // gives 840 / 350 = column 2, and x = 350 gives 7, which the check below rejects. qMax
        // avoids a division by zero while the widget has no width.
        const int column = point.x() * 7 / qMax(1, width());
        const int row = point.y() / kCellHeight;
        if (column < 0 || column > 6 || row < 0 || row >= grid.rows)
            return {};
        const std::optional<int> day = grid.dayAt(row, column);
        return day ? QDate(month.year(), month.month(), *day) : QDate();
    }

    // The column width stays fractional, so at a width of 360 each cell is about 51.4 px and the
    // seven columns fill the row with no gap left at the right edge.
    QRectF cellRect(int row, int column) const
    {
        const double w = width() / 7.0;
        return QRectF(column * w, row * kCellHeight, w, kCellHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThaiDateRangeSelection &selection = _dialog->selection();
        const QDate month = selection.displayedMonth();
        const thaidate::MonthGrid grid = thaidate::monthGrid(month);
        const QColor band = AppColors::withAlpha(AppColors::textPrimary, 0.08);
        for (int row = 0; row < grid.rows; ++row) {
            for (int column = 0; column < 7; ++column) {
                const std::optional<int> number = grid.dayAt(row, column);
                if (!number)
                    continue;
                const QDate day(month.year(), month.month(), *number);
                const QRectF cell = cellRect(row, column);
                const ThaiDateRangeSelection::Mark mark = selection.markOf(day);
                // The band is inset to 32 px of the 40 px row, slightly less than the 34 px disc,
                // so the disc stands out a little above and below it.
                const QRectF bandRect = cell.adjusted(0, 4, 0, -4);
                const double circle = kCellHeight - 6;
                const QRectF disc(cell.center().x() - circle / 2, cell.center().y() - circle / 2, circle, circle);
                // Reset for each day, because drawing the previous number left a text pen on the
                // painter, which would outline the next disc.
                painter.setPen(Qt::NoPen);
                if (mark == ThaiDateRangeSelection::Mark::inside)
                    painter.fillRect(bandRect, band);
                // The first day gets only the right half of the band and the last day only the
                // left half, so the band runs from disc centre to disc centre. In a cell from x =
                // 100 to 150 the start's half covers 125 to 150. The disc is painted afterwards
                // and hides the straight inner edge.
                if (mark == ThaiDateRangeSelection::Mark::rangeStart)
                    painter.fillRect(bandRect.adjusted(cell.width() / 2, 0, 0, 0), band);
                if (mark == ThaiDateRangeSelection::Mark::rangeEnd)
                    painter.fillRect(bandRect.adjusted(0, 0, -cell.width() / 2, 0), band);
                // A single day gets the disc without a band; days strictly inside the range get
                // the band without a disc.
                const bool filled = mark == ThaiDateRangeSelection::Mark::single ||
                                    mark == ThaiDateRangeSelection::Mark::rangeStart ||
                                    mark == ThaiDateRangeSelection::Mark::rangeEnd;
                if (filled) {
                    painter.setBrush(AppColors::textPrimary);
                    painter.drawEllipse(disc);
                }
                QColor colour = AppColors::textPrimary;
                // Tested before the disc, so a disabled day keeps the grey number even when it
                // carries a range mark.
                if (selection.isDisabled(day))
                    colour = AppColors::border;
                else if (filled)
                    colour = AppColors::textOnBrand;
                const bool bold = filled || mark == ThaiDateRangeSelection::Mark::inside;
                painter.setFont(AppFonts::ui(14, bold ? QFont::Bold : QFont::Normal));
                painter.setPen(colour);
                painter.drawText(cell, Qt::AlignCenter, QString::number(*number));
            }
        }
    }

    // Acts on release. Blank cells and disabled days are dropped before tap() is reached, so the
    // selection receives only enabled days of the shown month. The whole dialog is refreshed, not
    // just the grid, because the selection text and badge outside it show the same state.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QDate day = dayAt(event->position().toPoint());
        if (!day.isValid() || _dialog->selection().isDisabled(day))
            return;
        _dialog->selection().tap(day);
        _dialog->refresh();
    }

private:
    ThaiDateRangePickerDialog *_dialog;
};

// Builds the widgets from top to bottom. The selection is set up in the initialiser list, before
// the grid that reads it exists, and refresh() must stay the last step: it uses _monthTitle,
// _nextMonth, _grid, _selectionText and _badge, which have no value until the body assigns them.
ThaiDateRangePickerDialog::ThaiDateRangePickerDialog(const QDate &first, const QDate &last, const QString &title,
                                                     const QDate &initialStart, const QDate &initialEnd, QWidget *parent)
    : QWidget(parent), _selection(first, last, initialStart, initialEnd)
{
    setObjectName(QStringLiteral("ThaiDateRangePicker"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // #ThaiDateRangePicker selector below keeps that background from applying to the child
    // widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ThaiDateRangePicker { background: %1; }").arg(AppColors::surface.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(AppMetrics::spaceXl, AppMetrics::spaceXl, AppMetrics::spaceXl, AppMetrics::spaceXl);
    layout->setSpacing(AppMetrics::spaceL);

    // Heading.
    auto *heading = new QHBoxLayout;
    heading->setSpacing(AppMetrics::spaceM);
    auto *icon = new IconLabel(kCalendarIcon, 22, AppColors::brandDeep);
    icon->setTile(AppColors::brandLight, 40, AppMetrics::radiusSmall);
    heading->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(textLabel(QStringLiteral("เลือกช่วงวันที่"), 18, QFont::DemiBold, AppColors::textPrimary));
    auto *subtitle = textLabel(title, 13, QFont::Normal, AppColors::textSecondary);
    subtitle->setObjectName(QStringLiteral("ThaiDateRangeTitle"));
    texts->addWidget(subtitle);
    heading->addLayout(texts, 1);
    auto *close = new IconTileButton(icons::close, AppColors::textSecondary, AppColors::surfaceMuted, 36);
    close->setObjectName(QStringLiteral("ThaiDateRangeClose"));
    close->setFocusPolicy(Qt::NoFocus);
    // Pops without a value, as the cancel button does, so the awaiting caller gets no range.
    connect(close, &QAbstractButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    heading->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(heading);

    // Presets.
    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(AppMetrics::spaceS);
    // Each pair holds the visible label and the key given to applyPreset(). The key also ends the
    // object name, for example ThaiDateRangePreset_7days, so renaming one affects both uses.
    for (const auto &[label, key] : {std::pair{"วันนี้", "today"}, std::pair{"เมื่อวาน", "yesterday"},
                                     std::pair{"7 วันล่าสุด", "7days"}, std::pair{"เดือนนี้", "this_month"},
                                     std::pair{"30 วันล่าสุด", "30days"}}) {
        auto *chip = chipButton(QString::fromUtf8(label));
        chip->setObjectName(QStringLiteral("ThaiDateRangePreset_") + QLatin1String(key));
        // Captured by value, so each chip keeps its own key once the loop has moved on.
        const QString presetKey = QLatin1String(key);
        connect(chip, &QPushButton::clicked, this, [this, presetKey] {
            _selection.applyPreset(presetKey);
            refresh();
        });
        chipRow->addWidget(chip);
    }
    // The stretch takes the spare width when the dialog is wider than the chips, keeping them
    // together at the left.
    chipRow->addStretch();
    auto *chipScroll = new QScrollArea;
    chipScroll->setWidget(chips);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->setFrameShape(QFrame::NoFrame);
    // Measured after the chips are in the row, since the size hint depends on them. The extra 10
    // px leave space for the horizontal scroll bar, which the application style sheet makes 8 px
    // high.
    chipScroll->setFixedHeight(chips->sizeHint().height() + 10);
    layout->addWidget(chipScroll);

    // Calendar box.
    auto *calendar = new QWidget;
    calendar->setObjectName(QStringLiteral("ThaiDateRangeCalendar"));
    calendar->setAttribute(Qt::WA_StyledBackground);
    // The radius needs its own arg() call because the overload taking several values at once
    // accepts only strings.
    calendar->setStyleSheet(QStringLiteral("#ThaiDateRangeCalendar { background: %1; border: 1px solid %2;"
                                           " border-radius: %3px; }")
                                .arg(AppColors::surfaceMuted.name(), AppColors::border.name())
                                .arg(AppMetrics::radiusMedium));
    auto *calendarLayout = new QVBoxLayout(calendar);
    calendarLayout->setContentsMargins(AppMetrics::spaceM, AppMetrics::spaceM, AppMetrics::spaceM, AppMetrics::spaceM);
    calendarLayout->setSpacing(AppMetrics::spaceS);
    auto *monthRow = new QHBoxLayout;
    auto *previous = new IconTileButton(kChevronLeft, AppColors::textPrimary, AppColors::surface, 34);
    previous->setObjectName(QStringLiteral("ThaiDateRangePreviousMonth"));
    previous->setFocusPolicy(Qt::NoFocus);
    connect(previous, &QAbstractButton::clicked, this, [this] {
        _selection.showPreviousMonth();
        refresh();
    });
    _monthTitle = textLabel(QString(), 16, QFont::DemiBold, AppColors::textPrimary);
    _monthTitle->setObjectName(QStringLiteral("ThaiDateRangeMonthTitle"));
    _monthTitle->setAlignment(Qt::AlignCenter);
    auto *next = new IconTileButton(icons::chevronRight, AppColors::textPrimary, AppColors::surface, 34);
    next->setObjectName(QStringLiteral("ThaiDateRangeNextMonth"));
    next->setFocusPolicy(Qt::NoFocus);
    connect(next, &QAbstractButton::clicked, this, [this] {
        _selection.showNextMonth();
        refresh();
    });
    // Kept as a member because refresh() switches it on and off with the selection's limit. The
    // previous-month button is not adjusted there, so a local variable is enough for it.
    _nextMonth = next;
    monthRow->addWidget(previous);
    monthRow->addWidget(_monthTitle, 1);
    monthRow->addWidget(next);
    calendarLayout->addLayout(monthRow);
    auto *weekdays = new QHBoxLayout;
    weekdays->setSpacing(0);
    // No spacing and equal stretch give each name the same share of the width, matching the grid's
    // seventh-of-the-width columns below.
    for (const QString &name : thaidate::weekdayHeaders()) {
        auto *label = textLabel(name, 12, QFont::Medium, AppColors::textSecondary);
        label->setAlignment(Qt::AlignCenter);
        weekdays->addWidget(label, 1);
    }
    calendarLayout->addLayout(weekdays);
    _grid = new ThaiMonthGridView(this);
    calendarLayout->addWidget(_grid);
    layout->addWidget(calendar);

    // Selection line.
    auto *selectionRow = new QHBoxLayout;
    selectionRow->setSpacing(AppMetrics::spaceS);
    selectionRow->addWidget(new IconLabel(kDateRangeIcon, 20, AppColors::brandDeep));
    _selectionText = textLabel(QString(), 14, QFont::Medium, AppColors::textPrimary);
    _selectionText->setObjectName(QStringLiteral("ThaiDateRangeSelectionText"));
    selectionRow->addWidget(_selectionText, 1);
    _badge = new QLabel;
    _badge->setObjectName(QStringLiteral("ThaiDateRangeBadge"));
    // Picks the chip look from the application style sheet, which matches QLabel on this property.
    _badge->setProperty("textRole", QStringLiteral("chip"));
    selectionRow->addWidget(_badge);
    layout->addLayout(selectionRow);

    // Buttons.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(AppMetrics::spaceM);
    auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"));
    cancel->setObjectName(QStringLiteral("ThaiDateRangeCancel"));
    cancel->setProperty("variant", QStringLiteral("secondary"));
    connect(cancel, &QPushButton::clicked, this, [this] { ResponsiveModal::pop(this); });
    auto *apply = new QPushButton(QStringLiteral("ใช้ช่วงเวลานี้"));
    apply->setObjectName(QStringLiteral("ThaiDateRangeApply"));
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, [this] { confirm(); });
    buttons->addWidget(cancel, 1);
    buttons->addWidget(apply, 1);
    layout->addLayout(buttons);
    // Giving focus to the dialog passes it on to the apply button, the action that Enter stands
    // for.
    setFocusProxy(apply);
    refresh();
}

// Copies the selection into every widget that depends on it. Call it after each change to the
// selection, since nothing here observes the selection by itself. The grid step also repaints when
// the height stays the same.
void ThaiDateRangePickerDialog::refresh()
{
    _monthTitle->setText(thaidate::monthTitle(_selection.displayedMonth()));
    _nextMonth->setEnabled(_selection.canShowNextMonth());
    _selectionText->setText(_selection.selectionText());
    _badge->setText(_selection.badgeText());
    _grid->updateHeight();
}

// Closes the modal with whatever range the selection reports. The keys "start" and "end" must
// match those read in showThaiDateRangePicker(). Qt::ISODate writes whole seconds, so an end at
// 23:59:59 survives the trip through text while any milliseconds would be lost.
void ThaiDateRangePickerDialog::confirm()
{
    const DateTimeRange range = _selection.result();
    ResponsiveModal::pop(this, Json{{"start", range.start.toString(Qt::ISODate).toStdString()},
                                    {"end", range.end.toString(Qt::ISODate).toStdString()}});
}

// Handles Enter from both the main keys and the keypad when the focused child has not consumed it.
// Other keys go to the base class, which lets them travel on to the parent.
void ThaiDateRangePickerDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        confirm();
        return;
    }
    QWidget::keyPressEvent(event);
}

// A coroutine that suspends while the modal is open. The dates, title and range are taken by value
// so that they live in the coroutine frame; references to a caller's temporaries could dangle
// after the suspension.
QCoro::Task<std::optional<DateTimeRange>> showThaiDateRangePicker(QWidget *context, QDateTime firstDate,
                                                                   QString title, DateTimeRange initialRange,
                                                                   QDateTime lastDate)
{
    // Only the calendar day is kept, so a limit of 18:30 on 1 May admits the same days as one at
    // midnight.
    const QDate first = firstDate.date();
    const QDate last = lastDate.date();
    const QDate start = initialRange.start.date();
    const QDate end = initialRange.end.date();
    ResponsiveModalOptions options;
    options.barrierColor = AppColors::withAlpha(QColor(Qt::black), 0.5);
    // Bound first: GCC 12 destroys a closure built inside co_await twice (its captures with it).
    auto build = [first, last, title, start, end] {
        return new ThaiDateRangePickerDialog(first, last, title, start, end);
    };
    const Json result = co_await showResponsiveModal(std::move(build), context, 420, options);
    // Only confirm() pops with an object, so any other result means the dialog was closed without
    // a choice.
    if (!result.is_object())
        co_return std::nullopt;
    // Local times are written without an offset, and fromString() reads such text back as local
    // time. If either text does not parse, the caller gets no range instead of half of one.
    const QDateTime from = QDateTime::fromString(QString::fromStdString(result.value("start", std::string())), Qt::ISODate);
    const QDateTime to = QDateTime::fromString(QString::fromStdString(result.value("end", std::string())), Qt::ISODate);
    if (!from.isValid() || !to.isValid())
        co_return std::nullopt;
    co_return DateTimeRange{from, to};
}

} // namespace app
