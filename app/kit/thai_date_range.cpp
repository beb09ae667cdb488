/*
 * Holds a date picker's state and wording: month names and grid arithmetic in thaidate, the chosen
 * days in ThaiDateRangeSelection. An empty _end means the range is still open; tap and applyPreset
 * change the range, while markOf, selectionText, dayCount and result read it and treat an open one
 * as the single day _start. Dates stay Gregorian, and 543 is added to the year only where text is
 * made. The displayed month is stored as its first day and is not moved by a tap; a preset turns
 * it to the month where its range ends.
 */
#include "app/kit/thai_date_range.h"

#include <array>

namespace app {

namespace thaidate {

namespace {

constexpr std::array<const char *, 12> kMonths{"มกราคม", "กุมภาพันธ์", "มีนาคม",  "เมษายน",  "พฤษภาคม",  "มิถุนายน",
                                               "กรกฎาคม", "สิงหาคม",   "กันยายน", "ตุลาคม", "พฤศจิกายน", "ธันวาคม"};
constexpr std::array<const char *, 12> kShortMonths{"ม.ค.", "ก.พ.", "มี.ค.", "เม.ย.", "พ.ค.", "มิ.ย.",
                                                    "ก.ค.", "ส.ค.", "ก.ย.",  "ต.ค.",  "พ.ย.", "ธ.ค."};

} // namespace

QString monthName(int month)
{
    // An invalid QDate has month 0, which gives an empty name instead of an index below the array.
    return month >= 1 && month <= 12 ? QString::fromUtf8(kMonths[size_t(month - 1)]) : QString();
}

QString monthShortName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromUtf8(kShortMonths[size_t(month - 1)]) : QString();
}

const QStringList &weekdayHeaders()
{
    // Sunday comes first, matching column 0 of MonthGrid.
    static const QStringList headers{QStringLiteral("อา"), QStringLiteral("จ"),  QStringLiteral("อ"),
                                     QStringLiteral("พ"),  QStringLiteral("พฤ"), QStringLiteral("ศ"),
                                     QStringLiteral("ส")};
    return headers;
}

QString monthTitle(const QDate &month)
{
    return monthName(month.month()) + QLatin1Char(' ') + QString::number(month.year() + 543);
}

QString formatDay(const QDate &day)
{
    return QString::number(day.day()) + QLatin1Char(' ') + monthShortName(day.month()) + QLatin1Char(' ') +
           QString::number(day.year() + 543);
}

std::optional<int> MonthGrid::dayAt(int row, int column) const
{
    // In a month that begins on a Wednesday the offset is 3: row 0, column 3 gives 1, and column 2
    // gives 0, a blank cell.
    const int day = row * 7 + column - offset + 1;
    if (day < 1 || day > daysInMonth)
        return std::nullopt;
    return day;
}

MonthGrid monthGrid(const QDate &anyDayOfMonth)
{
    const QDate firstOfMonth(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
    MonthGrid grid;
    grid.daysInMonth = firstOfMonth.daysInMonth();
    // The remainder turns Sunday into 0 and leaves Monday to Saturday at 1 to 6.
    grid.offset = firstOfMonth.dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7
    // Adding 6 rounds up to whole weeks: offset 6 with 31 days gives 43 / 7 = 6 rows, offset 0
    // with 28 days gives 4.
    grid.rows = (grid.offset + grid.daysInMonth + 6) / 7;
    return grid;
}

} // namespace thaidate

namespace {

QDate firstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

} // namespace

// The picker opens on the month where the initial range ends.
ThaiDateRangeSelection::ThaiDateRangeSelection(const QDate &first, const QDate &last, const QDate &initialStart,
                                               const QDate &initialEnd)
    : _first(first), _last(last), _start(initialStart), _end(initialEnd), _displayedMonth(firstOfMonth(initialEnd))
{
}

void ThaiDateRangeSelection::tap(const QDate &day)
{
    if (!day.isValid() || isDisabled(day))
        return;
    // A tap on a complete range starts a new one. In an open range an earlier day moves the start,
    // and the same or a later day closes it: taps on 10, 5 and 8 give 5 to 8, and two taps on one
    // day give a one-day range.
    if (_end) {
        _start = day;
        _end.reset();
    } else if (day < _start) {
        _start = day;
    } else {
        _end = day;
    }
}

void ThaiDateRangeSelection::applyPreset(const QString &key)
{
    QDate start;
    QDate end = _last;
    if (key == QLatin1String("today")) {
        start = _last;
    } else if (key == QLatin1String("yesterday")) {
        start = end = _last.addDays(-1);
    } else if (key == QLatin1String("7days")) {
        // Both ends count, so seven days reach back six: with _last on the 10th, the 4th to the
        // 10th.
        start = _last.addDays(-6);
    } else if (key == QLatin1String("this_month")) {
        start = firstOfMonth(_last);
    } else if (key == QLatin1String("30days")) {
        start = _last.addDays(-29);
    } else {
        return;
    }
    // 30days with only ten days to pick from starts at _first and gives those ten.
    if (start < _first)
        start = _first;
    _start = start;
    _end = end;
    _displayedMonth = firstOfMonth(end);
}

void ThaiDateRangeSelection::showPreviousMonth()
{
    _displayedMonth = _displayedMonth.addMonths(-1);
}

void ThaiDateRangeSelection::showNextMonth()
{
    if (canShowNextMonth())
        _displayedMonth = _displayedMonth.addMonths(1);
}

bool ThaiDateRangeSelection::canShowNextMonth() const
{
    // Days after the month of _last are all disabled, so paging forward stops there.
    return !(_displayedMonth.year() == _last.year() && _displayedMonth.month() == _last.month());
}

ThaiDateRangeSelection::Mark ThaiDateRangeSelection::markOf(const QDate &day) const
{
    if (!_end)
        return day == _start ? Mark::single : Mark::plain;
    // Tested before the ends: a one-day range would otherwise be marked rangeStart with no
    // rangeEnd to match.
    if (*_end == _start)
        return day == _start ? Mark::single : Mark::plain;
    if (day == _start)
        return Mark::rangeStart;
    if (day == *_end)
        return Mark::rangeEnd;
    if (day > _start && day < *_end)
        return Mark::inside;
    return Mark::plain;
}

QString ThaiDateRangeSelection::selectionText() const
{
    if (!_end || *_end == _start)
        return thaidate::formatDay(_start);
    return thaidate::formatDay(_start) + QStringLiteral(" – ") + thaidate::formatDay(*_end);
}

int ThaiDateRangeSelection::dayCount() const
{
    // daysTo leaves out the first day, hence the 1: from the 5th to the 8th is 3 + 1 = 4 days.
    return _end ? int(_start.daysTo(*_end)) + 1 : 1;
}

DateTimeRange ThaiDateRangeSelection::result() const
{
    const QDate endDay = _end.value_or(_start);
    return {QDateTime(_start, QTime(0, 0)), QDateTime(endDay, QTime(23, 59, 59))};
}

} // namespace app
