#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// A range of whole days as a caller gets it back: the first day at 00:00:00 and the last at 23:59:59,
// local time.
struct DateTimeRange {
    QDateTime start;
    QDateTime end;
};

// Thai calendar words: month names, Buddhist-era years, weeks from Sunday.
namespace thaidate {
QString monthName(int month);      // "มกราคม"
QString monthShortName(int month); // "ม.ค."
const QStringList &weekdayHeaders();
// "มกราคม 2568" for any day of January 2025.
QString monthTitle(const QDate &month);
// "5 ม.ค. 2568".
QString formatDay(const QDate &day);

// The cells of one month, weeks from Sunday: `offset` blank cells, then the days.
struct MonthGrid {
    int offset = 0;
    int daysInMonth = 0;
    int rows = 0;
    // The day in a cell, or none for a blank cell.
    std::optional<int> dayAt(int row, int column) const;
};
MonthGrid monthGrid(const QDate &anyDayOfMonth);
} // namespace thaidate

// What the picker holds while it is open: a complete range, or an open one after a first tap. Days only;
// first and last bound what can be picked, and the last is the "today" of the presets.
class ThaiDateRangeSelection {
public:
    enum class Mark { plain, single, rangeStart, rangeEnd, inside };

    ThaiDateRangeSelection(const QDate &first, const QDate &last, const QDate &initialStart, const QDate &initialEnd);

    QDate first() const { return _first; }
    QDate last() const { return _last; }
    QDate start() const { return _start; }
    std::optional<QDate> end() const { return _end; }
    QDate displayedMonth() const { return _displayedMonth; }

    bool isDisabled(const QDate &day) const { return day < _first || day > _last; }
    void tap(const QDate &day);
    // "today", "yesterday", "7days", "this_month", "30days"; any other key changes nothing.
    void applyPreset(const QString &key);
    void showPreviousMonth();
    void showNextMonth();
    bool canShowNextMonth() const;

    Mark markOf(const QDate &day) const;
    QString selectionText() const;
    int dayCount() const;
    QString badgeText() const { return QString::number(dayCount()) + QStringLiteral(" วัน"); }
    // The confirmed range: start at 00:00:00, end (the start while open) at 23:59:59.
    DateTimeRange result() const;

private:
    QDate _first;
    QDate _last;
    QDate _start;
    std::optional<QDate> _end;
    QDate _displayedMonth;
};

} // namespace app
