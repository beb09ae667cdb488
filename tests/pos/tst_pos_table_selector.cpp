// The sales screen's code entry and table QR: a scanned code adds the first product whose barcode or SKU is
// exactly that code; the table selector marks the tables with open orders and hands the chosen one to the
// table-QR dialog, after which the screen reloads its data.
#include "app/core/manual_scheduler.h"
#include "app/kit/app_overlay.h"
#include "app/kit/responsive_modal.h"
#include "app/pos/pos_screen.h"
#include "app/pos/pos_top_notice.h"
#include "app/pos/product_grid.h"
#include "app/pos/table_selector_modal.h"
#include "app/store/table_qr_modal.h"
#include "tests/pos/pos_state_fixture.h"
#include "tests/support/json_metatype.h"
#include "tests/support/platform_mouse.h"
#include "tests/support/test_main.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>

using app::pos::PosScreen;
using app::pos::TableSelectorModal;

namespace {

template <typename T>
T *visibleChild(QWidget *root, const QString &name = QString())
{
    for (T *candidate : root->findChildren<T *>(name))
        if (candidate->isVisible())
            return candidate;
    return nullptr;
}

Json product(const char *id, const char *name, Json barcode, Json sku)
{
    return Json{{"id", id}, {"name", name}, {"price", 40}, {"barcode", barcode}, {"sku", sku}, {"category_id", "c1"}};
}

} // namespace

class TestPosTableSelector : public QObject {
    Q_OBJECT
    posfixture::StateFixture _fixture;
    std::unique_ptr<QWidget> _window;
    PosScreen *_screen = nullptr;
    app::ManualScheduler _clock; // holds the 5 s refresh, so a fetch seen is the one the screen asked for

    bool openScreen()
    {
        app::Scheduler::setCurrent(&_clock);
        _window = std::make_unique<QWidget>();
        _window->resize(1280, 720);
        _window->show();
        app::AppOverlay::setRoot(new app::AppOverlay(_window.get()));
        _screen = new PosScreen(posfixture::kStore, PosScreen::Options{false}, _window.get());
        _screen->setGeometry(_window->rect());
        _screen->show();
        return QTest::qWaitFor([this] { return _screen->state()->isInitialised(); }, 15000);
    }

private slots:
    void initTestCase() { _fixture.initTestCase(); }
    void init() { _fixture.init(); }
    void cleanup()
    {
        app::AppOverlay::setRoot(nullptr);
        _window.reset();
        _screen = nullptr;
        app::Scheduler::setCurrent(nullptr);
        _fixture.cleanup();
    }

    // The code is compared exactly: the first product in list order whose barcode or SKU is that text is
    // added and named at once; anything else is told as not found. The field is emptied either way.
    void aCodeAddsTheProductItNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("added"); // product id; "" when nothing
        QTest::addColumn<QString>("notice");
        QTest::newRow("barcode") << "8850000000001" << "p1" << "เพิ่ม ชาเย็น ลงตะกร้าแล้ว";
        QTest::newRow("SKU of a product without that barcode") << "COCOA-2" << "p2" << "เพิ่ม โกโก้ ลงตะกร้าแล้ว";
        QTest::newRow("code two products share: the first") << "SHARED" << "p2" << "เพิ่ม โกโก้ ลงตะกร้าแล้ว";
        QTest::newRow("another letter case") << "cocoa-2" << "" << "ไม่พบสินค้ารหัส: cocoa-2";
        QTest::newRow("surrounding blanks are part of the code") << " COCOA-2" << "" << "ไม่พบสินค้ารหัส:  COCOA-2";
        QTest::newRow("a number never equals a text") << "885" << "" << "ไม่พบสินค้ารหัส: 885";
        QTest::newRow("unknown") << "0000" << "" << "ไม่พบสินค้ารหัส: 0000";
    }
    void aCodeAddsTheProductItNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, added);
        QFETCH(QString, notice);
        QVERIFY(openScreen());
        auto *state = _screen->state();
        state->_products = Json::array({product("p1", "ชาเย็น", "8850000000001", "TEA-1"),
                                        product("p2", "โกโก้", "SHARED", "COCOA-2"),
                                        product("p3", "กาแฟ", 885, "SHARED")});
        state->_cartItems = Json::array();
        _screen->productGrid()->barcodeField()->setText(code);
        _screen->_handleBarcodeScan(code);
        QVERIFY(_screen->notices()->current());
        QCOMPARE(_screen->notices()->current()->message(), notice);
        QVERIFY(_screen->productGrid()->barcodeField()->text().isEmpty());
        if (added.isEmpty()) {
            QCOMPARE(state->_cartItems.size(), std::size_t(0));
            return;
        }
        QTRY_COMPARE(state->_cartItems.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(state->_cartItems[0].value("id", std::string())), added);
    }

    // An empty code does nothing at all.
    void aBlankCodeDoesNothing()
    {
        QVERIFY(openScreen());
        _screen->productGrid()->barcodeField()->setText(QStringLiteral("   "));
        _screen->_handleBarcodeScan(QStringLiteral("   "));
        QVERIFY(!_screen->notices()->current());
        QCOMPARE(_screen->productGrid()->barcodeField()->text(), QStringLiteral("   "));
    }

    // A table is occupied when an open order names it: ids as text, trimmed, in any letter case; a missing
    // id on either side never matches.
    void occupiedTables_data()
    {
        QTest::addColumn<Json>("table");
        QTest::addColumn<Json>("orders");
        QTest::addColumn<bool>("occupied");
        const Json orders = Json::array({{{"id", "o1"}, {"table_id", "  TABLE-7 "}}, {{"id", "o2"}, {"table_id", 12}},
                                         {{"id", "o3"}}, {{"id", "o4"}, {"table_id", ""}}});
        QTest::newRow("case and blanks differ") << Json{{"id", "table-7"}} << orders << true;
        QTest::newRow("number against text") << Json{{"id", "12"}} << orders << true;
        QTest::newRow("no order names it") << Json{{"id", "table-8"}} << orders << false;
        QTest::newRow("table without an id") << Json{{"label", "A1"}} << orders << false;
        QTest::newRow("blank id against a blank table_id") << Json{{"id", " "}} << orders << false;
        QTest::newRow("no open orders") << Json{{"id", "table-7"}} << Json::array() << false;
    }
    void occupiedTables()
    {
        QFETCH(Json, table);
        QFETCH(Json, orders);
        QFETCH(bool, occupied);
        QCOMPARE(TableSelectorModal::isOccupied(table, orders), occupied);
    }

    // The screen publishes on every refresh; the grid shows each change of what it shows: a table taken or
    // freed, loading and an empty store apart. (A refresh that changes nothing is held below.)
    void theSelectorShowsEachChange()
    {
        TableSelectorModal selector(nullptr, true, {});
        selector.resize(960, 660);
        selector.QWidget::show(); // its own show() is the modal's
        const auto showing = [&selector](const char *name) {
            QWidget *part = selector.findChild<QWidget *>(QLatin1String(name));
            return part && part->isVisible();
        };
        const auto occupied = [&selector] {
            auto *tile = selector.findChild<QAbstractButton *>(QStringLiteral("TableTile_0"));
            return tile ? tile->property("occupied").toBool() : false;
        };
        app::pos::TableSelectorData data;
        selector.setData(data);
        QVERIFY(showing("TableSelectorLoading") && !showing("TableSelectorEmpty"));
        data.isLoading = false;
        selector.setData(data);
        QVERIFY(showing("TableSelectorEmpty") && !showing("TableSelectorLoading"));

        data.tables = Json::array({Json{{"id", "table-1"}, {"label", "A1"}}});
        selector.setData(data);
        QVERIFY(!occupied());
        data.unpaidOrders = Json::array({Json{{"id", "order-1"}, {"table_id", "table-1"}}});
        selector.setData(data);
        QVERIFY(occupied());
        data.unpaidOrders = Json::array();
        selector.setData(data);
        QVERIFY(!occupied());
    }

    // The selector shows each table free or occupied; any tile, occupied or not, closes it and opens that
    // table's QR dialog with what it needs; once the QR dialog closes the screen reloads its data.
    void aChosenTableGoesToItsQrDialog_data()
    {
        QTest::addColumn<int>("tile");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tableId");
        QTest::addColumn<QString>("passcode");
        QTest::newRow("free table") << 0 << "A1" << "table-1" << "4821";
        QTest::newRow("occupied table") << 1 << "A2" << "table-2" << "";
        QTest::newRow("table without a label") << 2 << "ไม่ทราบ" << "table-3" << "";
    }
    void aChosenTableGoesToItsQrDialog()
    {
        QFETCH(int, tile);
        QFETCH(QString, label);
        QFETCH(QString, tableId);
        QFETCH(QString, passcode);
        QVERIFY(openScreen());
        auto *state = _screen->state();
        state->_tableSelectorData.tables = Json::array({{{"id", "table-1"}, {"label", "A1"}, {"access_token", "4821"}},
                                                        {{"id", "table-2"}, {"label", "A2"}},
                                                        {{"id", "table-3"}}});
        state->_tableSelectorData.unpaidOrders = Json::array({{{"id", "o1"}, {"table_id", "TABLE-2"}}});
        state->_tableSelectorData.isLoading = false;
        QCoro::Task<> selecting = _screen->_openTableSelector();
        TableSelectorModal *selector = nullptr;
        QTRY_VERIFY((selector = visibleChild<TableSelectorModal>(_window.get())));
        QStringList states;
        for (int i = 0; i < 3; ++i) {
            auto *button = selector->findChild<QWidget *>(QStringLiteral("TableTile_%1").arg(i));
            QVERIFY(button);
            states << button->accessibleDescription();
        }
        QCOMPARE(states, (QStringList{QStringLiteral("โต๊ะว่าง"), QStringLiteral("โต๊ะมีลูกค้า"), QStringLiteral("โต๊ะว่าง")}));

        const int fetchesBefore = int(_fixture.server->requestsTo(QStringLiteral("GET"), QStringLiteral("/pos/init")).size());
        QTest::mouseClick(selector->findChild<QWidget *>(QStringLiteral("TableTile_%1").arg(tile)), Qt::LeftButton);
        testing::await(std::move(selecting));
        app::store::TableQrModal *qr = nullptr;
        QTRY_VERIFY((qr = visibleChild<app::store::TableQrModal>(_window.get())));
        QTRY_VERIFY(!visibleChild<TableSelectorModal>(_window.get()));
        QCOMPARE(qr->request().tableLabel, label);
        QCOMPARE(qr->request().tableId, tableId);
        QCOMPARE(qr->request().accessToken, passcode);
        QCOMPARE(qr->request().brandId, posfixture::kStore);
        QVERIFY(!qr->request().authToken.isEmpty());
        QVERIFY(qr->request().onPrintFailure);
        app::ResponsiveModal::pop(qr);
        QTRY_VERIFY(int(_fixture.server->requestsTo(QStringLiteral("GET"), QStringLiteral("/pos/init")).size())
                    > fetchesBefore);
    }

    // The screen publishes its tables on each refresh while the selector is open: a refresh that changes
    // nothing leaves the grid as it is, scrolled where it was, and a tap that comes right after it opens the
    // table under the finger.
    void aRefreshLeavesTheGridUnderTheFinger()
    {
        QVERIFY(openScreen());
        auto *state = _screen->state();
        Json tables = Json::array();
        for (int i = 1; i <= 60; ++i)
            tables.push_back(Json{{"id", "table-" + std::to_string(i)}, {"label", "T" + std::to_string(i)}});
        state->_tables = tables;
        state->_unpaidOrders = Json::array();
        state->_publishTableSelectorData(false);
        QCoro::Task<> selecting = _screen->_openTableSelector();
        TableSelectorModal *selector = nullptr;
        QTRY_VERIFY((selector = visibleChild<TableSelectorModal>(_window.get())));
        QTRY_VERIFY(
            !app::ResponsiveModal::of(selector)->findChild<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly));
        auto *scroll = selector->findChild<QScrollArea *>();
        QScrollBar *bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 100);
        bar->setValue(bar->maximum() / 2);
        const int middle = bar->value();
        QWidget *tile = nullptr;
        for (QWidget *candidate : selector->findChildren<QAbstractButton *>())
            if (candidate->objectName().startsWith(QLatin1String("TableTile_")) &&
                (!tile || qAbs(candidate->mapTo(scroll->viewport(), candidate->rect().center()).y() -
                               scroll->viewport()->height() / 2) <
                              qAbs(tile->mapTo(scroll->viewport(), tile->rect().center()).y() -
                                   scroll->viewport()->height() / 2)))
                tile = candidate;
        const int index = tile->objectName().section(QLatin1Char('_'), 1).toInt();
        const QPointer<QWidget> same(tile);

        state->_publishTableSelectorData(true);
        state->_publishTableSelectorData(false);
        QCOMPARE(bar->value(), middle);
        QVERIFY(same);
        testing::PlatformMouse().click(tile->mapToGlobal(tile->rect().center()));
        testing::await(std::move(selecting));
        app::store::TableQrModal *qr = nullptr;
        QTRY_VERIFY((qr = visibleChild<app::store::TableQrModal>(_window.get())));
        QCOMPARE(qr->request().tableId, QString::fromStdString(tables[std::size_t(index)]["id"].get<std::string>()));
        app::ResponsiveModal::pop(qr);
    }
};

PLATTERA_TEST_MAIN(TestPosTableSelector)
#include "tst_pos_table_selector.moc"
