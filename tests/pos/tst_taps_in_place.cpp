// What a tap changes in a sales dialog changes in place: a list scrolled to its middle stays where it is, and
// the next tap at the same place reaches the same row, however soon it comes. The cash keypad does not move
// when the over-cap line shows.
#include "app/kit/app_overlay.h"
#include "app/kit/responsive_modal.h"
#include "app/kit/touch_scrolling.h"
#include "app/pos/cart_panel.h"
#include "app/pos/cash_modal.h"
#include "app/pos/pos_dialog_parts.h"
#include "app/pos/pos_item_dialogs.h"
#include "tests/support/await.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/test_main.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtTest>

#include <optional>

using namespace app::pos;

namespace {

QString money(double value)
{
    return QStringLiteral("฿") + QString::number(value);
}

// The dialog's list, once its modal has come to rest, scrolled to its middle; null when it cannot scroll.
QScrollArea *listScrolledToTheMiddle(QWidget *dialog)
{
    app::ResponsiveModal *modal = app::ResponsiveModal::of(dialog);
    if (!QTest::qWaitFor(
            [modal] { return modal && !modal->findChild<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly); }))
        return nullptr;
    auto *list = dialog->findChild<QScrollArea *>();
    // Its range is known once it is laid out, which a busy machine may not have done yet.
    if (!list || !QTest::qWaitFor([list] { return list->verticalScrollBar()->maximum() > 100; }))
        return nullptr;
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    return list;
}

// Of `buttons`, the one nearest the middle of `list`'s view.
QPushButton *nearestTheMiddle(QScrollArea *list, const QList<QPushButton *> &buttons)
{
    QPushButton *best = nullptr;
    int bestDistance = INT_MAX;
    for (QPushButton *button : buttons) {
        const int y = button->mapTo(list->viewport(), button->rect().center()).y();
        const int distance = qAbs(y - list->viewport()->height() / 2);
        if (distance < bestDistance)
            best = button, bestDistance = distance;
    }
    return best;
}

// The `index`th of `count` taps at one place: as taps 100–150 ms apart reach the program, every second one is
// the second half of a double click.
void tap(testing::PlatformMouse &mouse, QPoint global, int index)
{
    if (index % 2 == 0)
        mouse.click(global);
    else
        mouse.clickSoonAfter(global);
}

Json toppingGroups()
{
    Json groups = Json::array();
    int id = 0;
    for (const char *group : {"ไข่มุก", "เยลลี่", "ครีม"}) {
        Json choices = Json::array();
        for (int i = 0; i < 4; ++i) {
            ++id;
            choices.push_back(
                Json{{"id", "t" + std::to_string(id)}, {"name", "ท็อปปิ้ง " + std::to_string(id)}, {"price", 10}});
        }
        groups.push_back(Json{{"name", group}, {"choices", choices}});
    }
    return groups;
}

Json optionGroups()
{
    Json groups = Json::array();
    for (int g = 1; g <= 6; ++g)
        groups.push_back(Json{
            {"name", "กลุ่ม " + std::to_string(g)},
            {"type", "multiple"},
            {"choices", Json::array({Json{{"name", "ก" + std::to_string(g)}}, Json{{"name", "ข" + std::to_string(g)}},
                                     Json{{"name", "ค" + std::to_string(g)}}})}});
    return groups;
}

} // namespace

class TestTapsInPlace : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> _window;

    void openWindow()
    {
        _window = std::make_unique<QWidget>();
        _window->resize(1280, 720);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        app::AppOverlay::setRoot(new app::AppOverlay(_window.get()));
    }

private slots:
    void init()
    {
        app::TouchScrolling::install();
        openWindow();
    }

    void cleanup()
    {
        app::AppOverlay::setRoot(nullptr);
        _window.reset();
        app::TouchScrolling::uninstall();
    }

    // Taps on one row's + and then on its −, with the events run between taps or not at all: each counts on
    // that row, and the list never moves.
    void toppingTapsStayOnTheirRow_data()
    {
        QTest::addColumn<bool>("settle");
        QTest::newRow("events run between taps") << true;
        QTest::newRow("taps before anything runs") << false;
    }
    void toppingTapsStayOnTheirRow()
    {
        QFETCH(bool, settle);
        auto task = ToppingsDialog::show(_window.get(), toppingGroups(), Json::array(), money);
        ToppingsDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<ToppingsDialog *>()));
        QScrollArea *list = listScrolledToTheMiddle(dialog);
        QVERIFY2(list, "the list scrolls");
        QScrollBar *bar = list->verticalScrollBar();
        const int middle = bar->value();

        const QList<QPushButton *> pluses = dialog->findChildren<QPushButton *>(QStringLiteral("ToppingPlus"));
        QPushButton *plus = nearestTheMiddle(list, pluses);
        const std::string id = "t" + std::to_string(pluses.indexOf(plus) + 1);
        const QPoint plusAt = plus->mapToGlobal(plus->rect().center());
        QPushButton *minus =
            dialog->findChildren<QPushButton *>(QStringLiteral("ToppingMinus")).at(pluses.indexOf(plus));
        const QPoint minusAt = minus->mapToGlobal(minus->rect().center());
        // What the cashier sees on the row, beside what the dialog holds.
        QLabel *count = dialog->findChildren<QLabel *>(QStringLiteral("ToppingQuantity")).at(pluses.indexOf(plus));
        const auto shown = [count] { return count->text(); };

        testing::PlatformMouse mouse;
        auto quantity = [&] {
            QCoreApplication::processEvents();
            const Json &working = dialog->working();
            if (working.empty())
                return 0;
            if (working.size() != 1 || working[0]["topping_id"] != id)
                return -1; // a topping nobody tapped
            return working[0]["qty"].get<int>();
        };
        for (int i = 0; i < 5; ++i) {
            tap(mouse, plusAt, i);
            if (settle) {
                QCOMPARE(quantity(), i + 1);
                QCOMPARE(shown(), QString::number(i + 1));
                QCOMPARE(bar->value(), middle);
            }
        }
        QCOMPARE(quantity(), 5);
        QCOMPARE(shown(), QStringLiteral("5"));
        QCOMPARE(bar->value(), middle);
        QVERIFY(plus->rect().contains(plus->mapFromGlobal(plusAt)));
        for (int i = 0; i < 5; ++i) {
            tap(mouse, minusAt, i);
            if (settle) {
                QCOMPARE(quantity(), 4 - i);
                QCOMPARE(shown(), QString::number(4 - i));
                QCOMPARE(bar->value(), middle);
            }
        }
        QCOMPARE(quantity(), 0);
        QCOMPARE(shown(), QStringLiteral("0"));
        QCOMPARE(bar->value(), middle);
        QVERIFY(!minus->isEnabled());
        app::ResponsiveModal::pop(dialog, Json(false));
        QCOMPARE(testing::await(std::move(task)), std::optional<Json>());
    }

    // Lines picked for removal in a long cart scrolled to its middle: each tap turns the line under the finger
    // over, and the list, built again for each, stays where it was.
    void cartPicksStayOnTheirLine_data() { toppingTapsStayOnTheirRow_data(); }
    void cartPicksStayOnTheirLine()
    {
        QFETCH(bool, settle);
        auto *panel = new CartPanel(_window.get());
        panel->setGeometry(_window->rect());
        panel->show();
        CartPanelInputs inputs;
        for (int i = 0; i < 30; ++i)
            inputs.cartItems.push_back(
                Json{{"name", "เมนู " + std::to_string(i)}, {"price", 40}, {"quantity", 1}, {"product_id", i}});
        inputs.onRemoveItem = [](int) -> QCoro::Task<> { co_return; };
        panel->setInputs(inputs);
        panel->enterSelectMode();
        auto list = [panel] { return panel->findChild<QScrollArea *>(QStringLiteral("CartItemList")); };
        QTRY_VERIFY(list() && list()->verticalScrollBar()->maximum() > 100);
        const int middle = list()->verticalScrollBar()->maximum() / 2;
        list()->verticalScrollBar()->setValue(middle);
        int position = -1, nearest = INT_MAX;
        QPoint at;
        const QRegularExpression line(QStringLiteral("^CartItemRow_"));
        for (QWidget *row : list()->widget()->findChildren<QWidget *>(line)) {
            const QPoint centre = row->mapTo(list()->viewport(), row->rect().center());
            const int distance = qAbs(centre.y() - list()->viewport()->height() / 2);
            if (distance < nearest) {
                nearest = distance;
                position = row->objectName().section(QLatin1Char('_'), 1).toInt();
                at = row->mapToGlobal(row->rect().center());
            }
        }
        QVERIFY2(position >= 0, "a line in the middle of the view");

        testing::PlatformMouse mouse;
        for (int i = 0; i < 5; ++i) {
            tap(mouse, at, i);
            if (settle) {
                const QSet<int> picked = i % 2 == 0 ? QSet<int>{position} : QSet<int>{};
                QTRY_COMPARE(panel->selectedIndices(), picked);
                QCOMPARE(list()->verticalScrollBar()->value(), middle);
            }
        }
        QTRY_COMPARE(panel->selectedIndices(), QSet<int>{position});
        QCOMPARE(list()->verticalScrollBar()->value(), middle);

        // The header's button, focused by its tap and built again with the rest, takes no list with it.
        auto *all = panel->findChild<QPushButton *>(QStringLiteral("CartSelectAllButton"));
        QVERIFY(all);
        mouse.click(all->mapToGlobal(all->rect().center()));
        QTRY_COMPARE(panel->selectedIndices().size(), 30);
        QCOMPARE(list()->verticalScrollBar()->value(), middle);
    }

    // A list emptied to be built again while one of its rows holds the focus stays where it is: the focus does
    // not walk to the next row, which the scroll area would bring into view.
    void aFocusedRowClearedTakesNoListWithIt()
    {
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        auto *list = new QScrollArea(_window.get());
        list->setGeometry(0, 0, 400, 300);
        list->setWidgetResizable(true);
        auto *rows = new QWidget;
        auto *column = new QVBoxLayout(rows);
        for (int i = 0; i < 30; ++i)
            column->addWidget(new QPushButton(QString::number(i)));
        list->setWidget(rows);
        list->show();
        QTRY_VERIFY(list->verticalScrollBar()->maximum() > 300);
        const int middle = list->verticalScrollBar()->maximum() / 2;
        list->verticalScrollBar()->setValue(middle);
        QWidget *focused = column->itemAt(12)->widget();
        focused->setFocus(Qt::MouseFocusReason);
        QVERIFY(focused->hasFocus());
        app::clearLayout(column);
        QCOMPARE(list->verticalScrollBar()->value(), middle);
    }

    // Taps on one option chip, events run between them or not: each turns that chip over, the list still.
    void optionTapsStayOnTheirChip_data() { toppingTapsStayOnTheirRow_data(); }
    void optionTapsStayOnTheirChip()
    {
        QFETCH(bool, settle);
        auto task =
            ProductOptionsDialog::show(_window.get(), Json{{"name", "ชาเย็น"}}, optionGroups(), std::nullopt, {});
        ProductOptionsDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<ProductOptionsDialog *>()));
        QScrollArea *list = listScrolledToTheMiddle(dialog);
        QVERIFY2(list, "the list scrolls");
        QScrollBar *bar = list->verticalScrollBar();
        const int middle = bar->value();
        QPushButton *chip =
            nearestTheMiddle(list, dialog->findChildren<QPushButton *>(QStringLiteral("OptionChoiceChip")));
        const QString name = chip->text();
        const QPoint at = chip->mapToGlobal(chip->rect().center());
        QCOMPARE(chip->height(), 34); // a whole chip to aim at, not one squeezed to its text

        testing::PlatformMouse mouse;
        auto chosen = [&] {
            QCoreApplication::processEvents();
            QStringList all;
            for (const auto &[group, names] : dialog->selections())
                all += names;
            return all;
        };
        for (int i = 0; i < 5; ++i) {
            tap(mouse, at, i);
            if (settle) {
                QCOMPARE(chosen(), i % 2 == 0 ? QStringList{name} : QStringList{});
                QCOMPARE(bar->value(), middle);
            }
        }
        QCOMPARE(chosen(), QStringList{name});
        QCOMPARE(bar->value(), middle);
        QCOMPARE(chip->property("selected").toBool(), true);
        app::ResponsiveModal::pop(dialog);
        QCOMPARE(testing::await(std::move(task)), std::optional<QString>());
    }

    // The over-cap line shows and goes; every key stays where it was on the screen.
    void theCashKeysStayWhenTheOverCapLineShows()
    {
        auto task = CashModal::show(_window.get(), 1, 100);
        CashModal *dialog = nullptr;
        QTRY_VERIFY((dialog = _window->findChild<CashModal *>()));
        app::ResponsiveModal *modal = app::ResponsiveModal::of(dialog);
        QTRY_VERIFY(!modal->findChild<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly));
        auto keys = [dialog] {
            QCoreApplication::processEvents();
            QList<QRect> rects;
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                rects << QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            return rects;
        };
        const QList<QRect> before = keys();
        auto *warning = dialog->findChild<QLabel *>(QStringLiteral("CashOverLimit"));
        QVERIFY(!warning->isVisible());
        // Every button whose height is set is shown that tall, none squeezed to its text.
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->maximumHeight() < QWIDGETSIZE_MAX)
                QVERIFY2(button->height() == button->maximumHeight(), qPrintable(button->objectName()));

        testing::PlatformMouse mouse;
        auto *thousand = dialog->findChild<QPushButton *>(QStringLiteral("CashQuick_1000"));
        const QPoint thousandAt = thousand->mapToGlobal(thousand->rect().center());
        mouse.click(thousandAt);
        mouse.click(thousandAt);
        QTRY_VERIFY(warning->isVisible());
        QCOMPARE(keys(), before);

        auto *clear = dialog->findChild<QPushButton *>(QStringLiteral("CashKey_C"));
        mouse.click(clear->mapToGlobal(clear->rect().center()));
        QTRY_VERIFY(!warning->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("CashReceived"))->text(), QStringLiteral("0"));
        QCOMPARE(keys(), before);
        app::ResponsiveModal::pop(dialog);
        QCOMPARE(testing::await(std::move(task)), std::optional<double>());
    }
};

PLATTERA_TEST_MAIN(TestTapsInPlace)
#include "tst_taps_in_place.moc"
