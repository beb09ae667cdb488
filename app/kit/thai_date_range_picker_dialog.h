#pragma once

#include "app/kit/thai_date_range.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace app {

class ThaiMonthGridView;

// The date-range dialog: presets, a Thai calendar month (Buddhist-era year, weeks from Sunday), the
// selection with its day count, and "ใช้ช่วงเวลานี้". Enter confirms; Escape or a tap outside cancels.
class ThaiDateRangePickerDialog : public QWidget {
    Q_OBJECT
public:
    ThaiDateRangePickerDialog(const QDate &first, const QDate &last, const QString &title, const QDate &initialStart,
                              const QDate &initialEnd, QWidget *parent = nullptr);

    ThaiDateRangeSelection &selection() { return _selection; }
    void refresh();
    void confirm();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    ThaiDateRangeSelection _selection;
    QLabel *_monthTitle;
    QAbstractButton *_nextMonth;
    ThaiMonthGridView *_grid;
    QLabel *_selectionText;
    QLabel *_badge;
};

// Opens the dialog over a half-black barrier; the range picked (first day 00:00:00 to last day 23:59:59,
// local), or none when it was closed without confirming. Only the days of firstDate and lastDate count.
QCoro::Task<std::optional<DateTimeRange>> showThaiDateRangePicker(QWidget *context, QDateTime firstDate,
                                                                   QString title, DateTimeRange initialRange,
                                                                   QDateTime lastDate);

} // namespace app
