/*
 * Checks how a range of days is picked with Thai month names and Buddhist years, first on the
 * plain selection object and then through the real dialog. Most of the rules are tested on
 * ThaiDateRangeSelection without a window: taps and presets change its start, end and displayed
 * month, and the texts, marks and result are read back from it. The last test opens the dialog
 * over an overlay root, clicks its buttons and awaits the task that carries the answer. That root
 * must be set before the dialog is shown and cleared before the window goes.
 */
#include "app/kit/app_overlay.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/thai_date_range_picker_dialog.h"
#include "tests/support/test_support.h"
#include "tests/support/test_main.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using app::ThaiDateRangeSelection;
namespace thaidate = app::thaidate;

class TestThaiDateRange : public QObject {
    Q_OBJECT

    static ThaiDateRangeSelection selection(const QDate &start, const QDate &end, const QDate &last = QDate(2025, 12, 31))
    {
        // The constructor takes the allowed first and last dates before the chosen start and end,
        // while this helper puts the last date at the end so that it can be left out.
        return ThaiDateRangeSelection(QDate(2020, 1, 1), last, start, end);
    }

private slots:
    void monthsUseThaiNamesAndBuddhistYears()
    {
        const auto range = selection(QDate(2025, 1, 1), QDate(2025, 1, 7));
        // The Buddhist year is the Gregorian one plus 543: 2025 + 543 = 2568.
        QCOMPARE(thaidate::monthTitle(range.displayedMonth()), QStringLiteral("มกราคม 2568"));
        QCOMPARE(range.selectionText(), QStringLiteral("1 ม.ค. 2568 – 7 ม.ค. 2568"));
        QCOMPARE(range.badgeText(), QStringLiteral("7 วัน"));
        QCOMPARE(thaidate::formatDay(QDate(2025, 1, 5)), QStringLiteral("5 ม.ค. 2568"));
        QCOMPARE(thaidate::monthShortName(12), QStringLiteral("ธ.ค."));
    }

    void monthGridsStartOnSunday()
    {
        // Any day of the month will do as the argument. With Sunday as column 0, a cell holds row
        // * 7 + column - offset + 1: row 4, column 5 gives 28 + 5 - 3 + 1 = 31, and the next cell
        // would be 32 and stays empty.
        const auto january = thaidate::monthGrid(QDate(2025, 1, 20));
        QCOMPARE(january.offset, 3); // a Wednesday
        QCOMPARE(january.rows, 5);
        QVERIFY(!january.dayAt(0, 2));
        QCOMPARE(*january.dayAt(0, 3), 1);
        QCOMPARE(*january.dayAt(4, 5), 31);
        QVERIFY(!january.dayAt(4, 6));
        const auto february = thaidate::monthGrid(QDate(2026, 2, 1));
        QCOMPARE(february.offset, 0);
        // February 2026 has 28 days and starts on a Sunday, so it fills four rows with no empty
        // cell.
        QCOMPARE(february.rows, 4);
    }

    void tapsOpenAndCloseTheRange()
    {
        // Starts from a closed range, so the first tap begins a new one instead of moving an end.
        auto range = selection(QDate(2025, 3, 1), QDate(2025, 3, 2));
        range.tap(QDate(2025, 3, 10)); // opens a new range
        range.tap(QDate(2025, 3, 5));  // before the start: the range stays open from the 5th
        QCOMPARE(range.start(), QDate(2025, 3, 5));
        QVERIFY(!range.end());
        QCOMPARE(range.badgeText(), QStringLiteral("1 วัน"));
        QCOMPARE(range.markOf(QDate(2025, 3, 5)), ThaiDateRangeSelection::Mark::single);
        range.tap(QDate(2025, 3, 12));
        // Both ends count: from the 5th to the 12th is 12 - 5 + 1 = 8 days.
        QCOMPARE(range.badgeText(), QStringLiteral("8 วัน"));
        QCOMPARE(range.markOf(QDate(2025, 3, 5)), ThaiDateRangeSelection::Mark::rangeStart);
        QCOMPARE(range.markOf(QDate(2025, 3, 8)), ThaiDateRangeSelection::Mark::inside);
        QCOMPARE(range.markOf(QDate(2025, 3, 12)), ThaiDateRangeSelection::Mark::rangeEnd);

        // An open range confirms as its one day, whole.
        range.tap(QDate(2025, 3, 20));
        QCOMPARE(range.result().start, QDateTime(QDate(2025, 3, 20), QTime(0, 0)));
        QCOMPARE(range.result().end, QDateTime(QDate(2025, 3, 20), QTime(23, 59, 59)));

        // Days after the last date are refused.
        auto bounded = selection(QDate(2025, 3, 1), QDate(2025, 3, 2), QDate(2025, 3, 15));
        bounded.tap(QDate(2025, 3, 16));
        // The refused tap changes nothing: the old range is neither reopened nor moved.
        QCOMPARE(bounded.start(), QDate(2025, 3, 1));
        QVERIFY(bounded.isDisabled(QDate(2025, 3, 16)));
        QVERIFY(!bounded.canShowNextMonth());
    }

    void presetsCountBackFromTheLastDate_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::newRow("today") << "today" << QDate(2025, 5, 10) << QDate(2025, 5, 10) << QDate(2025, 5, 10);
        QTest::newRow("yesterday on the 1st") << "yesterday" << QDate(2025, 5, 1) << QDate(2025, 4, 30) << QDate(2025, 4, 30);
        // The last date is itself one of the days, so seven days go back six: 10 May - 6 = 4 May.
        // In the same way thirty days go back 29, to 11 April.
        QTest::newRow("7days") << "7days" << QDate(2025, 5, 10) << QDate(2025, 5, 4) << QDate(2025, 5, 10);
        QTest::newRow("30days") << "30days" << QDate(2025, 5, 10) << QDate(2025, 4, 11) << QDate(2025, 5, 10);
        QTest::newRow("this_month") << "this_month" << QDate(2025, 5, 10) << QDate(2025, 5, 1) << QDate(2025, 5, 10);
        QTest::newRow("this_month after first date") << "this_month" << QDate(2020, 1, 10) << QDate(2020, 1, 1)
                                                     << QDate(2020, 1, 10);
    }

    void presetsCountBackFromTheLastDate()
    {
        QFETCH(QString, key);
        QFETCH(QDate, last);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        ThaiDateRangeSelection range(QDate(2020, 1, 1), last, last, last);
        range.applyPreset(key);
        QCOMPARE(range.start(), start);
        QCOMPARE(*range.end(), end);
        // The month on show follows the end of the range: 30days starts in April but shows May,
        // and yesterday on 1 May shows April.
        QCOMPARE(range.displayedMonth(), QDate(end.year(), end.month(), 1));
    }

    void theDialogReturnsTheWholeDaysOrNothing()
    {
        QWidget window;
        window.resize(1280, 720);
        window.show();
        app::AppOverlay::setRoot(new app::AppOverlay(&window));
        // The hours 8:00 and 9:00 must not come back; the answer runs from midnight to 23:59:59.
        const app::DateTimeRange initial{QDateTime(QDate(2025, 1, 1), QTime(8, 0)), QDateTime(QDate(2025, 1, 7), QTime(9, 0))};
        const QDateTime first(QDate(2020, 1, 1), QTime(0, 0));
        const QDateTime last(QDate(2025, 1, 20), QTime(12, 0));

        // The task runs as far as the open dialog before anyone awaits it, which is why the dialog
        // can be found and clicked below.
        auto confirmed = app::showThaiDateRangePicker(&window, first, QStringLiteral("เลือกช่วงเวลาย้อนหลัง"), initial, last);
        auto *dialog = window.findChild<app::ThaiDateRangePickerDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("ThaiDateRangeMonthTitle"))->text(), QStringLiteral("มกราคม 2568"));
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("ThaiDateRangeBadge"))->text(), QStringLiteral("7 วัน"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("ThaiDateRangeApply")), Qt::LeftButton);
        const auto range = testing::await(std::move(confirmed));
        QVERIFY(range);
        QCOMPARE(range->start, QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
        QCOMPARE(range->end, QDateTime(QDate(2025, 1, 7), QTime(23, 59, 59)));

        // Waits until the first dialog is gone, or the search for the Cancel button could find the
        // one in the old dialog.
        QTRY_VERIFY(!window.findChild<app::ThaiDateRangePickerDialog *>());
        auto cancelled = app::showThaiDateRangePicker(&window, first, QString(), initial, last);
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("ThaiDateRangeCancel")), Qt::LeftButton);
        QVERIFY(!testing::await(std::move(cancelled)));
        app::AppOverlay::setRoot(nullptr);
    }
};

PLATTERA_TEST_MAIN(TestThaiDateRange)
#include "tst_thai_date_range.moc"
